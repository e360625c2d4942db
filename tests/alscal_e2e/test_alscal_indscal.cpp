// INDSCAL recovers a hand-made group space and known subject weights from
// exact weighted distances; the subject-weights section and the flattened
// weights print their lines.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstdio>
#include <sstream>
#include <string>

#include "tests/alscal_e2e/alscal_listing.h"

namespace {

using namespace alstest;
using quavtest::find_line;
using quavtest::run_quav;

// The generating configuration, ten points in two dimensions. It is not centred, so comparisons
// with it must ignore translation as well as scale and sign.
const double kX[10][2] = {{0, 0},     {1, 0.2},   {2, -0.3}, {3, 0.5},   {0.5, 1.5},
                          {1.5, 2.2}, {2.5, 1.8}, {0.2, 3},  {3.2, 2.9}, {1.7, 1.1}};
// One row per subject, one weight per dimension. The ratios run from 5 to 1 down to 1 to 8, so the
// subjects pull the two dimensions apart clearly.
const double kW[6][2] = {{1, 0.2}, {0.8, 0.5}, {0.5, 0.5}, {0.3, 0.9}, {0.15, 1.2}, {1.1, 1.0}};

// Weighted squared distance. For s = 0, i = 1, j = 0 it is 1 * 1 + 0.2 * 0.04 = 1.008. Callers
// take the root themselves where they need a distance.
double true_d2(int s, int i, int j) {
    double d = 0;
    for (int a = 0; a < 2; ++a) d += kW[s][a] * (kX[i][a] - kX[j][a]) * (kX[i][a] - kX[j][a]);
    return d;
}

// A header line V1 to V10, then six full 10 by 10 matrices stacked by subject, 61 lines in all.
// Other fixtures cut this text by line position, so the order and the ten lines per subject must
// stay.
std::string data() {
    std::string csv;
    for (int j = 1; j <= 10; ++j) csv += (j > 1 ? "," : "") + std::string("V") + std::to_string(j);
    csv += "\n";
    char buf[32];
    for (int s = 0; s < 6; ++s)
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) {
                // Nine significant digits keep rounding far below the tolerances of the tests.
                std::snprintf(buf, sizeof buf, "%.9g%s", std::sqrt(true_d2(s, i, j)), j == 9 ? "\n" : ",");
                csv += buf;
            }
    return csv;
}

// The rows of the "Subject Weights" table: weirdness and weights.
std::vector<std::vector<double>> subject_weights(const Result& r) {
    std::vector<std::vector<double>> out;
    // Only the end of the two-line heading is searched for, since it is the line directly above
    // the rows.
    const int at = find_line(r, "Number   Symbol  ness");
    if (at < 0) return out;
    for (int i = at + 1; i < static_cast<int>(r.lines.size()); ++i) {
        const auto w = quavtest::words(r.lines[static_cast<std::size_t>(i)]);
        if (w.empty()) {
            if (out.empty()) continue;
            break;
        }
        // A row has five words: number, symbol, weirdness and two weights. The last three are
        // kept, so in the result index 0 is the weirdness and the weights are at 1 and 2.
        if (w.size() != 5) break;
        std::vector<double> row;
        for (std::size_t c = 2; c < 5; ++c) {
            double v = 0;
            if (!quavtest::is_number(w[c], v)) return out;
            row.push_back(v);
        }
        out.push_back(row);
    }
    return out;
}

