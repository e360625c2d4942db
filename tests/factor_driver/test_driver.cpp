// The analysis, extraction and rotation drivers on correlation matrices set
// up directly in the procedure-wide arrays: principal-components loadings
// against the statistics, the singular-matrix flag kept across extractions,
// an undefined correlation refused, one-factor rotations, and the outcome
// and header lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "factor/driver.h"
#include "factor/data.h"
#include "factor/numerics.h"
#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/diag.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/workfile.h"
#include "host/workspace.h"
#include "tests/common/checked_view.h"

namespace {

// Asks for one extraction in setup(), which turns it into a seven-cell record with one further
// seven-cell record for each rotation code.
struct Extraction {
    // The outcome lines expected below tie the codes to methods: 1 is PC, 2 PAF, 4 IMAGE, 6 GLS
    // and 7 ML.
    int method = 1;
    // With 0 the count comes from the eigenvalue limit in the record, 1.0 as setup() writes it; a
    // positive value asks for that many factors.
    int factors = 0;
    // The tests below tie 1 to VARIMAX, 2 to EQUAMAX, 3 to QUARTIMAX and 4 to OBLIMIN. An empty
    // list leaves the extraction unrotated.
    std::vector<int> rotations;  // rotation codes
};

// Stands in for the command entry and the data pass. setup() builds the records and matrices by
// hand, run() sends them through FACANAL, and the helpers read the result back from the message
// log and the listing text. The FAC block, the dictionary and the message log are global, so SetUp
// and TearDown must reset them between tests.
class FactorDriver : public ::testing::Test {
protected:
    Workspace ws{64ull << 20};
    std::ostringstream listing;
    // FREMEM needs the same width and count that QNOMEM was given, so both are kept beside the
    // index.
    struct Owned {
        std::int32_t idx;
        std::int64_t count;
        std::int32_t width;
    };
    std::vector<Owned> owned;  // the blocks set up here
    // Holds the work-file position of the saved option block; setup() fills it in and run() passes
    // it to FACANAL.
    std::int32_t pointer_vector[1] = {0};
    std::int32_t first_rotation = 0;

    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        ws.set_checked(true);
        quav::reset_blocks_for_command();
        quav::workfile_begin_command();
        quav::listing_set_output(&listing);
        quav::listing_reset();
        quav::clear_message_log();
        quav::reset_command_failure();
        FACINIT();
    }
    void TearDown() override {
        // Only blocks reserved through block() are freed here. Whatever FACANAL reserved and did
        // not release is therefore still listed in the next check and fails the test.
        for (Owned& b : owned) FREMEM(b.idx, 4, b.width, b.count, ws);
        // Emptying the list lets TearDown run more than once for one fixture, as the loop over the
        // iterative methods does, without freeing a block twice.
        owned.clear();
        EXPECT_TRUE(ws.procedure_blocks().empty()) << "blocks left reserved";
        quav::listing_set_output(nullptr);
        quav::replace_working_dictionary(quav::Dictionary{});
    }

    // Reserves count items of width bytes and records them for TearDown. The returned index counts
    // four-byte cells whatever the width, so item i of an eight-byte block starts at idx + 2 * i.
    std::int32_t block(std::int64_t count, std::int32_t width) {
        std::int32_t idx = 0;
        EXPECT_FALSE(QNOMEM(idx, 4, count, width, ws));
        owned.push_back({idx, count, width});
        return idx;
    }
    std::int32_t values_block(double a, double b) {
        const std::int32_t idx = block(2, 8);
        ws.r8c(idx) = a;
        ws.r8c(idx + 2) = b;
        return idx;
    }

