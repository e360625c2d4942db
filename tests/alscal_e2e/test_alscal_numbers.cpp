// ALSCAL numbers checked independently: exact distances of a hand-made plane
// configuration are recovered at every level and shape; the classical start
// equals R's cmdscale; ordinal solutions agree with MASS::isoMDS.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/alscal_e2e/alscal_listing.h"

namespace {

#include "tests/alscal_e2e/reference_values.inc"

using namespace alstest;
using quavtest::File;
using quavtest::run_quav;

// The hand-made configuration: 12 points of the plane.
const double kPlane[12][2] = {{0, 0},     {1, 0},     {2, 0.5}, {3, 1.5},   {0.5, 2},   {1.5, 2.5},
                              {2.5, 3},   {0, 3.5},   {3.5, 0}, {1, 1.2},   {2.2, 1.8}, {3.2, 3.3}};

// Gives points first to first + count - 1 in table order, the order in which the variables S1, S2
// and so on stand in the data. The range is not checked: first + count must not exceed 12.
Config plane_truth(int first = 0, int count = 12) {
    Config x;
    for (int i = first; i < first + count; ++i) x.push_back({kPlane[i][0], kPlane[i][1]});
    return x;
}

double dist(int i, int j) { return std::hypot(kPlane[i][0] - kPlane[j][0], kPlane[i][1] - kPlane[j][1]); }

std::string header(int n, const char* stem) {
    std::string h;
    for (int j = 1; j <= n; ++j) h += (j > 1 ? "," : "") + std::string(stem) + std::to_string(j);
    return h + "\n";
}

// The square table of exact distances, repeated reps times.
std::string plane_csv(int reps = 1) {
    // The header is written once and the matrices follow as further rows, so reps = 3 gives 36
    // cases.
    std::string s = header(12, "S");
    char buf[32];
    for (int r = 0; r < reps; ++r)
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j) {
                // Nine significant digits keep the rounding far below the 1e-3 allowed on the
                // recovered points: the distance between points 1 and 2 is written as 1.11803399.
                std::snprintf(buf, sizeof buf, "%.9g%s", dist(i, j), j == 11 ? "\n" : ",");
                s += buf;
            }
    return s;
}

struct PerfectCase {
    const char* name;
    std::string spec;
    // Matrices stacked in the data. The UNCONDITIONAL case needs more than one, because on a
    // single matrix that option raises 14692.
    int reps;
};