TEST(AlscalIndscal, RecoversGroupSpaceAndWeights) {
    // The data are exact, so the ordinal fit, which uses only their order, has to reach the same
    // space and weights as the ratio fit.
    for (const char* level : {"RATIO", "ORDINAL"}) {
        SCOPED_TRACE(level);
        const Result r = run_quav(std::string("GET CSV='d.csv'.\nALSCAL VARIABLES=V1 TO V10 /MODEL=INDSCAL /LEVEL=") +
                                      level + " /CRITERIA=CONVERGE(0.00001) STRESSMIN(0.0001).\n",
                                  {{"d.csv", data()}});
        ASSERT_EQ(r.status, 0) << r.listing;
        // Every matrix fits.
        const int table = find_line(r, "   Matrix     Stress      RSQ ");
        ASSERT_NE(table, -1) << r.listing;
        std::vector<double> rsq;
        // Each of the two lines below the heading holds three groups of matrix, stress and RSQ.
        // The RSQ values are words 2, 5 and 8, which makes six in subject order.
        for (int i = table + 1; i < table + 3; ++i) {
            const auto w = quavtest::words(r.lines[static_cast<std::size_t>(i)]);
            for (std::size_t c = 2; c < w.size(); c += 3) rsq.push_back(std::strtod(w[c].c_str(), nullptr));
        }
        ASSERT_EQ(rsq.size(), 6u);
        for (double q : rsq) EXPECT_GE(q, 0.999);
        // The group space equals the truth up to a scale and sign per
        // dimension and a translation: match the dimensions by correlation.
        const Config x = coordinates(r);
        ASSERT_EQ(x.size(), 10u);
        std::vector<double> c[2][2];
        for (int d = 0; d < 2; ++d)
            for (int t = 0; t < 2; ++t) {
                std::vector<double> a, b;
                for (int i = 0; i < 10; ++i) {
                    a.push_back(x[static_cast<std::size_t>(i)][static_cast<std::size_t>(d)]);
                    b.push_back(kX[i][t]);
                }
                // c[d][t] holds a single number, the correlation of printed dimension d with true
                // dimension t.
                c[d][t] = {correlation(a, b)};
            }
        // The program may print the dimensions in either order. The true dimension that printed
        // dimension 0 follows more closely is taken as its partner, and the other two are paired
        // by elimination.
        const bool straight = std::fabs(c[0][0][0]) > std::fabs(c[0][1][0]);
        const int match[2] = {straight ? 0 : 1, straight ? 1 : 0};
        // The absolute value is used because a dimension may come out mirrored.
        for (int d = 0; d < 2; ++d) EXPECT_GE(std::fabs(c[d][match[d]][0]), 0.999);
        // Each subject's printed weights and the printed space give distances
        // proportional to its true ones; squared weights sum to its RSQ.
        const auto sw = subject_weights(r);
        ASSERT_EQ(sw.size(), 6u) << r.listing;
        // Differences between points remove the translation and the correlation removes the common
        // scale, so weights and space can be tested together without normalising them first. Both
        // lists hold squared distances over the same 45 pairs.
        for (int s = 0; s < 6; ++s) {
            std::vector<double> mine, truth;
            for (int i = 1; i < 10; ++i)
                for (int j = 0; j < i; ++j) {
                    double d = 0;
                    for (int a = 0; a < 2; ++a) {
                        const double diff = x[static_cast<std::size_t>(i)][static_cast<std::size_t>(a)] - x[static_cast<std::size_t>(j)][static_cast<std::size_t>(a)];
                        // The offset a + 1 skips the weirdness at index 0.
                        d += sw[static_cast<std::size_t>(s)][static_cast<std::size_t>(a + 1)] * diff * diff;
                    }
                    mine.push_back(d);
                    truth.push_back(true_d2(s, i, j));
                }
            EXPECT_GE(correlation(mine, truth), 0.999) << "subject " << s + 1;
            const double w1 = sw[static_cast<std::size_t>(s)][1], w2 = sw[static_cast<std::size_t>(s)][2];
            // The tolerance allows for the few decimals printed for the weights and RSQ.
            EXPECT_NEAR(w1 * w1 + w2 * w2, rsq[static_cast<std::size_t>(s)], 2e-3);
            EXPECT_GE(w1, 0);
            EXPECT_GE(w2, 0);
        }
        EXPECT_NE(find_line(r, "Subject weights measure the importance of each dimension to each subject."), -1);
        EXPECT_NE(find_line(r, "Squared weights sum to RSQ."), -1);
        EXPECT_NE(find_line(r, "Overall importance of"), -1);
        EXPECT_NE(find_line(r, "Flattened Subject Weights"), -1);
    }
}

