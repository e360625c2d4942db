// The 2SLS saving pass: predicted values and residuals as new variables,
// filled group by group with the coefficients read back from the split
// results records.
//
// Each equation that was estimated in some split group gets its variables
// when they are defined; its slots are fixed then, so an equation that is
// not usable in a later group writes system-missing values into its own
// slots and every other equation keeps its own.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/regression.h"
#include "host/regression_shared.h"
#include "host/workfile.h"
#include "tsls/tsls.h"

namespace {

// Ties an equation to its place among the new variables of a case. define_variables builds the
// entries once, and group_cases reads them for each case of each group.
struct SlotMap {
    std::int32_t eq;
    std::int32_t first;  // 1-based slot of its first new variable
};

// Returns false on an error or when the dictionary did not grow as expected; the pass then stops
// before any case is read.
bool define_variables(Workspace& ws, std::vector<SlotMap>& map, std::vector<std::int32_t>& defined) {
    quav::first_new_variable_suffix(ws, TSL.newvmode);
    if (CMNGLB.GLBLNLFT <= 6) DPHEAD();
    quav::print_new_variables_heading();
    PRTLCC(CMNGLB.GLBLSTUN, 1, " ", 1);
    LINECT(4);
    std::int32_t slot = 1;
    for (std::int32_t i = 1; i <= TSL.neq; ++i) {
        // An equation estimated in no group gets neither variables nor slots. If only equations 1
        // and 3 were estimated with both kinds saved, they start at slots 1 and 3.
        if (!TSL.estimated_any[static_cast<std::size_t>(i - 1)]) continue;
        const std::int32_t rec = tsl_record(ws, i);
        // Cell 2 of the record is the first variable after link and count, the dependent one,
        // whose name goes into the labels.
        DICGET(ws.cell(rec + 2), ws);
        char name[8];
        std::memcpy(name, CMADIC.ADICNAME, 8);
        char words[120];
        std::int32_t lengths[2];
        TGBVRL(name, words, lengths);
        char number[16];
        std::int32_t nlen = 0;
        ENCODL(i, number, 1, nlen);
        char labels[120];
        std::memset(labels, ' ', sizeof labels);
        std::int32_t k = 0;
        for (int kind = 0; kind < 2; ++kind) {
            if (kind == 0 && !CMNTGT.TGTPRED) continue;
            if (kind == 1 && !CMNTGT.TGTRESID) continue;
            std::string l(words + 60 * kind, static_cast<std::size_t>(lengths[kind]));
            l += " Equation " + std::string(number, static_cast<std::size_t>(nlen));
            // Source texts are placed by kind but labels are packed by k: with residuals only, the
            // second text lands in the first label. Anything past 60 characters is cut.
            std::memcpy(labels + 60 * k, l.data(), std::min<std::size_t>(l.size(), 60));
            ++k;
        }
        std::int32_t suffix = CMNTGT.TGTSFXCT;
        const std::int32_t before = quav::working_dictionary().npositions();
        TGDICP(suffix, labels, ws, 1);
        if (CMNGLB.GLBERRFL) return false;
        // The slots assume exactly k new positions, so any other growth would shift the later
        // equations.
        if (quav::working_dictionary().npositions() != before + k) return false;
        map.push_back({i, slot});
        defined.push_back(i);
        slot += k;
    }
    return true;
}

// The cases of one split group.
void group_cases(Workspace& ws, const std::vector<SlotMap>& map) {
    const std::int32_t n = TSL.nunion;
    const quav::View<const std::int32_t> list = ws.view_i4(CMNTGT.TGTLSTIX, n);
    std::int32_t maxpos = 0;
    // The case view must reach the highest dictionary position used by any variable of the union.
    for (std::int32_t j = 0; j < n; ++j) maxpos = std::max(maxpos, list[j]);
    const quav::View<std::int32_t> missing = ws.view_i4(TSL.packix, n);
    const quav::View<const std::int32_t> cflag = ws.view_i4(TSL.constix, n);
    const std::int32_t kinds = CMNTGT.TGTNKIND;
    const std::int32_t nslots = static_cast<std::int32_t>(map.size()) * kinds;
    while (quav::next_group_case(ws)) {
        const quav::View<const double> cv = ws.view_r8(CMNGLB.GLBCASIX, maxpos);
        for (std::int32_t j = 0; j < n; ++j)
            missing[j] = QAMISS(cv[list[j] - 1], list[j], CMNTIM.TIMMISS != 0, ws) ? 1 : 0;
        const quav::View<double> slots = ws.view_r8(CMNGLB.GLBCASIX + CMNTGT.TGT0104, std::max(nslots, 1));
        for (const SlotMap& s : map) {
            const std::int32_t i = s.eq;
            const std::int32_t m0 = tsl_desc(ws, i, tsl::kM0);
            const quav::View<const std::int32_t> order = ws.view_i4(tsl_desc(ws, i, tsl::kOrder), m0);
            const quav::View<const std::int32_t> flags = ws.view_i4(tsl_desc(ws, i, tsl::kFlags), m0);
            const quav::View<const double> coef = ws.view_r8(tsl_desc(ws, i, tsl::kCoef), m0);
            // Both values start as system-missing, so an equation unusable in this group still
            // fills its slots.
            double pred = CMNGLB.GLBSYSMS, resid = CMNGLB.GLBSYSMS;
            if (TSL.splitst == tsl::kSplitUsable && tsl_desc(ws, i, tsl::kStatus) == tsl::kUsable) {
                std::int32_t code = 0;
                // Code 0 gives both values, 1 only the prediction because the dependent variable
                // is missing, and 2 neither.
                if (m0 < 2) code = 2;
                // Every predictor is checked, including those left out of the equation; only
                // variables constant in the group are exempt.
                for (std::int32_t a = 2; a <= m0 && code != 2; ++a)
                    if (!cflag[order[a - 1] - 1] && missing[order[a - 1] - 1]) code = 2;
                if (code != 2 && missing[order[0] - 1]) code = 1;
                if (code != 2) {
                    pred = TSL.constant ? coef[0] : 0.0;
                    for (std::int32_t a = 2; a <= m0; ++a)
                        if (flags[a - 1]) pred += coef[a - 1] * cv[list[order[a - 1] - 1] - 1];
                    if (code == 0) resid = cv[list[order[0] - 1] - 1] - pred;
                }
            }
            // Prediction comes before residual, the same order in which define_variables labels
            // them. A first slot of 3 writes cells 2 and 3.
            std::int32_t at = s.first - 1;
            if (CMNTGT.TGTPRED) slots[at++] = pred;
            if (CMNTGT.TGTRESID) slots[at++] = resid;
        }
    }
}

}  // namespace

