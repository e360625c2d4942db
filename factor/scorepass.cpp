// The scoring pass: the active cases are read a second time, split group by
// split group, and every SAVE record's factor scores are stored into its new
// variables.  Per group the analysis driver left on the scratch file the
// work-file position of the group's means, the number of its coefficients and
// the number of scores each SAVE record kept; on the work file the means, the
// standard deviations and then the coefficients, SAVE record by SAVE record
// (m coefficients of factor 1, then of factor 2, ...).
#include <algorithm>
#include <string>

#include "factor/codes.h"
#include "factor/data.h"
#include "factor/scores.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/workfile.h"

using namespace fac;

namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;

using Group = FactorRunState::ScoreGroup;

// The records of a group are written by the analysis driver of the same run;
// one that is missing or of the wrong size means the files were damaged.
bool damaged(const std::string& what) {
    quav::host_diag("factor scores: " + what);
    CMNGLB.GLBERRFL = 1;
    return false;
}

bool read_records(Group& g, i32& position, i32 number) {
    i32 status = 0;
    FBREAD(CMNGLB.GLBSCRFL, &position, 1, 4, 0, status);
    if (status == 0) FBREAD(CMNGLB.GLBSCRFL, &g.ncoef, 1, 4, 0, status);
    if (status == 0) FBREAD(CMNGLB.GLBSCRFL, g.counts.data(), FAC.FANSAVES, 4, 0, status);
    if (status != 0) return damaged("the records of split group " + std::to_string(number) + " are missing");
    return true;
}

bool read_data(Group& g, i32 position) {
    if (g.ncoef < 0 || g.ncoef > g.capacity) return damaged("coefficient count out of range");
    FVPNT(CMNGLB.GLBWKFIL, position);
    FVRDXN(CMNGLB.GLBWKFIL, g.means.data(), FAC.FANVARS, 8);
    FVRDXN(CMNGLB.GLBWKFIL, g.sds.data(), FAC.FANVARS, 8);
    if (g.ncoef != 0) FVRDXN(CMNGLB.GLBWKFIL, g.coefs.sub(1, g.ncoef).data(), g.ncoef, 8);
    return true;
}


}  // namespace

void FACSCPAS(Workspace& ws, i32 group_counter, i32 largest) {
    // Nothing to score: no group was analysed, or no score variable exists.
    if (group_counter < 1 || FAC.FANSCORE < 1 || FAC.FAVARHDR == 0 || FAC.FANSAVES < 1) return;
    if (FAC.FAWSIDX[kWsMeans] == 0 || FAC.FAWSIDX[kWsStdDevs] == 0 || FAC.FAWSIDX[kWsScoresNow] == 0) return;

    CMNDIC.DICCURID = FAC.FASVDCID;
    DICGNV(ws);
    Group g;
    g.means = ws.view_r8c(FAC.FAWSIDX[kWsMeans], FAC.FANVARS);
    g.sds = ws.view_r8c(FAC.FAWSIDX[kWsStdDevs], FAC.FANVARS);
    g.counts = ws.view_i4(FAC.FAWSIDX[kWsScoresNow], FAC.FANSAVES);
    i32 number = 1;
    i32 position = 0;
    if (!read_records(g, position, number)) return;

    // The coefficients are 64-bit reals: elements of 8 bytes.
    g.capacity = std::max(largest, 1);
    i32 block = 0;
    if (QNOMEM(block, 8, g.capacity, 8, ws)) {
        ERROR(11317, 1, 3);
        return;
    }
    g.coefs = ws.view_r8(block, g.capacity);

    if (read_data(g, position)) {
        CMNGLB.GLBNEWVL = FAC.FANSCORE;
        OBPINI(ws);
        const i64 slots = static_cast<i64>(CMNDIC.DICNVARS) + std::max(CMNGLB.GLBCVSIZ, 0);
        const quav::View<double> case_vector = ws.view_r8(CMNGLB.GLBCASIX, std::max<i64>(slots, 1));
        FAC.run.score_group = g;
        while (!CMNGLB.GLBERRFL) {
            ATNJMP(ws);
            if (CMNGLB.GLBERRFL) break;
            if (g.ncoef == 0) {
                do {
                    OBSERV(ws);
                } while (!CMNGLB.GLBEOCAS && !CMNGLB.GLBEOGRP);
            } else {
                FACSCCAS(ws, g.coefs, case_vector);
            }
            if (CMNGLB.GLBEOCAS || CMNGLB.GLBERRFL || number >= group_counter) break;
            ++number;
            if (!read_records(g, position, number) || !read_data(g, position)) break;
            FAC.run.score_group = g;
        }
        if (!CMNGLB.GLBERRFL) OBPEND(ws);
        FAC.run.score_group = Group{};
    }
    FREMEM(block, 8, 8, g.capacity, ws);
}