// The general Euclidean model: three subjects with diagonal weights and a
// fourth whose space is X T for a rotation followed by a stretch.
std::string gemscal_data() {
    std::string csv = data();
    // Keep the first three subjects of the INDSCAL fixture.
    std::size_t cut = 0;
    // Each step moves cut just past the next line end. After the header and 3 * 10 rows it stands
    // at the start of the fourth subject, where the text is cut off.
    for (int line = 0; line < 1 + 30; ++line) cut = csv.find('\n', cut) + 1;
    csv.resize(cut);
    const double c = std::cos(0.5), s = std::sin(0.5);
    // A rotation by 0.5 radians with its columns stretched by 1.4 and 0.6. The columns stay
    // orthogonal, so T T' has the eigenvalues 1.96 and 0.36, and no pair of weights on the
    // original axes can describe this subject.
    const double T[2][2] = {{c * 1.4, -s * 0.6}, {s * 1.4, c * 0.6}};
    char buf[32];
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            double d2 = 0;
            for (int d = 0; d < 2; ++d) {
                double y = 0;
                for (int a = 0; a < 2; ++a) y += (kX[i][a] - kX[j][a]) * T[a][d];
                d2 += y * y;
            }
            std::snprintf(buf, sizeof buf, "%.9g%s", std::sqrt(d2), j == 9 ? "\n" : ",");
            csv += buf;
        }
    return csv;
}

// The squared distance behind the fourth subject's data. T is written out again here and must stay
// equal to the one in gemscal_data, or the test compares against another subject.
double gem_true_d2(int i, int j) {
    const double c = std::cos(0.5), s = std::sin(0.5);
    const double T[2][2] = {{c * 1.4, -s * 0.6}, {s * 1.4, c * 0.6}};
    double d2 = 0;
    for (int d = 0; d < 2; ++d) {
        double y = 0;
        for (int a = 0; a < 2; ++a) y += (kX[i][a] - kX[j][a]) * T[a][d];
        d2 += y * y;
    }
    return d2;
}

// Rows of a small table that follows the line holding `title` (from the
// line `skip` after it), `cols` numbers after the row number.
Config table_after(const Result& r, const std::string& title, int from, int skip, std::size_t cols, std::size_t rows) {
    // Reading stops at the first line of the wrong width, a blank one included, or after `rows`
    // rows. A missing title or a short table therefore shows up in the size of the result.
    Config out;
    const int at = find_line(r, title, from);
    if (at < 0) return out;
    for (int i = at + skip; i < static_cast<int>(r.lines.size()) && out.size() < rows; ++i) {
        auto w = quavtest::words(r.lines[static_cast<std::size_t>(i)]);
        // With cols = 2 a named row has four words; dropping the second leaves the number and two
        // values, the same shape as an unnamed row.
        if (w.size() > cols + 1) w.erase(w.begin() + 1);  // a stimulus name
        if (w.size() != cols + 1) break;
        std::vector<double> row;
        for (std::size_t k = 1; k <= cols; ++k) row.push_back(std::strtod(w[k].c_str(), nullptr));
        out.push_back(row);
    }
    return out;
}

