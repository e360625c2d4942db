// How RELIABILITY treats its data: weights, split files, missing values per
// list, user-missing values included, zero-variance items, lists and scales
// that cannot be analysed, lists dropped when the workspace is short, and
// the switches that change what is printed.
#include <cmath>
#include <sstream>

#include "tests/reliability_e2e/rel_run.h"
#include "tests/reliability_e2e/reference_values.inc"

namespace {

using namespace rele2e;
// Half a unit in the fourth decimal: the most that rounding a value to four decimals can move it.
// Numbers compared as counts use 1e-9 or equality instead.
constexpr double kTol = 5e-5;
// Each suffix is pasted into the command text, so the leading blank is needed to keep /METHOD=COV
// apart from the word before it. Tests pass m as the failure message to tell which round failed,
// and m.empty() picks the expectations of method 1.
const std::vector<std::string> kMethods = {"", " /METHOD=COV"};

// Returns the whole printed line, so a comparison covers its text and spacing as well as the
// number. Without an alpha line the result is "", and two such listings would compare equal;
// assert that the line exists before comparing.
std::string r_alpha_line(const Listing& r) {
    const int i = find_line(r, "Alpha =");
    return i < 0 ? "" : r.lines[i];
}

// With weights N is the sum of the weights, 10.6 here, and need not be whole. The loop compares
// the analysis of variance of both methods with the same reference, then a separate run reads the
// item descriptives of method 2.
TEST(ReliabilityData, WeightsCountInNAndInEverySum) {
    for (const std::string& m : kMethods) {
        const Listing r = run("GET CSV='weighted.csv'.\nWEIGHT BY w.\n"
                              "RELIABILITY /VARIABLES=rating TO advance /STATISTICS=ANOVA" + m + ".\n",
                              {"weighted.csv"});
        const int c = find_line(r, "N of Cases =");
        ASSERT_GE(c, 0) << r.listing;
        EXPECT_NEAR(number_after(r, "N of Cases ="), relref::kWeighted[0], 1e-9) << m;
        EXPECT_NEAR(number_after(r, "Alpha ="), relref::kWeighted[1], kTol) << m;
        // The between-people mean square is the same under both methods; the
        // degrees of freedom are N - 1 = 9.6 (printed 10) under method 1 and
        // its truncation 9 under method 2.
        const auto bp = numbers_after(r, "Between People");
        // The three numbers are sum of squares, degrees of freedom and mean square, in that order;
        // the size must be asserted before they are indexed.
        ASSERT_EQ(bp.size(), 3u);
        // The reference divides by the untruncated degrees of freedom. Dividing the printed sum by
        // the printed 10 or 9 would not give this mean square.
        EXPECT_NEAR(bp[2], relref::kWeightedAnova[0] / relref::kWeightedAnova[1], kTol) << m;
        EXPECT_EQ(bp[1], m.empty() ? 10.0 : 9.0) << m;
        EXPECT_NEAR(numbers_after(r, "Between Measures")[0], relref::kWeightedAnova[2], kTol) << m;
        if (m.empty()) {
            EXPECT_NEAR(bp[0], relref::kWeightedAnova[0], kTol);
        }
    }
    // Method 2's item descriptives show the weighted mean and SD.
    const Listing r = run("GET CSV='weighted.csv'.\nWEIGHT BY w.\n"
                          "RELIABILITY /VARIABLES=rating TO advance /STATISTICS=DESCRIPTIVES /METHOD=COV.\n",
                          {"weighted.csv"});
    // The search starts at the descriptives heading so that a "1." in an earlier item list is not
    // taken. row() drops the leading "1." and skips the item's name as no number, which leaves
    // mean, standard deviation and cases.
    const auto v = row(r, "1.", find_line(r, "Std Dev       Cases"));
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0], relref::kWeighted[2], kTol);
    EXPECT_NEAR(v[1], relref::kWeighted[3], kTol);
    EXPECT_NEAR(v[2], 10.6, 1e-9);
}

TEST(ReliabilityData, SplitFileUnderBothMethods) {
    for (const std::string& m : kMethods) {
        const Listing r = run("GET CSV='split.csv'.\nSPLIT FILE BY g.\n"
                              "RELIABILITY /VARIABLES=rating TO advance" + m + ".\n", {"split.csv"});
        // The group headings serve as starting points: each later search takes the first match at
        // or after its heading, so the second group's figures cannot be confused with the first's.
        const int g1 = find_line(r, "G = 1"), g2 = find_line(r, "G = 2");
        ASSERT_GE(g1, 0) << r.listing;
        ASSERT_GT(g2, g1);
        EXPECT_NEAR(number_after(r, "Alpha =", g1), relref::kSplitAlpha[0], kTol) << m;
        EXPECT_NEAR(number_after(r, "Alpha =", g2), relref::kSplitAlpha[1], kTol) << m;
        EXPECT_EQ(number_after(r, "N of Cases =", g2), 15.0);
    }
}

