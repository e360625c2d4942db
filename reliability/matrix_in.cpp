// RELIABILITY's matrix materials in the run: the set-up (variable map,
// factor variables, output dictionary), the reading of one group of N,
// MEAN(S), STDDEV and CORR rows into the means, case counts and covariance
// triangles, and the writing of a group's rows.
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
#include "reliability/data.h"

namespace {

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
            for (std::int32_t f = 0; f < REL.RELNFACT; ++f) RELFACVL[f] = CMNMTI.MTISPKEY[REL.RELNSPLT + f];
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

void output_setup(Workspace& ws) {
    const std::vector<std::int32_t> first = distinct_positions();
    const std::int32_t n = static_cast<std::int32_t>(first.size());
    const std::int32_t nfact = REL.RELMATIN ? REL.RELNFACT : 0;
    MTXMRD(n, ws, nfact, REL.RELFACVR + 1, 4);
    for (std::int32_t d = 0; d < n; ++d) {
        std::int32_t error = 0;
        MTXVAR(REL.RELVARLS[first[static_cast<std::size_t>(d)]], error, ws);
        if (error) {
            ERROR(11980, 2, -4);
            return;
        }
    }
    if (!CMNMTX.MTXACTIV) {
        MTXDIC(ws);
        std::int32_t status = 0;
        FCLCHN(ws, CMNMTX.MTXUNIT, status);
        if (status != 0) ERROR(status, 1, 3);
    }
}

}  // namespace

void rel_matrix_begin(Workspace& ws, RelMatrixRun& mx, double*) {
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
    if (REL.RELMATOU && !CMNGLB.GLBERRFL) output_setup(ws);
    if (pending != 0) ERROR(pending, 2, 3);
}

void rel_matrix_group_sds(Workspace& ws, RelMatrixRun& mx, const double* base) {
    if (!REL.RELMATOU || mx.sdb == 0) return;
    auto sdb = ws.view_r8(mx.sdb, REL.RELNVARS);
    // Called right after a case pass: the variance of position j is the
    // diagonal element of j in its own list's triangle.
    const double* tri = base + REL.RELNVARS;
    std::int64_t t0 = 0;
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
        const std::int32_t f = REL.RELLSEND[k - 1] + 1, n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
        for (std::int32_t a = 1; a <= n; ++a) {
            const double v = tri[t0 + quav::packed_lower(a, a)];
            // A variance whose sums overflowed has no deviation (not 0).
            mx.sd_overflow = mx.sd_overflow || (!std::isfinite(v) && REL.RELNCASE[k] >= 2.0);
            sdb(f + a - 1) = !std::isfinite(v) ? quav::kSysmis : v >= 1e-20 ? std::sqrt(v) : 0.0;
        }
        t0 += quav::packed_size(n);
    }
}

// Whether a group of N 2 or more lacks a value its lists need: a mean, a
// standard deviation, or a correlation of a pair of one list whose
// deviations are both non-zero (a variable without variance is written
// without correlations and is screened out later).  Without this check a
// missing value reached the statistics as a huge number or as a variance of
// zero, and the listing blamed the data for it.
bool lacks_a_value(const quav::View<double>& R, std::int64_t K, const quav::View<std::int32_t>& map, const double* meansv,
                   const double* sd) {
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

void rel_matrix_read_group(Workspace& ws, RelMatrixRun& mx, double* base, std::int32_t g, bool& skip) {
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
    double* meansv = base;
    double* sd = base + V + REL.RELNTRI;
    std::fill(meansv, meansv + V, sysmis);
    std::fill(sd, sd + V, sysmis);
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
            double* tri = base + V;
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
            if (REL.RELMATOU) std::copy(sd, sd + V, ws.view_r8(mx.sdb, V).data());
        }
    }
    FREMEM(rix, 8, 8, K * K, ws);
    if (!CMNGLB.GLBERRFL) {
        CMNSYS.SYS0124 = 0;
        OBSPHD(ws, CMNGLB.GLBPGWID, g);
        CMNSYS.SYS0124 = saved;
    }
}

namespace {

// What a matrix row may hold: a number, or the system-missing value in place
// of an overflow (infinite or not a number), noted for warning 11997.  A
// list whose weighted number of cases overflowed has no value at all.
struct RowValues {
    bool replaced = false;
    double operator()(double x) {
        if (x == quav::kSysmis || std::isfinite(x)) return x;
        replaced = true;
        return quav::kSysmis;
    }
    double of_list(double x, std::int32_t list) { return (*this)(std::isfinite(REL.RELNCASE[list]) ? x : NAN); }
};

}  // namespace

