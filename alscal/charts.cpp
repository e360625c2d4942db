// ALSCAL charts: the high-resolution companions of the result plots, built
// through the host's chart component while its chart switch is on.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "alscal/alscal.h"
#include "host/chars.h"
#include "host/charts.h"
#include "host/encode.h"
#include "host/hosttexts.h"
#include "host/listing.h"

namespace {

// A host text or label: a blank-padded buffer that is not zero-terminated, so it is passed on
// together with its length n. A default Text is blank with length 0, which is what the callers
// hand over when a chart has no subtitle.
struct Text {
    char s[256];
    std::int32_t n = 0;
    Text() { std::memset(s, ' ', sizeof s); }
};

Text text(std::int32_t number) {
    Text t;
    std::int32_t status = 0;
    GETTXT(number, t.s, 85, t.n, status);
    return t;
}
// The number is encoded into a blank-filled insert and its encoded length goes to GETTXS with it,
// so the text takes up the digits without trailing blanks.
Text text1(std::int32_t number, std::int64_t insert) {
    Text t;
    char ins[72];
    std::memset(ins, ' ', sizeof ins);
    std::int32_t len = 0;
    ENCODL(insert, ins, 1, len);
    GETTXS(number, ins, len, 1, t.s, 85, t.n);
    return t;
}
// The two inserts stand in fixed slots of 72 characters, a from position 0 and b from position 72.
// GETTXS gets the slot width instead of the encoded lengths, so the blank fill of ins is needed.
Text text2(std::int32_t number, std::int64_t a, std::int64_t b) {
    Text t;
    char ins[144];
    std::memset(ins, ' ', sizeof ins);
    std::int32_t len = 0;
    ENCODL(a, ins, 1, len);
    ENCODL(b, ins + 72, 1, len);
    GETTXS(number, ins, 72, 2, t.s, 85, t.n);
    return t;
}

// The handle lives in the host's common block, so all the helpers here work on the one chart in
// hand: a builder must run from begin to finish before the next one starts.
std::int32_t& chart() { return CMNXY.XYHANDLE; }

// Adds the title line that names the model. The table is indexed by ALS.OPTMODEL, so option 2
// takes text 60131; a value outside 1..5 falls back to entry 0, the same text as option 1.
void ALSXYTTL() {
    static const std::int32_t codes[6] = {60129, 60129, 60131, 60132, 60133, 60134};
    const std::int32_t m = ALS.OPTMODEL >= als::kOptEuclid && ALS.OPTMODEL <= als::kOptGemscal ? ALS.OPTMODEL : 0;
    const Text t = text(codes[m]);
    XYTITL(chart(), t.s, t.n, 120);
}

void begin(std::int32_t type, Workspace& ws) {
    XYICIB(ws);
    chart() = 0;
    XYIDN2(chart(), 2, 1, type, ws);
    XYSPHD(chart());
}

// Without a subtitle of its own the chart passes its main title to XYFLOM again, and sub is not
// read. The model title is set last.
void titles(const Text& main, const Text& sub, bool use_sub, Workspace& ws) {
    XYTITL(chart(), main.s, main.n, 110);
    if (use_sub)
        XYFLOM(chart(), sub.s, sub.n, ws);
    else
        XYFLOM(chart(), main.s, main.n, ws);
    ALSXYTTL();
}

void range(std::int32_t lo_id, std::int32_t hi_id, double lo, double hi, std::int32_t axis) {
    XYCONS(chart(), 0, lo_id, 6, lo, axis);
    XYCONS(chart(), 0, hi_id, 7, hi, axis);
}

// The label of point i.
Text label(Workspace& ws, std::int32_t kind, std::int32_t i) {
    // Kinds 1, 3, 11, 12 and 13 plot the variables, so points up to NCOLS carry variable titles.
    // In kinds 1 and 11 the later points of rectangular data are rows and count from 1 again: with
    // NCOLS = 5, point 7 gets text 60111 with the number 2. Other points show their plain number.
    Text t;
    const bool variables = kind == 1 || kind == 3 || kind == 11 || kind == 12 || kind == 13;
    if (variables && i <= ALS.NCOLS) {
        XYVTTL(ALS.VARLIST[i], CMNXY.XY0044, t.s, t.n, ws);
        if (t.n > 0) CHLWRC(t.s, 1, t.n);
    } else if ((kind == 1 || kind == 11) && ALS.SHAPECD >= als::kRectangular && i > ALS.NCOLS) {
        t = text1(60111, i - ALS.NCOLS);
    } else {
        ENCODL(i, t.s, 1, t.n);
    }
    return t;
}

void finish(Workspace& ws, bool scatter_many) {
    // After an error the chart is killed first, but XYENDC still runs, as on the normal path.
    if (CMNGLB.GLBERRFL) XYKILC(chart(), -34, false, ws);
    XYENDC(chart(), ws);
    std::int32_t p = 1, q = 0;
    // When QXYLOW answers yes, a fresh page is begun and the p and q flags for XYPROM change from
    // 1, 0 to 0, 1. A set of several scatters also forces p to 0, whatever the page state.
    if (QXYLOW(0)) {
        LINECT(CMNGLB.GLBPGLEN);
        DPHEAD();
        ALS.PAGEUSED = 0;
        p = 0;
        q = 1;
    }
    if (scatter_many) p = 0;
    if (XYOKHI(chart(), ws) >= 0) XYPROM(chart(), p, q, ws);
}

}  // namespace