    // The state the entry and the data pass leave: n variables V1..Vn, one
    // analysis of all of them with the given extractions, the correlation
    // matrix r (n x n by column) and ncases cases.
    void setup(const std::vector<double>& r, int n, double ncases,
               const std::vector<Extraction>& extractions, bool need_inverse = false,
               double rconv = 1e-5) {
        quav::Dictionary d;
        for (int i = 1; i <= n; ++i) {
            // table() recognises a row by a V followed by a digit, so these names must keep that
            // form.
            quav::Variable v;
            v.name = "V" + std::to_string(i);
            d.append(v);
        }
        quav::replace_working_dictionary(d);

        FAC.FANVARS = n;
        FAC.FAMAXAN = n;
        FAC.FAMISSNG = 1;
        FAC.FANEEDIV = need_inverse;
        FAC.FANCASES = ncases;
        const std::int32_t list = block(n, 4);
        const std::int32_t alist = block(n, 4);
        // Both lists hold 1..n, so the single analysis uses the variables in dictionary order and
        // row i of the matrix is Vi.
        for (int i = 1; i <= n; ++i) ws.cell(list + i - 1) = ws.cell(alist + i - 1) = i;
        FAC.FAVARHDR = block(3, 4);
        const std::int32_t an = block(4, 4);
        ws.cell(FAC.FAVARHDR) = n;
        ws.cell(FAC.FAVARHDR + 1) = list;
        ws.cell(FAC.FAVARHDR + 2) = an;
        ws.cell(an) = n;
        ws.cell(an + 1) = alist;
        ws.cell(an + 2) = 0;
        // Always points at the cell that must receive the index of the next extraction: first cell
        // 3 of the analysis record, then cell 5 of the extraction just added. It stays in use
        // while further blocks are reserved, so the workspace must not move its cells. A 0 ends
        // the chain.
        std::int32_t* link = &ws.cell(an + 3);
        *link = 0;
        for (const Extraction& e : extractions) {
            const std::int32_t ex = block(7, 4);
            *link = ex;
            ws.cell(ex) = e.method;
            ws.cell(ex + 1) = e.factors;
            ws.cell(ex + 2) = 25;
            ws.cell(ex + 3) = 2;
            ws.cell(ex + 4) = values_block(1.0, 0.001);
            ws.cell(ex + 5) = 0;
            ws.cell(ex + 6) = 0;
            // The rotations hang on the extraction in the same way: cell 6 of the extraction
            // points to the first one, and cell 5 of each rotation to the next.
            std::int32_t* rlink = &ws.cell(ex + 6);
            for (int code : e.rotations) {
                const std::int32_t rot = block(7, 4);
                // Only the first rotation record of the whole setup is remembered, so that a test
                // can see whether a run has altered it.
                if (first_rotation == 0) first_rotation = rot;
                *rlink = rot;
                ws.cell(rot) = code;
                ws.cell(rot + 1) = 1;
                ws.cell(rot + 2) = 100;
                ws.cell(rot + 3) = 2;
                ws.cell(rot + 4) = values_block(rconv, 0.0);
                ws.cell(rot + 5) = 0;
                ws.cell(rot + 6) = 0;
                rlink = &ws.cell(rot + 5);
            }
            link = &ws.cell(ex + 5);
        }
        const std::int32_t m = n;
        // Item counts of work arrays 1 to 13; entry 0 is a filler that lets the index match the
        // array number. For n = 7, array 4 has 49 items and array 13 has 28. Arrays 10 and 11 get
        // a count of 0.
        const std::int32_t counts[14] = {0, n, n, n, n * n, n * n, n * n, 2 * m,
                                         m * (m + 1) / 2, m * (m + 1) / 2, 0, 0, n, n * (n + 1) / 2};
        for (int k = 1; k <= 13; ++k) {
            // Array 9 is reserved only when an inverse is asked for, so its index is not set here
            // for a plain PC run.
            if (k == 9 && !need_inverse) continue;
            FAC.FAWSCNT[k] = counts[k];
            FAC.FAWSSIZ[k] = (k == 7 || k == 10 || k == 11) ? 4 : 8;
            FAC.FAWSIDX[k] = block(counts[k], FAC.FAWSSIZ[k]);
        }
        // The tests supply correlations and no raw data, so every variable gets the same neutral 0
        // and 1 and the full case count.
        for (int i = 0; i < n; ++i) {
            ws.r8c(FAC.FAWSIDX[1] + 2 * i) = 0.0;
            ws.r8c(FAC.FAWSIDX[2] + 2 * i) = 1.0;
            ws.r8c(FAC.FAWSIDX[3] + 2 * i) = ncases;
        }
        for (int k = 0; k < n * n; ++k) ws.r8c(FAC.FAWSIDX[4] + 2 * k) = r[k];
        std::int32_t pos = 0;
        // The options are written out last, once the fields and array indexes above are in place,
        // because the saved copy is a snapshot of them.
        FVLODN(CMNGLB.GLBWKFIL, fac_option_block(), FAC_OPTION_CELLS, 4, pos);
        pointer_vector[0] = pos;
    }

