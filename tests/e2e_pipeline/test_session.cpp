// One session across the procedures: settings made once (SET WIDTH, WEIGHT,
// SPLIT FILE) apply to every procedure, the same commands give the same
// listing twice, a failed command leaves nothing behind, a check-only run
// writes nothing, and a weight acts as that many copies of the case.
#include "pipeline_common.h"

#include <set>

namespace {

using namespace pipeline;

// The data with a case weight of 1 or 2, and the same cases written out as
// many times as their weight.
std::string weighted_data(bool replicated) {
    std::vector<std::string> rows = split_lines(kData);
    std::string out = replicated ? rows[0] + "\n" : rows[0] + ",w\n";
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const int w = (i - 1) % 3 == 0 ? 2 : 1;
        if (replicated)
            for (int k = 0; k < w; ++k) out += rows[i] + "\n";
        else
            out += rows[i] + "," + std::to_string(w) + "\n";
    }
    return out;
}

// Every procedure once, writing no variables (so that a second run of them
// meets the same working file).
const char* kNine =
    "FACTOR VARIABLES=x1 x2 x3 x4 /MATRIX=OUT(COR='f.mat') /PRINT=ALL.\n"
    "DISCRIMINANT GROUPS=g(1,2) /VARIABLES=x1 x2 /STATISTICS=ALL.\n"
    "PROXIMITIES x1 x2 x3 x4 /MATRIX=OUT('p.mat').\n"
    "CLUSTER x1 x2 x3 x4 /PRINT=SCHEDULE CLUSTER(2,3) DISTANCE\n"
    "  /PLOT=VICICLE DENDROGRAM.\n"
    "QUICK CLUSTER x1 x2 x3 x4 /CRITERIA=CLUSTER(2)\n"
    "  /PRINT=INITIAL CLUSTER DISTANCE ANOVA.\n"
    "RELIABILITY VARIABLES=x1 x2 x3 x4 /STATISTICS=ALL /SUMMARY=ALL.\n"
    "ALSCAL VARIABLES=x1 x2 x3 x4 /SHAPE=RECTANGULAR.\n"
    "2SLS x1 WITH x2 /INSTRUMENTS=x3 /PRINT=COVARIANCE.\n"
    "WLS x1 WITH x2 /SOURCE=x3 /POWER=0 TO 2 BY 0.5 /PRINT=ALL.\n";

const std::vector<std::string> kEchoes = {"  FACTOR VARIABLES",   "  DISCRIMINANT GROUPS", "  PROXIMITIES x1",
                                          "  CLUSTER x1",         "  QUICK CLUSTER",       "  RELIABILITY VARIABLES",
                                          "  ALSCAL VARIABLES",   "  2SLS x1",             "  WLS x1"};

const char* kNineEcho = "    1  FACTOR VARIABLES=x1 x2 x3 x4 /MATRIX=OUT(COR='f.mat')";

const char* kSettings = "GET CSV='dw.csv'.\nSET WIDTH=80.\nWEIGHT BY w.\nSPLIT FILE BY s.\n";

class Session : public FolderTest {
protected:
    void SetUp() override {
        write("dw.csv", weighted_data(false));
        write("dr.csv", weighted_data(true));
        write("settings.sps", kSettings);
        write("nine.sps", kNine);
    }
    // The listing of the n-th run of nine.sps, up to the echo of `until` (or
    // the next run); the stored models are numbered on through the run, so
    // their names are masked.
    static std::vector<std::string> copy(const Result& r, int n, const std::string& until = "") {
        std::vector<std::string> out = section(r, kNineEcho, n);
        if (!until.empty())
            for (std::size_t i = 1; i < out.size(); ++i)
                if (out[i].find(until) != std::string::npos) {
                    out.resize(i);
                    break;
                }
        for (std::string& l : out)
            if (l.rfind("Model MODEL", 0) == 0) l = "Model MODELn is stored for APPLY.";
        return out;
    }
};