void TSLSAVE(Workspace& ws) {
    CMNTGT.TGTSPLCT = 0;
    const std::int32_t saved_mode = CMNTIM.TIMNEWVR;
    CMNTIM.TIMNEWVR = TSL.newvmode;
    // The mode is swapped for this pass only, and the destructor puts the old one back on each
    // return path.
    struct Restore {
        std::int32_t v;
        ~Restore() { CMNTIM.TIMNEWVR = v; }
    } restore{saved_mode};
    if (CMNGLB.GLBERRFL || TSL.newvmode <= quav::kNoNewVariables || CMNTGT.TGTNNEWV < 1) return;
    if (TSL.nothing) {
        TERROR(15868, 1, 2);
        return;
    }
    if (CMNOBV.OBV0454 || CMNOBV.OBV0420) {
        TERROR(15034, 1, 2);
        return;
    }
    // With split groups, the pass is given up only if every equation has a nonzero failure cell;
    // one without is enough to go on.
    if (CMNGLB.GLBNSPLT >= 1) {
        bool all = true;
        for (std::int32_t i = 1; i <= TSL.neq; ++i) all = all && ws.cell(TSL.failix + i - 1) != 0;
        if (all) {
            TERROR(15888, 1, 2);
            return;
        }
    }
    std::vector<SlotMap> map;
    std::vector<std::int32_t> defined;
    if (!define_variables(ws, map, defined) || CMNGLB.GLBERRFL) return;
    TSLNAMES(ws, defined);
    if (CMNGLB.GLBERRFL) return;
    CMNGLB.GLBREPAS = 0;
    CMNGLB.GLBNEWVL = CMNTGT.TGTNNEWV;
    CMNGLB.GLB00DC = 1;
    TGOBPI(ws);
    if (CMNGLB.GLBERRFL) return;
    // The scratch file is rewound so that TSLRDSPL reads the results from the first group on.
    FRWIND(CMNGLB.GLBSCRFL);
    for (std::int32_t i = 1; i <= TSL.neq; ++i) {
        // The arrays are reserved once, before the first group is read. The pass has been opened
        // by now, so this exit has to call TGOBPX as well.
        if (!tsl_reserve_arrays(ws, i, 2)) {
            TERROR(15884, 1, 3);
            TGOBPX(ws);
            return;
        }
    }
    for (std::int32_t g = 1; g <= CMNTGT.TGTNSPLT; ++g) {
        CMNTGT.TGTSPLCT = g;
        TGZERO();
        // The group's results must be in place before its cases are computed, and the records are
        // read in group order, one per round.
        TSLRDSPL(ws);
        group_cases(ws, map);
        // Groups after the end of the cases are not read.
        if (CMNGLB.GLBEOCAS) break;
    }
    TGOBPX(ws);
}
