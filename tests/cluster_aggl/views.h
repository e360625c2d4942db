// Checked views of a test's vectors, for the kernels that take views.
#pragma once

#include <cstdint>
#include <vector>

#include "host/view.h"

namespace aggltest {

template <class T>
quav::View<T> view(std::vector<T>& v) {
    return quav::View<T>(v.data(), static_cast<std::int64_t>(v.size()), true);
}
template <class T>
quav::View<const T> view(const std::vector<T>& v) {
    return quav::View<const T>(v.data(), static_cast<std::int64_t>(v.size()), true);
}

}  // namespace aggltest
