// Distances, the choice of the initial centres from the cases, and the
// split-group counting with the per-split storage of the iterations.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/primitives.h"
#include "quickcluster/quickcluster.h"

// Measures squared distances, picks initial centres from the cases of each split group and
// reserves the storage of the iterations. Cases arrive through OBSERV in passes opened by
// begin_counting_pass and closed by OBPEND; GLBEOGRP and GLBEOCAS end a group and the file.
// KMESTART counts the groups if the file is split, then rereads them to choose centres, keeping
// each group's set in KMESPCEN when that block exists. KMESPLIT sizes its blocks by KMENSPLT, so
// the count must be settled first. Distances use the variables present on both sides and are
// system-missing when there are none.
double KMEDIST(Workspace& ws, quav::View<const std::int32_t> varix, quav::View<std::int32_t> marks,
               quav::View<const double> x, quav::View<const double> y, std::int32_t n, kme::MissingCheck check) {
    const double sysmis = KME.KMESYSMS;
    // The marks describe the latest call only. Under PAIRWISE each variable has its own mark, so
    // KMEPWDTH must then cover n; otherwise slot 0 serves for the whole case.
    SIZERO(marks.data(), KME.KMEPWDTH);
    const bool system_only = check == kme::MissingCheck::kSystem;
    double result = 0.0;
    std::int32_t valid = 0;
    const bool pairwise = KME.KMEPAIRW != 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double xi = x[i];
        const bool missing = xi == sysmis || (!system_only && QAMISS(xi, varix[i], KME.KMEINCL != 0, ws));
        if (missing) {
            marks[pairwise ? i : 0] = 1;
        } else if (y[i] != sysmis) {
            // A missing y value is passed over without a mark. The sum is not scaled up for
            // skipped variables: x = (1, missing, 5) against y = (4, 2, 9) gives 9 + 16 = 25.
            ++valid;
            const double d = xi - y[i];
            result += d * d;
        }
    }
    // Without this test, two vectors with no variable in common would appear to coincide at
    // distance 0.
    return valid == 0 ? sysmis : result;
}

// Smallest distance between two centres, as a square root and not squared. One centre gives 0; if
// no pair has a defined distance the result is system-missing.
double KMEMINDC(Workspace& ws, quav::View<const double> centres, std::int32_t k, std::int32_t n) {
    if (k == 1) return 0.0;
    const auto varix = kme_i4(ws, KME.KMEVARIX, n);
    const auto marks = kme_i4(ws, KME.KMEMISSM, KME.KMEPWDTH);
    double result = KME.KMESYSMS;
    bool defined = false;
    for (std::int32_t i = 1; i < k; ++i)
        for (std::int32_t j = i + 1; j <= k; ++j) {
            const double d = KMEDIST(ws, varix, marks, centres.sub(static_cast<std::int64_t>(i - 1) * n + 1, n),
                                     centres.sub(static_cast<std::int64_t>(j - 1) * n + 1, n), n,
                                     kme::MissingCheck::kSystem);
            if (d == KME.KMESYSMS) continue;
            const double r = std::sqrt(d);
            // The first defined distance must replace the system-missing start value, which would
            // otherwise take part in the minimum.
            result = defined ? std::min(result, r) : r;
            defined = true;
        }
    return result;
}

