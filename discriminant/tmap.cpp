// The territorial map: the plane of the first two canonical functions, each
// point given to the group with the highest classification score, the
// borders between territories drawn with the groups' symbols and the group
// centroids marked.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "discriminant/dsc.h"
#include "discriminant/scoreplot.h"
#include "host/blocks.h"
#include "host/encode.h"
#include "host/listing.h"
#include "support/linebuilder.h"

using namespace dsc;

namespace {

// Prints a symbol legend and then a character map of the plane of functions 1 and 2. A group stays
// on the map while its entry in priors is at most 0, so groups to be left out are given 1 there,
// in the caller's own array. The largest centroid coordinate sets the axis scale, each grid point
// goes to the group with the best score, and only cells with a differing neighbour are drawn.
// Layers go on in a fixed order, tick crosses, border symbols, centroid stars, each overwriting
// the one before. The two helpers place text in a line by 1-based position and print it.
void put(std::string& s, std::int32_t pos, std::string_view t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Characters that fall outside the string are dropped one by one, so a title centred over
        // a narrow map loses its ends instead of writing out of bounds.
        const std::int64_t at = pos - 1 + static_cast<std::int64_t>(i);
        if (at >= 0 && at < static_cast<std::int64_t>(s.size())) s[static_cast<std::size_t>(at)] = t[i];
    }
}
void show(const std::string& s, std::int32_t length, std::int32_t spacing = 1) {
    DSPLST(1, spacing, s.data(), std::min<std::int32_t>(length, static_cast<std::int32_t>(s.size())));
}

}  // namespace

