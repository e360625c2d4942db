// Forwarding of the run time's console output to the host: RTWRITE hands
// every write to XCPWRT, sending a carriage return and line feed first, once
// per library life, so that the first output begins on a new line.
#pragma once

#include <cstdint>
#include <functional>

#include "host/runtime.h"  // XCPWRT

// Returns what XCPWRT returns for the buffer (the bytes written).
int RTWRITE(int handle, const char* buffer, int count);

namespace quav {

using XcpwrtFn = std::function<int(int handle, const char* buffer, int count)>;
// Replaces the write hook (tests); an empty function restores the host's XCPWRT.
void set_xcpwrt(XcpwrtFn fn);
// Sets the pending line break again (tests only: a new library life).
void reset_rtwrite_for_tests();

}  // namespace quav
