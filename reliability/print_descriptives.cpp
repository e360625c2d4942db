// RELDESC: the first block of a scale under method 2.  Items of zero
// variance are moved behind the others (the split count of SPLIT and GUTTMAN
// scales follows), the scale's covariance matrix and item standard
// deviations are taken from the list's triangle (the kernels of screen.cpp),
// and the title, the item list, the item descriptives and the zero-variance
// warnings are printed.
#include <cmath>
#include <vector>

#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "reliability/screen.h"

namespace {

void descriptives_heading() {
    quav::PrintLine b;
    b.put(30, "Mean");
    b.put(42, "Std Dev");
    b.put(56, "Cases");
    PUTSTR(b.text, 61);
    PUTSKP(1);
}

// The title and the list of the scale's items with their labels.
void print_item_list(Workspace& ws, const RelScreen& sc) {
    const std::int32_t* items = sc.items();
    RELTITLE(sc.s);
    PUTSKP(1);
    if (rel::opt(rel::kNoLabels)) return;
    for (std::int32_t i = 1; i <= sc.m; ++i) {
        if (CMNGLB.GLBLNLFT <= 0) {
            RELTITLE(sc.s);
            PUTSKP(1);
        }
        DICGET(REL.RELVARLS[sc.f + items[i - 1] - 1], ws);
        char label[40];
        VARLAB(40, label);
        quav::PrintLine b;
        if (!b.integer(1, i, 3)) ERROR(11933, 1, 1);
        b.put(4, ".");
        b.put(10, {CMADIC.ADICNAME, 8});
        b.put(23, std::string_view(label, 40));
        PUTSTR(b.text, 62);
    }
}

void print_descriptives(Workspace& ws, const RelScreen& sc, const quav::View<double>& w1, double N) {
    const std::int32_t* items = sc.items();
    if (sc.m + 3 > CMNGLB.GLBLNLFT) RELTITLE(sc.s);
    PUTSKP(1);
    descriptives_heading();
    for (std::int32_t i = 1; i <= sc.m; ++i) {
        if (CMNGLB.GLBLNLFT <= 0) {
            RELTITLE(sc.s);
            PUTSKP(1);
            descriptives_heading();
        }
        const std::int32_t qi = items[i - 1];
        DICGET(REL.RELVARLS[sc.f + qi - 1], ws);
        quav::PrintLine b;
        if (!b.integer(1, i, 3)) ERROR(11933, 1, 1);
        b.put(4, ".");
        b.put(10, {CMADIC.ADICNAME, 8});
        b.real(22, sc.meansv[sc.f + qi - 2], 12, 4);
        // A variance that overflowed the sums has no deviation to
        // show (the scale then stops with 11991).
        if (std::isfinite(w1[i - 1]))
            b.real(37, w1[i - 1], 12, 4);
        else
            b.put(37, "       .    ");
        b.real(51, N, 10, 1);
        PUTSTR(b.text, 60);
    }
}

void print_zero_items(Workspace& ws, const RelScreen& sc, const std::vector<std::int32_t>& zero_list) {
    for (std::int32_t z : zero_list) {
        DICGET(REL.RELVARLS[sc.f + sc.items()[z - 1] - 1], ws);
        quav::PrintLine b;
        b.put(1, " * * * ");
        b.put(8, {CMADIC.ADICNAME, 8});
        b.put(21, "has zero variance * * * ");
        PUTSKP(1);
        PUTSTR(b.text, 44);
        if (CMNGLB.GLBLNLFT < 2) RELTITLE(sc.s);
    }
}

void print_bypassed(std::int32_t s) {
    quav::PrintLine b;
    b.put(1, "* * * Too many items deleted ");
    b.put(30, "* * * scale ");
    b.put(43, {REL.RELSCNAM[s], 8});
    b.put(51, " bypassed * * * ");
    PUTSKP(1);
    PUTSTR(b.text, 66);
}

}  // namespace

void RELDESC(Workspace& ws, quav::View<const double> meansv, quav::View<double> tri, quav::View<double> cov,
             quav::View<double> w1, std::int32_t m, std::int32_t k, std::int32_t f, std::int32_t s, std::int32_t i0,
             bool share, bool& skip) {
    RelScreen sc;
    sc.meansv = meansv;
    sc.tri = tri;
    sc.m = m;
    sc.f = f;
    sc.s = s;
    sc.i0 = i0;
    REL.RELNZERO = 0;
    // Sums that overflowed (a weight or value near the range of the reals)
    // leave no statistic to print: the scale stops with 11991 before its
    // first line, as under the space saver.  (A variance that matrix input
    // leaves missing is a zero-variance item, screened below.)
    if (rel_screen_overflow(sc, REL.RELNCASE[k]) != rel::Status::kOk) {
        ERROR(11991, 1, 2);
        skip = true;
        return;
    }
    const bool whole = rel::model(s) != rel::kSplit && rel::model(s) != rel::kGuttman;
    const std::int32_t p = rel_screen_items(sc, whole);
    const std::vector<std::int32_t> zero_list = rel_gather_matrix(sc, cov, w1, share);
    REL.RELNZERO = static_cast<std::int32_t>(zero_list.size());

    print_item_list(ws, sc);
    if (rel::stat(rel::kDescriptives)) print_descriptives(ws, sc, w1, REL.RELNCASE[k]);
    skip = false;
    if (REL.RELNZERO == 0) return;
    print_zero_items(ws, sc, zero_list);
    skip = m - REL.RELNZERO < 2 || (!whole && (p < 1 || REL.RELSCSPL[s] <= 1));
    if (skip) print_bypassed(s);
}
