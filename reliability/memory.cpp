// The workspace estimate of a RELIABILITY run: the need of the chosen method,
// the share layout for a lone scale when memory is short, the deletion of
// trailing lists that do not fit, the memory report and the reservation.
#include <algorithm>
#include <cstdint>

#include "host/blocks.h"
#include "host/listing.h"
#include "host/messages.h"
#include "reliability/parse.h"

namespace {

// The need in 64-bit elements for the lists kept so far (the triangle sizes
// are summed into RELNTRI).
std::int64_t estimate(std::int64_t& largest_scale) {
    const std::int64_t V = REL.RELNVARS;
    largest_scale = 0;
    if (!rel::opt(rel::kCovarianceMethod)) return 3 * (static_cast<std::int64_t>(REL.RELNITEM) + V + REL.RELNSCAL);
    std::int64_t tri = 0;
    for (std::int32_t k = 1; k <= REL.RELNLIST; ++k) {
        const std::int64_t n = REL.RELLSEND[k] - REL.RELLSEND[k - 1];
        tri += n * (n + 1) / 2;
    }
    REL.RELNTRI = static_cast<std::int32_t>(tri);
    std::int64_t M = 0, t = 0;
    for (std::int32_t s = 1; s <= REL.RELNSCAL; ++s) {
        const std::int64_t m = REL.RELSCEND[s] - REL.RELSCEND[s - 1];
        M = std::max(M, m);
        if (rel::model(s) == rel::kTauEquivalent) t = std::max(t, m);
    }
    largest_scale = M;
    std::int64_t need = M * (M + 3);
    if (t > 0) need = std::max(need, (3 * t + 8) * (t + 1) / 2);
    // With matrix input the standard deviations read from the file go into
    // the V elements after the triangles (old option 5 asks for the same).
    if (rel::opt(rel::kOldSRead) || REL.RELMATIN) need = std::max(need, V);
    return need + tri + V;
}

// Drops the last list and everything it holds.
void drop_last_list() {
    const std::int32_t k = REL.RELNLIST;
    REL.RELNSCAL -= REL.RELLSNSC[k];
    REL.RELNLIST = k - 1;
    REL.RELNVARS = REL.RELLSEND[k - 1];
    REL.RELNITEM = REL.RELSCEND[REL.RELNSCAL];
}

// The note on the lists dropped, with the names of their scales.
void deletion_note(std::int32_t ndeleted, std::int32_t first_dropped_list, std::int32_t lists,
                   std::int32_t first_dropped_scale, const std::int32_t* scales_of) {
    const std::int32_t W = rel::width();
    DSPLCK(2, (13 * ndeleted + W - 24) / (W - 11) + 5);
    quav::BuiltLine<133> line;
    line.integer(ndeleted, 8).text(" variable lists deleted due to insufficient").text(" space").show(2, 2);
    line.begin().blanks(10).text("The following scales will not be processed").show(2, 2);
    DSPLST(2, 1, " ", 1);
    std::int32_t s = first_dropped_scale;
    for (std::int32_t k = first_dropped_list; k <= lists; ++k) {
        quav::PrintLine b;
        std::int32_t col = 11;
        bool pending = false;
        for (std::int32_t c = 1; c <= scales_of[k]; ++c, ++s) {
            b.put(col, {REL.RELSCNAM[s], 8});
            pending = true;
            col += 13;
            if (col >= W - 13) {
                line.begin().text(std::string_view(b.text, static_cast<std::size_t>(col - 1))).show(2, 1);
                b.clear();
                col = 11;
                pending = false;
            }
        }
        if (pending) line.begin().text(std::string_view(b.text, static_cast<std::size_t>(col - 1))).show(2, 1);
    }
}

}  // namespace

void rel_estimate_and_reserve(Workspace& ws, bool& share, bool& deleted, std::int32_t& ndeleted) {
    const std::int32_t lists = REL.RELNLIST;
    std::int32_t scales_of[REL_MAXLIST + 1];
    std::copy(std::begin(REL.RELLSNSC), std::end(REL.RELLSNSC), scales_of);

    std::int64_t M = 0;
    std::int64_t need = estimate(M);
    SHOMEM(ws);
    std::int32_t probe = 0, available = 0;
    GETMEM(probe, 8, -1, 8, available, ws);
    FREMEM(probe, 8, 8, available, ws);
    need += 1;
    for (;;) {
        if (need <= available) break;
        // A lone scale may lay its matrix over its list's triangle; not with
        // matrix output, which still needs the triangle after the scale.
        if (rel::opt(rel::kCovarianceMethod) && REL.RELNLIST == 1 && REL.RELNSCAL == 1 && !REL.RELMATOU && !share) {
            const std::int64_t shared = need + REL.RELNVARS - M * (M - 1) / 2;
            if (shared <= available) {
                share = true;
                need = shared;
                break;
            }
        }
        share = false;
        if (REL.RELNLIST <= 1) {
            LINECT(3);
            ERROR(11907, 1, 3);
            return;
        }
        drop_last_list();
        deleted = true;
        ++ndeleted;
        need = estimate(M) + 1;
    }
    MEMPSB(CMNPRL.PRLLINE[2], "RELIABILITY", 11, 8 * need);
    if (CMNGLB.GLBERRFL || CMNGLB.GLBSTOP) return;
    if (deleted) deletion_note(ndeleted, REL.RELNLIST + 1, lists, REL.RELNSCAL + 1, scales_of);

    if (need > INT32_MAX) {
        ERROR(11907, 1, 3);
        return;
    }
    GETMEM(REL.RELWSIX, 8, need, 8, REL.RELWSLEN, ws);
    REL.RELWSHLD = 1;
    if (REL.RELWSLEN < need) {
        REL.RELWSIX = 0;
        ERROR(11907, 1, 3);
    }
}