    // Runs the analysis on whatever setup() left, and may be called again for a further split
    // group on the same records. The zero indexes checked afterwards show that the analysis and
    // extraction arrays were given back, also when the analysis was refused.
    std::int32_t run() {
        std::int32_t total = 0, groups = 0;
        FACANAL(ws, quavtest::checked_view(pointer_vector), total, groups);
        EXPECT_EQ(groups, 1);
        for (int k = 1; k <= FAC_NANARR; ++k) EXPECT_EQ(FAC.FAANIDX[k], 0) << "analysis array " << k;
        for (int k = 1; k <= FAC_NEXARR; ++k) EXPECT_EQ(FAC.FAEXIDX[k], 0) << "extraction array " << k;
        return total;
    }

    int count_message(int number) const {
        int c = 0;
        for (const auto& m : quav::message_log()) c += m.number == number;
        return c;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(listing.str());
        for (std::string s; std::getline(in, s);) out.push_back(s);
        return out;
    }
    bool has_line(const std::string& text) const {
        for (const auto& s : lines())
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    // The numbers of the rows V1..Vn of the table under the given title.
    std::vector<std::vector<double>> table(const std::string& title, int n) const {
        const auto all = lines();
        std::vector<std::vector<double>> rows;
        // The title must match the whole line, so "Factor Matrix:" does not pick up "Rotated
        // Factor Matrix:". A missing title gives no rows, which is why callers assert the row
        // count before indexing.
        auto it = std::find_if(all.begin(), all.end(), [&](const std::string& s) { return s == title; });
        if (it == all.end()) return rows;
        for (++it; it != all.end() && static_cast<int>(rows.size()) < n; ++it) {
            if (it->size() < 2 || (*it)[0] != 'V' || !std::isdigit(static_cast<unsigned char>((*it)[1]))) continue;
            // Drops the eight-column name field, so the digit in V1 is not read as a value. The
            // asterisk between columns is blanked because reading stops at the first text that is
            // not a number.
            std::string text = it->substr(8);
            std::replace(text.begin(), text.end(), '*', ' ');
            std::istringstream in(text);
            std::vector<double> row;
            for (double x; in >> x;) row.push_back(x);
            rows.push_back(row);
        }
        return rows;
    }
};

// 30 cases of seven variables (two factors behind them), the same as the
// end-to-end test file data30.csv.
const double kData30[30][7] = {
    {47.6, 42.1, 44.3, 39.9, 50, 47.2, 40.8},
    {50.8, 57.1, 56.2, 54.5, 53.3, 47.8, 55.7},
    {44.5, 43.4, 48.7, 50.9, 48.6, 44.2, 39.4},
    {46.9, 45.2, 38.4, 45.3, 49.8, 36.1, 50.4},
    {31.2, 39, 37.9, 47.3, 45.4, 35.8, 40.5},
    {51.1, 51.9, 59.4, 44.7, 49.1, 51.1, 55.2},
    {61.6, 59.6, 58.4, 51.2, 60.5, 45, 52.3},
    {33.2, 44.8, 45, 35.3, 34, 35.6, 37.7},
    {55.6, 52.7, 56, 50.9, 56.7, 55.2, 57.7},
    {51.5, 50.1, 44.7, 46.3, 45.8, 47.5, 41.5},
    {39.3, 42.9, 46.5, 58.8, 64.1, 49.4, 42.7},
    {50, 53.5, 54.7, 45.7, 45.4, 41.5, 46.3},
    {53.9, 51.2, 52.4, 64.9, 60, 55.9, 52.8},
    {56.9, 50.6, 49.3, 47.4, 51.5, 45.5, 48.2},
    {56.7, 65.1, 59.5, 42.5, 44.7, 33.1, 63},
    {48.2, 49.3, 57.9, 36.5, 37.3, 36.4, 47.5},
    {58.8, 65.2, 51.1, 45.7, 46, 59.9, 46.8},
    {45.8, 50, 50.7, 59.8, 52.1, 51.2, 48.2},
    {52.9, 45.2, 55.5, 75.8, 71.4, 62.6, 67.4},
    {54, 58.4, 54.7, 44, 42, 47.6, 58.5},
    {41, 43.2, 50, 56.4, 60.4, 48.4, 54.1},
    {61.1, 67.3, 62.2, 50.1, 52.9, 46.9, 46.3},
    {66, 74, 59.3, 29.6, 30, 59.8, 37.4},
    {53.8, 57.2, 51.3, 50, 48.1, 41.1, 48.5},
    {50.8, 51.4, 51.5, 34.7, 32.7, 47.9, 36.8},
    {55.4, 47.2, 49.1, 40, 50.3, 43, 59.5},
    {50, 53.7, 54.1, 54.1, 58.2, 54.7, 52.4},
    {41.5, 43, 42.8, 37.9, 42.1, 35.1, 35.7},
    {63.3, 51.4, 68.9, 51, 48.1, 44.9, 66.9},
    {23.8, 30.4, 32.6, 62.1, 57.7, 45.5, 45.9}};

// Their correlation matrix (7 x 7 by column), computed the plain way.
std::vector<double> data30_correlations() {
    const int n = 7;
    std::vector<double> mean(n, 0.0), r(n * n);
    for (const auto& row : kData30)
        for (int i = 0; i < n; ++i) mean[i] += row[i] / 30.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double sij = 0, sii = 0, sjj = 0;
            for (const auto& row : kData30) {
                sij += (row[i] - mean[i]) * (row[j] - mean[j]);
                sii += (row[i] - mean[i]) * (row[i] - mean[i]);
                sjj += (row[j] - mean[j]) * (row[j] - mean[j]);
            }
            // The divisor n - 1 would cancel between the covariance and the two variances, so
            // plain sums of squares are enough.
            r[j * n + i] = sij / std::sqrt(sii * sjj);
        }
    return r;
}

