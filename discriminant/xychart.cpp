// The score charts of the classification pass (see xychart.h).  Chart
// numbers follow XY0004: the separate charts of the groups with cases in
// group order, the ungrouped cases' chart, the all-groups chart last.
#include "discriminant/xychart.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/charts.h"
#include "host/chars.h"
#include "host/encode.h"
#include "host/hosttexts.h"
#include "host/messages.h"

namespace {

// Builds scatter charts of two discriminant scores in three stages that must run in order: set
// opens the charts and places the centroids, point adds the cases one at a time, and close sets
// the axis ranges and ends the charts. The ascending list of positions with cases ties them
// together, since a position's rank there is its separate chart's record and its series in the
// combined chart. A chart's number is the base saved by set plus its record, so charts must be
// created in rank order with the combined one last. While open is false, point and close do
// nothing.
enum : std::int32_t {
    kTitle = 60406,
    kFunction = 60407,
    kAnalysis = 60408,
    kGroupNote = 60409,
    kCentroid = 60410,
    kUngrouped = 60411,
    kUngroupedNote = 60412,
    kAllNote = 60413,
    kCentroids = 60415,
};

constexpr std::int32_t kLineLength = 255;

// Texts are built in numbered shared lines counted from 1. The length array is indexed by the same
// number without the shift, so the two accessors differ.
char* line(int k) { return CMNPRL.PRLLINE[k - 1]; }
std::int32_t& length(int k) { return CMNPRC.PRCLEN[k]; }
// Only the text is cleared; the length of the line keeps its old value until it is set again.
void blank(int k) { std::memset(line(k), ' ', kLineLength); }

// The texts that every chart of the split group shares.
struct Shared {
    Workspace& ws;
    // The methods below act on the chart whose number is held here, so they must follow the XYIDNW
    // call that starts a chart.
    std::int32_t chart = 0;

    void note() const {
        if (length(6) >= 1) XYTITL(chart, line(6), length(6), 350);
    }
    void weight() const {
        if (CMNGLB.GLBWTVAR >= 1) {
            blank(1);
            XYVTTL(CMNGLB.GLBWTVAR, CMNXY.XY0044, line(1), length(1), ws);
            XY2STR(chart, 2, line(1), length(1), 581);
        } else {
            XY2STR(chart, 3, line(1), 0, 581);
        }
    }
    void functions() const {
        for (std::int32_t f = 1; f <= 2; ++f) {
            char insert[72];
            std::memset(insert, ' ', sizeof insert);
            insert[0] = static_cast<char>('0' + f);
            blank(5);
            GETTXS(kFunction, insert, 1, 1, line(5), 85, length(5));
            XYTITL(chart, line(5), length(5), f == 1 ? 90 : 100);
        }
    }
    // The centroid's point counter moved on by one (its weight 0).
    void count_point() const {
        std::int32_t count = 0, ident = 0;
        XYQCIB(chart, 20, count, ident, ws);
        // The weight is filed under the new count, and then the count is stored, so the next point
        // continues from there. Weight 0 keeps the centroid from counting as a case.
        count += 1;
        XY28(chart, count, 0.0, 580);
        XYSCIB(chart, 20, count, ws);
    }
};

double cen(quav::View<const double> m, std::int32_t nf, std::int32_t f, std::int32_t g) {
    return m(f, g, nf);
}

}  // namespace

void DSCGRLAB(char* text, std::int32_t pos, std::int32_t& last, const char* label, std::int32_t code) {
    // Blanks run up to position 255, so text must have room for a full line whatever the label's
    // length.
    std::memset(text + pos - 1, ' ', static_cast<std::size_t>(kLineLength - pos + 1));
    const std::int32_t n = ICHWDN(label, 1, 20, 32);
    if (n >= 1) {
        std::memcpy(text + pos - 1, label, static_cast<std::size_t>(n));
        last = pos + n - 1;
        return;
    }
    std::memcpy(text + pos - 1, "Group", 5);
    const std::int32_t w = INTWID(code);
    // One blank stays between the word and the code. With pos 1 and a two-digit code, the digits
    // take positions 7 and 8 and last is 8.
    ENCDIC(code, text, pos + 6, w);
    last = pos + w + 5;
}

