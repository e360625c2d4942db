// The character plots of one method: the vertical and horizontal icicle
// plots and the dendrogram.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cluster/data.h"
#include "cluster/cluster.h"
#include "cluster/codes.h"
#include "host/blocks.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/runtime.h"
#include "proximities/prxshared.h"

using clu::CLU;

namespace clu {
std::int64_t case_number(Workspace& ws, std::int32_t i);
std::string item_label(Workspace& ws, std::int32_t i);
std::int32_t label_width();
}  // namespace clu

namespace {

void print(const std::string& s) { prx::print_text(s); }
std::string num(std::int64_t v, std::int32_t width) { return prx::int_text(v, width); }
std::string method_label(std::int32_t m) {
    char b[256];
    std::int32_t pos = 0;
    // The buffer is not blanked: CLUMETHL writes from pos 0, and just the pos characters written
    // are returned.
    CLUMETHL(b, pos, m);
    return std::string(b, static_cast<std::size_t>(pos));
}
std::string padded_label(Workspace& ws, std::int32_t item, std::int32_t w) {
    std::string l = clu::item_label(ws, item);
    l.resize(static_cast<std::size_t>(w), ' ');
    return l;
}

}  // namespace

namespace clu {

// The plotting order and one row of characters per plotted number of
// clusters (min, min + inc, ...): character 2i - 1 for the item at position
// i, 2i for the gap after it.
void CLUICDAT(quav::View<const std::int32_t> cl1, quav::View<const std::int32_t> cl2, quav::View<std::int32_t> order,
              quav::View<char> table, std::int64_t stride, std::int32_t min, std::int32_t max, std::int32_t inc,
              std::int32_t n) {
    // The order: the last stage's two clusters, then each earlier stage's
    // second cluster inserted just before its first.
    std::int32_t count = 2;
    // Stage n - 1, the last, is at [n - 2], so n must be at least 2.
    order[0] = cl2[n - 2];
    order[1] = cl1[n - 2];
    // Inserting next to the first cluster keeps a cluster's items adjacent. With the stages (1,2),
    // (3,4), (1,3) the order grows from 3 1 to 4 3 1 and then 4 3 2 1.
    for (std::int32_t k = n - 2; k >= 1; --k) {
        std::int32_t at = 0;
        while (at < count && order[at] != cl1[k - 1]) ++at;
        for (std::int32_t i = count; i > at; --i) order[i] = order[i - 1];
        order[at] = cl2[k - 1];
        ++count;
    }
    auto position = [&](std::int32_t item) {
        std::int32_t i = 0;
        while (i < n && order[i] != item) ++i;
        return i + 1;
    };
    const char bar = static_cast<char>(CMNGLB.GLBICCHR);
    const std::int32_t rows = (max - min) / inc + 1;
    std::int32_t prev = 1;
    for (std::int32_t r = 0; r < rows; ++r) {
        // The first row starts as solid bars and a later one as a copy of the row above, so a gap
        // once opened stays open as the number of clusters grows.
        char* row = &table[r * stride];
        if (r == 0) std::fill(row, row + stride, bar);
        else std::copy(row - stride, row, row);
        const std::int32_t g = min + r * inc;
        // Going from c - 1 to c clusters undoes stage n - c + 1. Its second cluster stands just
        // before the first and ends with item p, so the gap after p is the one to blank. In the
        // order 4 3 2 1 above, c = 2 gives p = 3 and parts 4 3 from 2 1.
        for (std::int32_t c = prev + 1; c <= g; ++c) {
            const std::int32_t p = cl2[n - c];  // stage n - c + 1
            table[r * stride + 2 * position(p) - 1] = ' ';
        }
        prev = std::max(prev, g);
    }
}

void CLUVICIC(quav::View<char> table, std::int64_t stride, quav::View<std::int32_t> order, std::int32_t min,
              std::int32_t inc, std::int32_t method, Workspace& ws) {
    const std::int32_t n = static_cast<std::int32_t>(order.size());
    const std::int64_t rows = table.size() / stride;
    // The first item needs 9 characters and a further one 3: width 80 gives 71 / 3 + 1 = 24 items.
    const std::int32_t per = std::min((CMNGLB.GLBPGWID - 9) / 3 + 1, n);
    const std::int32_t e = ILOG10(static_cast<double>(n + CLU.CLUNREJ + CLU.CLUCASOF));
    const std::int32_t lw = clu::label_width();
    if (!CLU.CLUNEWPG) CLULINES(0);
    const std::string title = "Vertical Icicle Plot using " + method_label(method);
    CLULABEL(title.data(), static_cast<std::int32_t>(title.size()));
    clu::set_heading(prx::kHeadingColumns,
                     std::string(6, ' ') + "(Down) Number of Clusters  " + "(Across) Case Label and number");
    CLUCONT(true);
    // The headings were just shown, so the first block must not start another page. CLULINES
    // clears the flag as lines are counted, and the blocks after it then begin on new pages.
    CLU.CLUNEWPG = true;
    std::int32_t first = 1, last = 0;
    do {
        // A block repeats the last item of the one before: 24 per block and n = 40 give 1-24 and
        // 24-40. The gap after a block's last item is not printed there, so the repeat is what
        // shows it.
        first = last == 0 ? 1 : last;
        last = std::min(first + per - 1, n);
        if (!CLU.CLUNEWPG) CLULINES(0);
        for (std::int32_t t = 1; t <= lw; ++t) {
            std::string line(8, ' ');
            bool any = false;
            for (std::int32_t j = first; j <= last; ++j) {
                const std::string l = clu::item_label(ws, order[j - 1]);
                const char c = t <= static_cast<std::int32_t>(l.size()) ? l[t - 1] : ' ';
                any = any || c != ' ';
                line += c;
                line += "  ";
            }
            if (CLU.CLUIDVAR == 0 && !any) continue;
            print(line);
            CLULINES(1);
        }
        PRTBLK(1);
        CLULINES(1);
        // Case numbers are written downwards, one digit per line: e lines for the leading digits,
        // then the units. 57 with e = 2 reads blank, 5, 7.
        for (std::int32_t t = 1; t <= e + 1; ++t) {
            std::string line(8, ' ');
            for (std::int32_t j = first; j <= last; ++j) {
                const std::int64_t c = clu::case_number(ws, order[j - 1]);
                if (t <= e) line += num(c, e + 1)[static_cast<std::size_t>(t - 1)];
                else line += static_cast<char>('0' + c % 10);
                line += "  ";
            }
            print(line);
            CLULINES(1);
        }
        for (std::int64_t r = 0; r < rows; ++r) {
            ATNJMP(ws);
            if (DSPLRM(1) <= 1) CLULINES(0);
            std::string line = num(min + static_cast<std::int32_t>(r) * inc, 6) + " +";
            for (std::int32_t j = first; j <= last; ++j) {
                line += table[r * stride + 2 * j - 2];
                if (j < last) {
                    line += table[r * stride + 2 * j - 1];
                    line += table[r * stride + 2 * j - 1];
                }
            }
            print(line);
            CLULINES(1);
        }
    } while (last < n);
    CLULABEL(title.data(), 0);
}

namespace {

// The column numbers run from firstc by inc, counted in 64 bits: the step
// past lastc may pass the largest 32-bit number (HICICLE(2,4,2147483647)).
void hicic_heading(std::int32_t firstc, std::int32_t lastc, std::int32_t inc, std::int32_t L, bool new_page) {
    if (new_page) CLULINES(0);
    // One less than the digits of lastc, as the units go on the "C A S E" line. The small addend
    // keeps a logarithm just under a whole number from losing a digit.
    const std::int32_t d = static_cast<std::int32_t>(std::log10(static_cast<double>(lastc)) + 5e-7f);
    for (std::int32_t t = 1; t <= d; ++t) {
        std::string line(static_cast<std::size_t>(L + 2), ' ');
        for (std::int64_t g = firstc; g <= lastc; g += inc) line += num(g, d + 1)[static_cast<std::size_t>(t - 1)];
        print(line);
        CLULINES(1);
    }
    // The caption is padded to L + 2 characters, like the digit lines above and the label line
    // below: L = 12 gives 3 + 7 + 4 = 14.
    std::string units = std::string(static_cast<std::size_t>((L - 6) / 2), ' ') + "C A S E" +
                        std::string(static_cast<std::size_t>(std::max(0, L - (L - 6) / 2 - 5)), ' ');
    for (std::int64_t g = firstc; g <= lastc; g += inc) units += static_cast<char>('0' + g % 10);
    print(units);
    const std::int32_t lw = clu::label_width();
    std::string h = "  Label" + std::string(static_cast<std::size_t>(lw > 5 ? lw - 5 : 0), ' ') + "  Num  ";
    for (std::int64_t g = firstc; g <= lastc; g += inc) h += '+';
    print(h);
    PRTBLK(1);
    CLULINES(2);
}

}  // namespace

void CLUHICIC(quav::View<char> table, std::int64_t stride, quav::View<std::int32_t> order, std::int32_t min,
              std::int32_t inc, std::int32_t method, Workspace& ws) {
    const std::int32_t n = static_cast<std::int32_t>(order.size());
    const std::int32_t w = std::max(5, clu::label_width());
    const std::int32_t L = w + 7;
    const std::int32_t ncol = static_cast<std::int32_t>(table.size() / stride);
    // A block holds up to A + 1 columns after a lead of w + 9: width 80 with w = 5 gives A = 61
    // and lines of 76. The floor of 0 leaves one column per block, so the loop advances.
    const std::int32_t A = std::max(0, std::min(CMNGLB.GLBPGWID - w - 14, ncol));
    if (!CLU.CLUNEWPG) CLULINES(0);
    PRTBLK(1);
    print(" Horizontal Icicle Plot Using " + method_label(method));
    PRTBLK(1);
    print(std::string(static_cast<std::size_t>(L + std::max(0, (A - 18) / 2) + 2), ' ') + "Number of Clusters");
    PRTBLK(1);
    CLULINES(5);
    for (std::int32_t done = 0, block = 0; done < ncol; ++block) {
        const std::int32_t first = done + 1, last = std::min(done + 1 + A, ncol);
        done = last;
        const std::int32_t fc = min + (first - 1) * inc, lc = min + (last - 1) * inc;
        hicic_heading(fc, lc, inc, L, block > 0);
        for (std::int32_t i = 1; i <= n; ++i) {
            ATNJMP(ws);
            // An item and the two gap lines below it stay on one page; the last item has no gap
            // and needs one line.
            if (DSPLRM(1) <= (i < n ? 3 : 1)) hicic_heading(fc, lc, inc, L, true);
            const std::int32_t item = order[i - 1];
            std::string line = "  " + padded_label(ws, item, w) + num(clu::case_number(ws, item), 5) + "  ";
            for (std::int32_t c = first; c <= last; ++c) line += table[(c - 1) * stride + 2 * i - 2];
            print(line);
            if (i == n) {
                CLULINES(1);
                break;
            }
            std::string gap(static_cast<std::size_t>(w + 9), ' ');
            for (std::int32_t c = first; c <= last; ++c) gap += table[(c - 1) * stride + 2 * i - 1];
            print(gap);
            print(gap);
            CLULINES(3);
        }
    }
}

// The dendrogram of one method.
void CLUDENDRO(quav::View<const std::int32_t> cl1, quav::View<const std::int32_t> cl2, quav::View<const float> coef,
               quav::View<std::int32_t> fst1, quav::View<std::int32_t> fst2, quav::View<const std::int32_t> next,
               std::int32_t n, std::int32_t method, const Dendrogram& d, Workspace& ws) {
    const char* B = CMNBOX.BOXCHARS;  // B[k - 1] is Bk
    // Rows, items and stages are numbered from 1: element k of a vector is
    // at [k - 1]; grid row r is the 50 characters from (r - 1) * 50.
    std::fill(d.grid.data(), d.grid.data() + d.grid.size(), ' ');
    for (auto* v : {&d.rowof, &d.rowitem, &d.reach, &d.pos}) std::fill(v->data(), v->data() + v->size(), 0);
    struct From1 {
        quav::View<std::int32_t> v;
        std::int32_t& operator[](std::int64_t k) const { return v(k); }
    };
    const From1 rowof{d.rowof}, rowitem{d.rowitem}, reach{d.reach}, pos{d.pos};
    struct Scale {
        quav::View<float> v;
        float& operator[](std::int64_t k) const { return v(k); }
    } scale{d.scale};
    const std::int32_t stages = n - 1;
    // The scale runs from the first stage's coefficient to the last's, so it may rise or fall. For
    // Ward the increase from stage to stage is plotted instead of the coefficient.
    float lo = coef[0], hi = coef[stages - 1];
    if (method == clu::code(clu::Method::kWard) && stages >= 2) hi = coef[stages - 1] - coef[stages - 2];
    const float step = (hi - lo) / 25.0f;
    scale[1] = lo + step;
    for (int j = 2; j <= 24; ++j) scale[j] = scale[j - 1] + step;
    scale[25] = hi;
    // On a rising scale a stage takes the first mark not below its value: from 0 to 50 the step is
    // 2, and 7 lands on position 4. j does not go back, so a later stage is not placed left of an
    // earlier one.
    if (scale[2] >= scale[1]) {
        int j = 1;
        for (std::int32_t k = 1; k <= stages; ++k) {
            float v = coef[k - 1];
            if (method == clu::code(clu::Method::kWard) && k >= 2) v = coef[k - 1] - coef[k - 2];
            while (scale[j] < v && j != 25) ++j;
            pos[k] = j;
        }
    } else {
        // On a falling scale the walk goes from the last stage back. From 100 to 50, a value of 53
        // passes the mark 52 and gets position 24. Once j reaches 0 the remaining stages take
        // position 1, and scale[0] is not read.
        int j = 24, last = 25;
        for (std::int32_t k = stages; k >= 1; --k) {
            bool ended = false;
            while (coef[k - 1] >= scale[j]) {
                last = j;
                --j;
                if (j == 0) {
                    for (std::int32_t s = 1; s <= k; ++s) pos[s] = 1;
                    ended = true;
                    break;
                }
            }
            if (ended) break;
            pos[k] = last;
        }
    }
    // A position is two characters, so the 25 positions fill the 50 of a row: row 2, position 3
    // starts at 50 + 4 = 54.
    auto cell = [&](std::int32_t row, std::int32_t p) -> char* { return &d.grid[(row - 1) * 50 + 2 * (p - 1)]; };
    auto put = [&](std::int32_t row, std::int32_t p, char a, char b) {
        cell(row, p)[0] = a;
        cell(row, p)[1] = b;
    };
    // When a line is carried on to the right, the character that closed the position before it is
    // swapped for its counterpart. There is nothing before position 1.
    auto continued = [&](std::int32_t row, std::int32_t p) {
        if (p < 1) return;
        char& c = cell(row, p)[1];
        if (c == B[1]) c = B[7];
        else if (c == B[5]) c = B[10];
        else if (c == B[6]) c = B[9];
        else if (c == B[8]) c = B[2];
    };
    auto is_corner = [&](std::int32_t row, std::int32_t p) {
        const char* c = cell(row, p);
        return c[0] == B[0] && (c[1] == B[6] || c[1] == B[5]);
    };
    std::int32_t rows = 0;
    // Joins the two parts of stage k. A part whose first stage is 0 is a single item and takes the
    // next free row here, so the order of the draw calls fixes the order of the rows.
    auto draw = [&](std::int32_t k) {
        const std::int32_t q = cl1[k - 1], p = cl2[k - 1], at = pos[k];
        if (fst1[k - 1] == 0) {
            rowof[q] = ++rows;
            rowitem[rows] = q;
        }
        if (fst2[k - 1] == 0) {
            rowof[p] = ++rows;
            rowitem[rows] = p;
        }
        const std::int32_t rq = rowof[q], rp = rowof[p];
        for (std::int32_t row : {rq, rp}) {
            std::int32_t& r = reach[row];
            // The branch is drawn from where the row was last reached; a row already at this
            // position is left alone, so a join there is not overwritten.
            if (r >= at) continue;
            for (std::int32_t c = r + 1; c < at; ++c) {
                put(row, c, B[0], B[0]);
                continued(row, c - 1);
            }
            put(row, at, B[0], row == std::max(rq, rp) ? B[5] : B[6]);
            continued(row, at - 1);
            r = at;
        }
        const std::int32_t a = std::min(rq, rp), b = std::max(rq, rp);
        if (b > a + 1) {
            for (std::int32_t row = a + 1; row < b; ++row) {
                if (at == 1) {
                    put(row, 1, B[0], B[8]);
                    reach[row] = 1;
                } else if (!is_corner(row, at)) {
                    put(row, at, ' ', B[1]);
                    reach[row] = at;
                }
            }
            // Here the lower row was already the upper end of a join at the same position, so its
            // corner becomes a piece that continues both ways.
            if (cell(b, at)[1] == B[6]) cell(b, at)[1] = B[8];
        }
        // The merged cluster keeps the number q, and its line goes on from the middle row, rounded
        // down: rows 3 and 6 give 4.
        rowof[q] = (rq + rp) / 2;
    };
    // The traversal: every cluster's items on adjacent rows, each stage
    // drawn after both its parts.
    std::int32_t k = 1;
    draw(1);
    for (;;) {
        const std::int32_t up = next[k - 1];
        if (up < 1 || up > stages) break;
        // A zero is a single item and a negative number a part already drawn, so with k just
        // finished both parts of up are ready. The negation restores the mark and leaves 0
        // unchanged.
        if (fst1[up - 1] <= 0) {
            fst1[up - 1] = -fst1[up - 1];
            draw(up);
            k = up;
            continue;
        }
        if (fst2[up - 1] <= 0) {
            fst2[up - 1] = -fst2[up - 1];
            draw(up);
            k = up;
            continue;
        }
        std::int32_t s;
        // The other part is not drawn yet. Part k is marked by a minus sign, and the walk goes
        // down into the other part; coming back up, it finds the mark.
        if (fst1[up - 1] == k) {
            fst1[up - 1] = -fst1[up - 1];
            s = fst2[up - 1];
        } else {
            fst2[up - 1] = -fst2[up - 1];
            s = fst1[up - 1];
        }
        bool stop = false;
        for (;;) {
            if (s < 1 || s > stages) {
                stop = true;
                break;
            }
            // Equal entries mean both are 0, a stage of two single items, where drawing can start.
            // Otherwise the walk goes down to the earlier of two stages, or to the one that is not
            // 0: 3 and 5 give 3, 0 and 4 give 4.
            if (fst1[s - 1] == fst2[s - 1]) {
                draw(s);
                k = s;
                break;
            }
            const std::int32_t a = fst1[s - 1], b = fst2[s - 1];
            s = (a > 0 && b > 0) ? std::min(a, b) : std::max(a, b);
        }
        if (stop) break;
    }
    // The print.
    const std::int32_t lw = clu::label_width(), w = std::max(5, lw), L = w + 7;
    if (!CLU.CLUNEWPG) CLULINES(0);
    PRTBLK(1);
    print(" Dendrogram using " + method_label(method));
    PRTBLK(1);
    print(std::string(static_cast<std::size_t>(L + 10), ' ') + "Rescaled Distance " + "Cluster Combine");
    CLULINES(4);
    std::string h3 = std::string(static_cast<std::size_t>((L - 6) / 2), ' ') + "C A S E" +
                     std::string(static_cast<std::size_t>(std::max(0, L - (L - 6) / 2 - 5)), ' ') + "0";
    // Five positions of two characters make 10, so the labels stand 10 apart, as do the plus signs
    // of the line below.
    for (int v : {5, 10, 15, 20, 25}) h3 += std::string(8, ' ') + num(v, 2);
    clu::set_heading(prx::kHeadingColumnsAbove, h3);
    CLUCONT(true);
    std::string h4 = "  Label" + std::string(static_cast<std::size_t>(lw > 5 ? lw - 5 : 0), ' ') + "  Num  +";
    for (int i = 0; i < 5; ++i) h4 += "---------+";
    clu::set_heading(prx::kHeadingColumns, h4);
    print(h4);
    PRTBLK(1);
    CLULINES(2);
    for (std::int32_t r = 1; r <= n; ++r) {
        ATNJMP(ws);
        if (DSPLRM(1) <= 1) CLULINES(0);
        const std::int32_t item = rowitem[r];
        // Three blanks start the grid one column past the "+" of 0, so the second character of
        // position 5 falls under the "+" of 5.
        print("  " + padded_label(ws, item, w) + num(clu::case_number(ws, item), 5) + "   " +
              std::string(&d.grid[(r - 1) * 50], 50));
        CLULINES(1);
    }
    CLULABEL("", 0);
}

}  // namespace clu
