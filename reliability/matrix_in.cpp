// RELIABILITY's matrix materials in the run: the set-up (variable map,
// factor variables), the reading of one group of N, MEAN(S), STDDEV and CORR
// rows into the means, case counts and covariance triangles, and the end of
// the run's matrix blocks and files.  The writing is in matrix_out.cpp.
#include "reliability/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/keywords.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/primitives.h"
#include "host/varlist.h"
#include "reliability/routines.h"

namespace rel {
// The distinct variables of all lists in order of first appearance:
// first[d] is the position (in RELVARLS) where variable d first occurs.
std::vector<std::int32_t> distinct_positions() {
    std::vector<std::int32_t> first;
    for (std::int32_t p = 1; p <= REL.RELNVARS; ++p) {
        bool seen = false;
        for (std::int32_t q : first) seen = seen || REL.RELVARLS[q] == REL.RELVARLS[p];
        if (!seen) first.push_back(p);
    }
    return first;
}

// The list that holds variable position p.
std::int32_t list_of(std::int32_t p) {
    std::int32_t k = 1;
    while (k < REL.RELNLIST && p > REL.RELLSEND[k]) ++k;
    return k;
}

}  // namespace rel

namespace {

using rel::distinct_positions;
using rel::list_of;

// With the input's dictionary current for the duration.
struct InputDictionary {
    std::int32_t saved;
    InputDictionary() : saved(CMNDIC.DICCURID) { CMNDIC.DICCURID = CMNMTI.MTIDICID; }
    ~InputDictionary() { CMNDIC.DICCURID = saved; }
};

void free_block(Workspace& ws, std::int32_t& index, std::int32_t unit, std::int32_t width, std::int64_t n) {
    if (index != 0) FREMEM(index, unit, width, n, ws);
    index = 0;
}

// The set-up of the input: the map, the opening, the factor variables.
// Returns a pending message (0 none).
std::int32_t input_setup(Workspace& ws, RelMatrixRun& mx) {
    const std::int32_t V = REL.RELNVARS;
    std::int32_t granted = 0;
    GETMEM(mx.mapb, 4, V, 4, granted, ws);
    if (granted < V) {
        mx.mapb = 0;
        ERROR(11965, 2, -4);
        return 0;
    }
    mx.mapn = V;
    auto map = ws.view_i4(mx.mapb, V);
    for (std::int32_t i = 1; i <= V; ++i) map(i) = 0;
    for (std::int32_t i = 1; i <= V; ++i) {
        map(i) = MTXDIJ(REL.RELVARLS[i], CMNMTI.MTIDICID, ws);
        if (map(i) == 0) {
            ERROR(11966, 2, -4);
            return 0;
        }
        // A string column cannot hold the rows' numbers.
        InputDictionary in;
        DICGET(map(i), ws);
        if (CMNDIC.DICVTYPE != 0) {
            ERROR(11995, 2, -4);
            return 0;
        }
    }
    std::int32_t pending = 0;
    std::int32_t flag = 0;
    MTXOPN(ws, flag);
    if (flag) pending = 11962;
    REL.RELNSPLT = CMNMTI.MTIROWTY - 1;
    std::int32_t x = 0;
    {
        InputDictionary in;
        DICSCH(x, "VARNAME_", ws);
        if (x > CMNMTI.MTIROWTY + 1) {
            std::int32_t e = 0;
            if (x == CMNMTI.MTIROWTY + 2) {
                DICGET(CMNMTI.MTIROWTY + 1, ws);
                e = CMNDIC.DICVTYPE != 0 ? 1 : 0;
            }
            REL.RELNFACT = x - CMNMTI.MTIROWTY - 1 - e;
            if (REL.RELNFACT > 0) ERROR(11990, 2, 1);
            if (REL.RELNSPLT + REL.RELNFACT > 8) {
                if (pending == 0) pending = 11978;
                REL.RELNFACT = 0;
            }
            for (std::int32_t f = 0; f < REL.RELNFACT; ++f) REL.RELFACVL[f] = CMNMTI.MTISPKEY[REL.RELNSPLT + f];
        }
    }
    DICGNV(ws);
    if (x == 0 && pending == 0) pending = 11970;
    if (REL.RELMATOU && REL.RELNFACT > 0) {
        // A factor variable the working file lacks is passed as 0: the
        // output takes its definition from the input.
        for (std::int32_t f = 1; f <= REL.RELNFACT; ++f) {
            char name[8];
            {
                InputDictionary in;
                DICGET(CMNMTI.MTIROWTY + f, ws);
                std::memcpy(name, CMADIC.ADICNAME, 8);
            }
            std::int32_t w = 0;
            DICSCH(w, std::string_view(name, 8), ws);
            REL.RELFACVR[f] = w;
        }
    }
    return pending;
}


}  // namespace