// Reference values computed once with R for these cases and frozen here:
// eigen(cor(x)), the principal-components loadings with each column's sum
// made positive, and varimax(L, normalize = TRUE, eps = 1e-14); by column.
const double kEigen[7] = {2.95991229364526, 2.48400676432838, 0.843064569485716, 0.268968214192077,
                          0.214119216453407, 0.156741968699519, 0.0731869731956352};
// The squares in a column add up to its eigenvalue: for the first seven values .8167 + .6178 +
// .7923 + .0196 + .0285 + .3023 + .3827 = 2.9599, which is kEigen[0].
const double kPcLoadings[14] = {0.903677287889173, 0.78598582675272, 0.8900981476358,
                                0.140118772180943, 0.168885966779519, 0.549854288694871,
                                0.618656400459087, -0.279464339094103, -0.484993681437216,
                                -0.177836000011281, 0.947177296342607, 0.935012332221093,
                                0.382827666186664, 0.470225498520335};
const double kVarimax[14] = {0.944396722259275, 0.905803864683021, 0.896215216074674,
                             -0.199131125364165, -0.167927343345859, 0.381747742427112,
                             0.415736087530859, 0.0533646742515451, -0.180310702997588,
                             0.143870225553867, 0.936549462620948, 0.935184975572952,
                             0.550604596735146, 0.656514483322513};