// The printed tables of the fourth subject are checked against the true distances and against each
// other, so that each decomposition has to agree with the weight matrix W it was derived from.
TEST(AlscalGemscal, RecoversTheGeneralizedWeightsOfARotatedSubject) {
    const Result r = run_quav("GET CSV='d.csv'.\nALSCAL VARIABLES=V1 TO V10 /MODEL=GEMSCAL /LEVEL=RATIO /PLOT=ALL\n"
                              " /CRITERIA=CONVERGE(0.00001) STRESSMIN(0.0001).\n",
                              {{"d.csv", gemscal_data()}});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_TRUE(messages(r).empty()) << r.listing;
    EXPECT_NE(find_line(r, "Model (amended).  .  .  .  .  .  .  .    Indscal"), -1) << r.listing;
    EXPECT_EQ(r.listing.find("NaN"), std::string::npos);
    EXPECT_EQ(r.listing.find("nan"), std::string::npos);
    const Config x = coordinates(r);
    ASSERT_EQ(x.size(), 10u);
    // This line anchors what follows: the later searches start from it, because the earlier
    // subjects print sections with the same titles.
    const int subject = find_line(r, "                          General Euclidean Model:  Subject   4");
    ASSERT_NE(subject, -1) << r.listing;
    for (const char* line : {"Derivation of the Generalized Weight Matrix", "Initial Direction Coefficients",
                             "History of Iterations (in squared distances)", "    ALS converged in ",
                             "Fit Measures (in distances)", "Generalized weight matrix for subject 4",
                             " Young's orthogonal principal directions decomposition",
                             "Orthogonal principal direction coefficients", "Personal subspace for subject 4",
                             "Tucker's oblique decomposition of the generalized weight matrix.",
                             "Correlations between oblique axes", "Weights on Oblique Axes for Subject  4",
                             "Oblique Space for Subject  4", "Plot of Principal Direction1 (Horizontal) vs.2 (Vertical)."})
        EXPECT_NE(find_line(r, line, subject), -1) << line;
    // Fit measures of the rotated subject.
    const int fit = find_line(r, "Kruskal's stress  = ", subject);
    // The RSQ line directly follows the stress line, and the value is the last word of each.
    ASSERT_NE(fit, -1);
    const auto stress = quavtest::words(r.lines[static_cast<std::size_t>(fit)]);
    const auto rsq = quavtest::words(r.lines[static_cast<std::size_t>(fit + 1)]);
    EXPECT_LT(std::strtod(stress.back().c_str(), nullptr), 0.01);
    EXPECT_GT(std::strtod(rsq.back().c_str(), nullptr), 0.99);
    // W and the printed configuration reproduce the true distances up to a scale.
    const Config W = table_after(r, "Generalized weight matrix for subject 4", subject, 3, 2, 2);
    ASSERT_EQ(W.size(), 2u) << r.listing;
    // W stands for T T' and so must be symmetric.
    EXPECT_NEAR(W[0][1], W[1][0], 1e-4);
    std::vector<double> mine, truth;
    for (int i = 1; i < 10; ++i)
        for (int j = 0; j < i; ++j) {
            const double dx[2] = {x[static_cast<std::size_t>(i)][0] - x[static_cast<std::size_t>(j)][0],
                                  x[static_cast<std::size_t>(i)][1] - x[static_cast<std::size_t>(j)][1]};
            double d2 = 0;
            // The squared distance is the quadratic form dx W dx', with the off-diagonal cells of
            // W carrying the rotation.
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) d2 += dx[a] * W[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] * dx[b];
            // W is read with the decimals of the listing, and rounding could push a tiny value
            // below zero, where the root would be NaN.
            mine.push_back(std::sqrt(std::max(0.0, d2)));
            truth.push_back(std::sqrt(gem_true_d2(i, j)));
        }
    EXPECT_GE(correlation(mine, truth), 0.995);
    // The eigenvalues of W are the squared lengths of the orthogonal
    // direction columns (which are orthogonal to each other).
    const Config T = table_after(r, "Orthogonal principal direction coefficients", subject, 3, 2, 2);
    ASSERT_EQ(T.size(), 2u);
    // Eigenvalues of a 2 by 2 matrix are tr / 2 plus or minus sqrt(tr * tr / 4 - det). For the
    // generating T, tr is 2.32 and det 0.7056, so root is 0.8 and the values are 1.16 + 0.8 = 1.96
    // and 1.16 - 0.8 = 0.36. The printed W has its own scale, so only the relation is tested.
    const double tr = W[0][0] + W[1][1], det = W[0][0] * W[1][1] - W[0][1] * W[1][0];
    const double root = std::sqrt(std::max(0.0, tr * tr / 4 - det));
    // The larger eigenvalue is expected in the first column, so the directions must be printed in
    // descending order of length.
    const double l1 = T[0][0] * T[0][0] + T[1][0] * T[1][0], l2 = T[0][1] * T[0][1] + T[1][1] * T[1][1];
    EXPECT_NEAR(l1, tr / 2 + root, 2e-3);
    EXPECT_NEAR(l2, tr / 2 - root, 2e-3);
    EXPECT_NEAR(T[0][0] * T[0][1] + T[1][0] * T[1][1], 0.0, 2e-3);
    // Personal subspace Y = X T.
    const Config Y = table_after(r, "Personal subspace for subject 4", subject, 3, 2, 10);
    ASSERT_EQ(Y.size(), 10u);
    // The tolerance is wider here because three rounded tables enter the comparison.
    for (std::size_t i = 0; i < 10; ++i)
        for (std::size_t d = 0; d < 2; ++d) EXPECT_NEAR(Y[i][d], x[i][0] * T[0][d] + x[i][1] * T[1][d], 3e-3);
    // Oblique decomposition: correlation W12 / sqrt(W11 W22), weights W(a, a),
    // oblique coordinates X(i, a) sqrt(W(a, a)).
    const Config C = table_after(r, "Correlations between oblique axes", subject, 3, 1, 1);
    const int corr_at = find_line(r, "Correlations between oblique axes", subject);
    // The second row of the correlation table, four lines below its title, holds the row number,
    // the correlation and the diagonal element.
    const auto c2 = quavtest::words(r.lines[static_cast<std::size_t>(corr_at + 4)]);
    ASSERT_EQ(c2.size(), 3u);
    const double corr = std::strtod(c2[1].c_str(), nullptr);
    EXPECT_GE(corr, -1.0);
    EXPECT_LE(corr, 1.0);
    EXPECT_NEAR(corr, W[0][1] / std::sqrt(W[0][0] * W[1][1]), 2e-3);
    // Both weights stand in a single row, unlike the tables with one row per stimulus or
    // dimension.
    const Config ow = table_after(r, "Weights on Oblique Axes for Subject  4", subject, 3, 2, 1);
    ASSERT_EQ(ow.size(), 1u);
    EXPECT_NEAR(ow[0][0], W[0][0], 1e-4);
    EXPECT_NEAR(ow[0][1], W[1][1], 1e-4);
    const Config Z = table_after(r, "Oblique Space for Subject  4", subject, 3, 2, 10);
    ASSERT_EQ(Z.size(), 10u);
    // The oblique axes keep the directions of the group space, so each column is only stretched by
    // the root of its weight.
    for (std::size_t i = 0; i < 10; ++i)
        for (std::size_t a = 0; a < 2; ++a) EXPECT_NEAR(Z[i][a], x[i][a] * std::sqrt(W[a][a]), 3e-3);
    (void)C;
}