void rel_matrix_begin(Workspace& ws, RelMatrixRun& mx) {
    REL.RELNFACT = 0;
    mx = RelMatrixRun{};
    const std::int32_t V = REL.RELNVARS;
    std::int32_t granted = 0;
    if (REL.RELMATOU) {
        GETMEM(mx.sdb, 8, V, 8, granted, ws);
        if (granted < V) {
            mx.sdb = 0;
            ERROR(11967, 2, 3);
        }
    }
    if (REL.RELMATIN && !CMNGLB.GLBERRFL) {
        GETMEM(mx.recb, 8, CMNMTI.MTINVARS, 8, granted, ws);
        if (granted < CMNMTI.MTINVARS) {
            mx.recb = 0;
            ERROR(11967, 2, 3);
        }
    }
    if (CMNGLB.GLBERRFL) return;
    std::int32_t pending = 0;
    if (REL.RELMATIN) pending = input_setup(ws, mx);
    if (REL.RELMATOU && !CMNGLB.GLBERRFL) rel::matrix_output_setup(ws);
    if (pending != 0) ERROR(pending, 2, 3);
}

// Whether a group of N 2 or more lacks a value its lists need: a mean, a
// standard deviation, or a correlation of a pair of one list whose
// deviations are both non-zero (a variable without variance is written
// without correlations and is screened out later).  Without this check a
// missing value reached the statistics as a huge number or as a variance of
// zero, and the listing blamed the data for it.
bool lacks_a_value(const quav::View<double>& R, std::int64_t K, const quav::View<std::int32_t>& map,
                   const quav::View<double>& meansv, const quav::View<double>& sd) {
    const double sysmis = quav::kSysmis;
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
        const std::int32_t f = REL.RELLSEND[k - 1] + 1, n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
        for (std::int32_t i = 1; i <= n; ++i) {
            const std::int32_t p = f + i - 1;
            if (meansv[p - 1] == sysmis || sd[p - 1] == sysmis) return true;
            for (std::int32_t j = 1; j <= i; ++j) {
                const double r = R(quav::colmajor(map(p), f + j - 1, K) + 1);
                if (r == sysmis && sd[p - 1] != 0.0 && sd[f + j - 2] != 0.0) return true;
            }
        }
    }
    return false;
}