TEST_F(FactorDriver, PrincipalComponentsAndVarimaxOfTheThirtyCaseFile) {
    const auto r = data30_correlations();
    // No factor count is given, so the limit of 1.0 decides: 2.96 and 2.48 pass and 0.84 does not,
    // hence two factors. The rotation criterion is tightened to 1e-12 so that the result can be
    // held against the reference closely.
    setup(r, 7, 30.0, {{1, 0, {1}}}, false, 1e-12);
    run();
    EXPECT_TRUE(quav::message_log().empty());
    EXPECT_TRUE(has_line("PC    extracted   2 factors."));
    EXPECT_TRUE(has_line("VARIMAX   rotation   1 for extraction   1 in analysis  1 - Kaiser Normalization."));
    EXPECT_TRUE(has_line("Factor Transformation Matrix:"));

    const auto initial = table("Initial Statistics:", 7);
    ASSERT_EQ(initial.size(), 7u);
    double cum = 0;
    for (int i = 0; i < 7; ++i) {
        // communality, "*", factor, eigenvalue, percent, cumulative percent
        ASSERT_GE(initial[i].size(), 5u) << i;
        EXPECT_NEAR(initial[i][0], 1.0, 0);
        // Half a unit in the fifth decimal. A listing with only four decimals would show 2.9599
        // for 2.959912, which is off by 1.2e-5 and fails.
        EXPECT_NEAR(initial[i][2], kEigen[i], 5e-6);
        cum = initial[i].back();
    }
    EXPECT_EQ(cum, 100.0);

    const auto loadings = table("Factor Matrix:", 7);
    const auto rotated = table("Rotated Factor Matrix:", 7);
    ASSERT_EQ(loadings.size(), 7u);
    ASSERT_EQ(rotated.size(), 7u);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 2; ++j) {
            EXPECT_NEAR(loadings[i][j], kPcLoadings[j * 7 + i], 6e-6) << i << "," << j;
            EXPECT_NEAR(rotated[i][j], kVarimax[j * 7 + i], 2e-5) << i << "," << j;
        }
}

TEST_F(FactorDriver, PcLoadingsFromKnownEigenpairsReproduceTheCorrelations) {
    // r = 0.5 between two variables: eigenvalues 1.5 and 0.5, vectors
    // (1, 1)/sqrt 2 and (1, -1)/sqrt 2.
    const double s = 1.0 / std::sqrt(2.0);
    double V[4] = {s, s, s, -s};
    const double ev[2] = {1.5, 0.5};
    double h[2];
    // Scales each eigenvector in place by the root of its eigenvalue and puts the row sums of
    // squares in h. V[0] becomes sqrt(1.5) / sqrt(2) = sqrt(.75) and V[3] becomes -sqrt(.5) /
    // sqrt(2) = -.5, so h[0] is .75 + .25 = 1.
    FACLOAD(quavtest::checked_view(V), quavtest::checked_view(ev), quavtest::checked_view(h), 2, 2);
    EXPECT_NEAR(V[0], std::sqrt(0.75), 1e-15);
    EXPECT_NEAR(V[3], -0.5, 1e-15);
    EXPECT_NEAR(V[0] * V[1] + V[2] * V[3], 0.5, 1e-15);  // (L L')(1, 2) = r
    EXPECT_NEAR(h[0], 1.0, 1e-15);
    EXPECT_NEAR(h[1], 1.0, 1e-15);

    // All factors kept on a 4 x 4 matrix: L L' = R and the eigenvalues sum to 4.
    const int n = 4;
    // The lower triangle row by row, with element (i, j) at i(i - 1)/2 + j - 1: element (3, 2) is
    // at index 4 and is 0.2.
    const double R[10] = {1, 0.6, 1, 0.3, 0.2, 1, -0.1, 0.4, 0.5, 1};  // packed
    double A[10], W[4], Z[16], w[8][4];
    std::int32_t ind[4], ierr = 0, nsmall = 0;
    using quavtest::checked_view;
    // The eigenvalue step works on the copy in A, since R itself is needed unchanged for the
    // comparison at the end.
    FACCOPY(checked_view(R), checked_view(A), 10);
    FACEIGEN(n, 10, 1, n, checked_view(A), checked_view(W), checked_view(Z), checked_view(w[0]),
             checked_view(w[1]), checked_view(w[2]), checked_view(w[3]), checked_view(w[4]), checked_view(w[5]),
             checked_view(w[6]), checked_view(w[7]), checked_view(ind), ierr, nsmall);
    ASSERT_EQ(ierr, 0);
    double H[4];
    FACLOAD(checked_view(Z), checked_view(W), checked_view(H), n, n);
    EXPECT_NEAR(W[0] + W[1] + W[2] + W[3], 4.0, 1e-12);
    for (int i = 1; i <= n; ++i) {
        EXPECT_NEAR(H[i - 1], 1.0, 1e-12);
        for (int j = 1; j <= i; ++j) {
            double rij = 0;
            for (int k = 0; k < n; ++k) rij += Z[k * n + i - 1] * Z[k * n + j - 1];
            EXPECT_NEAR(rij, R[i * (i - 1) / 2 + j - 1], 1e-12);
        }
    }
}