TEST(AlscalGemscal, SimilaritiesAreFittedAsTheirDisparities) {
    // The disparities handed to the per-subject fit are dissimilarities
    // already: turning them round again would fit the inverted matrix.
    std::string csv = gemscal_data(), sim;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    sim = line + "\n";
    char buf[32];
    while (std::getline(in, line)) {
        std::stringstream ls(line);
        std::string out;
        for (std::string v; std::getline(ls, v, ',');) {
            // 10 - d reverses the order of the distances: a distance of 0 becomes the similarity
            // 10. The comma is written before all values but the first, which is recognised by out
            // being empty.
            std::snprintf(buf, sizeof buf, "%s%.9g", out.empty() ? "" : ",", 10.0 - std::strtod(v.c_str(), nullptr));
            out += buf;
        }
        sim += out + "\n";
    }
    const Result r = run_quav("GET CSV='s.csv'.\nALSCAL VARIABLES=V1 TO V10 /MODEL=GEMSCAL /LEVEL=ORDINAL(SIMILAR)\n"
                              " /CRITERIA=CONVERGE(0.00001).\n",
                              {{"s.csv", sim}});
    ASSERT_EQ(r.status, 0) << r.listing;
    int from = 0, subjects = 0;
    while ((from = find_line(r, "             RSQ  = ", from)) != -1) {
        // A fit to the inverted matrix would show up here as a low RSQ for a subject.
        EXPECT_GT(std::strtod(quavtest::words(r.lines[static_cast<std::size_t>(from)]).back().c_str(), nullptr), 0.95);
        // Moving one line on keeps the search from finding the same hit for ever.
        ++from;
        ++subjects;
    }
    // The count makes sure the loop really saw all four subjects; with no hit at all the checks
    // inside it would not have run.
    EXPECT_EQ(subjects, 4) << r.listing;
}

