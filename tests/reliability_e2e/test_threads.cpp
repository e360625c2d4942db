// Both computing methods on one thread and on eight: the same listing,
// character for character, on a file large enough for many batches of the
// case passes (200,000 cases), with weights of 0, 2 and tenths (whose sums
// are rounded, so that another order of the cases would show), weights
// missing or negative, system-missing values in every variable, a
// user-missing code, and split groups that end inside a batch; with every
// statistic that the pass's sums feed, the split-half model and two lists.
// The number of cases is checked against the file.
#include <cstdint>
#include <string>

#include "tests/reliability_e2e/rel_run.h"

namespace {

using namespace rele2e;

constexpr int kCases = 200000;
constexpr int kVars = 8;

struct Generated {
    std::string csv;
    double weighted = 0.0;  // the weights of the cases with every x
};

// g, w, x1 .. x8: x = a case's level plus noise, one decimal; one case in 89
// without one of the x in turn; x2 is 9 in one case in 50 (user-missing when
// declared); group 1 the first 130,001 cases.
Generated generate() {
    Generated out;
    out.csv = "g,w";
    for (int j = 1; j <= kVars; ++j) out.csv += ",x" + std::to_string(j);
    out.csv += "\n";
    std::uint32_t s = 97531;
    auto next = [&s](std::uint32_t m) {
        s = s * 1103515245u + 12345u;
        return (s >> 16) % m;
    };
    const char* weights[8] = {"1", "2", "0", "0.1", "0.3", "0.7", "", "-1"};
    const double weight_values[8] = {1, 2, 0, 0.1, 0.3, 0.7, 0, 0};
    for (int i = 0; i < kCases; ++i) {
        const std::uint32_t wi = next(8);
        const int level = static_cast<int>(next(40));
        std::string row = std::string(i < 130001 ? "1" : "2") + "," + weights[wi];
        const bool gap = i % 89 == 0;
        for (int j = 0; j < kVars; ++j) {
            row += ",";
            if (gap && j == (i / 89) % kVars) continue;
            if (j == 1 && next(50) == 0) {
                row += "9";
                continue;
            }
            const int v = level + static_cast<int>(next(30));
            row += std::to_string(v / 10) + "." + std::to_string(v % 10);
        }
        if (!gap) out.weighted += weight_values[wi];
        out.csv += row + "\n";
    }
    return out;
}

TEST(ReliabilityThreads, OneAndEightThreadsGiveTheSameListing) {
    const Generated data = generate();
    const std::string lists =
        "/VARIABLES=x1 TO x8 /SCALE(A)=x1 TO x6 /SCALE(B)=x3 TO x8 /MODEL=SPLIT /SCALE(C)=x2 x4 x5 x7 /MODEL=SPLIT(1)"
        " /VARIABLES=x2 TO x6 /SCALE(D)=ALL";
    struct Method {
        const char* subcommands;
        const char* banner;
    };
    // The space saver with every statistic it computes, and the covariance
    // method with all of them.
    const Method methods[] = {
        {" /STATISTICS=DESCRIPTIVES SCALE ANOVA TUKEY /SUMMARY=TOTAL", "Method 1 (space saver)"},
        {" /MODEL=GUTTMAN /STATISTICS=ALL /SUMMARY=ALL /METHOD=COV", "Method 2 (covariance matrix)"}};
    struct Way {
        const char* name;
        const char* before;  // commands before RELIABILITY
    };
    const Way ways[] = {{"whole", ""}, {"user missing", "MISSING VALUES x2 (9).\n"}, {"split", "SPLIT FILE BY g.\n"}};
    for (const Way& way : ways) {
        for (const Method& method : methods) {
            std::string listing[2];
            for (int t = 0; t < 2; ++t) {
                const Listing r = run(std::string("GET CSV='t.csv'.\nWEIGHT BY w.\n") + way.before + "RELIABILITY " +
                                          lists + method.subcommands + ".\n",
                                      {}, {{"t.csv", data.csv}}, {"--threads", t == 0 ? "1" : "8"});
                ASSERT_EQ(r.status, 0) << r.listing;
                listing[t] = r.listing;
                if (way.before[0] == '\0') {
                    EXPECT_NEAR(number_after(r, "N of Cases ="), data.weighted, 0.051) << method.banner;
                }
            }
            EXPECT_EQ(listing[1], listing[0]) << way.name << ", " << method.banner;
            EXPECT_NE(listing[0].find(method.banner), std::string::npos) << way.name << ", " << method.banner;
            EXPECT_NE(listing[0].find("Deleted"), std::string::npos) << way.name << ", " << method.banner;
        }
    }
}

}  // namespace