TEST_F(FactorDriver, SignRuleAndOutcomeLine) {
    double A[6] = {-0.5, -0.25, 0.1, 0.5, -0.5, 0.0};  // factor 2 sums to exactly 0
    // Besides printing the outcome, the call reverses in place any factor whose loadings sum to
    // less than zero. Factor 1 sums to -.65 and is flipped; factor 2 sums to 0 and keeps its
    // signs.
    FACEXMSG(1, 0, 2, 25, 3, quavtest::checked_view(A));
    EXPECT_EQ(A[0], 0.5);
    EXPECT_EQ(A[2], -0.1);
    EXPECT_EQ(A[3], 0.5);
    EXPECT_EQ(A[4], -0.5);
    EXPECT_TRUE(has_line("PC    extracted   2 factors."));
    EXPECT_FALSE(has_line("iterations"));
}

TEST_F(FactorDriver, SingularMatrixStaysSingularAfterAPcExtraction) {
    // V1 and V2 identical: the inverse step drops a pivot.  The PC extraction
    // runs; the PAF extraction after it must still see the singular flag.
    const std::vector<double> r = {1, 1, 0.3, 1, 1, 0.3, 0.3, 0.3, 1};
    setup(r, 3, 20.0, {{1, 0, {}}, {2, 0, {}}}, true);
    run();
    EXPECT_EQ(count_message(11301), 1);
    EXPECT_EQ(count_message(11303), 1);
    EXPECT_EQ(count_message(11302), 0);  // the zero eigenvalue is already explained
    EXPECT_EQ(count_message(11376), 0);  // the PAF extraction was not attempted
    EXPECT_TRUE(has_line("PC    extracted"));
    // Leaving out the second extraction is a matter for a warning; the command's error flag must
    // stay clear.
    EXPECT_EQ(CMNGLB.GLBERRFL, 0);
}

TEST_F(FactorDriver, UndefinedCorrelationRefusesTheAnalysis) {
    // One pair without a correlation, every variable with others defined.
    const std::vector<double> r = {1, 0.4, 99, 0.4, 1, 0.3, 99, 0.3, 1};
    setup(r, 3, 12.0, {{1, 0, {1}}});
    run();
    // Every variable still has some defined correlation, so this count stays 0 and the refusal has
    // to come from the single bad pair, the 99 between V1 and V3.
    EXPECT_EQ(FAC.FANUNDEF, 0);
    EXPECT_EQ(count_message(11281), 1);
    EXPECT_FALSE(has_line("Initial Statistics:"));
    EXPECT_FALSE(has_line("PC "));
}

TEST_F(FactorDriver, NegativeEigenvaluesSkipTheRestOfTheAnalysis) {
    // Not positive semi-definite (as pairwise deletion can give): det < 0.
    const std::vector<double> r = {1, .9, .9, .9, 1, -.9, .9, -.9, 1};
    setup(r, 3, 20.0, {{1, 0, {1}}, {1, 2, {}}});
    run();
    EXPECT_EQ(count_message(11283), 1);
    EXPECT_FALSE(has_line("PC    extracted"));
    EXPECT_FALSE(has_line("Extraction   2"));
}

