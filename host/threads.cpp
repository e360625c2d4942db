// The host's thread count (see threads.h).
#include "host/threads.h"

#include <sched.h>

#include "host/session.h"

namespace quav {
namespace {

// Counts the processors in this process's affinity mask, falling back to the hardware count and
// then to 1; a session setting above 0 takes the place of that count.
int machine_threads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const unsigned h = std::thread::hardware_concurrency();
    return h > 0 ? static_cast<int>(h) : 1;
}

}  // namespace

int host_threads() {
    const int n = session_options().threads;
    return n > 0 ? n : machine_threads();
}

}  // namespace quav
