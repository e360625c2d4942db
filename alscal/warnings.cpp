// Reporting the messages that the computing routines hand back.
#include "alscal/warnings.h"

#include "host/blocks.h"
#include "host/messages.h"

namespace als {

namespace {

// The undefined stress message is dropped while GLB01F4 is set; both forms of report pass through
// here, so both obey it.
void report_one(const Warning& w) {
    if (w.number == kMsgUndefinedStress && CMNGLB.GLB01F4) return;
    ERROR(w.number, w.cls, w.severity);
}

}  // namespace

std::vector<std::int32_t> Warnings::numbers() const {
    std::vector<std::int32_t> out;
    for (const Warning& w : list) out.push_back(w.number);
    return out;
}

// Keeps the order in which the messages were added.
std::vector<std::int32_t> Warnings::numbers(std::int32_t place) const {
    std::vector<std::int32_t> out;
    for (const Warning& w : list)
        if (w.place == place) out.push_back(w.number);
    return out;
}

// Lets the caller print other lines between groups, as ALSSETUP does around the amended model.
// Messages with another place are skipped, not removed.
void Warnings::report(std::int32_t place) const {
    for (const Warning& w : list)
        if (w.place == place) report_one(w);
}

void Warnings::report() const {
    for (const Warning& w : list) report_one(w);
}

}  // namespace als