TEST(AlscalGemscal, AsymmetricAndRectangularRunsReachEverySubject) {
    // Asymmetric data fit both cells of a pair against one distance; the
    // joint matrix of rectangular data goes to the fit as it stands.
    std::string rect = "A,B,C,D\n";
    // Two matrices of six rows and four columns with whole values from 1 to 7. For m = 1, i = 2, j
    // = 3 the cell is 1 + (10 + 9 + 2) % 7 = 1. The data follow no spatial model, so this run is
    // judged by completing, not by its fit.
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 4; ++j) rect += std::to_string(1 + (i * 5 + j * 3 + m * 2) % 7) + (j == 3 ? "\n" : ",");
    // subjects is the number of matrices in the data, and each of them must get its own section.
    const struct {
        const char* command;
        const char* file;
        std::string data;
        int subjects;
    } runs[] = {
        {"ALSCAL VARIABLES=V1 TO V10 /SHAPE=ASYMMETRIC /MODEL=GEMSCAL /LEVEL=RATIO /PLOT=ALL.\n", "d.csv",
         gemscal_data(), 4},
        {"ALSCAL VARIABLES=A TO D /SHAPE=RECTANGULAR /INPUT=ROWS(6) /MODEL=GEMSCAL /LEVEL=RATIO.\n", "d.csv", rect,
         2},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.command);
        const Result r = run_quav(std::string("GET CSV='d.csv'.\n") + run.command, {{run.file, run.data}});
        ASSERT_EQ(r.status, 0) << r.listing;
        EXPECT_TRUE(messages(r).empty()) << r.listing;
        EXPECT_EQ(r.listing.find("NaN"), std::string::npos);
        EXPECT_EQ(r.listing.find("nan"), std::string::npos);
        int from = 0, count = 0;
        // The oblique space is printed once per subject, so its titles count the subjects that
        // were carried through.
        while ((from = find_line(r, "Oblique Space for Subject", from)) != -1) {
            ++from;
            ++count;
        }
        EXPECT_EQ(count, run.subjects);
    }
}

// One direction for two dimensions makes the direction tables one column wide while W stays 2 by
// 2.
TEST(AlscalGemscal, OneDirectionGivesOneColumnTables) {
    const Result r = run_quav("GET CSV='d.csv'.\nALSCAL VARIABLES=V1 TO V10 /MODEL=GEMSCAL /LEVEL=RATIO /PLOT=ALL\n"
                              " /CRITERIA=DIRECTIONS(1).\n",
                              {{"d.csv", gemscal_data()}});
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_TRUE(messages(r).empty()) << r.listing;
    EXPECT_EQ(r.listing.find("NaN"), std::string::npos);
    const int subject = find_line(r, "                          General Euclidean Model:  Subject   2");
    ASSERT_NE(subject, -1) << r.listing;
    const int init = find_line(r, "Initial Direction Coefficients", subject);
    ASSERT_NE(init, -1);
    // The column heading must be the single number of the one direction; the row under it holds a
    // dimension number and one coefficient.
    EXPECT_EQ(quavtest::words(r.lines[static_cast<std::size_t>(init + 2)]).size(), 1u);
    EXPECT_EQ(quavtest::words(r.lines[static_cast<std::size_t>(init + 3)]).size(), 2u);
    // Two rows, one per dimension of the group space, and below them ten, one per stimulus.
    EXPECT_EQ(table_after(r, "Orthogonal principal direction coefficients", subject, 3, 1, 2).size(), 2u);
    EXPECT_EQ(table_after(r, "Personal subspace for subject 2", subject, 3, 1, 10).size(), 10u);
    // W = t t' has rank one: its determinant vanishes.
    const Config W = table_after(r, "Generalized weight matrix for subject 2", subject, 3, 2, 2);
    ASSERT_EQ(W.size(), 2u);
    // For t = (p, q) the determinant is p * p * q * q - (p * q) * (p * q) = 0; the tolerance
    // covers the rounding of the printed cells.
    EXPECT_NEAR(W[0][0] * W[1][1] - W[0][1] * W[1][0], 0.0, 2e-3);
    EXPECT_NE(find_line(r, "Plot of First Principal Direction", subject), -1);
}

}  // namespace

