// End-to-end checks of FACTOR: quav runs a command file on a small CSV file
// and the numbers of the listing are compared with reference values that an
// independent statistics package computed once (reference.R beside this file;
// its output is frozen below).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kDir = std::string(QUAV_SOURCE_DIR) + "/tests/factor_e2e/";

struct QuavRun {
    int status = -1;
    std::string listing;
    std::vector<std::string> lines;
};

QuavRun run_quav(const std::string& commands, const std::string& extra_options = "") {
    fs::path tmp = fs::temp_directory_path() / ("quav_fe2e_" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    fs::path cmd = tmp / "commands.sps";
    fs::path out = tmp / "listing.txt";
    {
        std::ofstream f(cmd);
        f << commands;
    }
    std::string line = std::string(QUAV_BINARY) + " " + extra_options + " --output " + out.string() + " " +
                       cmd.string() + " 2>/dev/null";
    QuavRun r;
    int rc = std::system(line.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream f(out);
    std::stringstream ss;
    ss << f.rdbuf();
    r.listing = ss.str();
    std::string l;
    std::istringstream is(r.listing);
    while (std::getline(is, l)) r.lines.push_back(l);
    fs::remove_all(tmp);
    return r;
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream is(s);
    std::vector<std::string> w;
    std::string x;
    while (is >> x) w.push_back(x);
    return w;
}

bool is_number(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end != s.c_str() && *end == '\0';
}

// Index of the first line at or after `from` that contains `text`; -1 when none.
int find_line(const QuavRun& r, const std::string& text, int from = 0) {
    for (int i = from; i < static_cast<int>(r.lines.size()); ++i)
        if (r.lines[i].find(text) != std::string::npos) return i;
    return -1;
}

// The rows of a variables-by-factors table that follows the title line: each
// row a variable name followed by numbers.
std::map<std::string, std::vector<double>> table_rows(const QuavRun& r, int title, int max_rows) {
    std::map<std::string, std::vector<double>> rows;
    for (int i = title + 1; i < static_cast<int>(r.lines.size()) && static_cast<int>(rows.size()) < max_rows; ++i) {
        auto w = words(r.lines[i]);
        if (w.size() < 2) continue;
        if (w[0] == "Factor" || w[0] == "Variable" || w[0] == "*") continue;
        std::vector<double> vals;
        bool ok = true;
        for (std::size_t k = 1; k < w.size(); ++k) {
            double v;
            if (w[k] == "*") continue;
            if (!is_number(w[k], v)) { ok = false; break; }
            vals.push_back(v);
        }
        if (!ok) break;
        rows[w[0]] = vals;
    }
    return rows;
}

// Loadings of `nvar` variables v1..v7 by `nf` factors from a table, as columns.
std::vector<std::vector<double>> loadings(const QuavRun& r, const std::string& title, int nvar, int nf, int from = 0) {
    int t = find_line(r, title, from);
    EXPECT_GE(t, 0) << "no " << title;
    std::vector<std::vector<double>> cols(nf, std::vector<double>(nvar, NAN));
    if (t < 0) return cols;
    auto rows = table_rows(r, t, nvar);
    for (int i = 0; i < nvar; ++i) {
        auto it = rows.find("V" + std::to_string(i + 1));
        EXPECT_TRUE(it != rows.end()) << "no row V" << i + 1 << " under " << title;
        if (it == rows.end()) continue;
        EXPECT_EQ(static_cast<int>(it->second.size()), nf);
        for (int k = 0; k < nf && k < static_cast<int>(it->second.size()); ++k) cols[k][i] = it->second[k];
    }
    return cols;
}

// Compares loading columns with reference columns (stored variable by
// variable within a column), up to the order and sign of the columns.
void expect_same_columns(const std::vector<std::vector<double>>& got, const std::vector<double>& ref, int nvar,
                         double tol, const std::string& what) {
    int nf = static_cast<int>(got.size());
    ASSERT_EQ(static_cast<int>(ref.size()), nvar * nf) << what;
    std::vector<bool> used(nf, false);
    for (int k = 0; k < nf; ++k) {
        int best = -1;
        double best_dot = 0.0;
        for (int c = 0; c < nf; ++c) {
            if (used[c]) continue;
            double dot = 0.0;
            for (int i = 0; i < nvar; ++i) dot += got[k][i] * ref[c * nvar + i];
            if (best < 0 || std::fabs(dot) > std::fabs(best_dot)) { best = c; best_dot = dot; }
        }
        used[best] = true;
        double sign = best_dot < 0 ? -1.0 : 1.0;
        for (int i = 0; i < nvar; ++i)
            EXPECT_NEAR(got[k][i], sign * ref[best * nvar + i], tol) << what << " factor " << k + 1 << " variable " << i + 1;
    }
}

// Eigenvalues from the Initial Statistics table (column 5 of each row).
std::vector<double> initial_eigenvalues(const QuavRun& r, int nvar, int from = 0) {
    std::vector<double> ev;
    int t = find_line(r, "Initial Statistics:", from);
    EXPECT_GE(t, 0);
    if (t < 0) return ev;
    for (int i = t + 1; i < static_cast<int>(r.lines.size()) && static_cast<int>(ev.size()) < nvar; ++i) {
        auto w = words(r.lines[i]);
        double v;
        if (w.size() == 7 && w[2] == "*" && is_number(w[4], v)) ev.push_back(v);
    }
    return ev;
}

double number_after(const QuavRun& r, const std::string& text, int from = 0) {
    int i = find_line(r, text, from);
    if (i < 0) return NAN;
    std::string rest = r.lines[i].substr(r.lines[i].find(text) + text.size());
    return std::strtod(rest.c_str(), nullptr);
}

#include "reference_values.inc"

std::string cmd_get(const std::string& file) { return "GET CSV='" + kDir + file + "'.\n"; }

// The checks shared by every case: eigenvalues, the PC loadings and the
// varimax solution of one analysis, against one reference set.
struct Reference {
    const std::vector<double>& eigen;
    const std::vector<double>& pc;
    const std::vector<double>& varimax;
};

void expect_solution(const QuavRun& r, const Reference& ref, int from = 0) {
    auto ev = initial_eigenvalues(r, 7, from);
    ASSERT_EQ(ev.size(), 7u) << r.listing;
    double sum = 0;
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(ev[i], ref.eigen[i], 6e-6) << "eigenvalue " << i + 1;
        sum += ev[i];
    }
    EXPECT_NEAR(sum, 7.0, 5e-5);  // the eigenvalues of a correlation matrix sum to its order
    EXPECT_GE(find_line(r, "PC    extracted   2 factors.", from), 0);
    expect_same_columns(loadings(r, "Factor Matrix:", 7, 2, from), ref.pc, 7, 6e-6, "PC loadings");
    expect_same_columns(loadings(r, "Rotated Factor Matrix:", 7, 2, from), ref.varimax, 7, 2e-5, "varimax");
}

}  // namespace

