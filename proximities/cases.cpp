// Variables, the first pass over the cases (sizes, memory report and test),
// and the reading of one split group into the data matrix with its Data
// Information.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/keywords.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/tokenizer.h"
#include "host/valuelabels.h"
#include "host/varlist.h"
#include "host/workfile.h"
#include "proximities/proximities.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"

using prx::PRX;

namespace {

// Resolves the analysis variables, makes a first pass over the cases to size and vet the job, then
// loads the data matrix one split group at a time on a later pass. PRXVARS has to come first,
// since PRXREAD works from the list and count it leaves in PRXVLSTB and PRXNVARS. PRXREAD in turn
// leaves PRXMAXN, the size of the largest group, by which PRXDINFO reserves the matrix that
// PRXCASES fills. Both passes take their binary test from the same condition, and failures are
// left in PRXFATAL for the caller to check.
bool binary_test_applies() {
    return prx::is_binary(PRX.PRXMEASC) && !PRX.PRXMXIN && PRX.PRXMEASR != CMNMCH.MCH0084;
}

double* case_vector(Workspace& ws) { return &ws.r8(CMNGLB.GLBCASIX); }

}  // namespace

void PRXVARS(Workspace& ws) {
    if (PRX.PRXNOLST && !PRX.PRXMXIN) {
        ERROR(14747, 2, 3);
        return;
    }
    std::int32_t dict_size = CMNDIC.DICNVARS;
    if (PRX.PRXMXIN) {
        prx::enter_matrix_dictionary(PRX.saved_dictionary, false);
        dict_size = CMNMTI.MTINVARS;
        // The kind of the file's proximities, from its kind label.
        char label[60];
        std::int32_t len = 0;
        PRXKIND(ws, PRX.PRXSIGN, label, len);
        if (!prx::find_varname(ws, PRX.PRXVNAMX, 14741)) return;
        // A difference above 1 means that another variable stands between the two: places 2 and 4
        // make a matrix of cases, places 2 and 3 leave the view as it was.
        if (PRX.PRXVNAMX - CMNMTI.MTIROWTY > 1) {
            // A matrix of cases: the view is CASE.
            if (!PRX.PRXVCASE) ERROR(14788, 2, 2);
            PRX.PRXVCASE = true;
            prx::matrix_id_variable(ws, PRX.PRXVNAMX, PRX.PRXIDVAR, PRX.PRXIDWID, PRX.PRXIDFLG, 14753);
            PRX.id_from_matrix = PRX.PRXIDFLG;
        }
        // Without a list the items come from the matrix file itself, so PRXVLIST is passed over.
        if (PRX.PRXNOLST) {
            prx::matrix_items(ws, PRX.PRXVNAMX, PRX.PRXVLSTB, PRX.PRXNVARS, 14701, 0);
            return;
        }
    }
    PRXVLIST(ws, PRX.PRXTOKP, PRX.PRXCMDPS, dict_size, 14701, PRX.PRXVLSTB, PRX.PRXVARB, PRX.PRXNVARS, PRX.PRXFATAL);
}

bool PRXBINCK(const double* cv, std::int32_t k, const std::int32_t* vlist) {
    return prx::binary_values_ok(cv, k, vlist, PRX.PRXMEASP, PRX.PRXMEASR);
}