void rel_matrix_read_group(Workspace& ws, RelMatrixRun& mx, quav::View<double> all, std::int32_t g, bool& skip) {
    const std::int32_t V = REL.RELNVARS, NV = CMNMTI.MTINVARS;
    const double sysmis = quav::kSysmis;
    skip = true;
    // The reader accepts the group before its heading is armed, so that the
    // heading names this group's split values, not the last group's.
    QMXSSF(ws);
    const std::int32_t saved = CMNSYS.SYS0124;
    CMNSYS.SYS0124 = 0;
    OBSPHD(ws, CMNGLB.GLBPGWID, g);
    CMNSYS.SYS0124 = saved;

    std::int32_t x = 0;
    {
        InputDictionary in;
        DICSCH(x, "VARNAME_", ws);
    }
    if (x == 0) {
        ERROR(11970, 2, 3);
        return;
    }
    const std::int64_t K = std::max(NV, V);
    std::int32_t rix = 0, granted = 0;
    GETMEM(rix, 8, K * K, 8, granted, ws);
    if (granted < K * K) {
        ERROR(11971, 2, 3);
        return;
    }
    auto R = ws.view_r8(rix, K * K);
    auto rec = ws.view_r8(mx.recb, NV);
    auto map = ws.view_i4(mx.mapb, V);
    const auto meansv = all.sub(1, V);
    const auto sd = all.sub(V + REL.RELNTRI + 1, V);
    std::fill(meansv.data(), meansv.data() + V, sysmis);
    std::fill(sd.data(), sd.data() + V, sysmis);
    std::fill(R.data(), R.data() + K * K, sysmis);
    bool seen_mean = false, seen_n = false, seen_sd = false, seen_corr = false;
    bool warned_n = false, bad = false;
    std::int32_t badmsg = 0;
    static constexpr char kKinds[] = "MEAN    MEANS   N       STDDEV  CORR    ";
    for (;;) {
        bool end = !QMXSSF(ws);
        if (REL.RELNFACT > 0) end = !QMXSGR(ws, REL.RELNFACT) || end;
        if (end || CMNGLB.GLBEOMAT) break;
        std::int32_t error = 0;
        blk::cell8 kind_cell = 0;
        MTXOBV(ws, CMNMTI.MTIROWTY, 1, &kind_cell, 0, error);
        if (error) {
            ERROR(11968, 2, 3);
            break;
        }
        const std::int32_t kind = bad ? 0 : IW8NDX(quav::cell8_text(kind_cell), kKinds, 5);
        if (kind != 0) {
            MTXOBV(ws, 1, NV, rec.data(), 0, error);
            if (error) {
                ERROR(11969, 2, 3);
                break;
            }
        }
        if (kind == 1 || kind == 2) {
            seen_mean = true;
            for (std::int32_t j = 1; j <= V; ++j) meansv[j - 1] = rec(map(j));
        } else if (kind == 3) {
            if (seen_n) {
                if (!warned_n) ERROR(11956, 2, 2);
                warned_n = true;
            } else {
                seen_n = true;
                const double n1 = rec(map(1));
                if (!QDINT(n1) || !(n1 > 0.0)) {
                    bad = true;
                    badmsg = 11977;
                } else {
                    for (std::int32_t j = 2; j <= V; ++j)
                        if (rec(map(j)) != n1) {
                            ERROR(11957, 2, 2);
                            break;
                        }
                    for (double& c : REL.RELNCASE) c = n1;
                }
            }
        } else if (kind == 4) {
            seen_sd = true;
            for (std::int32_t j = 1; j <= V; ++j) {
                sd[j - 1] = rec(map(j));
                // A negative deviation would turn the signs of the item's
                // covariances and pass for a valid matrix.
                if (sd[j - 1] != sysmis && sd[j - 1] < 0.0 && !bad) {
                    bad = true;
                    badmsg = 11994;
                }
            }
        } else if (kind == 5) {
            seen_corr = true;
            std::int32_t row = 0;
            {
                InputDictionary in;
                DICSCN(row, rec(x), ws);
            }
            if (row == 0) {
                bad = true;
                badmsg = 11972;
            } else {
                for (std::int32_t j = 1; j <= V && !bad; ++j) {
                    const double r = rec(map(j));
                    if (r != sysmis && std::fabs(r) > 1.000001) {
                        bad = true;
                        badmsg = 11979;
                    }
                    R(quav::colmajor(row, j, K) + 1) = r;
                }
            }
        }
        MTXOBV(ws, 0, 0, nullptr, 1, error);
        if (badmsg != 0) {
            ERROR(badmsg, 2, 2);
            badmsg = 0;
        }
    }
    if (!bad && !CMNGLB.GLBERRFL) {
        std::int32_t missing = !seen_mean ? 11973 : !seen_sd ? 11974 : !seen_n ? 11975 : !seen_corr ? 11976 : 0;
        if (missing == 0 && REL.RELNCASE[1] >= 2.0 && lacks_a_value(R, K, map, meansv, sd)) missing = 11996;
        if (missing != 0) {
            ERROR(missing, 2, 2);
        } else {
            const auto tri = all.sub(V + 1, REL.RELNTRI);
            std::int64_t t0 = 0;
            for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
                const std::int32_t f = REL.RELLSEND[k - 1] + 1, n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
                for (std::int32_t i = 1; i <= n; ++i)
                    for (std::int32_t j = 1; j <= i; ++j) {
                        const double r = R(quav::colmajor(map(f + i - 1), f + j - 1, K) + 1);
                        const double si = sd[f + i - 2], sj = sd[f + j - 2];
                        tri[t0 + quav::packed_lower(i, j)] =
                            (r == sysmis || si == sysmis || sj == sysmis) ? sysmis : r * si * sj;
                    }
                t0 += quav::packed_size(n);
            }
            skip = false;
            if (REL.RELMATOU) std::copy(sd.data(), sd.data() + V, ws.view_r8(mx.sdb, V).data());
        }
    }
    FREMEM(rix, 8, 8, K * K, ws);
    if (!CMNGLB.GLBERRFL) {
        CMNSYS.SYS0124 = 0;
        OBSPHD(ws, CMNGLB.GLBPGWID, g);
        CMNSYS.SYS0124 = saved;
    }
}


void rel_matrix_end(Workspace& ws, RelMatrixRun& mx) {
    free_block(ws, mx.sdb, 8, 8, REL.RELNVARS);
    free_block(ws, mx.recb, 8, 8, CMNMTI.MTINVARS);
    free_block(ws, mx.mapb, 4, 4, mx.mapn);
}

void rel_matrix_close(Workspace& ws) {
    if (REL.RELMATIN) MTXCLI(ws);
    if (REL.RELMATOU) {
        MTXCLS(ws);
        if (CMNMTX.MTXACTIV && !CMNGLB.GLBERRFL) MTXNDI(ws);
    }
}
