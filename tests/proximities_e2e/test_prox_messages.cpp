// PROXIMITIES end to end: one table of commands and files reaching the
// numbered messages, with what each run must and must not show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/proximities_e2e/prox_run.h"

namespace {

using namespace pxe2e;

// Drives PROXIMITIES into its numbered messages with short command texts on data made for the
// purpose, then checks the numbers, the exit status and how far the run got. SetUp() writes the
// shared inputs, and the overflow test adds its own. The table asks only that the listed numbers
// appear, while the overflow test compares the whole list of messages and the printed cells. In
// the table, status 1 goes with errors that stop the command and 0 with warnings after which it
// goes on, so a row fixes the severity as well as the number.
class ProxMessages : public quavtest::FolderTest {
protected:
    void SetUp() override {
        setenv("QUAV_CHECK", "1", 1);
        write("us.csv", usarrests12());
        // A header and no rows: the variables exist, but there are no cases (14707).
        write("empty.csv", "x,y\n");
        // The m_ files are read as matrix input. This one lacks ROWTYPE_ (14737), and the next
        // lacks VARNAME_ (14741).
        write("m_norow.csv", "A,VARNAME_,B\n1,A,2\n");
        write("m_factor.csv", "ROWTYPE_,FACTOR_,A,B\nPROX,1,1,2\n");
        // g stands before ROWTYPE_, so naming it in the variable list gives 14743.
        write("m_split.csv", "g,ROWTYPE_,VARNAME_,A,B\n1,PROX,A,0,1\n1,PROX,B,1,0\n");
        // The x where A should hold a number breaks the matrix layout (14745).
        write("m_str.csv", "ROWTYPE_,VARNAME_,A,B\nPROX,A,x,1\n");
        // Complete and symmetric: the table rows that use this file are after mistakes in the
        // command, not in the matrix.
        write("m_var.csv", "ROWTYPE_,VARNAME_,A,B,C\nPROX,A,0,1,2\nPROX,B,1,0,3\nPROX,C,2,3,0\n");
        // The repeated row of A only warns: 14755 with status 0.
        write("m_dup.csv", "ROWTYPE_,VARNAME_,A,B\nPROX,A,0,1\nPROX,A,0,1\nPROX,B,1,0\n");
        // The diagonal is there, but the single pair A, B is blank in both rows (14756).
        write("m_incomplete.csv", "ROWTYPE_,VARNAME_,A,B\nPROX,A,0,\nPROX,B,,0\n");
        // The second row is CORR, not PROX, which leaves A as the one item (14757).
        write("m_one.csv", "ROWTYPE_,VARNAME_,A,B\nPROX,A,0,1\nCORR,B,1,0\n");
        // A matrix of cases: labels in LAB, and items named VAR1 to VAR3 as MATRIX=OUT names
        // cases. Reading it with VIEW=VARIABLE gives 14788.
        write("m_cases.csv",
              "ROWTYPE_,LAB,VARNAME_,VAR1,VAR2,VAR3\nPROX,a,VAR1,0,1,2\nPROX,b,VAR2,1,0,3\nPROX,c,VAR3,2,3,0\n");
        // The same layout with numbers as labels, which gives 14753 and lets the run go on.
        write("m_casesnum.csv",
              "ROWTYPE_,LAB,VARNAME_,VAR1,VAR2\nPROX,1,VAR1,0,1\nPROX,2,VAR2,1,0\n");
        // Only the diagonal cell of b is blank: b is dropped with 14785, and a and c remain.
        write("m_dropdiag.csv",
              "ROWTYPE_,LAB,VARNAME_,VAR1,VAR2,VAR3\nPROX,a,VAR1,0,1,2\nPROX,b,VAR2,1,,3\nPROX,c,VAR3,2,3,0\n");
        // Here the diagonal is whole but the pair a, b is blank. Both items are kept, so the gap
        // lies between kept items and 14784 stops the run.
        write("m_gap.csv",
              "ROWTYPE_,LAB,VARNAME_,VAR1,VAR2,VAR3\nPROX,a,VAR1,0,,2\nPROX,b,VAR2,,0,3\nPROX,c,VAR3,2,3,0\n");
        // VAR3, VAR1, ROWTYPE_ and VARNAME_ clash on purpose with names that the matrix file uses.
        // VAR1 holds strings, so using it as ID tests its name and not a numeric label. g, s and
        // VAR3 are constant, so a split by one of them makes a single group.
        write("d.csv",
              "g,VAR3,VAR1,s,x,y,ROWTYPE_,VARNAME_,w\n1,1,a,p,1,2,1,1,1\n1,1,b,p,2,4,2,2,0\n1,1,c,p,4,1,3,3,1\n"
              "1,1,d,p,7,3,4,4,2\n");
        write("bin.csv", "a,b\n1,0\n0,1\n1,1\n");
        // 1e38 and -1e38 lie 2e38 apart. That fits a 32-bit real, whose limit is about 3.4e38, but
        // passes half that limit, the most the matrix file takes, hence 14786.
        write("huge.csv", "x,y\n1e38,0\n-1e38,0\n0,1\n");
        std::string big = "x,y\n";
        // 400 cases make 400 * 399 / 2 = 79800 pairs, or 319200 bytes as 32-bit values, more than
        // a workspace of 256K.
        for (int i = 0; i < 400; ++i) big += std::to_string(i) + "," + std::to_string(i % 7) + "\n";
        write("big.csv", big);
    }
};

struct Case {
    const char* what;
    std::string commands;
    std::vector<int> expect;  // message numbers that must be shown
    int status;               // exit status
    // False also for matrix input that succeeds, since that run reads no cases.
    bool reads_data;          // the run prints a Data Information
    // Last and with a default, so that rows without program options can stop at reads_data.
    std::vector<std::string> args = {};
};

TEST_F(ProxMessages, EveryNumberFromATable) {
    const std::string us = "GET CSV='us.csv'.\n";
    // In the rows on this file, MISSING VALUES x (4) rejects the third case and WEIGHT BY w the
    // second, whose weight is 0; both lead to 14783.
    const std::string d = "GET CSV='d.csv'.\n";
    const std::string x = "PROXIMITIES Murder Assault";
    // No full stop here: the rows that use this text add their subcommands and close the command
    // themselves.
    const Case cases[] = {
        {"workspace", "GET CSV='big.csv'.\nPROXIMITIES x y.\n", {14701}, 1, false, {"--workspace", "256K"}},
        {"unknown subcommand", us + x + " /FOO.\n", {14702}, 1, false},
        {"repeated subcommand", us + x + " /ID=state /ID=state.\n", {14703}, 1, false},
        {"MISSING without keyword", us + x + " /MISSING=.\n", {14704}, 1, false},
        {"two STANDARDIZE methods", us + x + " /STANDARDIZE=Z SD.\n", {14704}, 1, false},
        {"MISSING with two keywords", us + x + " /MISSING=LISTWISE INCLUDE.\n", {14705}, 1, false},
        {"VIEW unknown", us + x + " /VIEW=ROWS.\n", {14706}, 1, false},
        {"no cases", "GET CSV='empty.csv'.\nPROXIMITIES x y.\n", {14707}, 1, false},
        {"MEASURE unknown", us + x + " /MEASURE=NOSUCH.\n", {14708}, 1, false},
        {"POWER(0)", us + x + " /MEASURE=POWER(0).\n", {14709}, 1, false},
        {"SMOOTH(0)", us + x + " /MEASURE=SMOOTH(0).\n", {14709}, 1, false},
        {"a parameter beyond 32 bits", us + x + " /MEASURE=JACCARD(3e9).\n", {14709}, 1, false},
        {"a power beyond 32 bits", us + x + " /MEASURE=POWER(3e9,2).\n", {14709}, 1, false},
        {"PRINT unknown", us + x + " /PRINT=ALL.\n", {14710}, 1, false},
        {"ID without a name", us + x + " /ID=.\n", {14711}, 1, false},
        {"ID with matrix input", "GET CSV='m_var.csv'.\nPROXIMITIES A B C /ID=ROWTYPE_ /MATRIX=IN(*).\n",
         {14712}, 0, false},
        {"STANDARDIZE with matrix input", us + "PROXIMITIES A B C /STANDARDIZE=NONE /MATRIX=IN('m_var.csv').\n",
         {14715}, 0, false},
        {"ID with VIEW=VARIABLE", us + x + " /VIEW=VARIABLE /ID=state.\n", {14720}, 0, true},
        {"numeric ID", us + x + " /ID=Murder.\n", {14728}, 0, true},
        {"one variable", us + "PROXIMITIES Murder /VIEW=VARIABLE.\n", {14730}, 1, false},
        {"READ WRITE OUTFILE", us + x + " /READ /WRITE /OUTFILE.\n", {14731, 14732, 14733}, 1, false},
        {"MATRIX unknown", us + x + " /MATRIX=SIDEWAYS.\n", {14734}, 1, false},
        {"MATRIX OUT twice", us + x + " /MATRIX=OUT('a.csv') OUT('b.csv').\n", {14735}, 0, true},
        {"IN without bracket", us + x + " /MATRIX=IN 'm_var.csv'.\n", {14736}, 1, false},
        {"IN without ROWTYPE_", us + "PROXIMITIES A B /MATRIX=IN('m_norow.csv').\n", {14737}, 1, false},
        {"IN without closing bracket", us + "PROXIMITIES A B C /MATRIX=IN('m_var.csv' /VIEW=VARIABLE.\n", {14740}, 0,
         false},
        {"IN without VARNAME_", us + "PROXIMITIES /MATRIX=IN('m_factor.csv').\n", {14741}, 1, false},
        {"IN variable before ROWTYPE_", us + "PROXIMITIES g A /MATRIX=IN('m_split.csv').\n", {14743}, 1, false},
        {"IN not matrix layout", us + "PROXIMITIES /MATRIX=IN('m_str.csv').\n", {14745}, 1, false},
        {"no variable list", us + "PROXIMITIES /ID=state.\n", {14747}, 1, false},
        {"numeric label of a matrix of cases", us + "PROXIMITIES /MATRIX=IN('m_casesnum.csv').\n", {14753}, 0, false},
        {"a row twice", us + "PROXIMITIES /VIEW=VARIABLE /MATRIX=IN('m_dup.csv').\n", {14755}, 0, false},
        {"incomplete matrix", us + "PROXIMITIES /VIEW=VARIABLE /MATRIX=IN('m_incomplete.csv').\n", {14756}, 1, false},
        {"one item", us + "PROXIMITIES /VIEW=VARIABLE /MATRIX=IN('m_one.csv').\n", {14757}, 1, false},
        {"binary and STANDARDIZE", "GET CSV='bin.csv'.\nPROXIMITIES a b /MEASURE=JACCARD /STANDARDIZE=Z.\n", {14758}, 0, true},
        {"OUT without bracket", us + x + " /MATRIX=OUT 'o.csv'.\n", {14761}, 1, false},
        {"OUT without closing bracket", us + x + " /MATRIX=OUT('o.csv' /ID=state.\n", {14764}, 0, true},
        {"split variable analysed", d + "SPLIT FILE BY g.\nPROXIMITIES g x /VIEW=VARIABLE /MATRIX=OUT('o.csv').\n",
         {14766}, 1, false},
        {"ROWTYPE_ analysed", d + "PROXIMITIES x ROWTYPE_ /VIEW=VARIABLE /MATRIX=OUT('o.csv').\n", {14767}, 1, false},
        {"VARNAME_ analysed", d + "PROXIMITIES x VARNAME_ /VIEW=VARIABLE /MATRIX=OUT('o.csv').\n", {14768}, 1, false},
        {"split variable VAR3", d + "SPLIT FILE BY VAR3.\nPROXIMITIES x y /MATRIX=OUT('o.csv').\n", {14770}, 1, false},
        {"ID named VAR1", d + "PROXIMITIES x y /ID=VAR1 /MATRIX=OUT('o.csv').\n", {14771}, 1, false},
        {"ID is a split variable", d + "SPLIT FILE BY s.\nPROXIMITIES x y /ID=s /MATRIX=OUT('o.csv').\n", {14772}, 1,
         false},
        {"rejected cases", d + "MISSING VALUES x (4).\nPROXIMITIES x y.\n", {14783}, 0, true},
        {"missing between kept items", us + "PROXIMITIES /MATRIX=IN('m_gap.csv').\n", {14784}, 1, false},
        {"missing diagonal", us + "PROXIMITIES /MATRIX=IN('m_dropdiag.csv').\n", {14785}, 0, false},
        {"too large for the file", "GET CSV='huge.csv'.\nPROXIMITIES x y /MATRIX=OUT('o.csv').\n", {14786}, 0, true},
        {"weighted file", d + "WEIGHT BY w.\nPROXIMITIES x y.\n", {14787, 14783}, 0, true},
        {"matrix of cases with VIEW=VARIABLE", us + "PROXIMITIES /VIEW=VARIABLE /MATRIX=IN('m_cases.csv').\n",
         {14788}, 0, false},
        {"ID not a variable", us + x + " /ID=nosuch.\n", {701}, 1, false},
        {"ID a number", us + x + " /ID=5.\n", {702}, 1, false},
        {"ID name too long", us + x + " /ID=statesandmore.\n", {708, 701}, 1, false},
        {"IN and OUT one file", us + "PROXIMITIES A B C /MATRIX=IN('m_var.csv') OUT('m_var.csv').\n", {104}, 1, false},
    };
    // The rows share one folder, so a file written by MATRIX=OUT is still there for later rows. No
    // row reads o.csv, a.csv or b.csv, and the result of a row should not come to depend on them.
    for (const Case& c : cases) {
        Result r = quavtest::run_commands(dir.path(), c.commands, {.args = c.args});
        // Further messages are tolerated; a row lists just those it is after. EXPECT lets the
        // remaining rows run after a failure.
        for (int m : c.expect) EXPECT_TRUE(has_message(r, m)) << c.what << ": no message " << m << "\n" << r.listing;
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.listing;
        // Checked both ways: the block must be present when reads_data is true and absent when it
        // is false.
        EXPECT_EQ(find_line(r, "Data Information") >= 0, c.reads_data) << c.what << "\n" << r.listing;
        EXPECT_EQ(r.err.find("internal"), std::string::npos) << c.what << ": " << r.err;
    }
}

// A proximity whose sums overflow (values near the 64-bit range) has no
// value to print: its cells print as "." with the footnote and warning
// 14789 once per matrix, and the matrix file gets them as missing (14786).
// The other cells are as by hand; a cosine whose length product alone
// passes the largest real is still computed (1 / sqrt 2).
TEST_F(ProxMessages, OverflowedProximitiesPrintAsDotsWithAWarning) {
    // The difference of about 1e308 still fits a 64-bit real but not a 32-bit one, so even
    // CHEYBCHEV, which squares nothing, has no value for case 2. Cases 1 and 3 differ by 2 and 3,
    // giving 3, sqrt(13), 13, 5 and the cube root of 8 + 27.
    write("o1.csv", "x,y\n1,2\n-1e308,1\n3,5\n");
    // The sum of case 1, 2e308, passes the largest 64-bit real, about 1.8e308, so both of its
    // pairs are lost and only (3,2) remains.
    write("o2.csv", "x,y\n1e308,1e308\n1,2\n3,5\n");
    // The squared lengths of cases 1 and 2, 1e200 and 2e200, fit, but their product 2e400 does
    // not.
    write("o3.csv", "x,y\n1e100,0\n1e100,1e100\n3,5\n");
    auto f4 = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.4f", v);
        return std::string(b);
    };
    // Row sums 3 and 8, column sums 4 and 7, total 11. The first expected count is 3 * 4 / 11 =
    // 12/11, off by 1/11 from the observed 1, which contributes (1/121) / (12/11) = 1/132. The
    // other three cells are off by 1/11 too. The root is about 0.1279.
    const double chi = std::sqrt(1.0 / 132 + 1.0 / 352 + 1.0 / 231 + 1.0 / 616);  // (1,2) against (3,5)
    struct Case {
        const char* file;
        const char* measure;
        std::string c21, c31, c32;  // the printed cells, "." for none
    } cases[] = {
        {"o1.csv", "CHEBYCHEV", ".", "3.0000", "."},
        {"o1.csv", "EUCLID", ".", "3.6056", "."},
        {"o1.csv", "SEUCLID", ".", "13.0000", "."},
        {"o1.csv", "BLOCK", ".", "5.0000", "."},
        {"o1.csv", "POWER(3,3)", ".", f4(std::cbrt(35.0)), "."},
        {"o1.csv", "COSINE", ".", f4(13.0 / std::sqrt(170.0)), "."},
        {"o1.csv", "CORRELATION", ".", "1.0000", "."},
        {"o2.csv", "CHISQ", ".", ".", f4(chi)},
        {"o3.csv", "COSINE", f4(1.0 / std::sqrt(2.0)), f4(3.0 / std::sqrt(34.0)), f4(8.0 / std::sqrt(68.0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.measure);
        const Result r = quavtest::run_commands(
            dir.path(), "GET CSV='" + std::string(c.file) + "'.\nPROXIMITIES x y /MEASURE=" + c.measure +
                            " /MATRIX=OUT('m.csv').\n");
        const bool dots = c.c21 == "." || c.c31 == "." || c.c32 == ".";
        std::vector<int> expect;
        if (dots) expect = {14789, 14786};
        // Compares the whole list, order included: 14789 for the printed matrix, then 14786 for
        // the file, and no message at all when each cell has a value.
        EXPECT_EQ(messages(r), expect) << r.listing;
        EXPECT_EQ(r.status, 0);
        // A run of three stars must not stand in for a number. The stars of the procedure title
        // are set apart by blanks, so they do not match.
        EXPECT_EQ(r.listing.find("***"), std::string::npos) << r.listing;
        EXPECT_EQ(find_line(r, "PROXIMITIES prints \" . \" if a coefficient") >= 0, dots) << r.listing;
        const Printed p = printed_matrix(r, "Coefficient Matrix");
        // An absent cell comes back as "?", which differs from the "." of a cell printed without a
        // value.
        auto cell = [&](const char* row, const char* col) {
            const auto it = p.cells.find({row, col});
            return it == p.cells.end() ? std::string("?") : squeeze(it->second);
        };
        // A leading zero is not printed.
        auto shown = [](std::string v) { return v.rfind("0.", 0) == 0 ? v.substr(1) : v; };
        EXPECT_EQ(cell("Case2", "Case1"), shown(c.c21)) << r.listing;
        EXPECT_EQ(cell("Case3", "Case1"), shown(c.c31)) << r.listing;
        EXPECT_EQ(cell("Case3", "Case2"), shown(c.c32)) << r.listing;
        // Each pass writes m.csv anew. Lost cells must reach it as missing values, not as the text
        // of an infinity or NaN.
        const std::string file = read("m.csv");
        EXPECT_EQ(file.find("inf"), std::string::npos) << file;
        EXPECT_EQ(file.find("nan"), std::string::npos) << file;
    }
}

// Too small a workspace: the memory report line, then 14701 naming SET
// WORKSPACE and --workspace, nothing else.
TEST_F(ProxMessages, WorkspaceTooSmallShowsTheReportThenTheError) {
    Result r = quavtest::run_commands(dir.path(), "GET CSV='big.csv'.\nPROXIMITIES x y.\n", {.args = {"--workspace", "256K"}});
    EXPECT_EQ(r.status, 1);
    const int report = find_line(r, "This PROXIMITIES analysis requires");
    const int error = find_line(r, ">Error 14701:");
    ASSERT_GE(report, 0) << r.listing;
    // As report is at least 0 here, this also proves that the error line was found.
    ASSERT_GT(error, report);
    EXPECT_NE(r.listing.find("SET WORKSPACE"), std::string::npos);
    EXPECT_NE(r.listing.find("--workspace"), std::string::npos);
    // The run stops before the procedure title is printed.
    EXPECT_LT(find_line(r, "P R O X I M I T I E S"), 0);
}

}  // namespace