// Failures come back as a message number in status, which the caller reports once the pass is
// closed; PRXFATAL is raised beside it. Matrix input makes no pass, because the item count serves
// as both sizes.
void PRXREAD(Workspace& ws, std::int32_t& status) {
    status = 0;
    const std::int64_t k = PRX.PRXNVARS;
    std::int64_t m = 0;
    if (PRX.PRXMXIN) {
        m = k;
        PRX.PRXMAXN = PRX.PRXNVARS;
        PRX.PRXNCASE = PRX.PRXNVARS;
    } else {
        PRX.PRXFATAL = false;
        bool all_small = true;
        std::int64_t read = 0, valid = 0;
        const std::int32_t* vlist = ws.view_i4(PRX.PRXVLSTB, std::max<std::int64_t>(k, 1)).data();
        const bool binary = binary_test_applies();
        for (;;) {
            OBSERV(ws);
            if (CMNGLB.GLBEOCAS) break;
            if (CMNGLB.GLBEOGRP) {
                // Every case read counts towards the size, even one with missing values: groups of
                // 5 and 8 cases give 8 although 3 of the 8 are missing. A group enters the maximum
                // only here, so the last one also needs its end of group before GLBEOCAS.
                m = std::max(m, read);
                const bool small = PRX.PRXVCASE ? valid < 2 : (k < 2 || valid < 2);
                // One group large enough to analyse clears this for good; the command fails with
                // 14730 only when every group is too small.
                all_small = all_small && small;
                read = valid = 0;
                continue;
            }
            ATNJMP(ws);
            if (CMNGLB.GLBERRFL) return;
            ++read;
            const double* cv = case_vector(ws);
            bool missing = QLMISS(cv, static_cast<std::int32_t>(k), vlist, PRX.PRXINCL, ws);
            if (!missing && binary) missing = !PRXBINCK(cv, static_cast<std::int32_t>(k), vlist);
            // A weight of zero or less raises the flag as well, and PRXDINFO then reserves the
            // case numbers.
            PRX.PRXANYMS = PRX.PRXANYMS || missing || CMNGLB.GLBCASWT <= 0.0;
            if (!missing) ++valid;
        }
        if (m > INT32_MAX / 2) {
            PRX.PRXFATAL = true;
            status = 14701;
            return;
        }
        PRX.PRXMAXN = static_cast<std::int32_t>(m);
        if (m < 1) {
            PRX.PRXFATAL = true;
            status = 14707;
        } else if (all_small) {
            PRX.PRXFATAL = true;
            status = 14730;
        }
    }
    // The name checks wait until the pass is over because they need PRXMAXN: under VIEW=CASE with
    // 50 cases a split variable VAR50 clashes with an output item, while VAR51 does not.
    if (!PRX.PRXFATAL && !CMNGLB.GLBERRFL && PRX.PRXMXOUT && !PRX.PRXMXIN) {
        std::int32_t st = 0;
        PRXMXDIC(ws, PRX.PRXVCASE ? PRX.PRXMAXN : PRX.PRXNVARS, ws.view_i4(PRX.PRXVLSTB, std::max<std::int64_t>(k, 1)).data(), st);
        if (st != 0) {
            PRX.PRXFATAL = true;
            status = st;
        }
    }
    if (PRX.PRXFATAL || CMNGLB.GLBERRFL) return;
    const std::int64_t data = PRX.PRXMXIN ? 0 : MEMALU(k * m, 8);
    std::int64_t sum = 0;
    if (!PRX.PRXVCASE) {
        sum = MEMALU(prx::packed_cells(k), 4) + MEMALU(k, 4) + data;
    } else {
        // The label width is rounded up to whole 4-byte cells: a width of 10 takes 3 cells, so 100
        // cases take 300.
        const std::int64_t label_cells = PRX.PRXIDVAR != 0 ? m * ((PRX.PRXIDWID + 3) / 4) : 0;
        sum = MEMALU(prx::packed_cells(m), 4) + MEMALU(m, 4) + MEMALU(label_cells, 4) + data;
    }
    if (PRX.PRXMXIN) sum += MEMALU(k * k, 4) + MEMALU(k, 4) + MEMALU(CMNMTI.MTINVARS, 8);
    MEMPSB(PRX.PRXLINE, "PROXIMITIES", 11, sum + MEMALU(k, 8) + MEMALU(k, 4));
    std::int32_t probe = 0;
    // Reserving the whole sum in one piece and freeing it at once shows a shortage before the
    // second pass starts. The two k-element terms added for the report are not part of this
    // request.
    if (QNOMEM(probe, 4, (sum + 3) / 4, 4, ws)) {
        PRX.PRXFATAL = true;
        status = 14701;
        return;
    }
    FREMEM(probe, 4, 4, (sum + 3) / 4, ws);
}