TEST(ReliabilityData, ACaseMissingInOneListStillCountsInTheOther) {
    for (const std::string& m : kMethods) {
        // The method suffix stands between the two lists here, and the same results are expected
        // of both lists under either method. Cases are dropped list by list, hence 30 for the
        // first and 29 for the second.
        const Listing r = run("GET CSV='missing.csv'.\n"
                              "RELIABILITY /VARIABLES=rating complain privileg" + m +
                                  " /VARIABLES=learning raises critical advance.\n",
                              {"missing.csv"});
        const int l1 = find_line(r, "N of Cases =");
        const int l2 = find_line(r, "N of Cases =", l1 + 1);
        ASSERT_GE(l2, 0) << r.listing;
        EXPECT_EQ(number_after(r, "N of Cases =", l1), 30.0) << m;
        EXPECT_EQ(number_after(r, "N of Cases =", l2), 29.0) << m;
        EXPECT_NEAR(number_after(r, "Alpha =", l1), relref::kListAlpha[0], kTol) << m;
        EXPECT_NEAR(number_after(r, "Alpha =", l2), relref::kListAlpha[1], kTol) << m;
    }
}

TEST(ReliabilityData, UserMissingValuesAreLeftOutUnlessIncluded) {
    // Only the last of the five rows has q1 = 9, the value declared missing below. It is left out
    // by default, giving N = 4, and MISSING=INCLUDE brings it back, giving 5.
    const quavtest::File data{"q.csv", "q1,q2,q3\n1,2,2\n2,1,3\n3,4,3\n4,3,5\n9,5,5\n"};
    for (const std::string& m : kMethods) {
        const std::string head = "GET CSV='q.csv'.\nMISSING VALUES q1 (9).\nRELIABILITY /VARIABLES=q1 q2 q3" + m;
        EXPECT_EQ(number_after(run(head + ".\n", {}, {data}), "N of Cases ="), 4.0) << m;
        EXPECT_EQ(number_after(run(head + " /MISSING=INCLUDE.\n", {}, {data}), "N of Cases ="), 5.0) << m;
    }
}

