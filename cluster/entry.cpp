// The CLUSTER entry: defaults, the run in order with its gates, the first
// pass, the blocks, one split group's methods, and the release step.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "cluster/aggl.h"
#include "cluster/data.h"
#include "cluster/cluster.h"
#include "cluster/codes.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/tokenizer.h"
#include "host/workfile.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"


using clu::CLU;

namespace {

// Checks both the host's error flag and the command's own fatal flag, since a shortage of storage
// sets the second. CLUSTR tests it between steps, CLUDRIVE before each method, and run_groups gets
// it as a callback.
bool stopped() { return CMNGLB.GLBERRFL || CLU.CLUFATAL; }

// A block of 4-byte cells reserved for one group or one method, freed when
// it goes out of scope (or before, by free()).
struct Block {
    explicit Block(Workspace& w) : ws(w) {}
    // A copy would hold the same index, and the two destructors would release the same cells
    // twice.
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { free(); }
    // True when the cells were reserved.
    bool reserve(std::int64_t count) {
        // A count of 0 is raised to 1, and the size is kept because FREMEM has to be given it
        // again. QNOMEM returns true on failure; index then goes back to 0, so the destructor
        // releases nothing. Call this only on an empty block: an index already held would be
        // overwritten, not freed.
        cells = std::max<std::int64_t>(count, 1);
        if (QNOMEM(index, 4, cells, 4, ws)) index = 0;
        return index != 0;
    }
    void free() {
        if (index != 0) FREMEM(index, 4, 4, cells, ws);
        // Clearing the index makes a second call do nothing, so a block freed early can still go
        // out of scope.
        index = 0;
    }
    Workspace& ws;
    std::int32_t index = 0;
    std::int64_t cells = 0;
};

// The membership range of a group of n items: the print and save ranges
// clipped to n - 1, joined.  t = 0 when neither is in effect.
void membership_range(std::int32_t n, std::int32_t& lo, std::int32_t& hi, std::int32_t& t, std::int32_t& pmin,
                      std::int32_t& pmax) {
    // Both ends are clipped, so a range beyond the group shrinks to the n - 1 solution: 8 to 10
    // with n = 5 becomes 4 to 4. An upper end of 0 marks a range not in effect.
    pmin = CLU.CLUPRCLU ? std::min(CLU.CLUPRRNG[clu::kRangeCluster][clu::kRangeMin], n - 1) : 0;
    pmax = CLU.CLUPRCLU ? std::min(CLU.CLUPRRNG[clu::kRangeCluster][clu::kRangeMax], n - 1) : 0;
    const std::int32_t smin = CLU.CLUSAVFL ? std::min(CLU.CLUSVMIN, n - 1) : 0;
    const std::int32_t smax = CLU.CLUSAVFL ? std::min(CLU.CLUSVMAX, n - 1) : 0;
    // The ranges are joined only when both are in effect; otherwise the 0 of the unused one would
    // become the lower end. With n = 5, print 2 to 10 and save 3 to 4, print clips to 2 to 4 and
    // the join gives lo = 2, hi = 4, t = 3.
    if (pmax <= 0 && smax <= 0) {
        lo = hi = 0;
    } else if (pmax <= 0) {
        lo = smin;
        hi = smax;
    } else if (smax <= 0) {
        lo = pmin;
        hi = pmax;
    } else {
        lo = std::min(pmin, smin);
        hi = std::max(pmax, smax);
    }
    t = hi > 0 && hi >= lo ? hi - lo + 1 : 0;
}

// True when some cell is the undefined mark or not below big in magnitude
// (or not a number): a pass in blocks that the compiler can vectorise,
// stopping after the first block with one.
bool any_unusable(std::span<const float> v, float big, float undefined) {
    constexpr std::size_t kBlock = 4096;
    for (std::size_t i = 0; i < v.size(); i += kBlock) {
        const float* b = v.data() + i;
        const std::size_t len = std::min(kBlock, v.size() - i);
        int found = 0;
#pragma omp simd reduction(| : found)
        // The negated comparison also catches a NaN, for which any "less than" is false; writing
        // >= big would miss it. Results are merged without leaving the loop, which keeps it
        // vectorisable.
        for (std::size_t j = 0; j < len; ++j) found |= (!(std::fabs(b[j]) < big) || b[j] == undefined) ? 1 : 0;
        if (found != 0) return true;
    }
    return false;
}

}  // namespace