namespace {

// A valid case for the choice of centres and for counting: no missing
// clustering value and a positive weight.
bool valid_case(Workspace& ws, quav::View<const double> values, quav::View<const std::int32_t> varix) {
    return CMNGLB.GLBCASWT > 0.0 && !QLMISS(values.data(), KME.KMENVARS, varix.data(), KME.KMEINCL != 0, ws);
}

void begin_counting_pass(Workspace& ws) {
    CMNGLB.GLBNEWVL = 0;
    CMNGLB.GLBREPAS = 1;
    OBPINI(ws);
}

// KMESELCT: the initial centres of one split group from its cases, into
// centres; found := the valid cases seen.  False when the read met the end
// of the cases before any case (no group left).
bool select_centres(Workspace& ws, quav::View<double> centres, std::int64_t& found) {
    const std::int32_t k = KME.KMENCLUS, n = KME.KMENVARS;
    const auto varix = kme_i4(ws, KME.KMEVARIX, n);
    const auto marks = kme_i4(ws, KME.KMEMISSM, KME.KMEPWDTH);
    const auto x = kme_r8(ws, KME.KMECASEV, n);
    // The distances between the centres (not needed, nor reserved, under
    // NOINITIAL: no case after the first k is tested then).
    double* cd = KME.KMECDIST != 0 ? kme_r8(ws, KME.KMECDIST, quav::packed_size(k)).data() : nullptr;
    std::vector<double> e(static_cast<std::size_t>(k) + 1);
    found = 0;
    bool recompute = true, any = false;
    double dmin = 0.0;
    std::int32_t m1 = 0, m2 = 0;
    auto centre = [&](std::int32_t u) { return centres.sub(static_cast<std::int64_t>(u - 1) * n + 1, n); };
    while (true) {
        OBSERV(ws);
        // False only when the file ends before any case was read. A last group closed by the end
        // of the cases still returns true, and the next call returns false.
        if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) return any || !CMNGLB.GLBEOCAS;
        any = true;
        // Under NOINITIAL the first k valid cases stay the centres; the others are still read to
        // bring the pass to the group's end.
        if (found >= k && KME.KMENOINI) continue;
        const auto values = kme_case_values(ws);
        if (!valid_case(ws, values, varix)) continue;
        for (std::int32_t j = 0; j < n; ++j) x[j] = values[varix[j] - 1];
        if (kme_too_large(x)) {
            ERROR(14051, 1, 3);
            return false;
        }
        ++found;
        if (found <= k) {
            LRMOVE(x.data(), centre(static_cast<std::int32_t>(found)).data(), n);
            continue;
        }
        // The table of distances between centres is rebuilt only after a replacement, since most
        // of the work for a case would otherwise go into it. m1 and m2 are the closest pair, and a
        // later pair wins a tie.
        if (recompute) {
            recompute = false;
            dmin = CMNMCH.MCHBIG;
            for (std::int32_t i = 1; i <= k; ++i)
                for (std::int32_t j = 1; j < i; ++j) {
                    const double d = KMEDIST(ws, varix, marks, centre(i), centre(j), n, kme::MissingCheck::kSystem);
                    cd[quav::packed_lower(i, j)] = d;
                    if (d <= dmin) {
                        dmin = d;
                        m1 = i;
                        m2 = j;
                    }
                }
        }
        std::int32_t nearest = 0;
        double enear = CMNMCH.MCHBIG;
        for (std::int32_t u = 1; u <= k; ++u) {
            e[u] = KMEDIST(ws, varix, marks, x, centre(u), n, kme::MissingCheck::kSystem);
            if (e[u] <= enear) {
                enear = e[u];
                nearest = u;
            }
        }
        std::int32_t replace = 0;
        // First rule: a case at least as far from its nearest centre as the closest two centres
        // are from each other replaces whichever of those two is nearer to it. With centres 0, 1,
        // 10 and case 20, enear is 100 and dmin 1; the distances to the pair are 400 and 361, so
        // centre 1 gives way to 20.
        if (m1 != 0 && enear >= dmin) {
            replace = e[m1] > e[m2] ? m2 : m1;
        } else {
            // Second rule: e2 is the distance from the case to its second nearest centre, f2 that
            // from the nearest centre to the closest other one. With centres 0, 3, 10 and case 11,
            // e2 = 64 and f2 = 49, so 11 replaces 10 and the centres spread out.
            double e2 = CMNMCH.MCHBIG, f2 = CMNMCH.MCHBIG;
            for (std::int32_t u = 1; u <= k; ++u) {
                if (u == nearest) continue;
                e2 = std::min(e2, e[u]);
                f2 = std::min(f2, cd[quav::packed_sym(u, nearest)]);
            }
            if (e2 >= f2) replace = nearest;
        }
        if (replace != 0) {
            LRMOVE(x.data(), centre(replace).data(), n);
            // The replaced centre's entries in cd, and perhaps dmin, are now stale and must be
            // rebuilt before the next valid case is tested.
            recompute = true;
        }
    }
}