void DSCTMAP(quav::View<const std::int32_t> counts, quav::View<const std::int32_t> ranks, quav::View<const char> labels,
             quav::View<float> priors, quav::View<const double> centroids, quav::View<const double> inverses,
             quav::View<const double> halflog, quav::View<const std::int32_t> symbols) {
    const std::int32_t k = DSC.DANFUNC, G = DSC.DANGROUP, K = DSC.DANFPACK;
    const std::int32_t W = DSC.DAMAPW, H = DSC.DAMAPH, mc = DSC.DAMAPCOL;
    auto Z = [&](std::int32_t l, std::int32_t j) { return centroids[static_cast<std::size_t>((j - 1) * k + l - 1)]; };
    for (std::int32_t j = 1; j <= G; ++j)
        if (counts[j - 1] <= 0) priors[j - 1] = 1.0f;
    // Scores from each group's own matrix need at least two groups with cases and a positive rank;
    // with fewer, the map falls back to plain squared distances.
    std::int32_t usable = 0;
    if (opt(kSeparate) && !ranks.empty())
        for (std::int32_t j = 1; j <= G; ++j) usable += (counts[j - 1] > 0 && ranks[j - 1] > 0) ? 1 : 0;
    const bool separate = opt(kSeparate) && !ranks.empty() && usable >= 2;
    std::int32_t n = DSC.DANEGRP;
    std::vector<double> M1(static_cast<std::size_t>(std::max(G, k)) + 1, 0.0);
    if (separate) {
        for (std::int32_t j = 1; j <= G; ++j)
            if (ranks[j - 1] <= 0) priors[j - 1] = 1.0f;
        n = usable;
    } else {
        for (std::int32_t j = 1; j <= G; ++j) {
            if (priors[j - 1] > 0.0f) continue;
            double s = 0.0;
            // The plane holds functions 3 and up at zero, so their share of the squared distance
            // is the same at every grid point and is summed once per group. A centroid (1, 2, 3)
            // gives 9.
            for (std::int32_t l = 3; l <= k; ++l) s += Z(l, j) * Z(l, j);
            M1[static_cast<std::size_t>(j)] = s;
        }
    }
    auto on_map = [&](std::int32_t j) { return priors[j - 1] <= 0.0f; };
    const std::int32_t need = n + 9;
    // When DSPLRM(1) is below n + 9 but at least 25, the call is made only if GLBPGLEN can hold
    // the whole legend. With n = 20, 29 lines are needed, so 27 leads to the call for a GLBPGLEN
    // of 59 but not for 24.
    if (DSPLRM(1) < need && (DSPLRM(1) < 25 || CMNGLB.GLBPGLEN >= need)) DSPLCK(1, -1);
    DSPLCK(1, 4);
    DSPLST(1, 4, "Symbols used in territorial map");
    char line[L];
    bool first = true;
    for (std::int32_t j = 1; j <= G; ++j) {
        if (!on_map(j)) continue;
        if (first || DSPLRM(1) < 1) {
            DSPLCK(1, 4);
            DSPLST(1, 2, "Symbol  Group  Label");
            DSPLST(1, 1, "------  -----  --------------------");
            DSPLST(1, 1, " ", 1);
            first = false;
        }
        DSPLCK(1, 1);
        LNBEGIN(line, L);
        LNTEXT(line, L, "   ");
        const char sym = dsc_symbol(symbols[j - 1]);
        LNTEXT(line, L, &sym, 1);
        LNINT(line, L, DSC.DAGRPLO + j - 1, 9);
        LNTEXT(line, L, "  ");
        LNTEXT(line, L, group_label(labels, j, 1, 20), 20);
        LNSHOW(1, 1, line, L);
    }
    DSPLST(1, 1, "   *           Group centroids");

    double a = 0.0;
    // The scale takes in every group with cases, even one left off the map for its rank, because
    // its centroid is still marked.
    for (std::int32_t j = 1; j <= G; ++j)
        if (counts[j - 1] > 0) a = std::max({a, std::fabs(Z(1, j)), std::fabs(Z(2, j))});
    const double T = std::trunc((DSC.DAMAPMRG + a) * DSC.DAMAPSCL);
    double u = 1;
    bool done = false;
    // u becomes the smallest of 1, 2, 4, 5 or 8 times a power of ten that reaches T. For T = 37, u
    // goes from 1 to 10, and then the factor 4 gives 40. Above 800000 all six passes only
    // multiply, and u ends at 10 million.
    for (int i = 0; i < 6 && !done; ++i) {
        if (8 * u < T) {
            u *= 10;
            continue;
        }
        for (double f : {1.0, 2.0, 4.0, 5.0, 8.0})
            if (f * u >= T) {
                u *= f;
                break;
            }
        done = true;
    }
    if (!done) u *= 10;
    const double xstep = u * DSC.DAXUNIT, ystep = u * DSC.DAYUNIT;
    const double xlab1 = -((DSC.DANXLAB - 1) / 2) * xstep, ylab1 = -((DSC.DANYLAB - 1) / 2) * ystep;
    const double dx = xstep / DSC.DAXTICK, dy = ystep / DSC.DAYTICK;
    // Map column s lies at x0 + s * dx. With W = 4 and dx = 1, x0 is -3 and the columns stand at
    // -2, -1, 0 and 1. Rows work alike: row 1 has the lowest y and prints first, so function 2
    // grows down the page.
    const double x0 = -(W + 2) * dx / 2.0, y0 = -(H + 2) * dy / 2.0;
    std::vector<std::string> map(static_cast<std::size_t>(H), std::string(static_cast<std::size_t>(W), ' '));
    for (std::int32_t r = DSC.DAYGRID1; r <= DSC.DAYGRIDN; r += DSC.DAYTICK)
        for (std::int32_t s = DSC.DAXGRID1; s <= DSC.DAXGRIDN; s += DSC.DAXTICK)
            map[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(s - 1)] = CMNBOX.BOXCHARS[2];
    // The winner of every grid point (rows and columns 1..H + 2, 1..W + 2).
    std::vector<std::int32_t> win(static_cast<std::size_t>((H + 2) * (W + 2)), 0);
    std::vector<double> d(static_cast<std::size_t>(k) + 1);
    // Each group has K values, the lower triangle stored by rows, so r must not be less than c.
    // Element (3, 2) is at offset 4 within its group.
    auto V = [&](std::int32_t j, std::int32_t r, std::int32_t c) {
        return inverses[static_cast<std::size_t>((j - 1) * K + r * (r - 1) / 2 + c - 1)];
    };
    // The grid points visit the groups on the map only, whatever the range.
    std::vector<std::int32_t> mapped;
    for (std::int32_t j = 1; j <= G; ++j)
        if (on_map(j)) mapped.push_back(j);
    for (std::int32_t R = 1; R <= H + 2; ++R)
        for (std::int32_t Q = 1; Q <= W + 2; ++Q) {
            const double x = x0 + (Q - 1) * dx, y = y0 + (R - 1) * dy;
            // A point where no score exceeds this floor keeps winner 0 and is not drawn.
            double best = -1.0e10;
            std::int32_t who = 0;
            for (const std::int32_t j : mapped) {
                double score;
                if (separate) {
                    for (std::int32_t l = 1; l <= k; ++l) d[static_cast<std::size_t>(l)] = (l == 1 ? x : l == 2 ? y : 0.0) - Z(l, j);
                    double q = 0.0;
                    for (std::int32_t l = 1; l <= k; ++l) {
                        // Only the lower triangle is stored, so off-diagonal terms count twice.
                        // With d = (1, 2) and elements 2, 0.5, 1, the passes add 2 and 6, giving
                        // 8.
                        double acc = V(j, l, l) * d[static_cast<std::size_t>(l)];
                        for (std::int32_t m = 1; m < l; ++m) acc += 2.0 * V(j, l, m) * d[static_cast<std::size_t>(m)];
                        q += d[static_cast<std::size_t>(l)] * acc;
                    }
                    score = priors[j - 1] - 0.5 * q + halflog[j - 1];
                } else {
                    score = priors[j - 1] - 0.5 * (M1[static_cast<std::size_t>(j)] + (x - Z(1, j)) * (x - Z(1, j)) +
                                                   (y - Z(2, j)) * (y - Z(2, j)));
                }
                // The strict comparison gives a tie to the lower-numbered group.
                if (score > best) {
                    best = score;
                    who = j;
                }
            }
            win[static_cast<std::size_t>((R - 1) * (W + 2) + Q - 1)] = who;
        }
    auto at = [&](std::int32_t R, std::int32_t Q) { return win[static_cast<std::size_t>((R - 1) * (W + 2) + Q - 1)]; };
    for (std::int32_t r = 1; r <= H; ++r)
        for (std::int32_t s = 1; s <= W; ++s) {
            // The grid has one extra ring of points around the map, hence the shift by one; it
            // gives edge cells four neighbours to compare with.
            const std::int32_t me = at(r + 1, s + 1);
            if (me == 0) continue;
            // Both sides of a border are drawn: winners 1 1 2 2 in a row print the middle two
            // cells, unless rows above or below differ too.
            if (me != at(r, s + 1) || me != at(r + 2, s + 1) || me != at(r + 1, s) || me != at(r + 1, s + 2))
                map[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(s - 1)] = dsc_symbol(symbols[me - 1]);
        }
    for (std::int32_t j = 1; j <= G; ++j) {
        if (counts[j - 1] <= 0) continue;
        // The quotients stay doubles until the range test, so a far-off centroid cannot overflow
        // an integer conversion.
        const double c = std::trunc((Z(1, j) - x0) / dx), r = std::trunc((Z(2, j) - y0) / dy);
        // A centroid outside the map has no cell.
        if (c >= 1 && c <= W && r >= 1 && r <= H)
            map[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] = '*';
    }

    DSPLCK(1, -1);
    std::string s(255, ' ');
    put(s, (W - 45) / 2 + mc, "Territorial Map  * indicates a group centroid");
    DSPLCK(1, 1);
    show(s, (W - 45) / 2 + mc + 44);
    if (DSC.DAMAXFN != 2) {
        s.assign(255, ' ');
        put(s, (W - 51) / 2 + mc, "(Assuming all functions but the first two are zero)");
        show(s, (W - 51) / 2 + mc + 50);
    }
    s.assign(255, ' ');
    put(s, (W - 33) / 2 + mc, "Canonical Discriminant Function 1");
    DSPLCK(1, 2);
    show(s, (W - 33) / 2 + mc + 32, 2);
    std::string labels_line(255, ' '), axis(255, ' ');
    char buf[32];
    for (std::int32_t i = 1; i <= DSC.DANXLAB; ++i) {
        ENCDCC(xlab1 + (i - 1) * xstep, buf, 1, DSC.DAXTICK, 1, 0.0);
        // Each label field is one tick wide and ends at the print position of its tick, so
        // neighbouring fields meet without overlapping. The tick width must not exceed the 32
        // characters of buf.
        put(labels_line, mc + DSC.DAXTICK1 - DSC.DAXTICK + (i - 1) * DSC.DAXTICK,
            std::string_view(buf, static_cast<std::size_t>(DSC.DAXTICK)));
    }
    for (std::int32_t c = 1; c <= W; ++c)
        axis[static_cast<std::size_t>(mc + c - 2)] =
            (c - DSC.DAXTICK1) % DSC.DAXTICK == 0 && c >= DSC.DAXTICK1 ? CMNBOX.BOXCHARS[2] : CMNBOX.BOXCHARS[0];
    DSPLCK(1, 1);
    show(labels_line, mc + W - 1);
    DSPLCK(1, 1);
    show(axis, mc + W - 1);
    std::string vt(49, ' ');
    put(vt, 1, "Canonical Discriminant Function 2");
    std::int32_t tick = 0;
    for (std::int32_t r = 1; r <= H; ++r) {
        std::string row(255, ' ');
        // The vertical title gives one character per row, so H may not exceed the 49 characters of
        // vt when it is shown.
        if (DSC.DAYTITLE) row[0] = vt[static_cast<std::size_t>(r - 1)];
        row.replace(static_cast<std::size_t>(mc - 1), static_cast<std::size_t>(W), map[static_cast<std::size_t>(r - 1)]);
        char border = CMNBOX.BOXCHARS[1];
        if (r >= DSC.DAYTICK1 && (r - DSC.DAYTICK1) % DSC.DAYTICK == 0) {
            border = CMNBOX.BOXCHARS[2];
            ENCDCC(ylab1 + tick * ystep, buf, 1, 7, 1, 0.0);
            // The label fills positions 2 to 8 and the border goes to mc - 1, so mc must be at
            // least 10 to keep them apart.
            put(row, 2, std::string_view(buf, 7));
            ++tick;
        }
        row[static_cast<std::size_t>(mc - 2)] = border;
        row[static_cast<std::size_t>(mc + W - 1)] = border;
        DSPLCK(1, 1);
        show(row, mc + W);
    }
    show(axis, mc + W - 1);
    show(labels_line, mc + W - 1);
    DSPLCK(1, -1);
}
