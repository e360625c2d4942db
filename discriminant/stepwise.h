// The stepwise selection of an analysis (stepwise.cpp) and its printed
// reports (steprep.cpp).  One context holds the matrices and arrays of the
// selection as the driver carved them, each a view of the rest block or of
// the driver's arrays.
#pragma once

#include <cstdint>

#include "discriminant/dsc.h"

struct DscStep {
    Workspace& ws;
    quav::View<const std::int32_t> varlist;  // dictionary indices
    quav::View<std::int32_t> entries;        // (variable, level) pairs
    quav::View<std::int32_t> anavars;        // +a in, -a not in
    quav::View<double> w;                    // W, lower triangle, p x (p + 1)
    quav::View<double> t;                    // T, lower triangle, p x (p + 1)
    quav::View<double> b;                    // B, upper triangle, leading dimension p (inside t's
                                             //   columns 2.., above their diagonal)
    quav::View<double> w0;                   // unswept W, upper triangle, leading dimension p (inside
                                             //   w's columns 2..)
    const DscGroupData& g;
    quav::View<const char> labels;     // 24 characters per group
    quav::View<std::int32_t> status;   // DACRITW x p
    quav::View<double> stats;          // 4 x p
    quav::View<std::int32_t> history;  // DASTEPW x DAMAXSTP
    quav::View<double> stepstats;      // 2 x DAMAXSTP
    quav::View<double> save;           // p (p + 1) / 2, or empty
    std::int32_t p;
    // Characters first.. (count of them) of group k's label.
    const char* label(std::int64_t k, std::int64_t first, std::int64_t count) const {
        return labels.sub(24 * (k - 1) + first, count).data();
    }

    double& W(std::int64_t i, std::int64_t j) const { return i >= j ? w[(j - 1) * p + i - 1] : w[(i - 1) * p + j - 1]; }
    double& T(std::int64_t i, std::int64_t j) const { return i >= j ? t[(j - 1) * p + i - 1] : t[(i - 1) * p + j - 1]; }
    double& B(std::int64_t i, std::int64_t j) const { return i <= j ? b[(j - 1) * p + i - 1] : b[(i - 1) * p + j - 1]; }
    double& W0(std::int64_t i, std::int64_t j) const {
        return i <= j ? w0[(j - 1) * p + i - 1] : w0[(i - 1) * p + j - 1];
    }
    std::int32_t& st(int r, std::int64_t v) const { return status[(v - 1) * DSC.DACRITW + r - 1]; }
    double& x(int r, std::int64_t v) const { return stats[(v - 1) * 4 + r - 1]; }
    std::int32_t& hist(int r, std::int64_t s) const { return history[(s - 1) * DSC.DASTEPW + r - 1]; }
    double& sstat(int r, std::int64_t s) const { return stepstats[(s - 1) * 2 + r - 1]; }
    bool in(std::int64_t v) const { return anavars[v - 1] > 0; }
    std::int32_t entry_var(std::int64_t j) const { return entries[2 * (j - 1)]; }
    std::int32_t entry_level(std::int64_t j) const { return entries[2 * (j - 1) + 1]; }
    std::int32_t dict(std::int64_t v) const { return varlist[std::abs(anavars[v - 1]) - 1]; }
    double lambda() const;
};

void DSCSTEP(DscStep& c);
// Candidate statistics of the evaluated entries.
void DSCSTCMP(DscStep& c);
double DSCCRIT2(DscStep& c, std::int32_t v, double tol);
double DSCCRIT(DscStep& c, std::int32_t v, std::int32_t& ka, std::int32_t& kb);
double DSCSTHLP(DscStep& c, std::int32_t v);

void DSCSTPRT(DscStep& c, double crit, std::int32_t ka, std::int32_t kb);
void DSCINOUT(DscStep& c);
void DSCSUMTB(DscStep& c);
void DSCFPAIR(DscStep& c);
// Wilks' lambda of p variables as an F: F, df1, df2 and the significance.
void dsc_wilks_f(double lambda, std::int32_t p, double& F, std::int32_t& df1, double& df2, double& sig);
