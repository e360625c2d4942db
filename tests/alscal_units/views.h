// Checked views of a test's own arrays, for the kernels that take views:
// an element outside the array fails the test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/view.h"

namespace alstest {

template <class T, std::size_t N>
quav::View<T> v(T (&a)[N]) {
    return quav::View<T>(a, static_cast<std::int64_t>(N), true);
}
template <class T>
quav::View<T> v(std::vector<T>& a) {
    return quav::View<T>(a.data(), static_cast<std::int64_t>(a.size()), true);
}
template <class T>
quav::View<const T> v(const std::vector<T>& a) {
    return quav::View<const T>(a.data(), static_cast<std::int64_t>(a.size()), true);
}
// One variable as a view of one element.
template <class T>
quav::View<T> one(T& x) {
    return quav::View<T>(&x, 1, true);
}

}  // namespace alstest
