// The printer plot: symbols, counting, identity plots, bounds and the page
// window.
#include "fixture.h"
#include "views.h"

namespace {

class Plot : public AlscalFixture {
protected:
    std::vector<std::string> plot(const std::vector<float>& x, const std::vector<float>& y, float xmax, float ymax,
                                  float xmin, float ymin, std::int32_t mode, std::int32_t lines_left = 999999) {
        listing.str("");
        begin("ALSCAL");
        ALS.LINESLFT = lines_left;
        ALSPRPLT(alstest::v(x), alstest::v(y), xmax, ymax, xmin, ymin, static_cast<std::int32_t>(x.size()), mode);
        end();
        std::vector<std::string> out;
        std::istringstream in(listing.str());
        for (std::string l; std::getline(in, l);)
            if (l.find("-+--") != std::string::npos || l.find(":") != std::string::npos || l.find("+") != std::string::npos)
                out.push_back(l);
        return out;
    }
    static int count(const std::vector<std::string>& lines, char c) {
        int n = 0;
        for (std::size_t i = 1; i + 1 < lines.size(); ++i)
            n += static_cast<int>(std::count(lines[i].begin() + 14, lines[i].end() - 1, c));
        return n;
    }
};

TEST_F(Plot, SymbolsAndCounting) {
    // Identifying symbols: point 10 is "A", point 36 is "1" again.
    std::vector<float> x(36), y(36);
    for (int i = 0; i < 36; ++i) {
        x[static_cast<std::size_t>(i)] = -2.0f + 0.1f * i;
        y[static_cast<std::size_t>(i)] = 1.5f;
    }
    auto lines = plot(x, y, 2.5f, 2.25f, -2.5f, -2.25f, 2);
    ASSERT_EQ(lines.size(), 57u);  // ruler, 55 rows, ruler
    EXPECT_EQ(count(lines, 'A'), 1);
    EXPECT_EQ(count(lines, '1'), 2);
    // Counting: two points in one cell show "2", ten or more "M", one on an axis "X".
    std::vector<float> cx = {0.5f, 0.5f}, cy = {0.5f, 0.5f};
    for (int i = 0; i < 10; ++i) {
        cx.push_back(0.9f);
        cy.push_back(0.9f);
    }
    lines = plot(cx, cy, 1, 1, 0, 0, -1);
    EXPECT_EQ(count(lines, '2'), 1);
    EXPECT_EQ(count(lines, 'M'), 1);
    lines = plot({0.0f, 1.0f}, {0.0f, 2.0f}, 2, 2, -2, -2, 3);
    EXPECT_GE(count(lines, 'X'), 1);
}

TEST_F(Plot, IdentityZeroExtentAndPageWindow) {
    // x = y: every point on the centre row, no axes.
    auto lines = plot({-1, 0, 1}, {-1, 0, 1}, 2.5f, 2.25f, -2.5f, -2.25f, 2);
    EXPECT_EQ(count(lines, ':'), 0);
    EXPECT_NE(lines[28].find('1'), std::string::npos);
    // All values 0 with bounds from the data: no division by zero.
    lines = plot({0, 0, 0}, {0, 0, 1}, 1, 1, 1, 1, -1);
    EXPECT_EQ(lines.size(), 57u);
    // 20 lines left: rows 20 to 36 printed (17 rows) with mode 2, 39 to 55 with a negative mode.
    lines = plot({0.1f}, {0.2f}, 2.5f, 2.25f, -2.5f, -2.25f, 2, 20);
    EXPECT_EQ(lines.size(), 2u + 17u);
    EXPECT_EQ(ALS.LINESLFT, 17);
}

}  // namespace
