// The proximity measures against independent values: R's dist, cor,
// chisq.test and package proxy (reference.R, frozen in
// reference_values.inc), and the 27 binary measures on hand tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/blocks.h"
#include "host/diag.h"
#include "host/workspace.h"
#include "proximities/proximities.h"
#include "proximities/data.h"
#include "proximities/prxshared.h"
#include "tests/common/checked_view.h"

namespace {

#include "tests/proximities_measures/reference_values.inc"

// A checked view of a test array.
template <class T>
auto view(T& v) {
    return quavtest::checked_view(v);
}

// Values given case by case (v per case) as the data matrix of VIEW=CASE
// (items the cases, stride L = n between a case's values).
std::vector<double> by_case(const double* rows, int n, int v) {
    std::vector<double> x(static_cast<std::size_t>(n) * v);
    for (int c = 0; c < n; ++c)
        for (int t = 0; t < v; ++t) x[static_cast<std::size_t>(t) * n + c] = rows[c * v + t];
    return x;
}

// The stored 32-bit cells agree with the reference to 32-bit precision.
void expect_cells(const std::vector<float>& got, const double* want, std::size_t n, const char* what) {
    ASSERT_EQ(got.size(), n) << what;
    for (std::size_t k = 0; k < n; ++k) {
        const double tol = 2e-6 * std::max(1.0, std::fabs(want[k]));
        EXPECT_NEAR(got[k], want[k], tol) << what << " cell " << k;
    }
}

class Measures : public ::testing::Test {
protected:
    Measures() : ws(1 << 16) {}
    void SetUp() override { quav::reset_blocks_for_session(); }
    // Runs a measure code on n items of v values (data in VIEW=CASE form).
    std::vector<float> run(std::int32_t code, std::int32_t p, std::int32_t r, const std::vector<double>& x,
                           int n, int v, std::vector<float>* diag = nullptr) {
        std::vector<float> packed(static_cast<std::size_t>(prx::packed_cells(n)), prx::kPreset);
        std::vector<float> d(static_cast<std::size_t>(n), 0.0f);
        prx::compute_measure(code, p, r, CMNMCH.MCH0084, view(x), n, n, v, view(packed), view(d), ws);
        if (diag) *diag = d;
        return packed;
    }
    Workspace ws;
};

TEST_F(Measures, IntervalMeasuresAgreeWithDist) {
    struct Case {
        const char* what;
        const double* data;
        int n;
        std::int32_t code, p, r;
        const double* want;
    } cases[] = {
        {"US Euclid", kUSArrests, kUSArrestsN, 1, 2, 2, kUSEuclid},
        {"US SEuclid", kUSArrests, kUSArrestsN, 4, 2, 1, kUSSEuclid},
        {"US Block", kUSArrests, kUSArrestsN, 5, 0, 0, kUSBlock},
        {"US Chebychev", kUSArrests, kUSArrestsN, 6, 0, 0, kUSCheb},
        {"US Minkowski(3)", kUSArrests, kUSArrestsN, 3, 3, 3, kUSMink3},
        {"US Power(3,2)", kUSArrests, kUSArrestsN, 3, 3, 2, kUSPow32},
        {"US correlation of cases", kUSArrests, kUSArrestsN, 7, 0, 0, kUSCorrCases},
        {"US cosine of cases", kUSArrests, kUSArrestsN, 2, 0, 0, kUSCosCases},
        {"iris Euclid", kIris, kIrisN, 1, 2, 2, kIrisEuclid},
        {"iris SEuclid", kIris, kIrisN, 4, 2, 1, kIrisSEuclid},
        {"iris Block", kIris, kIrisN, 5, 0, 0, kIrisBlock},
        {"iris Chebychev", kIris, kIrisN, 6, 0, 0, kIrisCheb},
        {"iris Minkowski(3)", kIris, kIrisN, 3, 3, 3, kIrisMink3},
        {"iris Power(3,2)", kIris, kIrisN, 3, 3, 2, kIrisPow32},
        {"iris correlation of cases", kIris, kIrisN, 7, 0, 0, kIrisCorrCases},
        {"iris cosine of cases", kIris, kIrisN, 2, 0, 0, kIrisCosCases},
    };
    for (const Case& c : cases) {
        const auto x = by_case(c.data, c.n, 4);
        expect_cells(run(c.code, c.p, c.r, x, c.n, 4), c.want, static_cast<std::size_t>(prx::packed_cells(c.n)),
                     c.what);
    }
}

TEST_F(Measures, CorrelationOfVariablesAgreesWithCor) {
    // VIEW=VARIABLE: the items are the 4 variables, the values the cases,
    // each case's values together (stride 4).
    std::vector<double> x(kUSArrests, kUSArrests + 4 * kUSArrestsN);
    std::vector<float> packed(6), diag(4);
    prx::compute_measure(7, 0, 0, CMNMCH.MCH0084, view(x), 4, 4, kUSArrestsN, view(packed), view(diag), ws);
    expect_cells(packed, kUSCorrVars, 6, "correlation of variables");
    for (float d : diag) EXPECT_EQ(d, 1.0f);
}

TEST_F(Measures, ChiSquareAndPhiSquareAgreeWithChisqTest) {
    const auto x = by_case(kHairEye, 4, 4);
    expect_cells(run(8, 0, 0, x, 4, 4), kHairEyeChi, 6, "chi-square");
    expect_cells(run(9, 0, 0, x, 4, 4), kHairEyePhi, 6, "phi-square");
}

TEST_F(Measures, EdgeCasesOfTheIntervalMeasures) {
    // Two identical items and an item constant over its values.
    const std::vector<double> x = by_case(std::vector<double>{1, 2, 3, 1, 2, 3, 5, 5, 5}.data(), 3, 3);
    auto e = run(1, 2, 2, x, 3, 3);
    EXPECT_EQ(e[0], 0.0f);
    auto r = run(7, 0, 0, x, 3, 3);
    EXPECT_FLOAT_EQ(r[0], 1.0f);  // identical, with spread
    EXPECT_EQ(r[1], 0.0f);        // against a constant item: 0, not undefined
    EXPECT_EQ(r[2], 0.0f);
    EXPECT_FLOAT_EQ(run(2, 0, 0, x, 3, 3)[0], 1.0f);
    EXPECT_EQ(run(8, 0, 0, x, 3, 3)[0], 0.0f);
    // One value per item: every correlation is "no value" (9999.999).
    std::vector<float> packed(3, 0.0f), diag(3);
    const std::vector<double> one{1, 2, 3};
    EXPECT_FALSE(prx::compute_measure(7, 0, 0, CMNMCH.MCH0084, view(one), 3, 3, 1, view(packed), view(diag), ws));
    for (float c : packed) EXPECT_EQ(c, prx::kPreset);
    // A chi-square pair with a zero total gives 0.
    const auto z = by_case(std::vector<double>{0, 0, 0, 1, 2, 3}.data(), 2, 3);
    EXPECT_EQ(run(8, 0, 0, z, 2, 3)[0], 0.0f);
}

TEST_F(Measures, BinaryMeasuresOnTheAnimalsAgreeWithProxy) {
    const auto x = by_case(kAnimals, kAnimalsN, kAnimalsV);
    const std::size_t cells = static_cast<std::size_t>(prx::packed_cells(kAnimalsN));
    struct Case {
        std::int32_t code;
        const double* want;
        const char* what;
    } cases[] = {{12, kAnimalsJaccard, "Jaccard"},  {10, kAnimalsRussel, "Russell and Rao"},
                 {11, kAnimalsSimpleMatching, "simple matching"}, {14, kAnimalsDice, "Dice"},
                 {15, kAnimalsTanimoto, "Rogers and Tanimoto"},  {19, kAnimalsKulczynski2, "Kulczynski 2"},
                 {21, kAnimalsHamman, "Hamann"},  {22, kAnimalsOchiai, "Ochiai"},
                 {24, kAnimalsPhi, "Phi"},        {28, kAnimalsYuleQ, "Yules Q"},
                 {27, kAnimalsYuleY, "Yules Y"}};
    for (const Case& c : cases) {
        // Present 2, absent 1: the parameters (2,1).
        std::vector<float> packed(cells), diag(static_cast<std::size_t>(kAnimalsN));
        PRXBINTB(view(x), view(packed), view(diag), kAnimalsN, kAnimalsN, kAnimalsV, c.code, 2, 1, CMNMCH.MCH0084,
                 ws);
        for (std::size_t k = 0; k < cells; ++k) {
            if (std::isnan(c.want[k])) {
                EXPECT_EQ(packed[k], CMNMCH.MCHR4NEG) << c.what << " cell " << k;
            } else {
                EXPECT_NEAR(packed[k], c.want[k], 2e-6 * std::max(1.0, std::fabs(c.want[k]))) << c.what << " cell " << k;
            }
        }
    }
}

TEST(BinaryTables, EveryMeasureOnHandCounts) {
    const int ntables = static_cast<int>(sizeof kTables / sizeof kTables[0]) / 4;
    for (int t = 0; t < ntables; ++t) {
        const int* abcd = kTables + 4 * t;
        for (std::int32_t code = 10; code <= 36; ++code) {
            const double want = kTableCells[t * 27 + code - 10];
            const float got = PRXBINMS(code, abcd[0], abcd[1], abcd[2], abcd[3]);
            if (want == -1e300) {
                EXPECT_EQ(got, CMNMCH.MCHR4NEG) << "table " << t << " code " << code;
            } else {
                EXPECT_NEAR(got, want, 2e-6 * std::max(1.0, std::fabs(want))) << "table " << t << " code " << code;
            }
        }
    }
    const int ndiag = static_cast<int>(sizeof kDiagTables / sizeof kDiagTables[0]) / 2;
    for (int t = 0; t < ndiag; ++t) {
        const int a = kDiagTables[2 * t], d = kDiagTables[2 * t + 1];
        for (std::int32_t code = 10; code <= 36; ++code) {
            const double want = kDiagCells[t * 27 + code - 10];
            EXPECT_NEAR(PRXBINHL(code, a, 0, 0, d), want, 2e-6 * std::max(1.0, std::fabs(want)))
                << "diagonal " << t << " code " << code;
        }
    }
}

TEST(BinaryTables, CountingWithAndWithoutTheAbsentValue) {
    // Present 1, absent 0 given: 3 is neither and adds to no cell.
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    PRXBINCT(1, 3, 1, 0, false, a, b, c, d);
    PRXBINCT(3, 0, 1, 0, false, a, b, c, d);
    EXPECT_EQ(a + b + c + d, 0);
    // Only the present value given: every other value counts as absent.
    PRXBINCT(1, 3, 1, 0, true, a, b, c, d);
    PRXBINCT(3, 7, 1, 0, true, a, b, c, d);
    PRXBINCT(1.9, 1, 1, 0, true, a, b, c, d);  // truncated to 1
    EXPECT_EQ(b, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(a, 1);
    // Values beyond the 32-bit range are compared as reals, never overflow.
    a = b = c = d = 0;
    PRXBINCT(3e12, -5e18, 1, 0, true, a, b, c, d);
    EXPECT_EQ(d, 1);
}

class Standardize : public ::testing::Test {
protected:
    Standardize() : ws(1 << 16) {}
    void SetUp() override { quav::reset_blocks_for_session(); }
    Workspace ws;
};

TEST_F(Standardize, EveryMethodOnOrdinaryConstantAndNegativeVectors) {
    StandardizeMethod* const methods[6] = {PRXZSCOR, PRXSD, PRXRANGE, PRXMAX, PRXMEAN, PRXRESCL};
    const char* names[6] = {"Z", "SD", "RANGE", "MAX", "MEAN", "RESCALE"};
    for (int m = 0; m < 6; ++m) {
        // The three vectors as one block of stride 3 between values (as the
        // variables of VIEW=VARIABLE), and again consecutive.
        std::vector<double> strided(15), consecutive(kStdInput, kStdInput + 15);
        for (int v = 0; v < 3; ++v)
            for (int t = 0; t < 5; ++t) strided[static_cast<std::size_t>(t * 3 + v)] = kStdInput[v * 5 + t];
        methods[m](view(strided), 1, 3, 3, 5, ws);
        methods[m](view(consecutive), 5, 1, 3, 5, ws);
        for (int v = 0; v < 3; ++v)
            for (int t = 0; t < 5; ++t) {
                const double want = kStdOutput[m * 15 + v * 5 + t];
                EXPECT_NEAR(strided[static_cast<std::size_t>(t * 3 + v)], want, 1e-12) << names[m] << " vector " << v;
                EXPECT_NEAR(consecutive[static_cast<std::size_t>(v * 5 + t)], want, 1e-12) << names[m] << " vector " << v;
            }
    }
    // One value per vector: Z centres it to 0, SD leaves it.
    double one[1] = {4.0};
    PRXZSCOR(view(one), 1, 1, 1, 1, ws);
    EXPECT_EQ(one[0], 0.0);
    one[0] = 4.0;
    PRXSD(view(one), 1, 1, 1, 1, ws);
    EXPECT_EQ(one[0], 4.0);
}

TEST_F(Standardize, ZScoresAndRangeThroughDistances) {
    // Z within each variable, then Euclidean: dist(scale(x)).
    const int n = kUSArrestsN;
    auto x = by_case(kUSArrests, n, 4);
    PRXZSCOR(view(x), n, 1, 4, n, ws);  // VIEW=CASE: each variable's values together
    std::vector<float> packed(static_cast<std::size_t>(prx::packed_cells(n))), diag(static_cast<std::size_t>(n));
    prx::compute_measure(1, 2, 2, CMNMCH.MCH0084, view(x), n, n, 4, view(packed), view(diag), ws);
    expect_cells(packed, kUSZEuclid, packed.size(), "Z then Euclid");
    x = by_case(kUSArrests, n, 4);
    PRXRESCL(view(x), n, 1, 4, n, ws);
    prx::compute_measure(1, 2, 2, CMNMCH.MCH0084, view(x), n, n, 4, view(packed), view(diag), ws);
    expect_cells(packed, kUSRescaleEuclid, packed.size(), "RESCALE then Euclid");
}

TEST(MeasureWords, EachKeywordGivesItsMeasure) {
    // EUCLID, COSINE, POWER, MINKOWSKI, DEFAULT, SEUCLID, then BLOCK (code 5)
    // to BLWMN (36) in the order of the codes.
    const std::int32_t first[6] = {1, 2, 3, 3, 4, 4};
    for (std::int32_t k = 1; k <= 6; ++k) EXPECT_EQ(prx::measure_of_word(k), first[k - 1]) << k;
    for (std::int32_t k = 7; k <= 38; ++k) EXPECT_EQ(prx::measure_of_word(k), k - 2) << k;
    EXPECT_EQ(prx::measure_of_word(prx::kWordBlock), prx::code(prx::Measure::kBlock));
    EXPECT_EQ(prx::measure_of_word(prx::kWordPhiSquare), prx::code(prx::Measure::kPhiSquare));
    EXPECT_EQ(prx::measure_of_word(prx::kWordRussellRao), prx::code(prx::Measure::kRussellRao));
    EXPECT_EQ(prx::measure_of_word(prx::kWordLanceWilliams), prx::code(prx::Measure::kLanceWilliams));
}

TEST(ShortViews, AreReportedAndNothingIsWritten) {
    // Three items of two values want 5 values (VIEW=CASE, stride 3), 3
    // packed cells and, for a binary measure, 3 diagonal cells; each case
    // takes one view a value or cell short.
    const quav::DiagMode mode = quav::diag_mode();
    quav::set_diag_mode(quav::DiagMode::Record);
    struct Case {
        std::int32_t code;
        std::size_t values, cells, diag;
    } cases[] = {{1, 5, 3, 3}, {1, 6, 2, 3}, {2, 4, 3, 3}, {5, 5, 2, 3}, {6, 4, 3, 3}, {7, 6, 2, 3},
                 {8, 4, 3, 3}, {12, 6, 3, 2}, {12, 4, 3, 3}, {3, 6, 2, 3}};
    Workspace ws(1 << 16);
    for (const Case& c : cases) {
        std::vector<double> x(c.values, 1.0);
        std::vector<float> packed(c.cells, -7.0f), diag(c.diag, -7.0f);
        quav::clear_recorded_diags();
        prx::compute_measure(c.code, 2, 1, CMNMCH.MCH0084, view(x), 3, 3, 2, view(packed), view(diag), ws);
        EXPECT_EQ(quav::recorded_diags().size(), 1u) << "code " << c.code;
        for (float f : packed) EXPECT_EQ(f, -7.0f) << "code " << c.code;
        for (float f : diag) EXPECT_EQ(f, -7.0f) << "code " << c.code;
    }
    // A standardization of 3 vectors of 5 values with stride 3 wants 15.
    std::vector<double> x(14, 2.0);
    quav::clear_recorded_diags();
    PRXZSCOR(view(x), 1, 3, 3, 5, ws);
    EXPECT_EQ(quav::recorded_diags().size(), 1u);
    for (double d : x) EXPECT_EQ(d, 2.0);
    quav::clear_recorded_diags();
    quav::set_diag_mode(mode);
}

// The compaction of an input matrix of cases, with PROXIMITIES' and
// CLUSTER's message numbers.
TEST(Compaction, DropsItemsWithoutADiagonal) {
    Workspace ws(1 << 16);
    for (std::int32_t msg : {14784, 14270}) {
        // Four items; item 2's diagonal is missing.  Cells (i, j) = 10 i + j.
        std::vector<float> packed = {21, 31, 32, 41, 42, 43}, diag = {0, prx::kPreset, 0, 0}, scratch(6);
        std::vector<std::uint8_t> pu(6, 0), du = {0, 1, 0, 0};
        pu[0] = pu[2] = pu[4] = 1;  // the cells of item 2 are missing too
        std::vector<std::int32_t> cno(4, 0);
        std::int32_t ncase = 4, nrej = 0;
        PRXMICMP(view(packed), view(diag), pu, du, view(cno), view(scratch), msg, ncase, nrej, 100);
        EXPECT_EQ(ncase, 3);
        EXPECT_EQ(nrej, 1);
        EXPECT_EQ(cno[0], 101);
        EXPECT_EQ(cno[1], 103);
        EXPECT_EQ(cno[2], 104);
        EXPECT_EQ(packed[0], 31.0f);  // (3, 1)
        EXPECT_EQ(packed[1], 41.0f);  // (4, 1)
        EXPECT_EQ(packed[2], 43.0f);  // (4, 3)
        EXPECT_EQ(pu[0] + pu[1] + pu[2], 0);
    }
}

}  // namespace

namespace {

// The shared helpers the two commands' readers call: the binary value
// check of a case and the completeness check of the given-cell flags.
TEST(SharedHelpers, BinaryValuesOfACase) {
    // The case vector holds the analysis values at the list's places.
    const std::vector<double> cv = {1.0, 0.0, 7.0, 1.0, 0.5};
    const struct {
        std::vector<std::int32_t> vlist;
        std::int32_t p, r;
        bool ok;
    } cases[] = {
        {{1, 2, 4}, 1, 0, true},    // every value the present or absent one
        {{1, 2, 3}, 1, 0, false},   // 7 is neither
        {{3}, 7, 0, true},          // present value 7
        {{5}, 1, 0, false},         // not a whole number
        {{2, 2}, 0, 1, true},       // the values may swap their roles
        {{}, 1, 0, true},           // no values: nothing to refuse
    };
    for (const auto& c : cases)
        EXPECT_EQ(prx::binary_values_ok(cv.data(), static_cast<std::int32_t>(c.vlist.size()), c.vlist.data(), c.p, c.r),
                  c.ok)
            << c.vlist.size() << " values, p " << c.p << ", r " << c.r;
}

TEST(SharedHelpers, EveryCellOfTheRowsGiven) {
    // n = 3 items; the flags row by row.
    const struct {
        std::vector<std::int32_t> given;
        std::int32_t rows;
        bool all;
    } cases[] = {
        {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 3, true},
        {{1, 1, 0, 1, 1, 0, 0, 0, 0}, 2, true},   // only the first two rows count
        {{1, 0, 0, 1, 1, 0, 0, 0, 0}, 2, false},  // cell (1, 2) missing
        {{1, 1, 1, 1, 1, 1, 1, 1, 0}, 3, false},  // the last diagonal cell
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, true},   // no rows
    };
    for (const auto& c : cases) EXPECT_EQ(prx::all_given(view(c.given), c.rows, 3), c.all) << c.rows << " rows";
}

}  // namespace