// Settles what is saved, finds the size of the largest group in a first pass over the cases, and
// tries out the storage needed. It keeps no storage for the groups itself; CLUALLOC reserves it
// later from the CLUMAXN set here.
void CLUREAD(Workspace& ws) {
    const prx::SavedDictionary& kept = CLU.saved_dictionary;
    // When the matrix file's dictionary is the current one, the kept dictionary is made current
    // for the pass over the cases.
    const bool swapped = CLU.CLUMXIN && !CMNMTI.MTIACTIV && CMNDIC.DICCURID == CMNMTI.MTIDICID && kept.id > 0;
    if (swapped) {
        CMNDIC.DICCURID = kept.id;
        DICGNV(ws);
    }
    // Puts the matrix dictionary back. Each return after the swap has to go through it, or the
    // later steps would run with the wrong dictionary.
    auto done = [&] {
        if (swapped) {
            CMNDIC.DICCURID = CMNMTI.MTIDICID;
            DICGNV(ws);
        }
    };
    // Root names and SAVE.
    int roots = 0;
    // Root names without SAVE only bring message 14226; their flags are cleared in the else branch
    // below.
    for (int m = 1; m <= clu::kMethods; ++m) roots += CLU.CLUROOTF[m] ? 1 : 0;
    if (!CLU.CLUSAVFL && roots > 0) ERROR(14226, 1, 2);
    std::int32_t saving = 0;
    if (CLU.CLUSAVFL) {
        for (int m = 1; m <= clu::kMethods; ++m) {
            // With SAVE the root flags follow the requested methods: a requested method is saved
            // even if no root was named for it, and a root for a method not requested is dropped.
            if (CLU.CLUMETHF[m]) CLU.CLUROOTF[m] = true;
            else CLU.CLUROOTF[m] = false;
            saving += CLU.CLUROOTF[m] ? 1 : 0;
        }
        CLU.CLUSAVFL = saving > 0;
    } else {
        for (auto& f : CLU.CLUROOTF) f = false;
    }
    if (CMNGLB.GLBSTOP) return done();
    if (!CLU.CLUSAVFL) CLU.CLUSVMAX = 0;
    else {
        // Several methods times a range of up to 2^31 numbers pass 32 bits:
        // the request is held at the largest count, which no workspace
        // holds (message 301, as for one method).
        const std::int64_t count = std::int64_t{saving} * (std::int64_t{CLU.CLUSVMAX} - CLU.CLUSVMIN + 1);
        CMNGLB.GLBCVSIZ = static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
    }
    CMNGLB.GLBREPAS = 1;
    OBINIT(ws);
    if (CMNGLB.GLBERRFL) return done();
    const std::int64_t k = CLU.CLUNVARS;
    if (CLU.CLUMXIN) {
        // In a matrix each variable is also an item, so the size is known without counting cases.
        CLU.CLUMAXN = CLU.CLUNCASE = CLU.CLUNVARS;
        if (CLU.CLUSAVFL) {
            // The working file's groups, by its own split list, must each
            // hold as many cases as the matrix has items.
            const std::int32_t nsp = CMNGLB.GLBNSPLT;
            // The split list is changed only for this count and is put back after the loop, also
            // when an error ends it.
            std::int32_t spl[9];
            std::memcpy(spl, CMNGLB.GLBSPLVR, sizeof spl);
            if (swapped || kept.id > 0) {
                CMNGLB.GLBNSPLT = kept.nsplit;
                for (int i = 1; i <= 8; ++i) CMNGLB.GLBSPLVR[i] = i <= kept.nsplit ? kept.split[i] : 0;
            }
            CMNGLB.GLBNEWVL = 0;
            OBPINI(ws);
            std::int64_t count = 0;
            bool differs = false;
            while (!CMNGLB.GLBERRFL) {
                OBSERV(ws);
                if (CMNGLB.GLBEOCAS) break;
                if (CMNGLB.GLBEOGRP) {
                    // A group's count is checked only when its end is reported, so the last group
                    // too must get an end-of-group signal before the end of the cases. The same
                    // holds for the count without matrix input below.
                    differs = differs || count != CLU.CLUNVARS;
                    count = 0;
                    continue;
                }
                ++count;
            }
            if (!CMNGLB.GLBERRFL) OBPEND(ws);
            CMNGLB.GLBNSPLT = nsp;
            std::memcpy(CMNGLB.GLBSPLVR, spl, sizeof spl);
            if (differs) {
                // A mismatch only turns saving off; the clustering itself goes on.
                CLU.CLUSAVFL = false;
                ERROR(14279, 1, 2);
            }
        }
    } else {
        CMNGLB.GLBNEWVL = 0;
        OBPINI(ws);
        if (CMNGLB.GLBERRFL) return done();
        CLU.CLUFATAL = false;
        CLU.CLUMAXN = 0;
        const std::int32_t* vlist = ws.view_i4(CLU.CLUVLSTB, std::max<std::int64_t>(k, 1)).data();
        std::int64_t count = 0, largest = 0;
        for (;;) {
            OBSERV(ws);
            if (CMNGLB.GLBEOCAS) break;
            if (CMNGLB.GLBEOGRP) {
                // CLUMAXN becomes the largest group, not the total: groups of 10, 40 and 25 cases
                // give 40.
                largest = std::max(largest, count);
                count = 0;
                continue;
            }
            ATNJMP(ws);
            if (CMNGLB.GLBERRFL) break;
            ++count;
            // Once a missing value or a weight of zero or less is found, the test is skipped for
            // the remaining cases. Such cases are still counted, so CLUMAXN is an upper bound for
            // the accepted ones.
            if (!CLU.CLUANYMS)
                CLU.CLUANYMS = CMNGLB.GLBCASWT <= 0.0 ||
                               QLMISS(&ws.r8(CMNGLB.GLBCASIX), static_cast<std::int32_t>(k), vlist, CLU.CLUINCL, ws);
        }
        if (!CMNGLB.GLBERRFL) OBPEND(ws);
        // The bound is 2147385345, just under the 32-bit limit, so the cast below cannot overflow.
        if (largest > 65535 * 32767LL) largest = 65535 * 32767LL;
        CLU.CLUMAXN = static_cast<std::int32_t>(largest);
        // With fewer than two cases in the largest group there is no pair to measure.
        if (CLU.CLUMAXN < 2) {
            CLU.CLUFATAL = true;
            ERROR(14207, 1, 3);
        }
    }
    if (stopped()) return done();
    if (!CLU.CLUMXIN && CLU.CLUMXOUT) {
        std::int32_t status = 0;
        CLUMXDIC(ws, status);
        if (status != 0) {
            CLU.CLUFATAL = true;
            ERROR(status, 1, 3);
            return done();
        }
    }
    const std::int64_t m = CLU.CLUMAXN;
    int methods = 0;
    for (int i = 1; i <= clu::kMethods; ++i) methods += CLU.CLUMETHF[i] ? 1 : 0;
    // Adds up the bytes for the largest group. 100 cases need 100 x 99 / 2 = 4950 packed cells,
    // and twice that with two or more methods, because CLUDRIVE then keeps a copy.
    std::int64_t total = MEMALU(prx::packed_cells(m), 4) * (methods >= 2 ? 2 : 1) + MEMALU(m, 4);
    // Labels take whole 4-byte cells: a width of 10 gives 3 cells a case.
    if (CLU.CLUIDVAR != 0) total += MEMALU(((CLU.CLUIDWID + 3) / 4) * m, 4);
    std::int32_t(&prange)[2] = CLU.CLUPRRNG[clu::kRangeCluster];
    if (CLU.CLUPRCLU) {
        // The ranges are cut here to the largest group for the whole command; membership_range
        // cuts them again for smaller groups.
        prange[clu::kRangeMin] = std::min<std::int64_t>(prange[clu::kRangeMin], m - 1);
        prange[clu::kRangeMax] = std::min<std::int64_t>(prange[clu::kRangeMax], m - 1);
    }
    if (CLU.CLUSAVFL) {
        CLU.CLUSVMIN = std::min<std::int64_t>(CLU.CLUSVMIN, m - 1);
        CLU.CLUSVMAX = std::min<std::int64_t>(CLU.CLUSVMAX, m - 1);
    }
    std::int64_t t = 0;
    if (CLU.CLUPRCLU || CLU.CLUSAVFL) {
        // m and 0 stand in for a range not in effect. The clipped minimum is at most m - 1, so
        // neither can win over a real end.
        const std::int64_t lo = std::min(CLU.CLUPRCLU ? prange[clu::kRangeMin] : m, CLU.CLUSAVFL ? CLU.CLUSVMIN : m);
        const std::int64_t hi = std::max(CLU.CLUPRCLU ? prange[clu::kRangeMax] : 0, CLU.CLUSAVFL ? CLU.CLUSVMAX : 0);
        t = std::max<std::int64_t>(0, hi - lo + 1);
    }
    const std::int64_t d = CLU.CLUMXIN ? 0 : MEMALU(m * k, 8);
    // Only the larger of the data matrix and the working storage is added. The 9m + 3m cells match
    // the 6n of stage vectors and 6n of work vectors in CLUDRIVE; t x m is for the memberships.
    const std::int64_t w = MEMALU(9 * m, 4) + MEMALU(3 * m, 4) + MEMALU(std::max<std::int64_t>(t, 0) * m, 4);
    total += std::max(d, w);
    if (CLU.CLUMXIN) total += MEMALU(k * k, 4) + MEMALU(k, 4) + MEMALU(CMNMTI.MTINVARS, 8);
    char line[256];
    MEMPSB(line, "CLUSTER", 7, total + MEMALU(k, 4) + MEMALU(k, 8));
    std::int32_t probe = 0;
    // Reserves the whole estimate in one piece and gives it straight back, so a command that is
    // too large fails here, before any group is analysed.
    if (QNOMEM(probe, 4, (total + 3) / 4, 4, ws)) {
        CLU.CLUFATAL = true;
        ERROR(14201, 1, 3);
        return done();
    }
    FREMEM(probe, 4, 4, (total + 3) / 4, ws);
    done();
}

