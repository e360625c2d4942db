// MATRIX IN: the check of the matrix input before the data are read, its
// opening, and the readers that turn one matrix group's N, COUNT, MEAN,
// STDDEV and CORR rows into the sums the first case pass would have
// gathered: per-group blocks (path A) or group sums and a total block with
// pooled STDDEV and CORR rows (path B).  Predictors are found in the file by
// name and every CORR row's VARNAME_ and group code are checked.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/keywords.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/varlist.h"
#include "support/linebuilder.h"

using namespace dsc;

namespace {

// Five cells of 8 characters whose order gives the row type codes 1 to 5. IW8NDX searches the
// string cell by cell and DSCMXDIA cuts a name out at 8 * (type - 1), so STDDEV, type 4, starts at
// offset 24. Each name must keep its blank padding.
constexpr char kRowTypes[] = "N       COUNT   MEAN    STDDEV  CORR    ";

// Makes dict current just for the search and then restores the caller's dictionary, so it can be
// called in the middle of other dictionary work. name8 needs 8 readable characters and no
// terminator; callers take a result of 0 as not found.
std::int32_t position_in(Workspace& ws, std::int32_t dict, const char* name8) {
    const std::int32_t home = CMNDIC.DICCURID;
    CMNDIC.DICCURID = dict;
    DICGNV(ws);
    std::int32_t idx = 0;
    DICSCH(idx, std::string_view(name8, 8), ws);
    CMNDIC.DICCURID = home;
    DICGNV(ws);
    return idx;
}

// The diagnostic lines under a message about a missing or incomplete
// record: its row type, the group it belongs to and, for a MEAN or STDDEV
// record, the variable (its index in the working dictionary).
void DSCMXDIA(Workspace& ws, std::int32_t type, std::int32_t group, std::int32_t variable, bool flag) {
    // A type outside 1 to 5 prints nothing, which also keeps the slice of kRowTypes below inside
    // the string.
    if (type < 1 || type > 5) return;
    char line[L];
    LNBEGIN(line, L);
    LNTEXT(line, L, "Record of the row type ");
    LNTEXT(line, L, kRowTypes + 8 * (type - 1), 8);
    LNTEXT(line, L, " is missing or incomplete.");
    LNSHOW(1, 1, line, L);
    LINECT(1);
    // N, COUNT and MEAN rows belong to a group, so their group is shown whatever flag says; a
    // STDDEV or CORR row may be pooled, and its group is shown only when flag is set.
    if (flag || type <= 3) {
        LNBEGIN(line, L);
        LNTEXT(line, L, "The group index of the missing or ");
        LNTEXT(line, L, "incomplete record is ");
        LNINT(line, L, group, 0);
        LNTEXT(line, L, ".");
        LNSHOW(1, 1, line, L);
        LINECT(1);
    }
    if (type == 3 || type == 4) {
        char name[8];
        name_of(variable, ws, name);
        LNBEGIN(line, L);
        LNTEXT(line, L, "Information for the variable ");
        LNTEXT(line, L, name, 8);
        LNTEXT(line, L, " is missing.");
        LNSHOW(1, 1, line, L);
    }
}

}  // namespace