TEST_F(FactorDriver, RefusedForTooFewCases) {
    // The matrix itself is sound, so the single case is the only ground for refusal.
    const std::vector<double> r = {1, 0.4, 0.4, 1};
    setup(r, 2, 1.0, {{1, 0, {}}});
    run();
    EXPECT_EQ(count_message(11281), 1);
}

TEST_F(FactorDriver, OneFactorSkipsTheRotationWithoutChangingTheRecord) {
    // Equal correlations 0.6: eigenvalues 2.2, 0.4, 0.4, so one factor.
    const std::vector<double> one = {1, .6, .6, .6, 1, .6, .6, .6, 1};
    setup(one, 3, 20.0, {{1, 0, {1}}});
    run();
    EXPECT_EQ(count_message(11310), 1);
    // The rotation code in the shared record must survive the skip; overwriting it would also
    // switch off rotation for the split groups that follow.
    EXPECT_EQ(ws.cell(first_rotation), 1);
    EXPECT_TRUE(has_line("VARIMAX   rotation   1"));
    // This has to be checked before the second run, because the listing text accumulates over
    // both.
    EXPECT_FALSE(has_line("Rotated Factor Matrix:"));

    // The next split group has two factors and is rotated.
    const std::vector<double> two = {1, .8, 0, .8, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k) ws.r8c(FAC.FAWSIDX[4] + 2 * k) = two[k];
    // The second matrix has eigenvalues 1.8, 1.0 and 0.2. At the usual limit of 1.0 the middle one
    // would sit exactly on the boundary and rounding could decide it; at 0.5 two factors are
    // certain. The limit is changed both in FAC and in the extraction record.
    FAC.FAMINEIG = 0.5;
    // Follows the chain setup() built: cell 2 of the header gives the analysis, its cell 3 the
    // extraction, and that record's cell 4 the block whose first value is the limit.
    ws.r8c(ws.cell(ws.cell(ws.cell(FAC.FAVARHDR + 2) + 3) + 4)) = 0.5;  // MINEIGEN of the record
    run();
    // The log also covers the first run, so a count still at 1 means the second group raised no
    // such warning.
    EXPECT_EQ(count_message(11310), 1);
    EXPECT_TRUE(has_line("Rotated Factor Matrix:"));
}

TEST_F(FactorDriver, TooManyFactorsForPcAreCapped) {
    const std::vector<double> r = {1, 0.5, 0.5, 1};
    // Five factors are asked of two variables; the count is cut to 2, with a warning, and the
    // extraction still runs.
    setup(r, 2, 10.0, {{1, 5, {}}});
    run();
    EXPECT_EQ(count_message(11308), 1);
    EXPECT_TRUE(has_line("PC    extracted   2 factors."));
}

