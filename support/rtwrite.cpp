#include "support/rtwrite.h"

namespace {

quav::XcpwrtFn g_xcpwrt;
// Set for the library's life until the first write has sent the line break.
bool g_pending = true;
const char kLineBreak[2] = {'\r', '\n'};

int forward(int handle, const char* buffer, int count) {
    if (g_xcpwrt) return g_xcpwrt(handle, buffer, count);
    return XCPWRT(handle, buffer, count);
}

}  // namespace

int RTWRITE(int handle, const char* buffer, int count) {
    if (g_pending) {
        forward(handle, kLineBreak, 2);
        g_pending = false;
    }
    return forward(handle, buffer, count);
}

namespace quav {

void set_xcpwrt(XcpwrtFn fn) { g_xcpwrt = std::move(fn); }
void reset_rtwrite_for_tests() { g_pending = true; }

}  // namespace quav
