// The stepwise selection under each criterion, against a plain forward
// selection written from the criteria's definitions (stepwise_orders.R,
// frozen in stepwise_orders.inc), on generated data where the orders differ
// from each other: the entry order, and after each step Wilks' lambda, the
// criterion and the closest pair of groups as printed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/common/quav_process.h"

namespace {

struct Reference {
    std::string method;
    std::vector<int> order;
    std::vector<double> lambda, criterion;
    std::vector<int> group_a, group_b;  // the closest pair (MAHAL, MAXMINF)
};

const std::vector<Reference> kOrders = {
#include "stepwise_orders.inc"
};

// The criterion's line after a step: its label, the words before its value,
// and the decimals printed.
struct CriterionLine {
    const char* method;
    const char* label;
    std::size_t skip;
    int decimals;
} const kLines[] = {
    {"RAO", "Rao's V ", 2, 5},
    {"MAHAL", " Minimum D squared ", 3, 6},
    {"MAXMINF", "Minimum F ", 2, 5},
    {"MINRESID", "Residual variance ", 2, 5},
};

// The numbers among the words of a line after its first skip words.
std::vector<double> numbers(const std::string& line, std::size_t skip) {
    std::vector<double> v;
    const auto w = quavtest::words(line);
    for (std::size_t k = skip; k < w.size(); ++k) {
        double x;
        if (quavtest::is_number(w[k], x)) v.push_back(x);
    }
    return v;
}

void expect_printed(double got, double ref, int decimals, const std::string& what) {
    EXPECT_NEAR(got, ref, 0.5 * std::pow(10.0, -decimals) + 1e-9 * std::fabs(ref)) << what;
}

const std::string kData = std::string(QUAV_SOURCE_DIR) + "/tests/discriminant_kernels/stepwise.csv";

// The names of the "At step n, NAME was included" lines, in order; a
// removal adds "-NAME".
std::vector<std::string> steps(const quavtest::Result& r) {
    std::vector<std::string> out;
    for (const std::string& l : r.lines) {
        const auto at = l.find("At step ");
        if (at == std::string::npos) continue;
        const auto w = quavtest::words(l.substr(at));
        if (w.size() < 4) continue;
        if (l.find("was included in the analysis.") != std::string::npos) out.push_back(w[3]);
        else if (l.find("was removed from the analysis.") != std::string::npos) out.push_back("-" + w[3]);
    }
    return out;
}

TEST(DscStepwiseOrder, EachCriterionStepsAsTheForwardSelection) {
    ASSERT_EQ(kOrders.size(), 5u);
    for (const Reference& ref : kOrders) {
        const std::string& method = ref.method;
        const std::vector<int>& order = ref.order;
        const quavtest::Result r = quavtest::run_quav(
            "GET CSV='" + kData + "'.\nDISCRIMINANT GROUPS=g(1,4) /VARIABLES=x1 to x6 /METHOD=" + method + ".\n", {},
            {.output = true});
        ASSERT_EQ(r.status, 0) << method << "\n" << r.listing;
        std::vector<std::string> want;
        for (int v : order) want.push_back("X" + std::to_string(v));
        ASSERT_EQ(steps(r), want) << method << "\n" << r.listing;
        const CriterionLine* cl = nullptr;
        for (const CriterionLine& c : kLines)
            if (method == c.method) cl = &c;
        for (std::size_t s = 0; s < order.size(); ++s) {
            const std::string what = method + " step " + std::to_string(s + 1);
            const int at = quavtest::find_line(r, "At step " + std::to_string(s + 1) + ",");
            ASSERT_GE(at, 0) << what;
            const int wl = quavtest::find_line(r, "Wilks' Lambda ", at);
            ASSERT_GE(wl, 0) << what;
            expect_printed(numbers(r.lines[wl], 2).at(0), ref.lambda[s], 5, what + ": Wilks' lambda");
            if (cl == nullptr) continue;
            const int c = quavtest::find_line(r, cl->label, at);
            ASSERT_GE(c, 0) << what;
            const std::vector<double> v = numbers(r.lines[c], cl->skip);
            expect_printed(v.at(0), ref.criterion[s], cl->decimals, what + ": " + cl->label);
            if (ref.group_a[s] == 0) continue;
            ASSERT_GE(v.size(), 3u) << r.lines[c];
            EXPECT_EQ(v[v.size() - 2], ref.group_a[s]) << what << ": " << r.lines[c];
            EXPECT_EQ(v[v.size() - 1], ref.group_b[s]) << what << ": " << r.lines[c];
        }
    }
    // The orders differ from each other already in their first three steps.
    for (std::size_t a = 0; a < kOrders.size(); ++a)
        for (std::size_t b = a + 1; b < kOrders.size(); ++b)
            EXPECT_NE(std::vector<int>(kOrders[a].order.begin(), kOrders[a].order.begin() + 3),
                      std::vector<int>(kOrders[b].order.begin(), kOrders[b].order.begin() + 3));
}

}  // namespace