// q2 and q4 are constant, while q1 and q3 each hold the values 1 to 5. Alpha over the two that
// remain is 2/(2-1) * (1 - sum of variances / total variance), where the total variance is 2.5 +
// 2.5 + 2*2 = 9, so about 0.8889.
TEST(ReliabilityData, ZeroVarianceItemsMoveBehindTheOthers) {
    const quavtest::File data{"z.csv", "q1,q2,q3,q4\n1,7,2,0\n2,7,1,0\n3,7,4,0\n4,7,3,0\n5,7,5,0\n"};
    const Listing r = run("GET CSV='z.csv'.\nRELIABILITY /VARIABLES=q1 TO q4 /SCALE(S)=q1 TO q4 /SCALE(T)=q1 q2 q4"
                          " /STATISTICS=DESCRIPTIVES /METHOD=COV.\n",
                          {}, {data});
    const int d = find_line(r, "Std Dev       Cases");
    ASSERT_GE(d, 0) << r.listing;
    // The moved items keep their own order, Q2 before Q4, just as Q1 stays before Q3. The rows
    // begin two lines below the heading, and word 1 is the name because word 0 is the item's
    // number.
    const char* order[] = {"Q1", "Q3", "Q2", "Q4"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(words(r.lines[d + 2 + i])[1], order[i]) << r.listing;
    const int w2 = find_line(r, " * * * Q2           has zero variance * * *");
    const int w4 = find_line(r, " * * * Q4           has zero variance * * *");
    EXPECT_GT(w2, d);
    EXPECT_GT(w4, w2);
    // The statistics see Q1 and Q3 only: var 2.5 each, covariance 2.
    EXPECT_NEAR(number_after(r, "Alpha ="), 2.0 * (1.0 - 5.0 / 9.0), kTol);
    // The item count is that of the items analysed, 2, not the 4 named on the scale.
    EXPECT_GE(find_line(r, "Reliability Coefficients     2 items"), 0);
    // Scale T keeps one item of non-zero variance.
    EXPECT_GE(find_line(r, "* * * Too many items deleted * * * scale  T        bypassed * * *"), 0);
}

TEST(ReliabilityData, ListsAndScalesThatCannotBeAnalysed) {
    // List 2's complete cases weigh 1.5; list 1's 3.5.
    const quavtest::File data{"b.csv", "x1,x2,y1,y2,w\n1,2,1,2,1\n2,1,2,4,0.5\n3,4,,1,1\n4,3,5,,1\n"};
    // List 2 has no /SCALE of its own, so its messages name the scale ALL. Scale ONE has a single
    // item and is there to be refused before TWO, which names the items in reverse order.
    const std::string head = "GET CSV='b.csv'.\nWEIGHT BY w.\nRELIABILITY /VARIABLES=x1 x2 /SCALE(ONE)=x1 /SCALE(TWO)=x2 x1"
                             " /VARIABLES=y1 y2";
    Listing r = run(head + " /METHOD=COV.\n", {}, {data});
    EXPECT_GE(find_line(r, "Variable list  2 bypassed, N (= 1.5 ) too small"), 0) << r.listing;
    EXPECT_GE(find_line(r, "                    No output for this list in this subfile"), 0);
    EXPECT_GE(find_line(r, "                       Scale (ALL     )     too few cases"), 0);
    EXPECT_GE(find_line(r, "Scale (ONE     )  has less than two non-zero variance items; cannot be processed"), 0);
    EXPECT_EQ(number_after(r, "N of Cases ="), 3.5);
    // Scale TWO, after a scale that was not processed, still finds its own
    // items (alpha by hand with the weights).
    EXPECT_NEAR(number_after(r, "Alpha ="), 0.75, kTol);
    r = run(head + ".\n", {}, {data});
    EXPECT_GE(find_line(r, "Variable list  2 bypassed, (N = 1.5)"), 0) << r.listing;
    EXPECT_GE(find_line(r, "Scale (  ALL      ) too few cases"), 0);
    EXPECT_GE(find_line(r, " Scale (ONE     )     has only one item and cannot be processed"), 0);
    // By hand: the weighted sums of squares are 34/7 for x1 and 26/7 for x2, the cross products
    // 18/7, so the total is 96/7 and alpha is 2 * (1 - 60/96) = 0.75. The divisor cancels, which
    // is why both methods must agree.
    EXPECT_NEAR(number_after(r, "Alpha ="), 0.75, kTol);
}

// A file of 120 variables over 6 cases.
quavtest::File wide_file() {
    std::ostringstream s;
    for (int j = 1; j <= 120; ++j) s << (j > 1 ? "," : "") << "v" << j;
    s << "\n";
    for (int c = 1; c <= 6; ++c) {
        // For j a multiple of 7 the second term is 0 in every case, but the sine still changes
        // with c, so no column is constant and none is set aside for zero variance.
        for (int j = 1; j <= 120; ++j) s << (j > 1 ? "," : "") << std::sin(0.7 * c + 0.01 * j) * 10 + (c * j) % 7;
        s << "\n";
    }
    return {"wide.csv", s.str()};
}

TEST(ReliabilityData, ATrailingListIsDroppedWhenTheWorkspaceIsShort) {
    // Only the third list names scales, so finding S3A and S3B among the unprocessed ones shows
    // that the last list was the one dropped. The two alphas expected below are one for each list
    // kept.
    const Listing r = run("GET CSV='wide.csv'.\nRELIABILITY /VARIABLES=v1 TO v120 /VARIABLES=v1 TO v120"
                          " /VARIABLES=v1 TO v120 /SCALE(S3A)=v1 TO v60 /SCALE(S3B)=v61 TO v120 /METHOD=COV.\n",
                          {}, {wide_file()}, {"--workspace", "256K"});
    EXPECT_GE(find_line(r, "       1 variable lists deleted due to insufficient space"), 0) << r.listing;
    const int t = find_line(r, "          The following scales will not be processed");
    ASSERT_GE(t, 0);
    EXPECT_EQ(r.lines[t + 2], "          S3A          S3B");
    EXPECT_EQ(quavtest::count_of(r.listing, "Alpha ="), 2);
    EXPECT_EQ(quavtest::count_of(r.listing, "(S 3 A)"), 0);
    EXPECT_EQ(r.status, 0);
}

TEST(ReliabilityData, TheShareLayoutGivesTheSameStatistics) {
    // One list of 200 items: in 400K of workspace only the layout that puts
    // the scale's matrix over the list's triangle fits.
    std::ostringstream s;
    for (int j = 1; j <= 200; ++j) s << (j > 1 ? "," : "") << "v" << j;
    s << "\n";
    for (int c = 1; c <= 8; ++c) {
        for (int j = 1; j <= 200; ++j) s << (j > 1 ? "," : "") << std::sin(0.7 * c + 0.01 * j) * 10 + (c * j) % 7;
        s << "\n";
    }
    const quavtest::File data{"w200.csv", s.str()};
    const std::string cmd = "GET CSV='w200.csv'.\nRELIABILITY /VARIABLES=v1 TO v200 /SUMMARY=TOTAL /METHOD=COV.\n";
    // The first run keeps the default workspace and serves as the reference for the tight one.
    // Lines are compared as text, so even a last-digit difference in any of the 200 item rows
    // fails.
    const Listing roomy = run(cmd, {}, {data});
    const Listing tight = run(cmd, {}, {data}, {"--workspace", "400K"});
    ASSERT_GE(find_line(tight, "Alpha ="), 0) << tight.listing;
    EXPECT_EQ(r_alpha_line(roomy), r_alpha_line(tight));
    const int a = find_line(roomy, "Item-total Statistics"), b = find_line(tight, "Item-total Statistics");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(roomy.lines[a + 7 + i], tight.lines[b + 7 + i]) << i;
}

TEST(ReliabilityData, NoPrintStillWritesTheMatrix) {
    // Both orders of the keywords are tried, since NOPRINT must neither cancel an OUT before it
    // nor block one after it.
    for (const std::string m : {"NOPRINT OUT('o.csv')", "OUT('o.csv') NOPRINT"}) {
        // The folder is created here rather than by run() because o.csv has to be read from it
        // after the commands have ended.
        const quavtest::TempFolder dir;
        dir.write("attitude.csv", quavtest::read_text(kDir + "attitude.csv"));
        const Listing r = quavtest::run_commands(
            dir.path(), "GET CSV='attitude.csv'.\nRELIABILITY /VARIABLES=rating TO advance /MATRIX=" + m + ".\n",
            {.output = true});
        EXPECT_LT(find_line(r, "Alpha ="), 0) << m;
        EXPECT_EQ(quavtest::split_lines(dir.read("o.csv")).size(), 11u) << m << r.listing;
    }
}

TEST(ReliabilityData, SwitchesOfWhatIsPrinted) {
    const std::string head = "GET CSV='attitude.csv'.\nVARIABLE LABELS rating 'Overall rating'.\nRELIABILITY /VARIABLES=rating TO advance";
    // Labels only with FORMAT=LABELS; method 1 puts them in column 28, method 2 in 23.
    // (The label's one other place is the command echo.)
    EXPECT_EQ(quavtest::count_of(run(head + ".\n").listing, "Overall rating"), 1);
    Listing r = run(head + " /FORMAT=LABELS.\n");
    // The blanks in the expected text fix the column: 9 characters before the name, 6 for RATING
    // and 12 blanks put the label at column 28. Under method 2 only 7 blanks follow, which gives
    // 23.
    EXPECT_GE(find_line(r, "  1.     RATING            Overall rating"), 0) << r.listing;
    r = run(head + " /FORMAT=LABELS /METHOD=COV.\n");
    EXPECT_GE(find_line(r, "  1.     RATING       Overall rating"), 0) << r.listing;
    // NOSCALE (option 10): no scale output under method 2; method 1 prints
    // every scale all the same.
    r = run(head + " /OPTIONS 10 /METHOD=COV.\n");
    EXPECT_LT(find_line(r, "Alpha ="), 0);
    // The method line must still appear, which shows that the missing alpha is not just a command
    // that never ran.
    EXPECT_GE(find_line(r, "Method 2"), 0);
    // Under method 1 option 10 leaves the scale output but does suppress the labels: the single
    // match is the echo, although FORMAT=LABELS was given.
    r = run(head + " /OPTIONS 10 /FORMAT=LABELS.\n");
    EXPECT_GE(find_line(r, "Alpha ="), 0);
    EXPECT_EQ(quavtest::count_of(r.listing, "Overall rating"), 1);
}

TEST(ReliabilityData, TheSameCommandsTwiceGiveTheSameListing) {
    const std::string cmd = "RELIABILITY /VARIABLES=rating TO advance /MODEL=SPLIT /STATISTICS=ALL /SUMMARY=ALL.\n";
    const Listing r = run("GET CSV='attitude.csv'.\n" + cmd + cmd);
    // The two command echoes mark where each run's output starts. Line i of the first is paired
    // with the line at the same distance from the second echo, so anything the first run left
    // behind that alters or shifts the output shows as a difference.
    const int a = find_line(r, "  RELIABILITY /VARIABLES");
    const int b = find_line(r, "  RELIABILITY /VARIABLES", a + 1);
    ASSERT_GT(b, a);
    // (The notes differ in the line number of their detail.)
    for (int i = a + 1; i < b; ++i) {
        // Blank lines are compared too; the empty() test comes first so that the first character
        // is looked at only where there is one.
        if (r.lines[i].empty() || r.lines[i][0] != '>') {
            EXPECT_EQ(r.lines[i], r.lines[b + (i - a)]) << i;
        }
    }
}

}  // namespace