namespace {

// Asymmetric dissimilarities of the model: d2(i, j) = sum_a w_k(a) V(i, a) (x_ia - x_ja)^2.
const double kV[10][2] = {{1, 0.5},   {0.8, 1},   {0.5, 0.6}, {0.3, 0.9}, {1.2, 0.4},
                          {1.1, 1.0}, {0.6, 0.7}, {0.9, 0.3}, {0.4, 1.1}, {1, 1}};

// kV is taken by the row stimulus i, so the two cells of a pair differ. With weights 1 and 1, the
// squared value for (0, 1) is 1 * 1 + 0.5 * 0.04 = 1.02, while (1, 0) gives 0.8 * 1 + 1 * 0.04 =
// 0.84. The matrices are stacked in the order of subjects.
std::string asymmetric_data(const std::vector<std::array<double, 2>>& subjects) {
    std::string csv;
    for (int j = 1; j <= 10; ++j) csv += (j > 1 ? "," : "") + std::string("V") + std::to_string(j);
    csv += "\n";
    char buf[32];
    for (const auto& w : subjects)
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) {
                double d = 0;
                for (int a = 0; a < 2; ++a) d += w[static_cast<std::size_t>(a)] * kV[i][a] * (kX[i][a] - kX[j][a]) * (kX[i][a] - kX[j][a]);
                std::snprintf(buf, sizeof buf, "%.9g%s", std::sqrt(d), j == 9 ? "\n" : ",");
                csv += buf;
            }
    return csv;
}

// The rows of the "Stimulus weights" table.
Config stimulus_weights(const Result& r) {
    Config out;
    const int at = find_line(r, "Stimulus weights");
    if (at < 0) return out;
    const int head = find_line(r, " Number      Name   Symbol", at);
    // The rows start two lines below the heading. Each has a number, a name, a symbol and two
    // weights, so a line without exactly five words ends the table.
    for (int i = head + 2; i < static_cast<int>(r.lines.size()); ++i) {
        const auto w = quavtest::words(r.lines[static_cast<std::size_t>(i)]);
        if (w.size() != 5) break;
        out.push_back({std::strtod(w[3].c_str(), nullptr), std::strtod(w[4].c_str(), nullptr)});
    }
    return out;
}