// Leaves in MTIDICID, MTINVARS, MTIROWTY and DAMXMAP what dsc_matrix_read needs to take a record
// apart, so it has to succeed before any matrix is read. The caller's dictionary is current again
// on every return.
bool DSCMXVCK(Workspace& ws, quav::View<const std::int32_t> varlist) {
    const std::int32_t home = CMNDIC.DICCURID;
    DICGNV(ws);
    if (CMNGLB.GLBERRFL) return false;
    // Restores the caller's dictionary and yields false, so that an error exit can be written as
    // one return.
    auto back = [&]() {
        CMNDIC.DICCURID = home;
        DICGNV(ws);
        return false;
    };
    // A matrix in a file is opened and its dictionary read here; with MTIACTIV set, the current
    // dictionary already describes the matrix and the block is skipped.
    if (!CMNMTI.MTIACTIV) {
        if (CMNMTI.MTIUNIT == 0) {
            ERROR(10490, 1, 3);
            return back();
        }
        std::int32_t status = 0;
        CMNIO.IOCELLS[1] = 2;
        FOPEN2(CMNMTI.MTIUNIT, 1, status);
        if (status == 0) FCLCHN(ws, CMNMTI.MTIUNIT, status);
        if (status != 0) {
            quav::report(status, 1, 3, quav::unit_path(CMNMTI.MTIUNIT));
            return back();
        }
        // Cleared first, so that a nonzero id other than home after SFDICR shows that the call has
        // brought in a dictionary. That id is recorded before the status test and so is known even
        // when the read reports an error.
        CMNDIC.DICCURID = 0;
        std::int32_t ok = 0, values[5] = {};
        char text[81];
        SFDICR(CMNMTI.MTIUNIT, 1, 1, 0, ok, values, text, status, ws);
        CMNMTI.MTI0064 = values[3] == 1 ? 1 : 0;
        if (CMNDIC.DICCURID != 0 && CMNDIC.DICCURID != home) CMNMTI.MTIDICID = CMNDIC.DICCURID;
        if (status != 0) {
            quav::report(status, 1, 3, quav::unit_path(CMNMTI.MTIUNIT));
            return back();
        }
    }
    CMNMTI.MTIDICID = CMNDIC.DICCURID;
    DICGNV(ws);
    CMNMTI.MTINVARS = CMNDIC.DICNVARS;
    std::int32_t rt = 0;
    DICSCH(rt, "ROWTYPE_", ws);
    CMNMTI.MTIROWTY = rt;
    CMNDIC.DICCURID = home;
    DICGNV(ws);
    if (rt == 0) {
        ERROR(10475, 1, 3);
        return back();
    }
    if (!QMXSVM(ws)) {
        ERROR(10476, 1, 3);
        return back();
    }
    // The grouping variable stands right after ROWTYPE_ (for the working
    // file too).
    char name[8];
    name_of(DSC.DAGRPVAR, ws, name);
    // The group is looked up by its name in the working file but must sit at rt + 1 in the matrix,
    // because the reader takes the group code from that fixed place.
    if (position_in(ws, CMNMTI.MTIDICID, name) != rt + 1) {
        ERROR(10804, 1, 3);
        return back();
    }
    DSC.DAMXMAP.assign(static_cast<std::size_t>(std::max(DSC.DANVARS, 0)), 0);
    for (std::int32_t i = 0; i < DSC.DANVARS; ++i) {
        name_of(varlist[i], ws, name);
        const std::int32_t pos = position_in(ws, CMNMTI.MTIDICID, name);
        // Position rt + 2 holds VARNAME_, so predictors start at rt + 3. With ROWTYPE_ at 2 the
        // group is at 3, VARNAME_ at 4 and the first allowed predictor at 5. The same test catches
        // 0, a name that was not found.
        if (pos <= rt + 2) {
            ERROR(10805, 1, 3);
            DSPLCK(1, 2);
            char line[L];
            LNBEGIN(line, L);
            LNTEXT(line, L, "The following predictor variable was not found in the matrix file: ");
            LNTEXT(line, L, name, 8);
            LNSHOW(1, 2, line, L);
            return back();
        }
        // Positions count from 1; the reader subtracts 1 to index its record. The map lets the
        // file hold the predictors in another order than the command, or hold extra ones.
        DSC.DAMXMAP[static_cast<std::size_t>(i)] = pos;
    }
    CMNDIC.DICCURID = home;
    DICGNV(ws);
    return true;
}

