// The rotation of one extraction's loadings: the header and outcome lines,
// the dispatch by rotation code, the rotated matrix and the transformation
// matrix, and the FORMAT SORT row order.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "factor/codes.h"
#include "factor/driver.h"
#include "factor/data.h"
#include "factor/iterative.h"
#include "factor/numerics.h"
#include "factor/plots.h"
#include "factor/print.h"
#include "host/blocks.h"
#include "host/chars.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/messages.h"

using namespace fac;

namespace {

// Slot 0 repeats VARIMAX as the fallback pick uses for a code outside 1 to 6. No entry may exceed
// nine characters: FACROTHD writes "rotation" at column 11, and column 10 has to stay blank.
constexpr std::string_view kHeaderName[7] = {"VARIMAX", "VARIMAX", "EQUAMAX", "QUARTIMAX",
                                             "OBLIMIN", "MAXPLANE", "Skipping"};
// The nine-character limit holds here too, because FACROTMS searches only columns 1 to 9 for the
// end of the name before it appends the outcome.
constexpr std::string_view kOutcomeName[7] = {"VARIMAX", "VARIMAX", "EQUAMAX", "QUARTIMAX",
                                              "OBLIMIN", "MAXPLANE", "NOROTATE"};

std::string_view pick(const std::string_view (&names)[7], std::int32_t code) {
    return (code >= 1 && code <= 6) ? names[code] : names[0];
}

using Line = quav::PrintLine;

using quav::empty_line;

// The plots of the loadings: extraction array 2, or analysis array 3 (the
// unrotated loadings) under NOROTATE.  PLOT ROTATION without pairs draws the
// chart of the variables in factor space and nothing else; with pairs, the
// factor plots (of unrotated loadings only when there are two factors).
void plot_loadings(Workspace& ws, std::int32_t p, std::int32_t m, blk::flag& failed, std::int32_t analysis,
                   bool unrotated) {
    // Both indices name a p by m matrix, so the calls below need not know whether a rotation took
    // place.
    const std::int32_t loadings_index = unrotated ? FAC.FAANIDX[3] : FAC.FAEXIDX[kExRotated];
    if (FAC.FAPLTROT) {
        FACPLOT2(ws, p, failed, analysis, loadings_index, FAC.FAWSIDX[kWsNames]);
        return;
    }
    // A pair needs two factors to plot against each other, so unrotated loadings of a single
    // factor are passed over. FAPAIRIX holds two cells for each pair, hence the doubled count.
    if (FAC.FAPAIRIX != 0 && (!unrotated || m >= 2))
        FACPLOT(ws.view_i4(FAC.FAPAIRIX, 2 * static_cast<std::int64_t>(FAC.FANPAIRS)), FAC.FANPAIRS, p, m,
                ws.view_text(FAC.FAWSIDX[kWsNames], 8 * static_cast<std::int64_t>(p)).data(),
                ws.view_r8(loadings_index, static_cast<std::int64_t>(p) * m), analysis, ws);
}

}  // namespace

// The values are read from position 1: convergence limit, delta, then four rotation parameters. A
// count of exactly 2 leaves FAROTPAR as it was; with any other count positions 3 to 6 are read, so
// the caller must supply six values.
void FACSETCV(quav::View<const double> values, std::int32_t count) {
    FAC.FARCONV = values(1);
    FAC.FADELTA = values(2);
    if (count != 2)
        for (int k = 0; k < 4; ++k) FAC.FAROTPAR[k] = values(3 + k);
}

// The line is laid out in fixed columns: the rotation number at 20 to 22, the extraction at 39 to
// 41, the analysis at 55 and 56. The normalization text follows directly at 57, which is why it
// begins with a blank.
void FACROTHD(std::int32_t analysis, std::int32_t extraction, std::int32_t rotation,
              std::int32_t code, std::int32_t kaiser) {
    Line line;
    line.put(1, pick(kHeaderName, code));
    line.put(11, "rotation");
    ENCDIC(rotation, line.text, 20, 3);
    line.put(24, "for extraction");
    ENCDIC(extraction, line.text, 39, 3);
    line.put(43, "in analysis");
    ENCDIC(analysis, line.text, 55, 2);
    if (code != kNorotate)
        line.put(57, kaiser >= 1 ? " - Kaiser Normalization." : " - no Kaiser Normalization.");
    // The heading itself counts five lines, but a new page is begun when fewer than ten are left,
    // so that it is not parted from what follows it.
    if (CMNGLB.GLBLNLFT < 10) FACTITLE();
    DSPLST(1, 4, line.text, FAC.FAWIDTH);
    empty_line();
    FACLINES(5);
}