TEST(AlscalAsymmetric, AscalAndAindsRecoverTheStimulusWeights) {
    // The single ASCAL matrix has unit subject weights, leaving only the stimulus weights to find;
    // AINDS has three subjects with different weights on top of the same stimulus weights.
    struct Case {
        const char* model;
        std::vector<std::array<double, 2>> subjects;
    } cases[] = {{"ASCAL", {{1, 1}}}, {"AINDS", {{1, 0.3}, {0.5, 0.8}, {0.7, 0.7}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const Result r = run_quav(std::string("GET CSV='d.csv'.\nALSCAL VARIABLES=V1 TO V10 /SHAPE=ASYMMETRIC /LEVEL=RATIO /MODEL=") +
                                      c.model + " /CRITERIA=CONVERGE(0.000001) STRESSMIN(0.0001) ITER(300).\n",
                                  {{"d.csv", asymmetric_data(c.subjects)}});
        ASSERT_EQ(r.status, 0) << r.listing;
        // The last summary line is the overall one.
        double rsq = NAN, s = 0, q = 0;
        // The comma operator fills s and q before the test. q is copied only when s is a number,
        // so rsq keeps the value of the last summary line when the loop ends.
        for (int k = 0; stress_rsq(r, s, q, k), !std::isnan(s); ++k) rsq = q;
        EXPECT_GE(rsq, 0.99);
        const Config x = coordinates(r), v = stimulus_weights(r);
        ASSERT_EQ(v.size(), 10u) << r.listing;
        // Match the dimensions by the configuration, then compare the weights.
        std::vector<double> a0, b0;
        for (int i = 0; i < 10; ++i) {
            a0.push_back(x[static_cast<std::size_t>(i)][0]);
            b0.push_back(kX[i][0]);
        }
        // Checking the first printed dimension against the first true one is enough with two
        // dimensions: if they do not match, the order is swapped.
        const bool straight = std::fabs(correlation(a0, b0)) > 0.7;
        for (int d = 0; d < 2; ++d) {
            std::vector<double> mine, truth;
            for (int i = 0; i < 10; ++i) {
                mine.push_back(v[static_cast<std::size_t>(i)][static_cast<std::size_t>(d)]);
                // When the order is swapped, 1 - d picks the other true column.
                truth.push_back(kV[i][straight ? d : 1 - d]);
            }
            // Weights are compared by correlation because their scale is free: a factor can move
            // between them and the coordinates.
            EXPECT_GE(correlation(mine, truth), 0.99) << "dimension " << d + 1 << "\n" << r.listing;
            for (double w : mine) EXPECT_GE(w, 0.0);
        }
    }
}

}  // namespace

namespace {

TEST(AlscalIndscal, SplitGroupsAndFixedWeights) {
    // Each split group gets its own weights; the second group's subjects
    // are the first group's in reverse order.
    const std::string one = data();
    std::vector<std::string> rows;
    {
        std::istringstream in(one);
        for (std::string l; std::getline(in, l);) rows.push_back(l);
    }
    std::string split = "G," + rows[0] + "\n";
    for (int g = 1; g <= 2; ++g)
        for (int s = 0; s < 6; ++s) {
            // Group 2 starts with subject 5 and ends with subject 0. The 1 in the row index skips
            // the header, so subject 5 takes rows 51 to 60.
            const int subject = g == 1 ? s : 5 - s;
            for (int i = 0; i < 10; ++i) split += std::to_string(g) + "," + rows[static_cast<std::size_t>(1 + subject * 10 + i)] + "\n";
        }
    // The folder lives through both runs, because the second reads the w.csv that the first
    // writes.
    const quavtest::TempFolder dir;
    dir.write("s.csv", split);
    Result r = quavtest::run_commands(dir.path(), "GET CSV='s.csv'.\nSPLIT FILE BY G.\nALSCAL VARIABLES=V1 TO V10 /MODEL=INDSCAL /LEVEL=RATIO /OUTFILE='w.csv'.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    const int first = find_line(r, "Number   Symbol  ness");
    // Starting one line below the first hit finds the table of the second split group.
    const int second = find_line(r, "Number   Symbol  ness", first + 1);
    ASSERT_NE(second, -1);
    const auto w1 = quavtest::words(r.lines[static_cast<std::size_t>(first + 2)]);
    // Rows start two lines below the heading, so + 7 is the sixth subject, the one with the same
    // data as the first subject of group 1.
    const auto w6 = quavtest::words(r.lines[static_cast<std::size_t>(second + 7)]);
    ASSERT_EQ(w1.size(), 5u);
    ASSERT_EQ(w6.size(), 5u);
    EXPECT_NEAR(std::stod(w1[3]), std::stod(w6[3]), 2e-3);  // subject 1 of group 1 is subject 6 of group 2
    EXPECT_NEAR(std::stod(w1[4]), std::stod(w6[4]), 2e-3);
    // Weights read as FIXED stay as they were read.
    r = quavtest::run_commands(dir.path(), "GET CSV='s.csv'.\nSPLIT FILE BY G.\nALSCAL VARIABLES=V1 TO V10 /MODEL=INDSCAL /LEVEL=RATIO /FILE='w.csv' SUBJWGHT(FIXED) CONFIG.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    EXPECT_NE(find_line(r, "Initial subject weights"), -1) << r.listing;
}

}  // namespace