void ALSXYCFG(Workspace& ws, std::int32_t kind, std::int32_t dims, std::int32_t n, als::Real4In coord,
              std::int32_t subject) {
    begin(dims >= 3 ? 19 : 4, ws);
    // Indexed by kind, which must therefore stay within 0..12. Kind 12 has a title with the
    // subject number in it and bypasses the table.
    const std::int32_t main_code[13] = {0, 60120, 60121, 60122, 0, 0, 0, 0, 0, 60123, 0, 0, 60124};
    const Text main = kind == 12 ? text1(60124, subject) : text(main_code[kind]);
    const Text sub = kind == 12 ? text1(60125, subject) : Text();
    titles(main, sub, kind == 12, ws);
    XYSINS(chart(), dims, 550);
    XYSINS(chart(), 2, 280);
    const Text t531 = text(kind == 2 || kind == 9 ? 60105 : 60106);
    XYTITL(chart(), t531.s, t531.n, 531);
    const std::int32_t axis_code = kind == 9 ? 60127 : kind == 12 ? 60128 : 60126;
    for (std::int32_t k = 1; k <= dims; ++k) {
        const Text a = text1(axis_code, k);
        XY222S(chart(), 1, k, a.s, a.n, 560);
    }
    const std::int32_t roles2[3] = {1, 2, 0}, roles3[3] = {1, 2, 3};
    XYSINA(chart(), 3, dims >= 3 ? roles3 : roles2, 490);
    XYNCAS(chart(), n, ws);
    XYNSER(chart(), 1, ws);
    XYSRTY(chart(), 1, 0, 0, 0);
    double lo = CMNMCH.MCHBIG, hi = CMNMCH.MCHNEGBG;
    // The extremes start reversed so that the first value replaces both. They are taken over all
    // the drawn dimensions together (at most three), and the axes then share one range: equal
    // distances in the configuration keep the same scale in each direction.
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t k = 0; k < std::min(dims, 3); ++k) {
            const double v = coord[i + static_cast<std::int64_t>(n) * k];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    if (kind == 1 || kind == 9 || kind == 12) {
        XYCONS(chart(), 0, -3, 3, 0.0, 240);
        XYCONS(chart(), 0, -4, 3, 0.0, 230);
    }
    range(-5, -6, lo, hi, 230);
    range(-7, -8, lo, hi, 240);
    if (dims >= 3) range(-9, -10, lo, hi, 241);
    std::vector<double> vec(static_cast<std::size_t>(dims));
    for (std::int32_t i = 1; i <= n; ++i) {
        // Coordinates are stored by columns, so dimension k of point i is n cells further on for
        // each step of k: with n = 10, point 3 has its second coordinate at index 12. The vector
        // carries all dims values, even those beyond the three that set the range.
        for (std::int32_t k = 0; k < dims; ++k) vec[static_cast<std::size_t>(k)] = coord[(i - 1) + static_cast<std::int64_t>(n) * k];
        XYVECT(chart(), i, 1, dims, vec.data(), 570);
        const Text l = label(ws, kind, i);
        XY2STR(chart(), i, l.s, l.n, 370);
    }
    finish(ws, false);
}

