// Checked views of a test's vectors (and of one value), for the kernels that
// take views: an element outside is a host diagnostic.
#pragma once

#include <cstdint>
#include <vector>

#include "host/view.h"

namespace quavtest {

template <class T>
quav::View<T> view(std::vector<T>& v) {
    return quav::View<T>(v.data(), static_cast<std::int64_t>(v.size()), true);
}
template <class T>
quav::View<const T> view(const std::vector<T>& v) {
    return quav::View<const T>(v.data(), static_cast<std::int64_t>(v.size()), true);
}
template <class T>
quav::View<T> view(T& x) {
    return quav::View<T>(&x, 1, true);
}

}  // namespace quavtest