// The centres of a group with too few valid cases: system-missing, with the
// heading and the message.
void too_few(std::int32_t k, std::int32_t n, quav::View<double> centres) {
    DPHEAD();
    KMETITLE();
    // Without split groups this is error 14019 with a last argument of 3. With them it is 14040
    // with 2, and KMESKIPD makes KMESPLIT find out which groups to skip.
    if (CMNGLB.GLBNSPLT == 0) {
        ERROR(14019, 1, 3);
    } else {
        ERROR(14040, 1, 2);
        KME.KMESKIPD = 1;
    }
    LRINIV(centres.sub(1, static_cast<std::int64_t>(k) * n).data(), k * n, KME.KMESYSMS);
}

// Counts the split groups of the file; reports 14019 when there is no case.
void count_groups(Workspace& ws, bool report_small) {
    begin_counting_pass(ws);
    KME.KMENSPLT = 0;
    while (!CMNGLB.GLBERRFL) {
        std::int64_t count = 0;
        // A group that has cases but no valid ones still counts as a group, with count 0.
        if (!KMECOUNT(ws, false, count)) break;
        ++KME.KMENSPLT;
        if (report_small && count < KME.KMENCLUS) {
            DPHEAD();
            KMETITLE();
            ERROR(14040, 1, 2);
            KME.KMESKIPD = 1;
        }
    }
    if (!CMNGLB.GLBERRFL) OBPEND(ws);
    if (!CMNGLB.GLBERRFL && KME.KMENSPLT == 0) ERROR(14019, 1, 3);
}

}  // namespace

// Reads one group to its end and counts its valid cases, with the same return rule as
// select_centres.
bool KMECOUNT(Workspace& ws, bool saving, std::int64_t& count) {
    const auto varix = kme_i4(ws, KME.KMEVARIX, KME.KMENVARS);
    count = 0;
    bool any = false;
    while (true) {
        OBSERV(ws);
        if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) return any || !CMNGLB.GLBEOCAS;
        any = true;
        const auto values = kme_case_values(ws);
        if (valid_case(ws, values, varix)) ++count;
        if (saving) {
            // Done for invalid cases too, so every case read starts with system-missing in the new
            // variables. A position of 0 means the variable was not asked for.
            if (KME.KMECLPOS != 0) values[KME.KMECLPOS - 1] = CMNGLB.GLBSYSMS;
            if (KME.KMEDSPOS != 0) values[KME.KMEDSPOS - 1] = CMNGLB.GLBSYSMS;
        }
    }
}

// The read comes before the test, so the flag that ended the previous group does not stop this
// one.
void KMEGSKIP(Workspace& ws) {
    do OBSERV(ws);
    while (!CMNGLB.GLBEOCAS && !CMNGLB.GLBEOGRP);
}

