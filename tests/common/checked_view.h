// Checked views of whole arrays for kernel tests: an element outside the
// array is a host diagnostic, as it is for a view of a workspace block in a
// checked run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/view.h"

namespace quavtest {

template <class T>
quav::View<T> checked_view(std::vector<T>& v) {
    return quav::View<T>(v.data(), static_cast<std::int64_t>(v.size()), true);
}
template <class T>
quav::View<const T> checked_view(const std::vector<T>& v) {
    return quav::View<const T>(v.data(), static_cast<std::int64_t>(v.size()), true);
}
template <class T, std::size_t N>
quav::View<T> checked_view(T (&a)[N]) {
    return quav::View<T>(a, static_cast<std::int64_t>(N), true);
}
// One variable as a view of one element.
template <class T>
quav::View<T> one(T& x) {
    return quav::View<T>(&x, 1, true);
}

}  // namespace quavtest