void CLUALLOC(Workspace& ws) {
    const std::int64_t n = CLU.CLUMAXN;
    // The blocks are sized for the largest group, so the same ones serve every split group.
    prx::reserve_proximities(ws, clu::proximity_blocks(), CLU.CLUIDVAR, CLU.CLUIDWID, n, n, n * n, CLU.CLUMXIN, 14201,
                             14242, false, CLU.CLUFATAL);
    // The agglomeration walks down the columns of the triangle, one cell
    // per row and, with many cases, one page per row: with small pages
    // nearly every cell of such a walk costs a page-table walk.
    if (!CLU.CLUFATAL && CLU.cells.proxcells > 0) ws.prefer_large_pages(CLU.cells.proxb);
}

void CLUPRSET(Workspace& ws) { prx::preset_proximities(ws, clu::proximity_blocks()); }

// Handles one group: proximities, their listing and output, then for each requested method the
// agglomeration, schedule, memberships and plots.
void CLUDRIVE(Workspace& ws) {
    const std::int32_t n = CLU.CLUNCASE;
    if (!CLU.CLUMXIN) CLUPAIR(ws);
    const std::int64_t cells = prx::packed_cells(n);
    const quav::View<float> cells_view =
        CLU.cells.proxcells > 0 ? ws.view_r4(CLU.cells.proxb, CLU.cells.proxcells) : quav::View<float>();
    const quav::View<float> diag = ws.view_r4(CLU.cells.diagb, CLU.cells.diagn);
    const quav::View<std::int32_t> acc =
        CLU.CLUACCB != 0 ? ws.view_i4(CLU.CLUACCB, std::max(CLU.CLUMAXN, 1)) : quav::View<std::int32_t>();
    // The matrix is listed and written first, because the agglomeration overwrites these cells.
    if (CLU.CLUPRDIS) CLUPRMAT(cells_view, ws);
    if (CLU.CLUMXOUT) CLUMOWRT(cells_view, diag, CLU.CLUMAXN, acc, ws);
    // A group of fewer than three items still has its proximities listed and written, but is not
    // clustered.
    if (CMNGLB.GLBERRFL || n < 3) return;
    // The agglomeration works on the cells in place.
    const std::span<float> prox = cells_view.sub(1, cells).span();
    // An undefined binary proximity is no distance to join by: the group
    // is not clustered.  Nor is a distance that overflowed (values near the
    // 64-bit range) or is not a number: every pair would tie at the
    // search's start value.  One pass finds whether there is either; only
    // then is the first kind looked for, as it is told first.
    const float big = CMNMCH.MCHR4BIG / 2.0f;
    if (any_unusable(prox, big, CMNMCH.MCHR4NEG)) {
        const bool undefined = std::find(prox.begin(), prox.end(), CMNMCH.MCHR4NEG) != prox.end();
        ERROR(undefined ? 14224 : 14260, 1, 2);
        return;
    }
    int methods = 0;
    for (int i = 1; i <= clu::kMethods; ++i) methods += CLU.CLUMETHF[i] ? 1 : 0;
    const std::int64_t n8 = n;
    // The copy of the proximities (two or more methods), the stage vectors
    // and the memberships live for this group; the work vectors and the
    // plots' blocks for one method.  Every block is freed on every path.
    Block copy(ws), stages(ws), members(ws);
    auto storage_failed = [] {
        CLU.CLUFATAL = true;
        ERROR(14201, 1, 3);
    };
    if (methods >= 2) {
        if (!copy.reserve(cells)) return storage_failed();
        // Taken before the first method runs, while the cells still hold the computed proximities.
        std::ranges::copy(prox, ws.view_r4(copy.index, cells).span().begin());
    }
    // One block is cut into six vectors of n cells, five of integers and then the coefficients;
    // with n = 10 these start 50 cells in.
    if (!stages.reserve(6 * n8)) return storage_failed();
    const auto cl1 = ws.view_i4(stages.index, n8), cl2 = ws.view_i4(stages.index + n8, n8),
               fst1 = ws.view_i4(stages.index + 2 * n8, n8), fst2 = ws.view_i4(stages.index + 3 * n8, n8),
               next = ws.view_i4(stages.index + 4 * n8, n8);
    const auto coef = ws.view_r4(stages.index + 5 * n8, n8);
    std::int32_t lo = 0, hi = 0, t = 0, pmin = 0, pmax = 0;
    membership_range(n, lo, hi, t, pmin, pmax);
    const std::int64_t memcells = static_cast<std::int64_t>(std::max(t, 0)) * n8;
    // The first n cells are the current clusters and the rest one column per solution: n = 10 and
    // t = 3 take 40 cells. A shortage is not fatal, but it turns off membership listing and saving
    // for later groups as well.
    if (t > 0 && !members.reserve(memcells + n8)) {
        ERROR(14219, 1, 2);
        CLU.CLUPRCLU = false;
        CLU.CLUSAVFL = false;
        t = 0;
    }
    const bool keep = members.index != 0;
    const quav::View<std::int32_t> curcl = keep ? ws.view_i4(members.index, n8) : quav::View<std::int32_t>();
    const quav::View<std::int32_t> members_view =
        keep ? ws.view_i4(members.index + n8, memcells) : quav::View<std::int32_t>();
    bool first = true;
    for (int m = 1; m <= clu::kMethods && !stopped(); ++m) {
        if (!CLU.CLUMETHF[m]) continue;
        // The previous method left its own results in the cells, so each later method starts from
        // the copy.
        if (!first) std::ranges::copy(ws.view_r4(copy.index, cells).span(), prox.begin());
        first = false;
        Block work(ws);
        if (!work.reserve(6 * n8)) return storage_failed();
        const clu::Stages st{cl1, cl2, coef, fst1, fst2, next};
        const clu::Work w{ws.view_i4(work.index, n8),          ws.view_i4(work.index + n8, n8),
                          ws.view_r4(work.index + 4 * n8, n8), ws.view_i4(work.index + 2 * n8, n8),
                          ws.view_i4(work.index + 3 * n8, n8), ws.view_r4(work.index + 5 * n8, n8),
                          curcl,                               members_view};
        // Solutions are stored from hi downwards: with hi = 4 and lo = 2, four clusters are in
        // column 1 and two in column 3. The listing and saving calls below therefore need the same
        // hi.
        CLUAGGL(st, cells_view, w, n, CLU.CLUSIGN, m, hi, lo, keep, ws);
        if (CLU.CLUPRSCH) CLUSCHED(cl1, cl2, coef, fst1, fst2, next, m, ws);
        if (keep && CLU.CLUPRCLU) CLUMEMB(members_view, n, t, hi, pmin, pmax, m, ws);
        if (keep && CLU.CLUSAVFL && CLU.CLUROOTF[m]) clu::save_group(members_view, n, hi, m, ws);
        // Given back now so that the plots' blocks can use the storage.
        work.free();
        if (CLU.CLUPLVIC || CLU.CLUPLHIC) {
            // A maximum of 0, the default, or one too large means n - 1 clusters. With n = 10,
            // minimum 1 and increment 3, the rows are (9 - 1) / 3 + 1 = 3, for 1, 4 and 7
            // clusters.
            const std::int32_t pmax2 = CLU.CLUPLMAX <= 0 || CLU.CLUPLMAX >= n ? n - 1 : CLU.CLUPLMAX;
            const std::int32_t pmin2 = std::min(CLU.CLUPLMIN, pmax2);
            const std::int32_t inc = std::max(CLU.CLUPLINC, 1);
            // A row holds 2n + 1 characters rounded up to whole cells: n = 10 needs 21 and gets 6
            // cells, or 24 characters.
            const std::int64_t rowcells = (2 * n8 + 4) / 4, rows = (pmax2 - pmin2) / inc + 1;
            Block order(ws), table(ws);
            if (!order.reserve(n8) || !table.reserve(rows * rowcells)) {
                ERROR(14221, 1, 2);
            } else {
                const auto ov = ws.view_i4(order.index, n8);
                const auto tv = ws.view_text(table.index, rows * rowcells * 4);
                // Fills the order and the table that both icicle plots read, so it has to come
                // before them.
                clu::CLUICDAT(cl1, cl2, ov, tv, rowcells * 4, pmin2, pmax2, inc, n);
                if (CLU.CLUPLHIC) clu::CLUHICIC(tv, rowcells * 4, ov, pmin2, inc, m, ws);
                if (CLU.CLUPLVIC) clu::CLUVICIC(tv, rowcells * 4, ov, pmin2, inc, m, ws);
            }
        }
        if (CLU.CLUPLDEN) {
            Block grid(ws), rowvecs(ws), scale(ws);
            // If a later reservation fails, the destructors release the earlier ones; only this
            // plot is skipped.
            if (!grid.reserve(25 * n8) || !rowvecs.reserve(4 * n8) || !scale.reserve(25)) {
                ERROR(14218, 1, 2);
            } else {
                const clu::Dendrogram d{ws.view_text(grid.index, 50 * n8),         ws.view_i4(rowvecs.index, n8),
                                        ws.view_i4(rowvecs.index + n8, n8),        ws.view_i4(rowvecs.index + 2 * n8, n8),
                                        ws.view_i4(rowvecs.index + 3 * n8, n8),    ws.view_r4(scale.index, 25)};
                // Receives fst1 and fst2 as writable views, so it comes after the schedule, which
                // needs them as the agglomeration left them.
                clu::CLUDENDRO(cl1, cl2, coef, fst1, fst2, next, n, m, d, ws);
            }
        }
    }
}