TEST_F(FactorDriver, IterativeMethodsAndObliminRunThrough) {
    const std::vector<double> r = {1, .6, .5, .4, .6, 1, .45, .35, .5, .45, 1, .3, .4, .35, .3, 1};
    struct Case {
        Extraction ex;
        const char* outcome;
    } cases[] = {
        {{2, 1, {}}, "PAF   extracted   1 factors."},
        {{4, 2, {}}, "IMAGE extracted   2 factors."},
        {{6, 1, {}}, "GLS   extracted   1 factors."},
        {{7, 1, {}}, "ML    extracted   1 factors."},
        {{1, 2, {4}}, "OBLIMIN converged in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        // Each case needs a fresh workspace and message log, so the fixture is taken down and set
        // up by hand. The framework's own TearDown then frees only the last case's blocks. The
        // expected texts differ by method, so one case's outcome line cannot satisfy another.
        TearDown();
        first_rotation = 0;
        SetUp();
        // OBLIMIN is paired with two PC factors because a single factor would skip the rotation.
        // The other methods are run with the inverse array reserved.
        setup(r, 4, 50.0, {c.ex}, c.ex.method != 1);
        run();
        EXPECT_EQ(count_message(11376), 0);
        EXPECT_TRUE(has_line(c.outcome)) << listing.str();
        EXPECT_EQ(CMNGLB.GLBERRFL, 0);
    }
}

TEST_F(FactorDriver, RotationHeaderAndOutcomeLines) {
    FAC.FAWIDTH = 132;
    // The arguments are analysis, extraction, rotation, rotation code and the Kaiser flag, as the
    // expected lines show; code 6 prints the "Skipping" form.
    FACROTHD(2, 1, 3, 6, 1);
    FACROTHD(1, 1, 1, 3, 0);
    // FACROTMS takes the iteration count and the criterion from FAC, so these fields must be set
    // before each call. Its second argument selects the wording for a failure to converge.
    FAC.FAROITER = 5;
    FACROTMS(1, 0);
    FAC.FAROITER = 25;
    FAC.FAROCRIT = 0.00123;
    FACROTMS(2, 1);
    const auto all = lines();
    // Returns the first line that begins with the given text, or an empty string, so a missing
    // line shows up as a mismatch in the comparison.
    auto find = [&](const std::string& start) {
        for (const auto& s : all)
            if (s.rfind(start, 0) == 0) return s;
        return std::string();
    };
    EXPECT_EQ(find("Skipping"), "Skipping  rotation   3 for extraction   1 in analysis  2");
    EXPECT_EQ(find("QUARTIMAX"),
              "QUARTIMAX rotation   1 for extraction   1 in analysis  1 - no Kaiser Normalization.");
    EXPECT_EQ(find("VARIMAX"), "VARIMAX converged in 5 iterations.");
    EXPECT_EQ(find("VARIMAX").size(), 34u);  // shown 35 wide, the last a blank
    EXPECT_EQ(find("EQUAMAX"), "EQUAMAX failed to converge in 25 iterations.  Convergence = .00123");
}

TEST_F(FactorDriver, TransformationMatrixBlocks) {
    FAC.FAWIDTH = 72;  // 4 factors per block
    std::vector<double> T(25);
    for (int i = 0; i < 5; ++i) T[i * 5 + i] = 1.0;
    // Unlike the loadings, this matrix is laid out by row, so index 4 is row 1, column 5. With
    // four factors to a block it falls in the second block, where it is the first value after the
    // label "Factor  1".
    T[0 * 5 + 4] = -0.25;  // T(1, 5)
    FACPRTRN(quav::View<const double>(T.data(), 25, true), 5);
    const auto all = lines();
    int headers = 0;
    for (const auto& s : all) headers += s.rfind("               Factor  1", 0) == 0;
    EXPECT_EQ(headers, 1);
    EXPECT_TRUE(has_line("               Factor  5"));
    EXPECT_TRUE(has_line("Factor  1       -.25000"));
}

TEST(FactorSort, OrderByLargestLoadingTiesByVariableNumber) {
    // 4 variables, 2 factors, by column.
    const double L[8] = {0.3, 0.8, -0.8, 0.1, 0.9, 0.1, 0.2, -0.7};
    std::int32_t largest[4], order[4], groups[2];
    // Each variable joins the factor on which its absolute loading is largest, and groups are then
    // ordered by falling size. Variables 2 and 3 go to factor 1 with .8 each; variables 1 and 4 go
    // to factor 2 with .9 and .7. That gives two groups of two and the order 2, 3, 1, 4.
    FACSORTV(quav::View<const double>(L, 8, true), quav::View<std::int32_t>(largest, 4, true),
             quav::View<std::int32_t>(order, 4, true), quav::View<std::int32_t>(groups, 2, true), 4, 2);
    EXPECT_EQ(groups[0], 2);
    EXPECT_EQ(groups[1], 2);
    const std::int32_t want[4] = {2, 3, 1, 4};  // 2 and 3 tie at .8: 2 first
    for (int i = 0; i < 4; ++i) EXPECT_EQ(order[i], want[i]) << i;
}

}  // namespace
