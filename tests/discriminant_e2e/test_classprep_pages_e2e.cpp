// End-to-end check of the rank table of the separate-groups test over page
// breaks: many groups of two cases each have rank 1 of 2 functions, so each
// has a line of the functions dropped after its rank line.  A page full
// before a group's rank line brings the table's header again; a page full
// before a line of functions dropped does not (that line continues its
// group's line).
#include <string>

#include "dsc_run.h"

namespace {

using namespace de2e;

// Groups 1..3 of six cases around (2g, g); groups 4..28 of two cases each.
std::string pairs_data() {
    const double dx[] = {0, 1, 0.3, 1.4, 0.7, -0.5}, dy[] = {0, 0.5, 1.2, 1.1, -0.4, 0.6};
    std::string t = "g,x1,x2\n";
    for (int g = 1; g <= 3; ++g)
        for (int c = 0; c < 6; ++c)
            t += std::to_string(g) + "," + std::to_string(2 * g + dx[c]) + "," + std::to_string(g + dy[c]) + "\n";
    for (int g = 4; g <= 28; ++g) {
        t += std::to_string(g) + "," + std::to_string(0.3 * g) + "," + std::to_string(1 + 0.1 * g) + "\n";
        t += std::to_string(g) + "," + std::to_string(0.3 * g + 1) + "," + std::to_string(1.5 + 0.1 * g) + "\n";
    }
    return t;
}

bool page_break(const std::string& l) { return !l.empty() && l[0] == '\f'; }

// Line i is the first printed on its page (only empty lines before it).
bool first_on_page(const Listing& r, int i) {
    for (int k = i - 1; k >= 0; --k) {
        if (page_break(r.lines[k])) return true;
        if (!r.lines[k].empty()) return false;
    }
    return false;
}

}  // namespace

TEST(DiscriminantTables, RankTableOverPageBreaks) {
    const std::string kHeader = "   Group Label                     Rank    Log determinant";
    const std::string kDropped = "          Functions dropped:    2";
    int dropped_after_break = 0, header_after_break = 0;
    for (int length = 24; length <= 44; ++length) {
        Listing r = run("SET LENGTH=" + std::to_string(length) +
                            ".\nGET CSV='p.csv'.\nDISCRIMINANT GROUPS=g(1,28) /VARIABLES=x1 x2 /CLASSIFY=SEPARATE "
                            "/STATISTICS=TABLE.\n",
                        {{"p.csv", pairs_data()}});
        ASSERT_EQ(r.status, 0) << r.listing;
        const int t = find_line(r, "Test of equality of covariance of the canonical discriminant functions");
        ASSERT_GE(t, 0) << r.listing;
        int dropped = 0;
        for (int i = t + 1; i < static_cast<int>(r.lines.size()); ++i) {
            const std::string& l = r.lines[i];
            if (l.rfind("   Pooled within-groups", 0) == 0) break;
            if (l == kDropped) {
                ++dropped;
                // Right after its group's rank line, or first on a new page.
                const std::string& before = r.lines[i - 1];
                if (page_break(before)) ++dropped_after_break;
                else EXPECT_EQ(before.back(), '*') << "length " << length << "\n" << r.listing;
            }
            if (l == kHeader && first_on_page(r, i)) {
                ++header_after_break;
                // The header again only before a group's rank line.
                ASSERT_LT(i + 1, static_cast<int>(r.lines.size()));
                EXPECT_NE(r.lines[i + 1], kDropped) << "length " << length << "\n" << r.listing;
            }
        }
        EXPECT_EQ(dropped, 25) << "length " << length << "\n" << r.listing;
    }
    // Both kinds of page break happened in the lengths tried.
    EXPECT_GT(dropped_after_break, 0);
    EXPECT_GT(header_after_break, 0);
}