// Returns the number of cases rejected by the binary test, kept apart from PRXNREJ so that
// PRXDINFO can list the two separately. PRXFATAL is cleared first, so a mark left by an earlier
// group does not carry over.
std::int32_t PRXCASES(Workspace& ws, std::int32_t) {
    PRX.PRXFATAL = false;
    const std::int32_t k = PRX.PRXNVARS;
    const std::int64_t m = PRX.PRXMAXN;
    prx::GroupCases g;
    g.vlist = ws.view_i4(PRX.PRXVLSTB, std::max(k, 1));
    g.values = ws.view_r8c(PRX.PRXVARB, std::max(k, 1));
    g.data = ws.view_r8c(PRX.PRXDATB, std::max<std::int64_t>(static_cast<std::int64_t>(k) * m, 1));
    if (PRX.PRXCNOB != 0 && PRX.PRXVCASE) g.cno = ws.view_i4(PRX.PRXCNOB, std::max<std::int64_t>(m, 1));
    g.k = k;
    g.m = m;
    g.include = PRX.PRXINCL;
    g.sysmis = PRX.PRXSYSMS;
    g.by_case = PRX.PRXVCASE;
    // Under VIEW=VARIABLE the id variable is passed as 0, since the items are then not cases.
    g.idvar = PRX.PRXVCASE ? PRX.PRXIDVAR : 0;
    g.idwidth = PRX.PRXIDWID;
    g.labb = PRX.PRXLABB;
    g.binary = binary_test_applies();
    g.p = PRX.PRXMEASP;
    g.r = PRX.PRXMEASR;
    const prx::GroupCounts counts = prx::read_group_cases(ws, g);
    PRX.PRXNCASE = counts.accepted;
    PRX.PRXNREJ = counts.rejected;
    return counts.binary;
}

void PRXDINFO(Workspace& ws) {
    const std::int64_t k = PRX.PRXNVARS, m = PRX.PRXMAXN;
    // The blocks are reserved at the first group and reused by later ones, which fit because
    // PRXMAXN covers the largest. Case numbers are needed only if cases may drop out or groups
    // follow one another; otherwise number and position agree.
    if ((PRX.PRXDATB == 0 && !prx::reserve_data(ws, PRX.PRXDATB, PRX.datcells, k, m)) ||
        (PRX.PRXCNOB == 0 && PRX.PRXVCASE && (PRX.PRXANYMS || CMNGLB.GLBNSPLT > 0) &&
         !prx::reserve_cells(ws, PRX.PRXCNOB, PRX.cnocells, m))) {
        PRX.PRXFATAL = true;
        ERROR(14701, 1, 3);
        return;
    }
    const std::int32_t b = PRXCASES(ws, PRX.PRXVCASE ? PRX.PRXMAXN : PRX.PRXNVARS);
    if (CMNGLB.GLBEOCAS) return;
    DPHEAD();
    PRXTITLE();
    if (PRX.PRXNREJ != 0 || b != 0) ERROR(14783, 1, 2);
    const std::int32_t c = PRX.PRXNCASE;
    if ((!PRX.PRXVCASE && (k < 2 || c < 2)) || (PRX.PRXVCASE && c < 2)) {
        // The binary rejections count with the cases of the group, so that
        // the cases of later groups keep their numbers.
        PRX.PRXNREJ += b;
        PRX.PRXFATAL = true;
        ERROR(14730, 1, 2);
        return;
    }
    prx::data_information_head(c, PRX.PRXNREJ);
    if (b > 0) prx::count_line(b, std::string(" cases rejected because of") + " out of range binary value.");
    PRTBLK(1);
    char line[256];
    std::memset(line, ' ', sizeof line);
    std::int32_t pos = 1;
    PRXMLABL(line, pos, PRX.PRXMEASC, PRX.PRXMEASP, PRX.PRXMEASR, PRX.PRXRESCF, PRX.PRXSMOOF, PRX.PRXREVF,
             PRX.PRXABSF);
    const std::string used = std::string(line, static_cast<std::size_t>(pos)) + "measure used.";
    PRTSTR(used.data(), static_cast<std::int32_t>(used.size()));
    PRXLINES(7);
    PRX.PRXNEWPG = false;
    PRXDASH();
    // Added only after the listing: with 3 missing and 2 binary rejections the head receives 3,
    // the extra line shows 2, and PRXNREJ ends at 5.
    PRX.PRXNREJ += b;
}
