// The WLS SAVE phase: the weight SOURCE ** (-best POWER) of each split
// group as a new variable.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/regression.h"
#include "host/regression_shared.h"
#include "host/workfile.h"
#include "wls/wls.h"


namespace {

// Takes the next group's two 4-byte records off the scratch file, the store position into MDFCURPS
// and the POWER index into best. The reads are sequential, so call it once per split group, in
// group order, after a rewind. A nonzero status after the second read makes best 0, for which
// WLSSVWGT stores nothing.
void read_pair(std::int32_t& best) {
    std::int32_t status = 0;
    FBREAD(CMNGLB.GLBSCRFL, &CMNMDF.MDFCURPS, 1, 4, status);
    FBREAD(CMNGLB.GLBSCRFL, &best, 1, 4, status);
    if (status != 0) best = 0;
}

void WLSNEWV(Workspace& ws, std::int32_t best) {
    quav::first_new_variable_suffix(ws, WLS.NEWVMODE);
    if (CMNTGT.TGTNNEWV + 5 >= CMNGLB.GLBLNLFT) DPHEAD();
    LINECK(6);
    quav::print_new_variables_heading();
    PRTLCC(CMNGLB.GLBLSTUN, 1, " ", 0);
    char label[60];
    std::int32_t length = 0;
    TGBVRL(ws.bytes(CMNTGT.TGT01A0, 8), label, length);
    const std::int32_t nlen = ICHWDN(WLS.SRCNAME, 1, 8, 32);
    std::string l(label, static_cast<std::size_t>(length));
    l += " " + std::string(WLS.SRCNAME, static_cast<std::size_t>(nlen)) + "**";
    // POWERS is filled from element 1, so a first group without a chosen POWER borrows the first
    // entry.
    WLS.CURPOWER = WLS.POWERS[best > 0 ? best : 1];
    // One label serves all split groups, whose POWERs may differ, so only a single group gets the
    // number itself.
    if (CMNTGT.TGTNSPLT > 1) {
        l += " -POWER ";
    } else {
        char num[8];
        ENCDCC(-WLS.CURPOWER, num, 1, 7, 3, 0.0);
        l.append(num, 7);
    }
    std::memset(label, ' ', sizeof label);
    std::memcpy(label, l.data(), std::min<std::size_t>(l.size(), sizeof label));
    CMNTGT.TGT0194 = CMNTGT.TGTSFXCT;
    TGDICP(CMNTGT.TGT0194, label, ws, 1);
}

void WLSSVWGT(Workspace& ws, std::int32_t best) {
    if (best > 0) WLS.CURPOWER = WLS.POWERS[best];
    const std::int32_t maxpos = std::max(WLS.SRCVAR, 1);
    // A group with best of 0 or less still has its cases read through, so that the next group
    // starts at its own first case.
    while (quav::next_group_case(ws)) {
        const quav::View<const double> cv = ws.view_r8(CMNGLB.GLBCASIX, maxpos);
        if (best <= 0 || !wls_detail::WLSOKCAS(cv, ws, false, nullptr)) continue;
        // A source value of 4 with POWER 0.5 gives 4 ** -0.5 = 0.5.
        ws.r8(CMNGLB.GLBCASIX + CMNTGT.TGT0104) = std::pow(cv[WLS.SRCVAR - 1], -WLS.CURPOWER);
    }
}

}  // namespace

void WLSSAVE(Workspace& ws) {
    // Puts TIMNEWVR back on every return path.
    struct Restore {
        std::int32_t v;
        ~Restore() { CMNTIM.TIMNEWVR = v; }
    } restore{CMNTIM.TIMNEWVR};
    CMNTIM.TIMNEWVR = WLS.NEWVMODE;
    if (CMNGLB.GLBERRFL || WLS.NEWVMODE <= quav::kNoNewVariables || WLS.WGTVAR != 0 || CMNTGT.TGTNNEWV < 1) return;
    std::int32_t msg = 0;
    if (WLS.NOFIT) msg = 15819;
    if (CMNOBV.OBV0454 || CMNOBV.OBV0420) msg = 15034;
    if (msg != 0) {
        TERROR(msg, 1, 2);
        return;
    }
    FRWIND(CMNGLB.GLBSCRFL);
    // A first pass over the pairs: -1 for every group ends the phase before any variable is
    // created, while -1 and 3 go on.
    bool all_undetermined = CMNTGT.TGTNSPLT > 0;
    for (std::int32_t g = 1; g <= CMNTGT.TGTNSPLT; ++g) {
        std::int32_t best = 0;
        read_pair(best);
        all_undetermined = all_undetermined && best == -1;
    }
    if (all_undetermined) return;
    FRWIND(CMNGLB.GLBSCRFL);
    std::int32_t best = 0;
    read_pair(best);
    WLSNEWV(ws, best);
    if (CMNGLB.GLBERRFL) return;
    WLSMODN(ws);
    CMNGLB.GLBREPAS = 0;
    CMNGLB.GLBNEWVL = CMNTGT.TGTNNEWV;
    CMNGLB.GLB00DC = 1;
    TGOBPI(ws);
    if (CMNGLB.GLBERRFL) return;
    for (std::int32_t g = 1; g <= CMNTGT.TGTNSPLT; ++g) {
        // Group 1's pair was already read for the label.
        if (g >= 2) read_pair(best);
        TGZERO();
        WLSSVWGT(ws, best);
        if (CMNGLB.GLBEOCAS) break;
    }
    TGOBPX(ws);
}