// Reached on every path through CLUSTR, even after a failed start, so some indices may still be 0.
void CLUFREE(Workspace& ws) {
    prx::free_command_blocks(ws, CLU.CLUTOKP, CLU.CLUVLSTB, CLU.CLUVARB, CLU.CLUNVARS, CLU.CLUDATB, CLU.datcells,
                             CLU.CLUACCB, CLU.acccells, clu::proximity_blocks());
}

// Runs the steps in order under one flag. A step that fails skips the later ones but not the
// release step at the end, so do not return early from here.
void CLUSTR(Workspace& ws) {
    CLUINIT(ws);
    bool run = !stopped();
    if (run) {
        CLUPARSE(ws);
        quav::end_of_parse();
        run = !stopped();
        if (CLU.CLUIDVAR != 0) CLU.CLUIDFLG = true;
    }
    if (run) {
        CLUVARS(ws);
        run = !stopped();
    }
    if (run) {
        SHOMEM(ws);
        CLUREAD(ws);
        run = !stopped();
        CLU.CLUNITEM = CLU.CLUMAXN;
    }
    if (run && CLU.CLUMXIN) {
        std::int32_t flag = 0;
        // CLUREAD has already put the matrix dictionary back, so the file is opened and its
        // variables mapped with that one current.
        MTXOPN(ws, flag);
        if (flag) ERROR(14246, 2, 3);
        if (!CMNGLB.GLBERRFL) {
            QMXSSF(ws);
            MTXMAP(ws, ws.view_i4(CLU.CLUVLSTB, std::max(CLU.CLUNVARS, 1)).data(), CLU.CLUNVARS, CLU.cells.mapb, CLU.cells.mapn,
                   ws, 14242, 14243);
        }
        run = !CMNGLB.GLBERRFL;
    }
    // stopped() does not look at GLBSTOP, and CLUREAD returns early on it without an error and
    // before setting CLUMAXN, so it has to be tested before storage is reserved.
    if (run) run = !CMNGLB.GLBSTOP;
    if (run) {
        CLUALLOC(ws);
        run = !stopped();
    }
    if (run) {
        CMNGLB.GLBREPAS = (CLU.CLUSAVFL || CMNMTX.MTXACTIV) ? 1 : 0;
        if (!CLU.CLUMXIN) OBPINI(ws);
        run = !CMNGLB.GLBERRFL;
        CLU.CLUCASOF = 0;
        if (CMNMTX.MTXACTIV) CMNOBV.OBV0448 = 0;
    }
    if (run && CLU.CLUMXOUT) {
        // Has to come before the group loop, in which CLUDRIVE writes each group's matrix.
        CLUMODIC(CLU.CLUMAXN, ws);
        run = !CMNGLB.GLBERRFL;
    }
    if (run) {
        const prx::GroupLoop groups{.matrix_in = CLU.CLUMXIN, .preset = CLUPRSET, .read_matrix = CLUMIRD,
                                    .read_cases = CLUDINFO, .stopped = stopped, .analyse = [&] {
                                        // Reading a group can itself set the fatal flag, in which
                                        // case its proximities must not be used.
                                        if (!CLU.CLUFATAL) CLUDRIVE(ws);
                                    }};
        prx::run_groups(ws, groups, CLU.CLUCASOF, CLU.CLUNCASE, CLU.CLUNREJ);
    }
    // Release step.
    prx::leave_matrix_dictionary(ws, CLU.CLUMXIN, CLU.saved_dictionary);
    // Tests the flag again because CLUREAD or CLUDRIVE may have turned saving off. The kept
    // memberships are cleared only after this call, which needs them.
    if (!CMNGLB.GLBERRFL && !CMNGLB.GLBSTOP && CLU.CLUSAVFL && CLU.CLUNSAVE > 0) CLUSAVEV(ws);
    clu::save_reset();
    if (CLU.CLUMXOUT) prx::close_matrix_output(ws);
    CLUFREE(ws);
}
