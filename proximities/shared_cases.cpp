// The variables and cases that hierarchical cluster analysis reads as
// PROXIMITIES does: the matrix dictionary, its VARNAME_, label variable and
// items, the reading of one group's cases and the head of the Data
// Information.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/varlist.h"
#include "host/workfile.h"
#include "proximities/prxshared.h"

namespace prx {

// Prepares and reads the input of a cluster or proximities run, either matrix rows or raw cases.
// For a matrix, its dictionary is made current, VARNAME_ is located, and the variables around it
// are sorted into label and items. For cases, read_group_cases screens each one and stores the
// accepted values in the data grid. run_groups drives the work group by group through callbacks.
// DICGET overwrites the shared CMNDIC entry, so its fields are used straight after each call.
void enter_matrix_dictionary(SavedDictionary& saved, bool clear_others) {
    if (CMNMTI.MTIACTIV) return;
    saved.id = CMNDIC.DICCURID;
    CMNDIC.DICCURID = CMNMTI.MTIDICID;
    saved.nsplit = CMNGLB.GLBNSPLT;
    const std::int32_t old = CMNGLB.GLBNSPLT;
    // The variables ahead of the row type variable are the splits: with MTIROWTY = 3 the splits
    // are variables 1 and 2. The former count stays in old because the loop below still needs it
    // to save the former split list.
    CMNGLB.GLBNSPLT = CMNMTI.MTIROWTY - 1;
    for (int i = 1; i <= 8; ++i) {
        saved.split[i] = i <= old ? CMNGLB.GLBSPLVR[i] : 0;
        if (i <= CMNGLB.GLBNSPLT)
            CMNGLB.GLBSPLVR[i] = i;
        else if (clear_others)
            CMNGLB.GLBSPLVR[i] = 0;
    }
}

bool find_varname(Workspace& ws, std::int32_t& vnamx, std::int32_t message) {
    DICSCH(vnamx, "VARNAME_", ws);
    if (vnamx != 0) return true;
    ERROR(message, 2, 3);
    return false;
}

// A label variable exists only if something stands between the row type variable and VARNAME_.
// With MTIROWTY = 2, vnamx = 4 makes variable 3 the label, while vnamx = 3 leaves the arguments
// untouched. At most 20 characters of it are used.
void matrix_id_variable(Workspace& ws, std::int32_t vnamx, std::int32_t& idvar, std::int32_t& idwidth, bool& idflag,
                        std::int32_t message) {
    if (vnamx - CMNMTI.MTIROWTY <= 1) return;
    idvar = CMNMTI.MTIROWTY + 1;
    idflag = true;
    DICGET(idvar, ws);
    idwidth = std::min(CMNDIC.DICVTYPE, 20);
    // A label variable that is not a string is reported and then dropped by resetting all three
    // results, so later steps work as if there were none.
    if (CMNDIC.DICVTYPE <= 0) {
        ERROR(message, 2, 2);
        idvar = 0;
        idwidth = 0;
        idflag = false;
    }
}

bool matrix_items(Workspace& ws, std::int32_t vnamx, std::int32_t& vlstb, std::int32_t& nvars, std::int32_t storage,
                  std::int32_t numeric_message) {
    // The weight variable of an input read from the working file is not an
    // item (where the command says so).
    const std::int32_t skip =
        (numeric_message != 0 && CMNMTI.MTIACTIV && CMNGLB.GLBWTVAR > vnamx) ? CMNGLB.GLBWTVAR : 0;
    // Items are the variables after VARNAME_: vnamx = 3 and MTINVARS = 8 give the five items 4 to
    // 8, or four if the weight variable is among them and skipped. The max keeps n from going
    // negative.
    const std::int32_t n = std::max(CMNMTI.MTINVARS - vnamx - (skip ? 1 : 0), 0);
    if (QNOMEM(vlstb, 4, n, 4, ws)) {
        vlstb = 0;
        ERROR(storage, 2, 3);
        return false;
    }
    nvars = n;
    auto list = ws.view_i4(vlstb, std::max(n, 1));
    std::int32_t at = 0;
    for (std::int32_t v = vnamx + 1; v <= CMNMTI.MTINVARS && at < n; ++v) {
        if (v == skip) continue;
        // A numeric_message of zero turns off the type check as well as the weight skip. A string
        // item is reported but still listed, so the loop goes on to check the rest.
        if (numeric_message != 0) {
            DICGET(v, ws);
            if (CMNDIC.DICVTYPE != 0) ERROR(numeric_message, 2, 3);
        }
        list[at++] = v;
    }
    return true;
}

// Looks at the raw case values, with vlist holding positions counted from 1. With p = 1 and r = 0,
// a single 2 or 0.5 makes the case fail.
bool binary_values_ok(const double* cv, std::int32_t k, const std::int32_t* vlist, std::int32_t p, std::int32_t r) {
    for (std::int32_t i = 0; i < k; ++i) {
        const double x = cv[vlist[i] - 1];
        if (!QDINT(x)) return false;
        if (x != static_cast<double>(p) && x != static_cast<double>(r)) return false;
    }
    return true;
}

GroupCounts read_group_cases(Workspace& ws, const GroupCases& g) {
    GroupCounts out;
    const std::int32_t k = g.k;
    const std::int32_t slot = (g.idwidth - 1) / 4 + 1;
    std::int64_t s = 0;
    for (;;) {
        OBSERV(ws);
        if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) break;
        ATNJMP(ws);
        ++s;
        const double* cv = &ws.r8(CMNGLB.GLBCASIX);
        // A case whose weight is not above zero keeps these starting values, so it counts as
        // rejected without its values being examined.
        bool accepted = false, rejected = true, binary = false;
        if (CMNGLB.GLBCASWT > 0.0) {
            std::int32_t nmiss = 0;
            MSCOPY(cv, g.values.data(), k, g.vlist.data(), g.include, nmiss, ws);
            bool missing = false;
            for (std::int32_t i = 0; i < k; ++i) missing = missing || g.values[i] == g.sysmis;
            rejected = missing;
            if (!missing) {
                binary = g.binary && !binary_values_ok(cv, k, g.vlist.data(), g.p, g.r);
                accepted = !binary;
            }
        }
        // The limit m applies to cases read, not cases accepted. Later cases are still read to the
        // end of the group but not stored, and their rejections count only with count_past_m.
        const bool within = s <= g.m;
        if (rejected && (within || g.count_past_m)) ++out.rejected;
        if (binary) ++out.binary;
        if (accepted && within) {
            const std::int64_t c = ++out.accepted;
            if (g.by_case) {
                // By case, the values of one variable lie together: with m = 100, i = 2 and c = 5
                // the offset is 204. Otherwise the values of one case lie together, and k = 3
                // gives 4 * 3 + 2 = 14.
                for (std::int32_t i = 0; i < k; ++i) g.data[i * g.m + c - 1] = g.values[i];
                if (g.cno.size() > 0) g.cno(c) = CMNGLB.GLBCASNO;
            } else {
                for (std::int32_t i = 0; i < k; ++i) g.data[(c - 1) * k + i] = g.values[i];
            }
        }
        // Labels go by the reading number s, not by the accepted number c, so a rejected case
        // within the limit also fills its label slot.
        if (g.idvar != 0 && within) {
            char* lab = ws.bytes(g.labb + (s - 1) * slot, g.idwidth);
            CHMVNN(&cv[g.idvar - 1], 1, lab, 1, g.idwidth);
        }
    }
    return out;
}

