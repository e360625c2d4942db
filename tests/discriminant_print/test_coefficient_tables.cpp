// The coefficient printers of DISCRIMINANT: the rows x functions table with
// its marks, the transformation matrix of a rotation and the group
// centroids, line by line as their layouts give them
// (values right-justified in their fields, no leading zero before the
// point), with the header shown again on a new page when the page fills.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/listing.h"
#include "tests/discriminant_parse/fixture.h"

namespace {

// The dictionary of the parse tests: G, X1..X4, S1.
class CoefficientTables : public DscFixture {
protected:
    std::int32_t saved_length = 0;

    void prepare_test() override {
        DscFixture::prepare_test();
        dsc_defaults();
        DSC.DAWIDTH = 79;
        saved_length = CMNGLB.GLBPGLEN;
    }
    void finish_test() override {
        CMNGLB.GLBPGLEN = saved_length;
        quav::listing_reset();
        dsc_defaults();
    }
    void page_length(std::int32_t n) {
        CMNGLB.GLBPGLEN = n;
        quav::listing_reset();
    }
    // The listing's lines without their trailing blanks, a page break as "<FF>".
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream in(listing.str());
        for (std::string l; std::getline(in, l);) {
            while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
            v.push_back(l == "\f" ? "<FF>" : l);
        }
        return v;
    }
    // A checked view of the whole vector.
    template <class T>
    static quav::View<T> view(std::vector<T>& v) {
        return quav::View<T>(v.data(), static_cast<std::int64_t>(v.size()), true);
    }
};

// A field of width w holding text at its right.
std::string right(const std::string& text, std::size_t w) { return std::string(w - text.size(), ' ') + text; }

TEST_F(CoefficientTables, TransformationMatrixUnderThePercentages) {
    page_length(1000);
    std::vector<double> pct = {60.0, 40.0}, t = {0.8, 0.6, -0.6, 0.8};  // T by column
    dsc::print_transformation(view(pct), view(t), 2);
    const std::vector<std::string> expect = {
        "", "", "", "Varimax rotation transformation matrix", "",
        "             Func  1    Func  2", "",
        "% Variance     60.00      40.00", "",
        "Func   1      .80000    -.60000",
        "Func   2      .60000     .80000"};
    EXPECT_EQ(lines(), expect);
}

// Fourteen lines a page: the title and the header take nine, five rows fill
// the page, and the sixth row begins a new one under the header again.
TEST_F(CoefficientTables, TransformationHeaderAgainOnANewPage) {
    page_length(14);
    const int k = 6;
    std::vector<double> pct(k, 100.0 / k), t(k * k, 0.0);
    for (int j = 0; j < k; ++j) t[j * k + j] = 1.0;
    dsc::print_transformation(view(pct), view(t), k);
    std::string header(9, ' '), percentages = "% Variance";
    for (int f = 1; f <= k; ++f) {
        header += "    Func" + right(std::to_string(f), 3);
        percentages += right("16.67", f == 1 ? 10 : 11);
    }
    auto row = [&](int l) {
        std::string s = "Func" + right(std::to_string(l), 4);
        for (int f = 1; f <= k; ++f) s += right(f == l ? "1.00000" : ".00000", f == 1 ? 12 : 11);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    std::vector<std::string> expect = {"", "", "", "Varimax rotation transformation matrix",
                                       "", header, "", percentages, ""};
    for (int l = 1; l <= 5; ++l) expect.push_back(row(l));
    for (const std::string& s : {std::string("<FF>"), std::string(), header, std::string(), percentages,
                                 std::string(), row(6)})
        expect.push_back(s);
    EXPECT_EQ(lines(), expect);
}

// A group of no weight has no centroid and no row.
TEST_F(CoefficientTables, CentroidsLeaveOutAGroupOfNoWeight) {
    page_length(1000);
    DSC.DANGROUP = 3;
    DSC.DANEGRP = 2;
    DSC.DAGRPLO = 1;
    std::vector<double> weights = {10.0, 0.0, 5.0}, centroids = {-1.25, 0.0, 2.5};
    DscGroupData g;
    g.weights = view(weights);
    dsc::print_centroids(ws, g, view(centroids), 1);
    const std::vector<std::string> expect = {
        "", "", "", "Canonical discriminant functions evaluated at group means (group centroids)", "",
        "   Group      Func   1", "",
        "       1      -1.25000",
        "       3       2.50000"};
    EXPECT_EQ(lines(), expect);
}

// The rows in the order of their largest function, by its absolute value
// within each function; each largest value marked, an empty line between the
// groups of rows, and the note under the table.
TEST_F(CoefficientTables, StructureMatrixMarksAndGroupsTheLargestFunction) {
    page_length(1000);
    DSC.DANFUNC = 2;
    // Rows X1, X2, X3 (dictionary positions 2, 3, 4) by column.
    std::vector<double> m = {0.9, 0.2, -0.5, 0.1, -0.7, 0.3};
    std::vector<std::int32_t> varlist = {2, 3, 4}, anavars = {1, 2, 3}, order(3), largest(3);
    DSCORDER(3, 2, 3, view(m), view(largest), view(order));
    EXPECT_EQ(order, (std::vector<std::int32_t>{1, 3, 2}));
    EXPECT_EQ(largest, (std::vector<std::int32_t>{1, 2, 1}));
    DSCSTRUC(ws, view(m), 3, 3, view(order), view(anavars), view(varlist), true, view(largest));
    auto row = [](const std::string& name, const std::string& a, bool mark_a, const std::string& b, bool mark_b) {
        std::string s = name + std::string(8 - name.size(), ' ') + "  " + right(a, 10) + (mark_a ? "*" : " ") +
                        right(b, 10) + (mark_b ? "*" : "");
        while (s.back() == ' ') s.pop_back();
        return s;
    };
    const std::vector<std::string> expect = {
        "", "             Func  1    Func  2", "",
        row("X1", ".90000", true, ".10000", false),
        row("X3", "-.50000", true, ".30000", false),
        "",
        row("X2", ".20000", false, "-.70000", true),
        "", "* denotes largest absolute correlation between each variable and any",
        "discriminant function."};
    EXPECT_EQ(lines(), expect);
}

}  // namespace