TEST_F(Session, SettingsMadeOnceApplyToEveryProcedureAndTheListingRepeats) {
    Result r = quav({"settings.sps", "nine.sps", "nine.sps"});
    EXPECT_EQ(r.status, 0) << r.listing;
    const std::vector<std::string> first = copy(r, 0), second = copy(r, 1);
    ASSERT_GT(first.size(), 100u) << r.listing;
    EXPECT_EQ(first, second);

    // SET WIDTH=80: no line of any procedure is wider.
    for (const std::string& l : r.lines) EXPECT_LE(l.size(), 80u) << l;

    // SPLIT FILE: every procedure reports both split groups.
    for (std::size_t k = 0; k < kEchoes.size(); ++k) {
        const int at = find_line(r, kEchoes[k]);
        ASSERT_GE(at, 0) << kEchoes[k];
        const int end = k + 1 < kEchoes.size() ? find_line(r, kEchoes[k + 1], at) : static_cast<int>(r.lines.size());
        const int s1 = find_line(r, "S = 1", at), s2 = find_line(r, "S = 2", at);
        EXPECT_TRUE(s1 >= 0 && s1 < end && s2 > s1 && s2 < end) << kEchoes[k];
    }
    // WEIGHT: the two procedures that analyse unweighted say so.
    EXPECT_TRUE(has_message(r, 14787));
    EXPECT_TRUE(has_message(r, 14273));
    // The matrix files keep the split variable.
    EXPECT_EQ(read_csv(read("f.mat")).names[0], "S");
    EXPECT_EQ(read_csv(read("p.mat")).names[0], "S");
}