void DscScoreCharts::set(Workspace& ws, quav::View<const char> labels, quav::View<const std::int32_t> totals,
                         quav::View<const double> centroids,
                         std::int32_t nf, std::int32_t groups, bool scatter, bool combined, bool separate,
                         std::int32_t analysis) {
    G = groups;
    const std::int32_t G1 = G + 1;
    open = false;
    com = combined;
    sep = separate;
    // The chart counter is saved before any chart is started, so record r is later found as this
    // base plus r.
    DSC.DACHSR0 = CMNXY.XY0004;
    DSC.DACHNSC = 0;
    DSC.DACHNGC = 0;
    DSC.DACHSRU = 0;
    for (std::int32_t p = 1; p <= G1; ++p)
        if (totals[p - 1] >= 1) DSC.DACHNGC += 1;
    // The combined chart adds one record after the separate ones. With cases in two groups and
    // ungrouped cases, both plots together give 3 + 1 = 4 records, and record 4 is the combined
    // chart.
    if (com) DSC.DACHNSC = 1;
    if (sep) DSC.DACHNSC += DSC.DACHNGC;
    with_cases.clear();
    for (std::int32_t p = 1; p <= G1; ++p)
        if (totals[p - 1] >= 1) with_cases.push_back(p);
    XYICIB(ws);
    // Leaving with open still false makes the later point and close calls return at once.
    if (!scatter || nf < 2 || DSC.DACHNSC == 0) {
        // No scatter charts: one function, histograms only, or no plot.
        XYKILP(-33, false);
        extents.clear();
        return;
    }
    open = true;
    extents.assign(static_cast<std::size_t>(DSC.DACHNSC) * 4, 0.0);
    // Minimums start at the largest double and maximums at its negative, so the first point
    // replaces all four.
    for (std::int32_t r = 0; r < DSC.DACHNSC; ++r) {
        extents[static_cast<std::size_t>(4 * r)] = extents[static_cast<std::size_t>(4 * r + 2)] =
            std::numeric_limits<double>::max();
        extents[static_cast<std::size_t>(4 * r + 1)] = extents[static_cast<std::size_t>(4 * r + 3)] =
            -std::numeric_limits<double>::max();
    }

    std::int32_t status = 0;
    blank(7);
    GETTXT(kTitle, line(7), 85, length(7), status);
    blank(5);
    length(6) = 0;
    length(13) = 1;
    blank(6);
    char insert[72];
    std::memset(insert, ' ', sizeof insert);
    if (DSC.DANANAL >= 2) {
        ENCDLC(analysis, insert, 1, length(13));
        GETTXS(kAnalysis, insert, length(13), 1, line(6), 85, length(6));
        // The next text starts three places past the end of this one, leaving two blanks: a length
        // of 20 gives 23. With a single analysis the value stays 1.
        length(13) = length(6) + 3;
    }
    XYWGTV(ws, kLineLength, line(6), length(13), length(6), true);

    Shared sh{ws};
    if (sep) {
        for (std::int32_t g = 1; g <= G; ++g) {
            // Skipped groups take no chart number, which keeps the numbers in step with the ranks.
            if (totals[g - 1] < 1) continue;
            const std::int32_t code = DSC.DAGRPLO + g - 1;
            XYIDNW(sh.chart, 9, 1, 4, ws);
            XYSINS(sh.chart, 1, 280);
            XYSPHD(sh.chart);
            blank(4);
            DSCGRLAB(line(4), 1, length(4), dsc::group_label(labels, g, 1, 20), code);
            XYTITL(sh.chart, line(7), length(7), 110);
            // The subtitle: the grouping variable's text, " = " and the group's label.
            blank(1);
            XYVTTL(DSC.DAGRPVAR, CMNXY.XY0044, line(1), length(1), ws);
            // The cleared line supplies the blanks around the sign. For a text of length 3 the
            // sign is at position 5 and the label starts at 7; a label of 5 characters makes the
            // length 11.
            line(1)[length(1) + 1] = '=';
            length(1) += 4;
            std::memcpy(line(1) + length(1) - 1, line(4), static_cast<std::size_t>(length(4)));
            length(1) += length(4) - 1;
            XYTITL(sh.chart, line(1), length(1), 120);
            blank(1);
            GETTXS(kGroupNote, line(4), length(4), 1, line(1), 85, length(1));
            XYFLOM(sh.chart, line(1), length(1), ws);
            sh.note();
            sh.weight();
            // The centroid is plotted as one more point, hence the extra one.
            XYNCAS(sh.chart, totals[g - 1] + 1, ws);
            XYNSER(sh.chart, 2, ws);
            XYSRTY(sh.chart, 1, 0, 0, 0);
            XYSRTY(sh.chart, 2, 5, 7, 1);
            sh.count_point();
            XYSCAT(sh.chart, 2, cen(centroids, nf, 1, g), cen(centroids, nf, 2, g));
            XYLGND(sh.chart, 1, line(4), length(4));
            char text[85];
            std::memset(text, ' ', sizeof text);
            std::int32_t n = 0;
            GETTXT(kCentroid, text, 85, n, status);
            XYLGND(sh.chart, 2, text, n);
            XYTITL(sh.chart, text, n, 530);
            sh.functions();
        }
        if (totals[G1 - 1] >= 1) {
            XYIDNW(sh.chart, 9, 1, 4, ws);
            XYSPHD(sh.chart);
            DSC.DACHSRU = sh.chart;
            blank(1);
            GETTXT(kUngrouped, line(1), 85, length(1), status);
            XYTITL(sh.chart, line(7), length(7), 110);
            XYTITL(sh.chart, line(1), length(1), 120);
            GETTXT(kUngroupedNote, line(1), 85, length(1), status);
            XYFLOM(sh.chart, line(1), length(1), ws);
            sh.note();
            sh.weight();
            // Ungrouped cases have no centroid, so this chart has one series and no extra point.
            XYNCAS(sh.chart, totals[G1 - 1], ws);
            XYNSER(sh.chart, 1, ws);
            XYSRTY(sh.chart, 1, 0, 0, 0);
            sh.functions();
        }
    }
    if (com) {
        XYIDNW(sh.chart, 9, 1, 4, ws);
        XYSINS(sh.chart, 1, 280);
        XYSINS(sh.chart, 2, 280);
        XYSPHD(sh.chart);
        blank(1);
        GETTXT(kAllNote, line(1), 85, length(1), status);
        XYTITL(sh.chart, line(7), length(7), 110);
        XYFLOM(sh.chart, line(1), length(1), ws);
        sh.note();
        sh.weight();
        std::int32_t n = 0;
        // Each group with cases adds its centroid; the ungrouped cases do not. Groups of 10, 0 and
        // 5 with 2 ungrouped give 11 + 6 + 2 = 19.
        for (std::int32_t p = 1; p <= G1; ++p)
            if (totals[p - 1] >= 1) n += totals[p - 1] + (p <= G ? 1 : 0);
        XYNCAS(sh.chart, n, ws);
        // One series per position with cases (the ungrouped cases last), then
        // the centroids: numbered after the group series that exist.
        const std::int32_t S = DSC.DACHNGC;
        XYNSER(sh.chart, S + 1, ws);
        // S leaves out the centroid series, so 499 positions still pass and make 500 series in
        // all.
        if (S > 499) XYKILC(CMNXY.XYHANDLE, -36, true, ws);
        XYSRTY(sh.chart, S + 1, 5, 7, 0);
        blank(1);
        XYVTTL(DSC.DAGRPVAR, CMNXY.XY0044, line(1), length(1), ws);
        XYTITL(sh.chart, line(1), length(1), 510);
        XYTITL(sh.chart, line(1), length(1), 530);
        std::int32_t k = 0;
        for (std::int32_t p = 1; p <= G1; ++p) {
            if (totals[p - 1] < 1) continue;
            // k counts just the positions with cases and so equals the rank that point uses as the
            // series number.
            k += 1;
            XYSRTY(sh.chart, k, 0, 0, 0);
            if (p == G1) {
                blank(6);
                GETTXT(kUngrouped, line(6), 85, length(6), status);
                XYLGND(sh.chart, k, line(6), length(6));
                continue;
            }
            DSCGRLAB(line(4), 1, length(4), dsc::group_label(labels, p, 1, 20), DSC.DAGRPLO + p - 1);
            XYLGND(sh.chart, k, line(4), length(4));
            sh.count_point();
            XYSCLB(sh.chart, S + 1, cen(centroids, nf, 1, p), cen(centroids, nf, 2, p), length(4), line(4));
        }
        blank(6);
        GETTXT(kCentroids, line(6), 85, length(6), status);
        XYLGND(sh.chart, S + 1, line(6), length(6));
        XYTITL(sh.chart, line(6), length(6), 531);
        sh.functions();
    }
    if (CMNHIR.HIRCHART && dsc::opt(dsc::kMatrixIn)) ERROR(10807, 1, 1);
}