void ALSXY1DM(Workspace& ws, std::int32_t kind, std::int32_t n, als::Real4In coord, std::int32_t subject) {
    begin(4, ws);
    const Text main = kind == 13 ? text1(60103, subject) : text(kind == 10 ? 60101 : 60102);
    const Text sub = kind == 13 ? text1(60104, subject) : Text();
    titles(main, sub, kind == 13, ws);
    XYSINS(chart(), 2, 550);
    XYSINS(chart(), 2, 280);
    const Text t531 = text(kind == 10 ? 60105 : 60106);
    XYTITL(chart(), t531.s, t531.n, 531);
    const Text a1 = text(kind == 10 ? 60107 : kind == 11 ? 60108 : 60109), a2 = text(60110);
    XY222S(chart(), 1, 1, a1.s, a1.n, 560);
    XY222S(chart(), 1, 2, a2.s, a2.n, 560);
    // The roles are swapped against the other builders: the second value of each vector, a
    // constant 0, takes the first role and the coordinate takes the second, so the points line up
    // along one axis.
    const std::int32_t roles[3] = {2, 1, 0};
    XYSINA(chart(), 3, roles, 490);
    XYNCAS(chart(), n, ws);
    XYNSER(chart(), 1, ws);
    XYSRTY(chart(), 1, 0, 0, 0);
    double lo = CMNMCH.MCHBIG, hi = CMNMCH.MCHNEGBG;
    for (std::int32_t i = 0; i < n; ++i) {
        lo = std::min(lo, static_cast<double>(coord[i]));
        hi = std::max(hi, static_cast<double>(coord[i]));
    }
    // Both axes get the range of the coordinates, although one of them only carries zeros.
    range(-5, -6, lo, hi, 230);
    range(-7, -8, lo, hi, 240);
    for (std::int32_t i = 1; i <= n; ++i) {
        const double vec[2] = {coord[i - 1], 0.0};
        XYVECT(chart(), i, 1, 2, vec, 570);
        CMNPRC.PRCLEN[8] = 1;
        const Text l = label(ws, kind, i);
        XY2STR(chart(), i, l.s, l.n, 370);
    }
    finish(ws, false);
}

void ALSXYSCT(Workspace& ws, std::int32_t kind, std::int32_t n, als::Real4In x, als::Real4In y, std::int32_t a,
              std::int32_t b) {
    begin(4, ws);
    Text main, sub;
    if (kind == 7) {
        // Kind 7 names only b in its titles and kind 8 names b before a. The remaining kinds leave
        // sub blank, and titles() then ignores it.
        main = text1(60135, b);
        sub = text1(60136, b);
    } else if (kind == 8) {
        main = text2(60115, b, a);
        sub = text2(60116, b, a);
    } else {
        main = text(kind == 4 ? 60112 : kind == 5 ? 60113 : 60114);
    }
    titles(main, sub, kind == 7 || kind == 8, ws);
    XYSINS(chart(), 2, 550);
    const Text a1 = text(kind == 4 ? 60117 : 60118), a2 = text(60119);
    XY222S(chart(), 1, 1, a1.s, a1.n, 560);
    XY222S(chart(), 1, 2, a2.s, a2.n, 560);
    const std::int32_t roles[3] = {1, 2, 0};
    XYSINA(chart(), 3, roles, 490);
    XYNCAS(chart(), n, ws);
    XYNSER(chart(), 1, ws);
    XYSRTY(chart(), 1, 0, 0, 0);
    // Unlike the configuration charts, x and y keep separate ranges, since they need not share a
    // unit. The points get no labels.
    double xlo = CMNMCH.MCHBIG, xhi = CMNMCH.MCHNEGBG, ylo = CMNMCH.MCHBIG, yhi = CMNMCH.MCHNEGBG;
    for (std::int32_t i = 0; i < n; ++i) {
        xlo = std::min(xlo, static_cast<double>(x[i]));
        xhi = std::max(xhi, static_cast<double>(x[i]));
        ylo = std::min(ylo, static_cast<double>(y[i]));
        yhi = std::max(yhi, static_cast<double>(y[i]));
    }
    range(-5, -6, xlo, xhi, 230);
    range(-7, -8, ylo, yhi, 240);
    for (std::int32_t i = 1; i <= n; ++i) {
        const double vec[2] = {x[i - 1], y[i - 1]};
        XYVECT(chart(), i, 1, 2, vec, 570);
    }
    finish(ws, a >= 2 || b >= 2);
}