void rel_matrix_write_group(Workspace& ws, RelMatrixRun& mx, const double* base) {
    if (CMNGLB.GLBERRFL) return;
    const double sysmis = quav::kSysmis;
    const std::vector<std::int32_t> first = distinct_positions();
    const std::int32_t n = static_cast<std::int32_t>(first.size());
    std::int32_t vv = 0, granted = 0;
    GETMEM(vv, 8, static_cast<std::int64_t>(n) * n, 8, granted, ws);
    if (granted < static_cast<std::int64_t>(n) * n) {
        ERROR(11981, 2, 4);
        return;
    }
    auto VV = ws.view_r8(vv, static_cast<std::int64_t>(n) * n);
    std::fill(VV.data(), VV.data() + static_cast<std::int64_t>(n) * n, sysmis);
    const double* meansv = base;
    const double* tri = base + REL.RELNVARS;
    auto usable = [&](std::int32_t p) { return REL.RELNCASE[list_of(p)] >= 2.0; };
    auto sdb = ws.view_r8(mx.sdb, REL.RELNVARS);
    auto sd_at = [&](std::int32_t p) { return sdb(p); };
    // The distinct index of each position.
    std::vector<std::int32_t> dindex(static_cast<std::size_t>(REL.RELNVARS + 1), 0);
    for (std::int32_t p = 1; p <= REL.RELNVARS; ++p)
        for (std::int32_t d = 0; d < n; ++d)
            if (REL.RELVARLS[first[static_cast<std::size_t>(d)]] == REL.RELVARLS[p]) dindex[static_cast<std::size_t>(p)] = d + 1;
    // Each pair's correlation from the first list that holds both and has
    // enough cases, with that list's standard deviations.  The N, MEAN and
    // STDDEV rows come from each variable's first list too, so the first
    // list's rows are all of one case set: CORR and STDDEV give back its
    // covariances (a later list's correlation beside the first list's
    // deviations would mix two case sets into a matrix that need not be a
    // covariance matrix at all).
    std::vector<bool> done(static_cast<std::size_t>(n) * n, false);
    std::int64_t t0 = 0;
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
        const std::int32_t f = REL.RELLSEND[k - 1] + 1, nk = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
        if (REL.RELNCASE[k] >= 2.0 || REL.RELMATIN)
            for (std::int32_t i = 1; i <= nk; ++i)
                for (std::int32_t j = 1; j <= i; ++j) {
                    const std::int32_t a = dindex[static_cast<std::size_t>(f + i - 1)];
                    const std::int32_t b = dindex[static_cast<std::size_t>(f + j - 1)];
                    const std::size_t cell = static_cast<std::size_t>(a - 1) * n + (b - 1);
                    if (done[cell]) continue;
                    done[cell] = done[static_cast<std::size_t>(b - 1) * n + (a - 1)] = true;
                    const double si = sd_at(f + i - 1), sj = sd_at(f + j - 1);
                    const double c = tri[t0 + quav::packed_lower(i, j)];
                    double r = sysmis;
                    if (si != sysmis && sj != sysmis && si != 0.0 && sj != 0.0 && c != sysmis)
                        r = a == b ? 1.0 : c / (si * sj);
                    VV(quav::colmajor(a, b, n) + 1) = r;
                    VV(quav::colmajor(b, a, n) + 1) = r;
                }
        t0 += quav::packed_size(nk);
    }
    const std::int32_t nfact = REL.RELMATIN ? REL.RELNFACT : 0;
    std::int32_t out = 0;
    RowValues put;
    put.replaced = mx.sd_overflow;
    mx.sd_overflow = false;
    MTXNOC(0, 0, out, ws, nfact, RELFACVL);
    // Each variable's N is that of its first list, whose cases gave its
    // mean and deviation (the lists may keep different cases).
    for (std::int32_t d = 0; d < n; ++d) MTXVOB(put(REL.RELNCASE[list_of(first[static_cast<std::size_t>(d)])]), ws);
    MTXWRT(ws);
    std::int32_t pending = CMNGLB.GLBERRFL ? 11983 : 0;
    if (!pending) {
        MTXMEA(ws, nfact, RELFACVL);
        for (std::int32_t d = 0; d < n; ++d) {
            const std::int32_t p = first[static_cast<std::size_t>(d)];
            MTXVOB(usable(p) || REL.RELMATIN ? put.of_list(meansv[p - 1], list_of(p)) : sysmis, ws);
        }
        MTXWRT(ws);
        if (CMNGLB.GLBERRFL) pending = 11984;
    }
    if (!pending) {
        MTXSTD(ws, nfact, RELFACVL);
        for (std::int32_t d = 0; d < n; ++d) {
            const std::int32_t p = first[static_cast<std::size_t>(d)];
            MTXVOB(usable(p) || REL.RELMATIN ? put.of_list(sd_at(p), list_of(p)) : sysmis, ws);
        }
        MTXWRT(ws);
        if (CMNGLB.GLBERRFL) pending = 11985;
    }
    for (std::int32_t a = 1; a <= n && !pending; ++a) {
        MTXCRR(a, "CORR    ", ws, nfact, RELFACVL);
        for (std::int32_t b = 1; b <= n; ++b) MTXVOB(put(VV(quav::colmajor(a, b, n) + 1)), ws);
        MTXWRT(ws);
        if (CMNGLB.GLBERRFL) pending = 11986;
    }
    if (pending) ERROR(pending, 2, 4);
    else if (put.replaced) ERROR(11997, 1, 2);
    for (std::int32_t f = 0; f < REL.RELNFACT; ++f) RELFACVL[f] = CMNMTI.MTISPKEY[REL.RELNSPLT + f];
    FREMEM(vv, 8, 8, static_cast<std::int64_t>(n) * n, ws);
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
