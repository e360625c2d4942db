// Matrix materials through the built program: a correlation matrix written
// by one FACTOR command and read by the next gives the raw-data loadings; a
// factor matrix read back and rotated gives the raw run's rotated matrix;
// split groups and the working file (`*`) round-trip; a failed command
// leaves the working file alone; and bad matrix files stop the command with
// their message and nothing else.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/quav_process.h"

namespace {

namespace fs = std::filesystem;

using quavtest::count_of;
using quavtest::Result;

class MatrixRoundTrip : public quavtest::FolderTest {
protected:
    void SetUp() override { write("data.csv", data()); }

    // 40 cases of five variables on two underlying factors, split into two
    // groups by g, with a little noise; v5 has two missing values.
    static std::string data() {
        std::ostringstream s;
        s.precision(17);
        s << "g,v1,v2,v3,v4,v5\n";
        for (int c = 0; c < 40; ++c) {
            const double f1 = std::sin(0.7 * c + 0.3), f2 = std::cos(1.3 * c);
            s << (c < 20 ? 1 : 2);
            for (int i = 0; i < 5; ++i) {
                const double x = (i < 3 ? f1 : f2) * (1.0 + 0.1 * i) + 0.35 * std::sin(2.1 * c * (i + 3) + i);
                if (i == 4 && (c == 5 || c == 27))
                    s << ",";
                else
                    s << "," << x;
            }
            s << "\n";
        }
        return s.str();
    }

    // The numeric fields of a matrix file's rows, row by row (the header and
    // the text fields left out).
    std::vector<std::vector<double>> numbers(const std::string& name) const {
        std::vector<std::vector<double>> rows;
        std::istringstream in(read(name));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::vector<double> row;
            std::istringstream fields(line);
            for (std::string f; std::getline(fields, f, ',');) {
                char* end = nullptr;
                const double x = std::strtod(f.c_str(), &end);
                if (!f.empty() && end == f.c_str() + f.size()) row.push_back(x);
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The rows of each table under the title (a line of its own): the lines
    // that begin with a name, from the first after the title's header to the
    // empty line that ends them.
    static std::vector<std::string> blocks(const std::string& text, const std::string& title) {
        std::vector<std::string> out;
        std::istringstream in(text);
        std::string line, rows;
        enum { Outside, Header, Rows } state = Outside;
        while (std::getline(in, line)) {
            const bool named = !line.empty() && line[0] != ' ';
            if (line == title) {
                state = Header;
                rows.clear();
            } else if (state == Header && named) {
                state = Rows;
                rows = line + "\n";
            } else if (state == Rows) {
                if (named) {
                    rows += line + "\n";
                } else {
                    out.push_back(rows);
                    state = Outside;
                }
            }
        }
        if (state == Rows) out.push_back(rows);
        return out;
    }
};

void expect_same_numbers(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b,
                         double tolerance) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].size(), b[i].size()) << "row " << i;
        for (std::size_t j = 0; j < a[i].size(); ++j) EXPECT_NEAR(a[i][j], b[i][j], tolerance) << i << "," << j;
    }
}

