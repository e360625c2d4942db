// The stepwise selection's entry order under each criterion, against a plain
// forward selection written from the criteria's definitions
// (stepwise_orders.R, frozen in stepwise_orders.inc), on generated data where
// the orders differ from each other.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/common/quav_process.h"

namespace {

const std::vector<std::pair<std::string, std::vector<int>>> kOrders = {
#include "stepwise_orders.inc"
};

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

TEST(DscStepwiseOrder, EachCriterionEntersAsTheForwardSelection) {
    ASSERT_EQ(kOrders.size(), 5u);
    for (const auto& [method, order] : kOrders) {
        const quavtest::Result r = quavtest::run_quav(
            "GET CSV='" + kData + "'.\nDISCRIMINANT GROUPS=g(1,4) /VARIABLES=x1 to x6 /METHOD=" + method + ".\n", {},
            {.output = true});
        ASSERT_EQ(r.status, 0) << method << "\n" << r.listing;
        std::vector<std::string> want;
        for (int v : order) want.push_back("X" + std::to_string(v));
        EXPECT_EQ(steps(r), want) << method << "\n" << r.listing;
    }
    // The orders differ from each other already in their first three steps.
    for (std::size_t a = 0; a < kOrders.size(); ++a)
        for (std::size_t b = a + 1; b < kOrders.size(); ++b)
            EXPECT_NE(std::vector<int>(kOrders[a].second.begin(), kOrders[a].second.begin() + 3),
                      std::vector<int>(kOrders[b].second.begin(), kOrders[b].second.begin() + 3));
}

}  // namespace