TEST_F(Session, AFailedCommandChangesNothingForTheNext) {
    // Each fails after its analysis, when its file cannot be written.
    write("fail.sps",
          "FACTOR VARIABLES=x1 x2 x3 x4 /MATRIX=OUT(COR='nodir/f.mat') /SAVE=REG(ALL).\n"
          "DISCRIMINANT GROUPS=g(1,2) /VARIABLES=x1 x2 /SAVE=CLASS SCORES /MATRIX=OUT('nodir/d.mat').\n"
          "CLUSTER x1 x2 /PRINT=NONE /PLOT=NONE /SAVE=CLUSTER(2) /MATRIX=OUT('nodir/c.mat').\n"
          "QUICK CLUSTER x1 x2 /SAVE=CLUSTER DISTANCE /OUTFILE='nodir/q.csv'.\n"
          "RELIABILITY VARIABLES=x1 x2 /MATRIX=OUT('nodir/r.mat').\n"
          "ALSCAL VARIABLES=x1 x2 x3 x4 /SHAPE=RECTANGULAR /OUTFILE='nodir/a.csv'.\n"
          "PROXIMITIES x1 x2 /MATRIX=OUT('nodir/p.mat').\n"
          "SET NOSUCH=1.\n"
          "SPLIT FILE BY nosuch.\n"
          "WEIGHT BY nosuch.\n");
    write("end.sps", "SAVE CSV='out.csv'.\n");
    Result r = quav({"settings.sps", "nine.sps", "fail.sps", "nine.sps", "end.sps"});
    EXPECT_EQ(r.status, 1);
    const std::vector<int> m = message_numbers(r);
    EXPECT_EQ(std::count(m.begin(), m.end(), 102), 7) << r.listing;
    const std::vector<std::string> first = copy(r, 0, "nodir/f.mat"), second = copy(r, 1, "SAVE CSV='out.csv'");
    ASSERT_GT(first.size(), 100u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(read_csv(read("out.csv")).names, (std::vector<std::string>{"S", "G", "X1", "X2", "X3", "X4", "W"}));
    EXPECT_FALSE(exists("nodir"));
}

TEST_F(Session, CheckRunOfEveryProcedureWritesNothingAndAddsNoVariable) {
    write("save.sps",
          "FACTOR VARIABLES=x1 x2 x3 x4 /MATRIX=OUT(COR='f2.mat') /SAVE=REG(ALL).\n"
          "DISCRIMINANT GROUPS=g(1,2) /VARIABLES=x1 x2 /SAVE=CLASS SCORES PROBS /MATRIX=OUT('d2.mat').\n"
          "PROXIMITIES x1 x2 x3 x4 /MATRIX=OUT('p2.mat').\n"
          "CLUSTER x1 x2 x3 x4 /SAVE=CLUSTER(2) /MATRIX=OUT('c2.mat').\n"
          "QUICK CLUSTER x1 x2 x3 x4 /SAVE=CLUSTER DISTANCE /OUTFILE='q2.csv'.\n"
          "RELIABILITY VARIABLES=x1 x2 x3 x4 /MATRIX=OUT('r2.mat').\n"
          "ALSCAL VARIABLES=x1 x2 x3 x4 /SHAPE=RECTANGULAR /OUTFILE='a2.csv'.\n"
          "2SLS x1 WITH x2 /INSTRUMENTS=x3 /SAVE=PRED RESID.\n"
          "WLS x1 WITH x2 /SOURCE=x3 /SAVE=WEIGHT.\n"
          "SAVE CSV='out.csv'.\n"
          "FACTOR VARIABLES=FAC1 x2.\n"
          "DISCRIMINANT GROUPS=DIS1(1,2) /VARIABLES=x1 x2.\n"
          "RELIABILITY VARIABLES=PRE_1 RES_1 x1.\n");
    std::set<std::string> before;
    for (const auto& e : fs::directory_iterator(dir.path())) before.insert(e.path().filename().string());
    Result r = quav({"--check", "settings.sps", "save.sps"});
    std::set<std::string> after;
    for (const auto& e : fs::directory_iterator(dir.path())) after.insert(e.path().filename().string());
    EXPECT_EQ(after, before) << r.listing;
    // The names the procedures would have added are unknown to the commands after them.
    const std::vector<int> m = message_numbers(r);
    EXPECT_EQ(std::count(m.begin(), m.end(), 701), 2) << r.listing;  // FAC1, PRE_1
    EXPECT_TRUE(has_message(r, 10411)) << r.listing;                   // DISCRIMINANT's own, for DIS1
    for (const std::string& echo : kEchoes) EXPECT_GE(find_line(r, echo), 0) << echo;
}

// The lines of a listing after the command echoes of its settings.
std::vector<std::string> after_settings(const Result& r) {
    const int at = find_line(r, "    1  FACTOR VARIABLES");
    if (at < 0) return {};
    return {r.lines.begin() + at, r.lines.end()};
}

TEST_F(Session, AWeightActsAsThatManyCopiesOfTheCase) {
    write("w.sps", "GET CSV='dw.csv'.\nWEIGHT BY w.\nSPLIT FILE BY s.\n");
    write("r.sps", "GET CSV='dr.csv'.\nSPLIT FILE BY s.\n");
    write("six.sps",
          "FACTOR VARIABLES=x1 x2 x3 x4 /PRINT=ALL.\n"
          "DISCRIMINANT GROUPS=g(1,2) /VARIABLES=x1 x2 /STATISTICS=ALL.\n"
          "QUICK CLUSTER x1 x2 x3 x4 /CRITERIA=CLUSTER(2) /PRINT=ANOVA.\n"
          "RELIABILITY VARIABLES=x1 x2 x3 x4 /STATISTICS=ALL.\n"
          "2SLS x1 WITH x2 /INSTRUMENTS=x3 /PRINT=COVARIANCE.\n"
          "WLS x1 WITH x2 /SOURCE=x3 /POWER=0 1 2 /PRINT=ALL.\n");
    Result w = quav({"w.sps", "six.sps"}), c = quav({"r.sps", "six.sps"});
    EXPECT_EQ(w.status, 0) << w.listing;
    EXPECT_EQ(c.status, 0) << c.listing;
    const std::vector<std::string> a = after_settings(w), b = after_settings(c);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 100u);
    // Only the unweighted case counts may differ; the weighted counts and every
    // statistic are those of the copies.
    int differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        ++differ;
        if (a[i].find("(Unweighted)") != std::string::npos) continue;
        const std::vector<std::string> wa = words(a[i]), wb = words(b[i]);
        ASSERT_EQ(wa.size(), wb.size()) << a[i] << "\n" << b[i];
        EXPECT_EQ(wa.back(), wb.back()) << a[i] << "\n" << b[i];
    }
    EXPECT_LT(differ, 30);
}

}  // namespace