bool DSCMXOPI(Workspace& ws) {
    std::int32_t failed = 0;
    MTXOPN(ws, failed);
    if (failed) {
        ERROR(10445, 1, 3);
        return false;
    }
    if (CMNMTI.MTIROWTY > 1) {
        // The split values lead the record, before ROWTYPE_.
        const quav::View<const blk::cell8> split = ws.view_r8(CMNMTI.MTIRECIX, CMNMTI.MTIROWTY - 1);
        // Both keys get the same MTIROWTY - 1 values. With ROWTYPE_ first in the record there are
        // no split values and neither key is touched.
        OBMOVE(split.data(), CMNMTI.MTISPKEY, CMNMTI.MTIROWTY - 1);
        OBMOVE(split.data(), CMNGLB.GLBSPKEY, CMNMTI.MTIROWTY - 1);
    }
    return true;
}

// Rows are gathered first, in whatever order they come, and converted only after the last one,
// since sums need the weights and products need means, deviations and correlations together. A
// failed check reports its error and returns without setting end; end is set only when no matrix
// is left.
void dsc_matrix_read(Workspace& ws, DscArrays& a, DscGroupData& g, bool& end) {
    if (CMNGLB.GLBEOMAT) {
        end = true;
        return;
    }
    DSCGRHDG(ws);
    const std::int32_t G = DSC.DANGROUP, n = DSC.DANVARS, rt = CMNMTI.MTIROWTY;
    // A block of len cells holds the lower triangle by rows, then n sums, then the weight in its
    // last cell. For n = 3 the triangle takes 6 cells and the sums follow at offset 6.
    const std::int64_t len = DSC.DAGCPLEN, ntri = std::int64_t{n} * (n + 1) / 2;
    const double miss = CMNGLB.GLBSYSMS;
    const bool A = g.pathA;
    std::vector<double> rec(static_cast<std::size_t>(std::max(CMNMTI.MTINVARS, 1)));
    // Path A keeps deviations per group and starts them at 0, so a group without a STDDEV row gets
    // no spread. Path B keeps one pooled row and starts it as missing, so that its absence is
    // noticed below.
    std::vector<double> dev(static_cast<std::size_t>(A ? G * n : n), A ? 0.0 : miss);
    std::vector<double> corr(static_cast<std::size_t>(n) * n, A ? 0.0 : miss);  // path B: pooled
    // Path A: a group's correlations wait in the lower triangle of its own
    // block (zero until read), which the conversion below overwrites in place.
    auto gcorr = [&](std::int32_t k, std::int32_t i, std::int32_t j) -> double& {
        // Indexes count from 1, with j not above i: element (3, 2) of a group is cell 3 + 2 - 1 =
        // 4 of its block.
        return g.blocks[(k - 1) * len + std::int64_t{i} * (i - 1) / 2 + j - 1];
    };
    // The -1 of path B tells a count that was never read from a count of 0.
    std::vector<double> cnt(static_cast<std::size_t>(G), A ? 0.0 : -1.0);
    if (A) {
        std::ranges::fill(g.blocks.sub(1, G * len).span(), 0.0);
    } else {
        std::ranges::fill(g.weights.sub(1, G).span(), miss);
        std::ranges::fill(g.sums.sub(1, std::int64_t{G} * n).span(), miss);
        std::ranges::fill(g.total.sub(1, len).span(), 0.0);
    }
    auto weight = [&](std::int32_t k) -> double& { return A ? g.blocks[(k - 1) * len + len - 1] : g.weights[k - 1]; };
    auto sum = [&](std::int32_t k, std::int32_t i) -> double& {
        return A ? g.blocks[(k - 1) * len + ntri + i - 1] : g.sums[std::int64_t{k - 1} * n + i - 1];
    };
    auto fail = [&](std::int32_t number) { ERROR(number, 1, 3); };
    // Reads predictor i from whatever record is in rec now, so its result changes with each MTXOBV
    // fetch.
    auto value = [&](std::int32_t i) { return rec[static_cast<std::size_t>(DSC.DAMXMAP[static_cast<std::size_t>(i - 1)] - 1)]; };
    // Each record is fetched whole with 0 as the fifth argument and followed by a call with 1
    // before the loop tests for the next one. The CORR branch keeps the same pairing for the rows
    // it takes itself.
    while (!CMNGLB.GLBEOMAT && QMXSSF(ws)) {
        bool err = false;
        MTXOBV(ws, 1, CMNMTI.MTINVARS, rec.data(), 0, err);
        if (err) return fail(10486);
        char type[8];
        // The row type is 8 characters lying in a double's cell, so its bytes are copied and the
        // cell is never used as a number.
        std::memcpy(type, &rec[static_cast<std::size_t>(rt - 1)], 8);
        const std::int32_t t = IW8NDX(std::string_view(type, 8), kRowTypes, 5);
        const double code = rec[static_cast<std::size_t>(rt)];
        const bool pooled = code == miss;
        std::int32_t k = 0;
        // The bound keeps huge codes out before the integer conversion. With DAGRPLO 2 and DAGRPHI
        // 4, code 3 or 3.7 gives k = 2, while code 7 leaves k at 0, no group.
        if (!pooled && std::fabs(code) < 2e9) {
            const double c = std::trunc(code);
            if (c >= DSC.DAGRPLO && c <= DSC.DAGRPHI) k = static_cast<std::int32_t>(c - DSC.DAGRPLO) + 1;
        }
        // Path A takes rows of a known group only. Path B takes N, COUNT and MEAN rows of a known
        // group, but STDDEV and CORR rows only when pooled. Other rows are passed over without an
        // error.
        const bool keep = t != 0 && (A ? k != 0 : (t <= 3 ? k != 0 : pooled));
        if (keep && t == 1) {
            const double first = value(1);
            for (std::int32_t i = 2; i <= n; ++i)
                if (value(i) != first) {
                    ERROR(10407, 1, 2);
                    break;
                }
            // Counts and weights are range-tested before they are used.
            if (first != miss && first >= 0.0) {
                weight(k) = first;
                // N stands in for the count while that still has its starting value. On path B an
                // N of 12.5 gives weight 12.5 and count 12; path A asks QDINT first. A later COUNT
                // row replaces this count.
                if ((A ? cnt[static_cast<std::size_t>(k - 1)] == 0.0 : cnt[static_cast<std::size_t>(k - 1)] == -1.0) &&
                    (A ? QDINT(first) : true) && first < 2e9)
                    cnt[static_cast<std::size_t>(k - 1)] = std::trunc(first);
            }
        } else if (keep && t == 2) {
            const double c = value(1);
            if (c != miss && c >= 0.0 && c < 2e9) {
                cnt[static_cast<std::size_t>(k - 1)] = std::trunc(c);
                if (A ? weight(k) == 0.0 : weight(k) == miss) weight(k) = c;
            }
        } else if (keep && t == 3) {
            // These cells hold means for now; they become sums when multiplied by the weight after
            // the checks.
            for (std::int32_t i = 1; i <= n; ++i) sum(k, i) = value(i);
        } else if (keep && t == 4) {
            for (std::int32_t i = 1; i <= n; ++i) dev[static_cast<std::size_t>(A ? (k - 1) * n + i - 1 : i - 1)] = value(i);
        } else if (keep && t == 5) {
            // The first CORR row is already in rec, so only rows 2 to n are fetched here. They
            // must follow one another in the order of the variable list; an end of the matrix or a
            // failing QMXSSF among them is error 10486.
            for (std::int32_t i = 1; i <= n; ++i) {
                if (i > 1) {
                    MTXOBV(ws, rt, 1, type, 1, err);
                    if (err || CMNGLB.GLBEOMAT || !QMXSSF(ws)) return fail(10486);
                    MTXOBV(ws, 1, CMNMTI.MTINVARS, rec.data(), 0, err);
                    if (err) return fail(10486);
                }
                // Each CORR row names its variable and keeps the group code.
                char vname[8], want[8];
                std::memcpy(vname, &rec[static_cast<std::size_t>(rt + 1)], 8);
                name_of(a.varlist[i - 1], ws, want);
                std::memcpy(type, &rec[static_cast<std::size_t>(rt - 1)], 8);
                if (IW8NDX(std::string_view(type, 8), kRowTypes, 5) != 5 || std::memcmp(vname, want, 8) != 0 ||
                    !(rec[static_cast<std::size_t>(rt)] == code))
                    return fail(10486);
                for (std::int32_t j = 1; j <= n; ++j) {
                    const double r = value(j);
                    // Path B keeps the full square, and both halves are checked later; path A
                    // keeps the lower triangle only.
                    if (!A) corr[static_cast<std::size_t>((i - 1) * n + j - 1)] = r;
                    else if (j <= i) gcorr(k, i, j) = r;
                }
            }
        }
        MTXOBV(ws, rt, 1, type, 1, err);
    }
    // Checks and conversion to the sums of the case pass.
    DSC.DANCASES = 0;
    DSC.DASUMWT = 0.0;
    DSC.DANEGRP = 0;
    std::int64_t cases = 0;  // each count is below 2E9, their total may not be
    for (std::int32_t k = 1; k <= G; ++k) {
        double& c = cnt[static_cast<std::size_t>(k - 1)];
        if (!A) {
            if (weight(k) == miss) {
                fail(10487);
                return DSCMXDIA(ws, 1, k, a.varlist[0], false);
            }
            // Reached when an N of 2E9 or more set the weight but could not serve as the count,
            // and no COUNT row supplied one.
            if (c == -1.0) return fail(10491);
        }
        a.counts[k - 1] = static_cast<std::int32_t>(c);
        if (c == 0.0) weight(k) = 0.0;  // a group whose count stays 0 has weight 0
        cases += a.counts[k - 1];
        DSC.DASUMWT += weight(k);
        if (a.counts[k - 1] != 0) DSC.DANEGRP += 1;
        for (std::int32_t i = 1; i <= n; ++i) {
            // An empty group may carry missing means; zeroing them first lets it pass the test
            // below.
            if (c == 0.0) sum(k, i) = 0.0;
            // One case or none has no spread, so a missing deviation for such a group is not an
            // error.
            if (A && c <= 1.0) dev[static_cast<std::size_t>((k - 1) * n + i - 1)] = 0.0;
            if (sum(k, i) == miss) return fail(10492);
            if (A) {
                const double d = dev[static_cast<std::size_t>((k - 1) * n + i - 1)];
                if (d == miss || d < 0.0) return fail(10493);
            }
        }
    }
    if (cases > INT32_MAX) {
        quav::report(10819, 1, 3, "the case counts");
        return;
    }
    DSC.DANCASES = static_cast<std::int32_t>(cases);
    const double df = DSC.DASUMWT - DSC.DANEGRP;
    // DSCMXWRT writes pooled rows under this same condition, so a matrix that has none for this
    // reason can still be read back.
    const bool pooled_ok = df >= 0.005 && DSC.DANCASES > DSC.DANEGRP;
    if (!A && pooled_ok)
        for (std::int32_t i = 1; i <= n; ++i) {
            const double d = dev[static_cast<std::size_t>(i - 1)];
            if (d == miss || d < 0.0) return fail(10493);
            for (std::int32_t j = 1; j <= n; ++j) {
                const double r = corr[static_cast<std::size_t>((i - 1) * n + j - 1)];
                if (r == miss) return fail(10494);
                if (std::fabs(r) > 1.0) return fail(10488);
            }
        }
    for (std::int32_t k = 1; k <= G; ++k) {
        const double W = weight(k);
        for (std::int32_t i = 1; i <= n; ++i) sum(k, i) *= W;
        if (!A) continue;
        // STDDEV rows are taken as based on a divisor of W - 1; a weight below 1 adds no spread
        // instead of a negative one.
        const double h = std::max(W - 1.0, 0.0);
        const quav::View<double> b = g.block(k);
        for (std::int32_t i = 1; i <= n; ++i) {
            const double mi = W > 0.0 ? sum(k, i) / W : 0.0;
            for (std::int32_t j = 1; j <= i; ++j) {
                const double r = gcorr(k, i, j);
                const double d = dev[static_cast<std::size_t>((k - 1) * n + i - 1)] *
                                 dev[static_cast<std::size_t>((k - 1) * n + j - 1)] * h;
                // A correlation is required only where both deviations are above 0, since DSCMXWRT
                // writes it as missing for a variable without spread.
                if (d != 0.0) {
                    if (r == miss) return fail(10494);
                    if (std::fabs(r) > 1.0) return fail(10488);
                }
                // Adds the mean part back to get a raw cross product. With W = 5, means 2 and 3,
                // deviations 1 and 2 and r = 0.5, d is 8 and the cell becomes 4 + 2 * 15 = 34. r
                // was read from this same cell, so it must be fetched before the store.
                b[std::int64_t{i} * (i - 1) / 2 + j - 1] = (d != 0.0 ? r * d : 0.0) + mi * sum(k, j);
            }
        }
    }
    if (!A) {
        for (std::int32_t i = 1; i <= n; ++i) {
            double s = 0.0;
            for (std::int32_t k = 1; k <= G; ++k) s += sum(k, i);
            g.total[ntri + i - 1] = s;
        }
        g.total[len - 1] = DSC.DASUMWT;
        for (std::int32_t i = 1; i <= n; ++i)
            for (std::int32_t j = 1; j <= i; ++j) {
                double x = 0.0;
                // The total is the groups' mean parts plus the pooled within part. Two groups with
                // weights 4 and 6 and sums 8 and 18 give 16 + 54 = 70; a pooled deviation of 1.5
                // on df 8 adds 18, making 88.
                for (std::int32_t k = 1; k <= G; ++k)
                    if (a.counts[k - 1] != 0 && weight(k) > 0.0) x += sum(k, i) * sum(k, j) / weight(k);
                if (pooled_ok)
                    x += corr[static_cast<std::size_t>((i - 1) * n + j - 1)] * dev[static_cast<std::size_t>(i - 1)] *
                         dev[static_cast<std::size_t>(j - 1)] * df;
                g.total[std::int64_t{i} * (i - 1) / 2 + j - 1] = x;
            }
        // The group sums of squares are the diagonal's share per group
        // (the statistics read them on path B).
        for (std::int32_t k = 1; k <= G; ++k)
            for (std::int32_t i = 1; i <= n; ++i) {
                // The within part is split by weight. In the example of weights 4 and 6, the 18
                // goes out as 7.2 and 10.8, giving 23.2 and 64.8, which add up to the diagonal's
                // 88.
                const double W = weight(k);
                g.sumsq[std::int64_t{k - 1} * n + i - 1] =
                    (W > 0.0 ? sum(k, i) * sum(k, i) / W : 0.0) +
                    (pooled_ok && DSC.DASUMWT > 0.0 ? dev[static_cast<std::size_t>(i - 1)] *
                                                          dev[static_cast<std::size_t>(i - 1)] * df * W / DSC.DASUMWT
                                                    : 0.0);
            }
    }
    // Group labels from the matrix file's grouping variable.
    const std::int32_t home = CMNDIC.DICCURID;
    // The labels belong to the matrix file's dictionary, so it is made current for the lookup. No
    // return lies between this switch and the restore.
    CMNDIC.DICCURID = CMNMTI.MTIDICID;
    DICGNV(ws);
    DICGET(rt + 1, ws);
    VLBINT(G, static_cast<double>(DSC.DAGRPLO), a.labels.data(), 20, ws);
    CMNDIC.DICCURID = home;
    DICGNV(ws);
}