void KMESTART(Workspace& ws) {
    const std::int32_t k = KME.KMENCLUS, n = KME.KMENVARS;
    if (CMNGLB.GLBNSPLT > 0) {
        begin_counting_pass(ws);
        KME.KMENSPLT = 0;
        while (true) {
            KMEGSKIP(ws);
            if (CMNGLB.GLBEOCAS) break;
            ++KME.KMENSPLT;
        }
        if (!CMNGLB.GLBERRFL) OBPEND(ws);
        if (KME.KMENSPLT == 0) {
            ERROR(14019, 1, 3);
            return;
        }
        // Cells for two centre sets' worth of 4-byte units per group, which is one set of doubles:
        // 3 groups with k = 2 and n = 4 need 2 * 3 * 8 = 48 cells.
        if (KME.KMENSPLT > 1 && QNOMEM(KME.KMESPCEN, 4, 2 * KME.KMENSPLT * kme_set_size(), 4, ws)) {
            ERROR(14018, 1, 3);  // a block that grows with the groups: not enough workspace
            return;
        }
    }
    begin_counting_pass(ws);
    const auto centres = kme_set1(ws);
    std::int32_t groups = 0;
    for (std::int32_t g = 1; !CMNGLB.GLBEOCAS && !CMNGLB.GLBERRFL; ++g) {
        std::int64_t found = 0;
        if (!select_centres(ws, centres, found)) break;
        ++groups;
        if (found < k) {
            too_few(k, n, centres);
        } else if (KME.KMEPRINI) {
            DPHEAD();
            KMETITLE();
            KMECTAB(ws, n, k, centres, kme::CentreSource::kData, kme::CentreTable::kInitial);
        }
        // Groups with too few cases are copied as well, so their places hold system-missing
        // centres. The test on g keeps the copy inside the reserved block.
        if (KME.KMESPCEN != 0 && g <= KME.KMENSPLT) LRMOVE(centres.data(), kme_group_centres(ws, g).data(), k * n);
    }
    if (!CMNGLB.GLBERRFL) OBPEND(ws);
    if (!CMNGLB.GLBERRFL && groups == 0) ERROR(14019, 1, 3);
}

void KMESPLIT(Workspace& ws) {
    const std::int32_t k = KME.KMENCLUS;
    // With centres from a file or from INITIAL the groups are counted here, because the
    // reservations below depend on KMENSPLT.
    if ((KME.KMEFILFL || KME.KMEINIFL) && CMNGLB.GLBNSPLT > 0) count_groups(ws, true);
    // The blocks per group are small; the centres per group and the
    // history (groups x MXITER x k) can take any size: not enough workspace.
    auto fail = [] { ERROR(14001, 1, 3); };
    auto no_room = [] { ERROR(14018, 1, 3); };
    if (KME.KMEMXITR > 0 && !CMNGLB.GLBERRFL) {
        const std::int64_t g = KME.KMENSPLT;
        if (QNOMEM(KME.KMESPDON, 4, g, 4, ws)) return fail();
        IZERO(kme_i4(ws, KME.KMESPDON, g).data(), static_cast<std::int32_t>(g));
        if (QNOMEM(KME.KMESPMIN, 4, g, 8, ws)) return fail();
        LRINIV(kme_r8(ws, KME.KMESPMIN, g).data(), static_cast<std::int32_t>(g), KME.KMESYSMS);
        // KMESTART may already have reserved and filled KMESPCEN; the test for 0 keeps those
        // centres.
        if (g > 1 && KME.KMESPCEN == 0 && QNOMEM(KME.KMESPCEN, 4, 2 * g * kme_set_size(), 4, ws)) return no_room();
        // One double per group, iteration and cluster: 2 groups, 10 iterations and 3 clusters take
        // 60.
        if (QNOMEM(KME.KMEHISTB, 4, g * KME.KMEMXITR * k, 8, ws)) return no_room();
    }
    // KMESKIPD says only that some group is too small, so another pass over the cases marks which
    // ones.
    if (KME.KMESKIPD && !CMNGLB.GLBERRFL) {
        const std::int64_t g = KME.KMENSPLT;
        if (QNOMEM(KME.KMESPSKP, 4, g, 4, ws)) return fail();
        const auto skip = kme_i4(ws, KME.KMESPSKP, g);
        IZERO(skip.data(), static_cast<std::int32_t>(g));
        begin_counting_pass(ws);
        for (std::int32_t grp = 1; grp <= KME.KMENSPLT; ++grp) {
            std::int64_t count = 0;
            if (!KMECOUNT(ws, false, count)) break;
            if (count < k) skip[grp - 1] = 1;
        }
        if (!CMNGLB.GLBERRFL) OBPEND(ws);
    }
}