// The sentence is built from left to right, with n as the next free column; each step adds the
// length of its text plus a blank. With n at 9 and a one-digit count, "converged in" fills 9 to
// 20, the count goes to 22, "iterations." fills 24 to 34, n ends at 37 and 35 columns are shown.
void FACROTMS(std::int32_t code, std::int32_t status) {
    if (code == kNorotate) return;
    Line line;
    const std::string_view name = pick(kOutcomeName, code);
    line.put(1, name);
    std::int32_t n = ICHWDC(line.text, 1, 9, 32) + 2;
    switch (status) {
        case 1:
            line.put(n, "failed to converge in");
            n += 22;
            break;
        case 2:
            line.put(n, "encountered numerical problems in");
            n += 34;
            break;
        default:
            line.put(n, "converged in");
            n += 13;
            break;
    }
    std::int32_t length = 0;
    ENCDLC(FAC.FAROITER, line.text, n, length);
    n += length + 1;
    line.put(n, "iterations.");
    n += 13;
    if (status == 1) {
        line.put(n, "Convergence =");
        n += 14;
        char number[10];
        // The number stands right-aligned in its ten characters, so its last kept characters are
        // copied to close the gap after the equals sign. If kept is 6, the copy starts at
        // character 5.
        ENCDCC(FAC.FAROCRIT, number, 1, 10, 5, 0.0);
        const std::int32_t kept = LTRMC(number, 1, 10, 32);
        CHMVCC(number, 10 - kept + 1, line.text, n, kept);
        n += kept + 1;
    }
    DSPLST(1, 2, line.text, n - 2);
    FACLINES(2);
}

void FACPRTRN(quav::View<const double> T, std::int32_t m) {
    Line title;
    title.put(1, "Factor Transformation Matrix:");
    if (CMNGLB.GLBLNLFT < 8) FACTITLE();
    DSPLST(1, 3, title.text, FAC.FAWIDTH);
    empty_line();
    FACLINES(4);

    // Row labels use columns 1 to 9 and each factor 14 more. A width of 80 gives 71 / 14 = 5
    // factors a block, so seven factors print as 1 to 5 and then 6 to 7. The minimum of 1 keeps
    // the loop below moving on a very narrow page.
    const std::int32_t per_block = std::max(1, (FAC.FAWIDTH - 9) / 14);
    for (std::int32_t first = 1; first <= m; first += per_block) {
        const std::int32_t last = std::min(first + per_block - 1, m);
        Line header;
        for (std::int32_t j = first; j <= last; ++j) {
            const std::int32_t k = j - first + 1;
            header.put(14 * k + 2, "Factor");
            ENCDIC(j, header.text, 14 * k + 8, 3);
        }
        // The header takes three lines, so asking for four guarantees that at least one row stands
        // beneath it.
        auto show_header = [&] {
            if (CMNGLB.GLBLNLFT < 4) FACTITLE();
            DSPLST(1, 2, header.text, FAC.FAWIDTH);
            empty_line();
            FACLINES(3);
        };
        show_header();
        for (std::int32_t i = 1; i <= m; ++i) {
            Line row;
            row.put(1, "Factor");
            ENCDIC(i, row.text, 7, 3);
            for (std::int32_t j = first; j <= last; ++j) {
                const std::int32_t k = j - first + 1;
                // Printed row i takes the m consecutive elements that start at (i - 1) * m. The
                // value ends in column 14k + 9, under the factor heading of the same k.
                ENCDCC(T[static_cast<std::int64_t>(i - 1) * m + (j - 1)], row.text, 12 + 14 * (k - 1),
                       12, 5, 0.0);
            }
            DSPLST(1, 1, row.text, FAC.FAWIDTH);
            // The lines left are looked at before FACLINES counts this row. When the row fills the
            // page the header is repeated, but not after the last row, where it would have nothing
            // below it.
            const bool one_left = CMNGLB.GLBLNLFT == 1;
            FACLINES(1);
            if (one_left && i < m) show_header();
        }
        empty_line();
        FACLINES(1);
    }
}