TEST(FactorEndToEnd, PrincipalComponentsAndVarimaxUnweighted) {
    QuavRun r = run_quav(cmd_get("data30.csv") +
                     "FACTOR VARIABLES=v1 TO v7\n"
                     "  /PRINT=UNIVARIATE INITIAL EXTRACTION ROTATION DET KMO.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    // The spaced title at width 132: 24 pairs, the title, 24 pairs.
    std::string pairs;
    for (int i = 0; i < 24; ++i) pairs += " -";
    EXPECT_GE(find_line(r, pairs + "   F A C T O R   A N A L Y S I S  " + pairs), 0) << r.listing;
    EXPECT_GE(find_line(r, "Analysis number 1   Listwise deletion of cases with missing values"), 0);
    expect_solution(r, {ref_u_eigen, ref_u_pc_loadings, ref_u_varimax});
    int init = find_line(r, "Initial Statistics:");
    int last_row = find_line(r, "V7", init);
    ASSERT_GE(last_row, 0);
    EXPECT_EQ(words(r.lines[last_row]).back(), "100.0");
    EXPECT_GE(find_line(r, "Final Statistics:"), 0);
    EXPECT_GE(find_line(r, "VARIMAX"), 0);
    EXPECT_GE(find_line(r, "Kaiser Normalization"), 0);
    EXPECT_GE(find_line(r, "Factor Transformation Matrix:"), 0);
    EXPECT_NEAR(number_after(r, "Determinant of Correlation Matrix = "), ref_u_det[0], 1e-7);
    EXPECT_NEAR(number_after(r, "Kaiser-Meyer-Olkin Measure of Sampling Adequacy = "), ref_u_kmo[0], 6e-6);
    EXPECT_NEAR(number_after(r, "Bartlett Test of Sphericity = "), ref_u_bartlett[0], 6e-6);
    // Univariate statistics: means and standard deviations of the variables.
    int uni = find_line(r, "Std Dev");
    ASSERT_GE(uni, 0);
    auto rows = table_rows(r, uni, 7);
    for (int i = 0; i < 7; ++i) {
        auto& row = rows["V" + std::to_string(i + 1)];
        ASSERT_GE(row.size(), 2u);
        EXPECT_NEAR(row[0], ref_means[i], 6e-6);
        EXPECT_NEAR(row[1], ref_sds[i], 6e-6);
    }
    EXPECT_NEAR(number_after(r, "Number of Cases  ="), 30.0, 0.0);
}

TEST(FactorEndToEnd, WeightedCasesCountByTheirWeights) {
    QuavRun r = run_quav(cmd_get("data30.csv") + "WEIGHT BY w.\n" +
                     "FACTOR VARIABLES=v1 TO v7 /PRINT=INITIAL EXTRACTION ROTATION DET KMO.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    expect_solution(r, {ref_w_eigen, ref_w_pc_loadings, ref_w_varimax});
    EXPECT_NEAR(number_after(r, "Determinant of Correlation Matrix = "), ref_w_det[0], 1e-7);
    EXPECT_NEAR(number_after(r, "Bartlett Test of Sphericity = "), ref_w_bartlett[0], 6e-6);
}

TEST(FactorEndToEnd, MissingValueTreatments) {
    struct Case {
        const char* keyword;
        Reference ref;
    } cases[] = {
        {"LISTWISE", {ref_lw_eigen, ref_lw_pc_loadings, ref_lw_varimax}},
        {"PAIRWISE", {ref_pw_eigen, ref_pw_pc_loadings, ref_pw_varimax}},
        {"MEANSUB", {ref_ms_eigen, ref_ms_pc_loadings, ref_ms_varimax}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        QuavRun r = run_quav(cmd_get("data30m.csv") + "FACTOR VARIABLES=v1 TO v7 /MISSING=" + c.keyword + ".\n");
        ASSERT_EQ(r.status, 0) << r.listing;
        expect_solution(r, c.ref);
    }
}

TEST(FactorEndToEnd, OneAnalysisPerSplitGroup) {
    QuavRun r = run_quav(cmd_get("data30s.csv") + "SPLIT FILE BY g.\n" + "FACTOR VARIABLES=v1 TO v7.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    int g1 = find_line(r, "Split group 1:");
    int g2 = find_line(r, "Split group 2:");
    ASSERT_GE(g1, 0) << r.listing;
    ASSERT_GT(g2, g1);
    auto ev1 = initial_eigenvalues(r, 7, g1);
    auto ev2 = initial_eigenvalues(r, 7, g2);
    ASSERT_EQ(ev1.size(), 7u);
    ASSERT_EQ(ev2.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(ev1[i], ref_s1_eigen[i], 6e-6);
        EXPECT_NEAR(ev2[i], ref_s2_eigen[i], 6e-6);
    }
}
