// Checked views of a test's own arrays, for the kernels that take views:
// an element outside the array fails the test.
#pragma once

#include "tests/common/checked_view.h"

namespace alstest {

template <class A>
auto v(A& a) {
    return quavtest::checked_view(a);
}
template <class A>
auto v(const A& a) {
    return quavtest::checked_view(a);
}
using quavtest::one;

}  // namespace alstest
