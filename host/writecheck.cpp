/*
 * Passes finite numbers and, for others, raises warning 111 unless the command already has.
 */
#include "host/writecheck.h"

#include <cmath>

#include "host/messages.h"

namespace quav {

bool writable_number(double x) {
    if (std::isfinite(x)) return true;
    if (!reported_in_command(111)) report(111, 1, 2);
    return false;
}

}  // namespace quav