std::int32_t DscScoreCharts::rank_of(std::int32_t p) const {
    // The search needs the list in ascending order. With 1, 3, 4 in it, position 3 has rank 2,
    // while 2 lands on 3, does not match and gives 0.
    const auto it = std::lower_bound(with_cases.begin(), with_cases.end(), p);
    return it != with_cases.end() && *it == p ? static_cast<std::int32_t>(it - with_cases.begin()) + 1 : 0;
}

void DscScoreCharts::point(Workspace& ws, std::int32_t g, double s1, double s2, double weight) {
    if (!open || g < 1 || g > G + 1) return;
    auto widen = [&](std::int32_t r) {
        double* e = extents.data() + 4 * static_cast<std::ptrdiff_t>(r - 1);
        // A score that is not a number fails these comparisons and leaves the range as it was.
        e[0] = std::min(e[0], s1);
        e[1] = std::max(e[1], s1);
        e[2] = std::min(e[2], s2);
        e[3] = std::max(e[3], s2);
    };
    auto add = [&](std::int32_t chart, std::int32_t series, bool labelled) {
        std::int32_t count = 0, ident = 0;
        XYQCIB(chart, 20, count, ident, ws);
        if (labelled) XYSCLB(chart, series, s1, s2, 0, " ");
        else XYSCAT(chart, series, s1, s2);
        // The weight is stored under the number this point is about to take, before the counter
        // moves on; the two must agree or weights would go to the wrong points.
        if (CMNGLB.GLBWTVAR >= 1) XY28(chart, count + 1, weight, 580);
        XYSCIB(chart, 20, count + 1, ws);
    };
    // A position's series in the all-groups chart and its separate chart's
    // record are both its rank among the positions with cases.
    const std::int32_t series = rank_of(g);
    if (com && series > 0) {
        // The combined chart holds the last record, so its number is the base plus the count of
        // records.
        add(DSC.DACHSR0 + DSC.DACHNSC, series, true);
        widen(DSC.DACHNSC);
    }
    const std::int32_t record = series;
    if (sep && record > 0) {
        add(DSC.DACHSR0 + record, 1, false);
        widen(record);
    }
}