TEST(AlscalPerfectFit, ExactDistancesAreRecoveredAtEveryLevelAndShape) {
    const PerfectCase cases[] = {
        {"ratio", "/LEVEL=RATIO", 1},
        {"interval", "/LEVEL=INTERVAL", 1},
        {"ordinal", "/LEVEL=ORDINAL", 1},
        {"ordinal untied", "/LEVEL=ORDINAL(UNTIE)", 1},
        {"quadratic", "/LEVEL=INTERVAL(2)", 1},
        {"asymmetric", "/SHAPE=ASYMMETRIC /LEVEL=ORDINAL", 1},
        {"asymmetric by rows", "/SHAPE=ASYMMETRIC /CONDITION=ROW /LEVEL=INTERVAL", 1},
        {"three replications", "/LEVEL=ORDINAL", 3},
        {"three replications, unconditional", "/LEVEL=RATIO /CONDITION=UNCONDITIONAL", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run_quav("GET CSV='p.csv'.\nALSCAL VARIABLES=S1 TO S12 " + c.spec + ".\n",
                                  {{"p.csv", plane_csv(c.reps)}});
        ASSERT_EQ(r.status, 0) << r.listing;
        EXPECT_LT(last_sstress(r), 0.005);
        // The last summary line is the overall one.
        double stress = NAN, rsq = NAN;
        int k = 0;
        // The comma operator reads summary line k before the test, and a NaN in s ends the loop.
        // Reading into s and q keeps the last good pair in stress and rsq. If there is no line at
        // all, both stay NaN and the two checks below fail, since comparisons with NaN are false.
        for (double s = 0, q = 0; stress_rsq(r, s, q, k), !std::isnan(s); ++k) {
            stress = s;
            rsq = q;
        }
        EXPECT_LE(stress, 0.001);
        EXPECT_GE(rsq, 0.999);
        // Distances fix a configuration only up to shift, rotation and reflection, and its scale
        // is a matter of normalization, so the points are compared after a Procrustes fit and not
        // directly.
        EXPECT_LE(procrustes(coordinates(r), plane_truth()), 1e-3);
    }
}

TEST(AlscalPerfectFit, RectangularJointConfiguration) {
    // Four column points (the variables) spread over the plane, and the
    // eight other points as rows (the cases).
    const int cols[4] = {0, 8, 7, 11}, rows[8] = {1, 2, 3, 4, 5, 6, 9, 10};
    std::string csv = header(4, "C");
    char buf[32];
    Config truth;
    // The column points go in first because the comparison pairs points by position. The file
    // itself holds just the 8 by 4 distances between the two sets, none within a set.
    for (int j : cols) truth.push_back({kPlane[j][0], kPlane[j][1]});
    for (int i : rows) {
        truth.push_back({kPlane[i][0], kPlane[i][1]});
        for (int j = 0; j < 4; ++j) {
            // i is already a point number, while j is a column position that cols translates:
            // column 1 is point 8.
            std::snprintf(buf, sizeof buf, "%.9g%s", dist(i, cols[j]), j == 3 ? "\n" : ",");
            csv += buf;
        }
    }
    // With both limits at zero, a small improvement or a small S-stress does not end the run
    // early, which leaves up to 500 iterations to reach the 1e-3 asked for below.
    const Result r = run_quav(
        "GET CSV='r.csv'.\nALSCAL VARIABLES=C1 TO C4 /SHAPE=RECTANGULAR /LEVEL=RATIO "
        "/CRITERIA=CONVERGE(0) STRESSMIN(0) ITER(500).\n",
        {{"r.csv", csv}});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_NE(quavtest::find_line(r, "Young's S-stress formula 2 is used."), -1);
    EXPECT_NE(quavtest::find_line(r, "Stress values are Kruskal's stress formula 2."), -1);
    double stress = 0, rsq = 0;
    stress_rsq(r, stress, rsq);
    EXPECT_GE(rsq, 0.99);
    // Columns first, then rows, as in the truth.
    EXPECT_LE(procrustes(coordinates(r), truth), 1e-3);
}

TEST(AlscalClassicalStart, EqualsCmdscaleUpToColumnSigns) {
    struct Case {
        const char* file;
        int n;
        const double* expected;
    } cases[] = {{"cities.csv", 10, kCmdCities}, {"arrests.csv", 50, kCmdArrests}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // ITER(0) is a valid count and leaves the classical start untouched, so the listing shows
        // exactly what cmdscale computes.
        const std::string cmd = "GET CSV='d.csv'.\nALSCAL VARIABLES=V1 TO V" + std::to_string(c.n) +
                                " /LEVEL=RATIO /CRITERIA=ITER(0).\n";
        const Result r = run_quav(cmd, {{"d.csv", data_file(c.file)}});
        ASSERT_EQ(r.status, 0) << r.listing;
        const Config x = coordinates(r);
        ASSERT_EQ(x.size(), static_cast<std::size_t>(c.n));
        // The sign of an eigenvector is arbitrary, so a whole column may come out negated in
        // either program.
        EXPECT_LE(max_diff_up_to_sign(x, by_columns(c.expected, c.n, 2)), 1e-3);
        EXPECT_NE(quavtest::find_line(r, "this is iteration     0"), -1);
    }
}

TEST(AlscalOrdinal, AgreesWithIsoMDS) {
    struct Case {
        const char* file;
        int n;
        int dims;
        const double* iso;  // null: stress only
        double iso_stress;
    } cases[] = {{"cities.csv", 10, 2, kIso_cities, kIsoStress_cities},
                 {"arrests.csv", 50, 2, kIso_arrests, kIsoStress_arrests},
                 {"mtcars.csv", 32, 2, kIso_mtcars, kIsoStress_mtcars},
                 {"harman.csv", 24, 3, nullptr, kIsoStress_harman}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string cmd = "GET CSV='d.csv'.\nALSCAL VARIABLES=V1 TO V" + std::to_string(c.n) +
                                " /CRITERIA=DIMENS(" + std::to_string(c.dims) + ").\n";
        const Result r = run_quav(cmd, {{"d.csv", data_file(c.file)}});
        ASSERT_EQ(r.status, 0) << r.listing;
        const Config x = coordinates(r);
        ASSERT_EQ(x.size(), static_cast<std::size_t>(c.n));
        if (c.iso) {
            // Distances do not change under rotation or reflection, so no alignment is needed. The
            // two programs minimize different criteria, hence a correlation and not equality. The
            // 2 is fixed here: a reference configuration given in the table must have two
            // dimensions.
            EXPECT_GE(correlation(distances(x), distances(by_columns(c.iso, c.n, 2))), 0.98);
        }
        double stress = 0, rsq = 0;
        stress_rsq(r, stress, rsq);
        if (c.iso_stress < 0.005) {
            // A near-perfect fit: both stresses are tiny, their ratio means nothing.
            EXPECT_LT(stress, 0.005);
        } else {
            // The band is a factor of 1.3 either way: a reference of 0.10 accepts about 0.077 to
            // 0.13. The reference must be on the listing's scale, a fraction, whereas isoMDS
            // itself returns percent.
            EXPECT_LE(stress, 1.3 * c.iso_stress);
            EXPECT_GE(stress, c.iso_stress / 1.3);
        }
    }
}

}  // namespace
