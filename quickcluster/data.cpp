// The QUICK CLUSTER data block: its one instance and its reset.
#include "quickcluster/data.h"

#include "host/blocks.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/dictionary.h"

// Holds the shared data block, resets it and gives access to the current case's values. The reset
// copies the missing value, page width and listing unit from CMNGLB, so those must be set first.
QuickClusterData KME;

namespace kme {

void reset_data() {
    KME = QuickClusterData{};
    KME.KMESYSMS = CMNGLB.GLBSYSMS;
    KME.KMEPGWID = CMNGLB.GLBPGWID;
    KME.KMELSTUN = CMNGLB.GLBLSTUN;
    CHBLKC(KME.KMECLNAM, 1, 8);
    CHBLKC(KME.KMEDSNAM, 1, 8);
    CHBLKC(KME.KMELINE, 1, 256);
    CHBLKC(KME.KMEHEAD1, 1, 256);
    CHBLKC(KME.KMEHEAD2, 1, 256);
}

}  // namespace kme

quav::View<double> kme_case_values(Workspace& ws) {
    // The view always spans at least one element.
    const std::int64_t n = static_cast<std::int64_t>(quav::working_positions_at_start()) + CMNGLB.GLBCVSIZ;
    return ws.view_r8(CMNGLB.GLBCASIX, n > 0 ? n : 1);
}