void DscScoreCharts::close(Workspace& ws, quav::View<const std::int32_t> totals, bool& printflag) {
    if (!open) return;
    auto finish = [&](std::int32_t record) {
        const std::int32_t chart = DSC.DACHSR0 + record;
        const double* e = extents.data() + 4 * static_cast<std::ptrdiff_t>(record - 1);
        XYCONS(chart, 0, -3, 6, e[0], 230);
        XYCONS(chart, 0, -4, 7, e[1], 230);
        XYCONS(chart, 0, -5, 6, e[2], 240);
        XYCONS(chart, 0, -6, 7, e[3], 240);
        // The flag is only raised here: once true, for an earlier chart or on entry, it stays true
        // and later charts are not asked.
        if (!printflag) printflag = QXYLOR(chart, 0, ws);
        XYENDC(chart, ws);
        if (XYOKHI(chart, ws) >= 0) XYPROM(chart, 1, 0, ws);
    };
    if (sep)
        for (std::size_t r = 1; r <= with_cases.size(); ++r) finish(static_cast<std::int32_t>(r));
    // Index G + 1 is the total of all cases, one place after the ungrouped cases.
    if (com && totals[G + 1] >= 1) finish(DSC.DACHNSC);
    // A second close, or a point that comes late, is ignored until set opens charts again.
    open = false;
}