void count_line(std::int64_t count, const std::string& text) {
    char num[11];
    std::memset(num, ' ', sizeof num);
    ENCDIC(count, num, 1, 10);
    const std::string line = " " + std::string(num, 10) + text;
    PRTSTR(line.data(), static_cast<std::int32_t>(line.size()));
}

void data_information_head(std::int64_t accepted, std::int64_t rejected) {
    PRTBLK(1);
    const std::string head = " Data Information";
    PRTSTR(head.data(), static_cast<std::int32_t>(head.size()));
    PRTBLK(1);
    count_line(accepted, " unweighted cases accepted.");
    count_line(rejected, std::string(" cases rejected because of") + " missing value.");
}

// accepted and rejected are references that the callbacks are expected to update, so their values
// are read afresh after each group. A group with 40 accepted and 2 rejected cases moves offset on
// by 42.
void run_groups(Workspace& ws, const GroupLoop& g, std::int32_t& offset, const std::int32_t& accepted,
                const std::int32_t& rejected) {
    bool warned = false;
    std::int32_t matrices = 0;
    for (;;) {
        g.preset(ws);
        if (g.matrix_in) {
            if (CMNGLB.GLBEOMAT) break;
            ++matrices;
            bool skip = false;
            g.read_matrix(ws, CMNMTI.MTIROWTY - 1, matrices, warned, skip);
            if (CMNGLB.GLBERRFL) break;
            // A skipped matrix is neither analysed nor added to offset; the loop presets again and
            // tries the next one.
            if (skip) continue;
            if (g.stopped()) break;
        } else {
            g.read_cases(ws);
            if (CMNGLB.GLBEOCAS || CMNGLB.GLBERRFL) break;
        }
        g.analyse();
        if (CMNGLB.GLBERRFL) break;
        offset += accepted + rejected;
    }
    if (!g.matrix_in) OBPEND(ws);
}

}  // namespace prx