// Variables are grouped by the factor on which they load highest, and descend by absolute loading
// within a group. With absolute loadings (.2, .9), (.8, .1) and (.6, .3) for variables 1 to 3,
// order becomes 2, 3, 1 and groups 2, 1. The array largest is used up in the process.
void FACSORTV(quav::View<const double> loadings, quav::View<std::int32_t> largest,
              quav::View<std::int32_t> order, quav::View<std::int32_t> groups, std::int32_t p, std::int32_t m) {
    auto L = [&](std::int32_t i, std::int32_t j) {
        return std::fabs(loadings[static_cast<std::int64_t>(j - 1) * p + (i - 1)]);
    };
    for (std::int32_t i = 1; i <= p; ++i) {
        double best = -1.0;
        largest[i - 1] = 1;
        for (std::int32_t j = 1; j <= m; ++j) {
            // The strict comparison gives a tie to the lower factor number, and the start at -1
            // lets a row of zero loadings still belong to factor 1.
            if (L(i, j) > best) {
                best = L(i, j);
                largest[i - 1] = j;
            }
        }
    }
    std::int32_t placed = 0;
    for (std::int32_t j = 1; j <= m; ++j) {
        groups[j - 1] = 0;
        for (;;) {
            std::int32_t pick_i = 0;
            double best = -1.0;
            // Running downwards with >= makes the lowest variable number win among equal loadings.
            for (std::int32_t i = p; i >= 1; --i) {
                if (largest[i - 1] == j && L(i, j) >= best) {
                    best = L(i, j);
                    pick_i = i;
                }
            }
            // Taken variables carry 0, which matches no factor, so finding none means the group of
            // factor j is complete.
            if (pick_i == 0) break;
            order[placed++] = pick_i;
            ++groups[j - 1];
            largest[pick_i - 1] = 0;  // taken
        }
    }
}

void FACROTAT(Workspace& ws, std::int32_t p, blk::flag& failed, std::int32_t analysis) {
    const std::int32_t m = FAC.FANFACT;
    const std::int32_t rec = FAC.FACURROT;
    // One factor cannot be rotated.  The record keeps the code asked for, so
    // that a later split group with more factors is still rotated.
    std::int32_t code = rotation_rec(ws, rec).method();
    if (m <= 1 && code != kNorotate) {
        ERROR(11310, 1, 2);
        code = kNorotate;
    }
    failed = 0;
    std::int32_t status = 0;

    // MAXPLANE leaves here with failed at 0 and no rotated loadings, so no outcome line, matrix or
    // plot follows.
    if (code == kMaxplane) return;
    if (code == kNorotate) {
        plot_loadings(ws, p, m, failed, analysis, true);
        return;
    }
    // Orthogonal rotations: array 1 the transformation matrix, array 2 the
    // rotated loadings.  OBLIMIN: array 1 the structure matrix, array 2 the
    // pattern matrix, array 3 the factor correlations.
    if (code == kOblimin) {
        FACOBLIM(ws, extraction_array(ws, kExRotated), extraction_array(ws, kExFactorCorr), analysis_array(ws, 4),
                 analysis_array(ws, 5), analysis_array(ws, 6), analysis_array(ws, 7), p, m,
                 analysis_array(ws, kAnLoadings), extraction_array(ws, kExTransform), rotation_rec(ws, rec).iterate(),
                 FAC.FAROITER, FAC.FARCONV, FAC.FAROCRIT, FAC.FADELTA, FAC.FAKAISER, status);
    } else {
        FACORTHO(ws, code, extraction_array(ws, kExTransform), extraction_array(ws, kExRotated), analysis_array(ws, 4),
                 analysis_array(ws, 5), analysis_array(ws, kAnCommunalities), analysis_array(ws, 6),
                 analysis_array(ws, kAnLoadings), p, m, rotation_rec(ws, rec).iterate(), FAC.FAROITER, FAC.FARCONV,
                 FAC.FAROCRIT, FAC.FAKAISER, status);
    }
    failed = status >= 1;
    // The outcome line comes before the exit, so a failed rotation still reports its iterations;
    // the matrices and plots are then skipped.
    FACROTMS(code, status);
    if (failed) return;

    if (FAC.FAPRINT[FAPR_ROTATION - 1]) {
        const char* names = ws.view_text(FAC.FAWSIDX[kWsNames], 8 * static_cast<std::int64_t>(p)).data();
        const quav::View<std::int32_t> order = analysis_cells(ws, 11, p);
        const quav::View<std::int32_t> groups = analysis_cells(ws, 12, m);
        if (FAC.FASORT) FACSORTV(extraction_array(ws, kExRotated), analysis_cells(ws, 10, p), order, groups, p, m);
        FACPRLOD(names, p, extraction_array(ws, kExRotated), m, analysis_cells(ws, 11, p), analysis_cells(ws, 12, m),
                 code >= kOblimin ? 5 : 2);
        if (code == kOblimin) {
            // The structure matrix has its own row order, so the second sort overwrites the order
            // and groups that the pattern matrix was printed with. It must therefore stay after
            // the first FACPRLOD.
            if (FAC.FASORT)
                FACSORTV(extraction_array(ws, kExTransform), analysis_cells(ws, 10, p), order, groups, p, m);
            FACPRLOD(names, p, extraction_array(ws, kExTransform), m, analysis_cells(ws, 11, p),
                     analysis_cells(ws, 12, m), 3);
            FACPRMAT(names, m, extraction_array(ws, kExFactorCorr), 6);
        } else {
            FACPRTRN(extraction_array(ws, kExTransform), m);
        }
    }
    plot_loadings(ws, p, m, failed, analysis, false);
}