TEST_F(MatrixRoundTrip, CorrelationMatrixGivesTheRawDataLoadings) {
    const Result r = run(
        "GET CSV='data.csv'.\n"
        "FACTOR VARIABLES=v1 TO v5 /MATRIX=OUT(COR='cor.csv').\n"
        "FACTOR VARIABLES=v1 TO v5 /MATRIX=OUT(FAC='raw.csv').\n"
        "FACTOR MATRIX=IN(COR='cor.csv') OUT(FAC='fromcor.csv').\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    EXPECT_EQ(count_of(r.listing, "Correlation matrix written to the "), 1) << r.listing;
    EXPECT_NE(r.listing.find("cor.csv file."), std::string::npos);
    const std::string cor = read("cor.csv");
    EXPECT_EQ(cor.rfind("ROWTYPE_,VARNAME_,V1,V2,V3,V4,V5\nMEAN,,", 0), 0u) << cor;
    EXPECT_EQ(count_of(cor, "\nSTDDEV,,"), 1);
    EXPECT_EQ(count_of(cor, "\nN,,38,38,38,38,38\n"), 1) << cor;  // listwise: two cases lack v5
    EXPECT_EQ(count_of(cor, "\nCORR,V"), 5);
    const auto raw = numbers("raw.csv");
    ASSERT_FALSE(raw.empty());
    expect_same_numbers(raw, numbers("fromcor.csv"), 1e-10);
    // The two runs print the same Factor Matrix.
    const auto printed = blocks(r.listing, "Factor Matrix:");
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(count_of(printed[1], "\n"), 5) << printed[1];
    EXPECT_EQ(printed[1], printed[2]);
}

TEST_F(MatrixRoundTrip, FactorMatrixRotatesAsInTheRawRun) {
    const Result r = run(
        "GET CSV='data.csv'.\n"
        "FACTOR VARIABLES=v1 TO v5 /MATRIX=OUT(FAC='fac.csv') /ROTATION=VARIMAX.\n"
        "FACTOR MATRIX=IN(FAC='fac.csv') /ROTATION=VARIMAX.\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    EXPECT_EQ(count_of(r.listing, "Factor matrix written to the "), 1);
    const auto rotated = blocks(r.listing, "Rotated Factor Matrix:");
    ASSERT_EQ(rotated.size(), 2u) << r.listing;
    EXPECT_EQ(count_of(rotated[0], "\n"), 5) << rotated[0];
    EXPECT_EQ(rotated[0], rotated[1]);
    const auto transform = blocks(r.listing, "Factor Transformation Matrix:");
    ASSERT_EQ(transform.size(), 2u);
    EXPECT_EQ(transform[0], transform[1]);
}

TEST_F(MatrixRoundTrip, SplitGroupsRoundTrip) {
    const Result r = run(
        "GET CSV='data.csv'.\n"
        "SPLIT FILE BY g.\n"
        "FACTOR VARIABLES=v1 TO v5 /MISSING=PAIRWISE /MATRIX=OUT(COR='cor.csv').\n"
        "FACTOR VARIABLES=v1 TO v5 /MISSING=PAIRWISE /MATRIX=OUT(FAC='raw.csv').\n"
        "SPLIT FILE OFF.\n"
        "FACTOR MATRIX=IN(COR='cor.csv') OUT(FAC='fromcor.csv') /MISSING=PAIRWISE.\n"
        "FACTOR MATRIX=IN(FAC='fromcor.csv') /ROTATION=VARIMAX.\n");
    EXPECT_EQ(r.status, 0) << r.listing;
    const std::string cor = read("cor.csv");
    EXPECT_EQ(cor.rfind("G,ROWTYPE_,VARNAME_,", 0), 0u) << cor;
    EXPECT_EQ(count_of(cor, "\n1,N,V"), 5) << cor;  // pairwise: one N row per variable
    EXPECT_EQ(count_of(cor, "\n2,N,V"), 5);
    EXPECT_EQ(count_of(cor, "\n1,CORR,V"), 5);
    EXPECT_EQ(count_of(cor, "\n2,CORR,V"), 5);
    const auto raw = numbers("raw.csv");
    ASSERT_FALSE(raw.empty());
    expect_same_numbers(raw, numbers("fromcor.csv"), 1e-10);
    EXPECT_EQ(count_of(r.listing, "Correlation matrix written to the "), 2);
    EXPECT_EQ(count_of(r.listing, "Factor matrix written to the "), 4);
    // The last command analyses both groups of the factor file.
    const auto last = r.listing.substr(r.listing.rfind("MATRIX=IN(FAC="));
    EXPECT_EQ(count_of(last, "Rotated Factor Matrix:"), 2) << last;
    // Every command heads its groups alike, from the cases or from either
    // kind of matrix file.
    std::vector<std::vector<std::string>> headings;
    for (const std::string& line : quavtest::split_lines(r.listing)) {
        if (line.rfind("    ", 0) == 0 && line.size() > 4 && line[4] >= '1' && line[4] <= '9' &&
            line.find("FACTOR") != std::string::npos)
            headings.emplace_back();
        else if (line.rfind("Split group", 0) == 0 && !headings.empty())
            headings.back().push_back(line);
    }
    ASSERT_EQ(headings.size(), 4u) << r.listing;
    for (const auto& h : headings)
        EXPECT_EQ(h, (std::vector<std::string>{"Split group 1: G = 1", "Split group 2: G = 2"})) << r.listing;
}

TEST_F(MatrixRoundTrip, WorkingFileAsMatrixMaterials) {
    const Result r = run(
        "GET CSV='data.csv'.\n"
        "FACTOR VARIABLES=v1 TO v5 /MATRIX=OUT(FAC='raw.csv').\n"
        // A failed command leaves the working file as it was.
        "FACTOR VARIABLES=v1 TO v5 /MATRIX=OUT(COR=*) /EXTRACTION=NOSUCH.\n"
        "FACTOR VARIABLES=v1 TO v5 /MATRIX=OUT(FAC='again.csv').\n"
        "FACTOR VARIABLES=v1 TO v5 /MATRIX=OUT(COR=*).\n"
        "FACTOR MATRIX=IN(COR=*) OUT(FAC='fromstar.csv').\n");
    EXPECT_EQ(r.status, 1) << r.listing;  // the one failed command
    EXPECT_NE(r.listing.find("Correlation matrix written to the WORKING file."), std::string::npos) << r.listing;
    const auto raw = numbers("raw.csv");
    ASSERT_FALSE(raw.empty());
    expect_same_numbers(raw, numbers("again.csv"), 0.0);
    expect_same_numbers(raw, numbers("fromstar.csv"), 1e-10);
}

struct BadFile {
    const char* what;
    const char* csv;  // nullptr: no file
    const char* kind;
    const char* extra;
    const char* message;
};

TEST_F(MatrixRoundTrip, BadMatrixFilesStopTheCommand) {
    const BadFile table[] = {
        {"asymmetric", "ROWTYPE_,VARNAME_,V1,V2\nCORR,V1,1,0.5\nCORR,V2,0.4,1\n", "COR", "", ">Error 11323"},
        {"repeated N row", "ROWTYPE_,VARNAME_,V1,V2,V3\nN,,9,9,9\nN,,9,9,9\nCORR,V1,1,0,0\nCORR,V2,0,1,0\n"
                           "CORR,V3,0,0,1\n", "COR", "", ">Error 11369"},
        {"unknown row type", "ROWTYPE_,VARNAME_,V1,V2\nCORR,V1,1,0.5\nCORR,V2,0.5,1\nXYZ,,1,2\n", "COR", "",
         ">Error 11354"},
        {"too many CORR rows", "ROWTYPE_,VARNAME_,V1,V2\nCORR,V1,1,0.5\nCORR,V2,0.5,1\nCORR,V1,1,0.5\n", "COR", "",
         ">Error 11345"},
        {"too few CORR rows", "ROWTYPE_,VARNAME_,V1,V2\nCORR,V1,1,0.5\n", "COR", "", ">Error 11346"},
        {"VARNAME_ not matching", "ROWTYPE_,VARNAME_,V1,V2\nCORR,V2,1,0.5\nCORR,V1,0.5,1\n", "COR", "",
         ">Error 11347"},
        {"matrix variable not in the working file", "ROWTYPE_,VARNAME_,V1,X9\nCORR,V1,1,0.5\nCORR,X9,0.5,1\n",
         "COR", "", ">Error 11339"},
        {"string matrix variable", "ROWTYPE_,VARNAME_,V1,V2\nCORR,V1,1,a\nCORR,V2,b,1\n", "COR", "",
         ">Error 11333"},
        {"missing file", nullptr, "COR", "", ">Error 101"},
        {"loading beyond 1", "ROWTYPE_,FACTOR_,V1,V2\nFACTOR,1,1.5,0.5\n", "FAC", "", ">Error 11322"},
    };
    for (const BadFile& b : table) {
        SCOPED_TRACE(b.what);
        fs::remove(dir / "bad.csv");
        if (b.csv) write("bad.csv", b.csv);
        const Result r = run(std::string("GET CSV='data.csv'.\nFACTOR MATRIX=IN(") + b.kind + "='bad.csv')" + b.extra +
                          ".\n");
        EXPECT_EQ(r.status, 1) << r.listing;
        EXPECT_NE(r.listing.find(b.message), std::string::npos) << r.listing;
        EXPECT_EQ(r.listing.find("Factor Matrix:"), std::string::npos) << r.listing;
    }
    // A vector of numbers of cases under PAIRWISE is a warning: listwise.
    write("n.csv", "ROWTYPE_,VARNAME_,V1,V2\nN,,20,20\nCORR,V1,1,0.5\nCORR,V2,0.5,1\n");
    const Result r = run("GET CSV='data.csv'.\nFACTOR MATRIX=IN(COR='n.csv') /MISSING=PAIRWISE.\n");
    EXPECT_NE(r.listing.find(">Warning 11367"), std::string::npos) << r.listing;
    EXPECT_NE(r.listing.find("Listwise deletion"), std::string::npos);
    EXPECT_NE(r.listing.find("Factor Matrix:"), std::string::npos);
}

}  // namespace