void FACSCCAS(Workspace& ws, quav::View<const double> coefs, quav::View<double> case_vector) {
    const Group& g = FAC.run.score_group;
    const i32 base = CMNDIC.DICNVARS;
    const i64 limit = static_cast<i64>(base) + std::max(CMNGLB.GLBCVSIZ, 0);
    const quav::View<const std::int32_t> varlist =
        ws.view_i4(var_header(ws, FAC.FAVARHDR).list_index(), FAC.FANVARS);
    // The means and standard deviations FACSCPAS read for the group.
    const quav::View<const double> means = ws.view_r8c(FAC.FAWSIDX[kWsMeans], FAC.FANVARS);
    const quav::View<const double> sds = ws.view_r8c(FAC.FAWSIDX[kWsStdDevs], FAC.FANVARS);
    for (;;) {
        OBSERV(ws);
        if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) return;
        i64 position = base + 1;
        i64 offset = 0;
        fac_for_each_save(ws, [&](i32 rec, i32 an, i32) {
            const i32 slot = save_rec(ws, rec).ordinal();
            const i32 s = (slot >= 1 && slot <= FAC.FANSAVES) ? g.counts[slot - 1] : 0;
            const i32 kept = save_rec(ws, rec).largest_saved();  // the variables this SAVE owns
            const i32 m = analysis_rec(ws, an).nvars();
            if (s > 0 && s <= kept && offset + static_cast<i64>(m) * s <= g.ncoef &&
                position + s - 1 <= limit) {
                const quav::View<const std::int32_t> list = ws.view_i4(analysis_rec(ws, an).list_index(), m);
                const quav::View<const double> W = coefs.sub(offset + 1, static_cast<i64>(m) * s);
                for (i32 k = 1; k <= s; ++k)
                    FACSCMIS(ws, case_vector, means, sds, W, case_vector[position + k - 2], k, list, varlist, m, s);
                offset += static_cast<i64>(m) * s;
            }
            // A SAVE that kept no score in this group still owns its
            // variables: the next SAVE's begin after them.
            position += kept;
        });
    }
}

void FACSCMIS(Workspace& ws, quav::View<const double> case_vector, quav::View<const double> means,
              quav::View<const double> sds, quav::View<const double> W, double& score, i32 k,
              quav::View<const i32> list, quav::View<const i32> varlist, i32 m, i32 /*s*/) {
    score = CMNGLB.GLBSYSMS;
    const bool include = FAC.FAINCLUD != 0;
    if (FAC.FAMISSNG != 3 && QLMISS(case_vector.data(), FAC.FANVARS, varlist.data(), include, ws)) return;
    double sum = 0.0;
    for (i32 i = 1; i <= m; ++i) {
        const i32 a = list[i - 1];
        const i32 v = varlist[a - 1];
        const double x = case_vector[v - 1];
        if (QAMISS(x, v, include, ws)) continue;  // at the mean: adds nothing
        const double sd = sds[a - 1];
        if (!(sd > 0.0)) return;  // no standard deviation: no score
        sum += (x - means[a - 1]) / sd * W[static_cast<i64>(k - 1) * m + i - 1];
    }
    score = sum;
}
