// An in-process session for the 2SLS tests: the listing captured, the
// messages logged, the data files of this folder, and readers of the
// listing's tables and of the model store's records.
#pragma once

#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/loop.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/modelstore.h"
#include "host/regression.h"
#include "host/session.h"
#include "host/workfile.h"

namespace tsls_test {

struct RefEquation {
    std::vector<std::string> names;
    std::vector<double> b, se, t, sig, beta;
    std::array<double, 4> constant;
    double sigma, rss, ssreg;
    double r2, adj, F, sigF;
    std::vector<double> cov, cor, fitted, resid;
};

inline const std::string kDir = std::string(QUAV_SOURCE_DIR) + "/tests/tsls/";

inline std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream in(line);
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

inline double number(const std::string& s) {
    if (s == ".") return NAN;
    return std::stod(s);
}

class Session : public quavtest::SessionFixture {
protected:
    Session() : SessionFixture({.workspace_bytes = 64u << 20}) {}

    void prepare_test() override {
        loop_ = std::make_unique<quav::CommandLoop>();
        loop_->workspace().set_checked(true);
    }
    void finish_test() override {
        loop_.reset();
        CMNTIM.TIM0284 = 0;
    }
    // Runs command text; the listing it printed and the numbers it reported.
    std::string run(const std::string& text) {
        listing.str("");
        before_ = quav::message_log().size();
        loop_->run_text(text);
        return listing.str();
    }
    std::vector<std::int32_t> numbers() const {
        std::vector<std::int32_t> n;
        for (std::size_t i = before_; i < quav::message_log().size(); ++i) n.push_back(quav::message_log()[i].number);
        return n;
    }
    void get(const std::string& file) {
        run("GET CSV='" + kDir + file + "'.");
        ASSERT_TRUE(numbers().empty()) << file;
    }
    std::unique_ptr<quav::CommandLoop> loop_;
    std::size_t before_ = 0;
};

// The lines of a listing.
inline std::vector<std::string> lines(const std::string& listing) {
    std::vector<std::string> out;
    std::istringstream in(listing);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Index of the first line at or after from that begins with text; -1 none.
inline int find(const std::vector<std::string>& ls, const std::string& text, int from = 0) {
    for (int i = from; i < static_cast<int>(ls.size()); ++i)
        if (ls[i].compare(0, text.size(), text) == 0) return i;
    return -1;
}

// The number after a label on a line that begins with it.
inline double value_after(const std::vector<std::string>& ls, const std::string& label, int from = 0) {
    int i = find(ls, label, from);
    if (i < 0) return NAN;
    return number(words(ls[i].substr(label.size()))[0]);
}

// Checks a printed value against a reference to the printed decimals.
inline void near_printed(double printed, double expect, int decimals, const std::string& what) {
    const double tol = 0.5 * std::pow(10.0, -decimals) * 1.0001 + std::fabs(expect) * 1e-12;
    EXPECT_NEAR(printed, expect, tol) << what;
}

// One equation's block in the listing from its "Equation number:" line:
// checks the summary, ANOVA, coefficient rows and the matrices.
inline void check_block(const std::vector<std::string>& ls, int eqline, const RefEquation& r, bool constant = true,
                        bool covariance = true) {
    ASSERT_GE(eqline, 0);
    const int n = static_cast<int>(r.names.size());
    near_printed(value_after(ls, "Multiple R", eqline), std::sqrt(r.r2), 5, "Multiple R");
    near_printed(value_after(ls, "R Square", eqline), r.r2, 5, "R Square");
    near_printed(value_after(ls, "Adjusted R Square", eqline), r.adj, 5, "Adjusted R Square");
    near_printed(value_after(ls, "Standard Error", eqline), r.sigma, 5, "Standard Error");
    auto reg = words(ls[find(ls, "Regression", eqline)]);
    auto res = words(ls[find(ls, "Residuals", eqline)]);
    near_printed(number(reg[2]), r.ssreg, 5, "SSreg");
    near_printed(number(res[2]), r.rss, 5, "RSS");
    auto f = words(ls[find(ls, "F =", eqline)]);
    near_printed(number(f[2]), r.F, 5, "F");
    near_printed(number(f[6]), r.sigF, 4, "Signif F");
    int t = find(ls, "------------------ Variables in the Equation", eqline);
    ASSERT_GE(t, 0);
    EXPECT_EQ(ls[t], "------------------ Variables in the Equation ------------------");
    EXPECT_EQ(ls[t + 1], "Variable              B        SE B       Beta         T  Sig T");
    for (int j = 0; j < n; ++j) {
        const std::string& row = ls[t + 2 + j];
        auto w = words(row);
        ASSERT_EQ(w.size(), 6u) << row;
        EXPECT_EQ(w[0], r.names[j]);
        near_printed(number(w[1]), r.b[j], 6, "B " + r.names[j]);
        near_printed(number(w[2]), r.se[j], 6, "SE B " + r.names[j]);
        near_printed(number(w[3]), r.beta[j], 6, "Beta " + r.names[j]);
        near_printed(number(w[4]), r.t[j], 3, "T " + r.names[j]);
        near_printed(number(w[5]), r.sig[j], 4, "Sig T " + r.names[j]);
    }
    if (constant) {
        auto w = words(ls[t + 2 + n]);
        ASSERT_EQ(w.size(), 5u) << ls[t + 2 + n];
        EXPECT_EQ(w[0], "(Constant)");
        near_printed(number(w[1]), r.constant[0], 6, "constant");
        near_printed(number(w[2]), r.constant[1], 6, "constant SE");
        near_printed(number(w[3]), r.constant[2], 3, "constant T");
        near_printed(number(w[4]), r.constant[3], 4, "constant Sig T");
    }
    for (int which = 0; which < (covariance ? 2 : 1); ++which) {
        int m = find(ls, which == 0 ? "Correlation Matrix of Parameter Estimates" : "Covariance Matrix of Parameter Estimates",
                     eqline);
        ASSERT_GE(m, 0);
        const auto& ref = which == 0 ? r.cor : r.cov;
        int row = m + 3;  // past the title, a blank line and the column line
        for (int i = 0; i < n; ++i) {
            while (row < static_cast<int>(ls.size()) && (words(ls[row]).empty() || words(ls[row])[0] != r.names[i])) ++row;
            ASSERT_LT(row, static_cast<int>(ls.size()));
            auto w = words(ls[row]);
            ASSERT_EQ(static_cast<int>(w.size()), i + 2) << ls[row];
            for (int j = 0; j <= i; ++j) near_printed(number(w[j + 1]), ref[j * n + i], 4, "matrix");
        }
    }
}

// The parts of the split results records of the last model stored: per
// group, per equation, its status and coefficients (by ordered position).
struct EquationPart {
    std::int32_t status = 0, m0 = 0, mp = 0;
    std::vector<std::int32_t> flags;
    std::vector<double> coef;
};
struct GroupRecord {
    double N = 0, Nu = 0;
    std::int32_t split_status = 0;
    std::vector<EquationPart> eqs;
};
// nunion: the union count of the command; neq its equations.
inline std::vector<GroupRecord> split_records(std::int32_t nunion, std::int32_t neq, std::vector<std::int32_t>* directory = nullptr) {
    std::vector<GroupRecord> out;
    const auto& models = quav::stored_models();
    if (models.empty()) return out;
    const std::vector<std::int32_t>& c = quav::model_store_cells();
    std::int32_t d = models.back().directory;  // header position
    std::int32_t at = d + 7;                   // 1-based content start
    const std::int32_t C = c[at - 1];
    for (std::int32_t e = 0; e < C; ++e) {
        const std::int32_t kind = c[at + 2 * e], pos = c[at + 2 * e + 1];
        if (directory) directory->push_back(kind);
        if (kind != 4) continue;
        std::int32_t p = pos + 7 - 1;  // 0-based
        auto real = [&](std::int32_t q) {
            double v;
            std::memcpy(&v, &c[q], 8);
            return v;
        };
        GroupRecord g;
        g.N = real(p);
        g.Nu = real(p + 2);
        p += 6 + nunion;
        g.split_status = c[p++];
        for (std::int32_t i = 0; i < neq; ++i) {
            EquationPart ep;
            ep.status = c[p];
            ep.m0 = c[p + 1];
            ep.mp = c[p + 2];
            p += 3;
            for (std::int32_t a = 0; a < ep.m0; ++a) ep.flags.push_back(c[p++]);
            for (std::int32_t a = 0; a < ep.m0; ++a, p += 2) ep.coef.push_back(real(p));
            p += 2 * ep.m0 * ep.m0;
            g.eqs.push_back(ep);
        }
        out.push_back(g);
    }
    return out;
}

}  // namespace tsls_test
