// Every syntax and file error of QUICK CLUSTER with its number, from a table
// of commands and doctored centre files; warnings let the run go on, errors
// compute nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/quickcluster_e2e/qc_run.h"

namespace {

// Two split groups by G (3 and 5 cases), a string S and an 8-letter name.
const char* kData =
    "a,b,c,s,g,longname,cluster_\n"
    "1,1,1,x,1,1,1\n"
    "2,2,2,y,1,2,1\n"
    "8,8,9,z,1,3,1\n"
    "9,9,8,x,2,4,2\n"
    "1,2,1,y,2,5,2\n"
    "5,5,5,z,2,6,2\n"
    "7,1,3,x,2,7,2\n"
    "2,8,4,y,2,8,2\n";

// A good centre file for a and b with two clusters, and one per split group.
const char* kCentres = "CLUSTER_,a,b\n1,1,1\n2,8,8\n";
// The split variable stands before CLUSTER_, and the rows follow the group order of kData.
// Clusters 1 and 2 are given for G=1 and then again for G=2, each pair starting from (1,1) and
// (8,8).
const char* kSplitCentres = "G,CLUSTER_,a,b\n1,1,1,1\n1,2,8,8\n2,1,1,1\n2,2,8,8\n";

// One command with all that is expected of it. The last two members have defaults, so a row that
// needs neither split groups nor a centre file can end after runs.
struct Row {
    // Label put into the trace, so that a failed check names its row.
    const char* what;
    const char* command;          // after GET (and SPLIT FILE when split)
    // Compared as a whole vector: an extra, absent or reordered message fails the row. Warnings
    // are listed here as well as errors.
    std::vector<int> messages;    // in order
    // Also decides the expected exit status, 0 when true and 1 when false. A row with only
    // warnings therefore has messages and still expects status 0.
    bool runs;                    // the final centres are printed
    // Adds SPLIT FILE BY g before the command. No sort is needed because kData already has its
    // cases in the order of g.
    bool split = false;
    // When null, c.csv is not touched and keeps the text of an earlier row, so a command that
    // reads c.csv has to give its own text here.
    const char* centres = nullptr;  // the text of c.csv, when the command reads it
};

// Without CLUSTER(n) two clusters are made, so a and b need 2 x 2 = 4 INITIAL values: (2*1 2*8)
// expands to 1 1 8 8 and runs, while (1 9*2) would give ten and is 14043. CLUSTER(9) stops with
// 14019 because kData has 8 cases, but CLUSTER(4) under split files only warns with 14040, since
// the first group has 3 cases and the second has 5. At 8 bytes a number, 1518500250 squared passes
// 2^64 by about 291 million bytes, so a wrapped product would look like a modest request.
const Row kRows[] = {
    {"unknown subcommand", "QUICK CLUSTER a b /FOO.", {14002}, false},
    {"repeated MISSING", "QUICK CLUSTER a b /MISSING=LISTWISE /MISSING=INCLUDE.", {14003}, false},
    {"repeated SAVE", "QUICK CLUSTER a b /SAVE CLUSTER /SAVE DISTANCE.", {14003}, false},
    {"CRITERIA and PRINT may repeat", "QUICK CLUSTER a b /CRITERIA=CLUSTER(2) /CRITERIA=MXITER(5) /PRINT NONE /PRINT ANOVA.", {}, true},
    {"MISSING word", "QUICK CLUSTER a b /MISSING=FOO.", {14004}, false},
    {"MISSING without word", "QUICK CLUSTER a b /MISSING.", {14004}, false},
    {"OUTFILE extra text", "QUICK CLUSTER a b /OUTFILE='o.csv' extra.", {14005}, false},
    {"FILE reference", "QUICK CLUSTER a b /FILE=123.", {14006}, false},
    {"FILE long name", "QUICK CLUSTER a b /FILE=averylongname.", {14006}, false},
    {"INITIAL count", "QUICK CLUSTER a b /INITIAL=(1 2 3).", {14007}, false},
    {"INITIAL without values", "QUICK CLUSTER a b /INITIAL.", {14007}, false},
    {"CRITERIA word", "QUICK CLUSTER a b /CRITERIA=FOO.", {14008}, false},
    {"CRITERIA bracket", "QUICK CLUSTER a b /CRITERIA=CLUSTER 3.", {14008}, false},
    {"CRITERIA empty", "QUICK CLUSTER a b /CRITERIA.", {14008}, false},
    {"PRINT word", "QUICK CLUSTER a b /PRINT=FOO.", {14009}, false},
    {"PRINT ID bracket", "QUICK CLUSTER a b /PRINT ID(a.", {14009}, false},
    {"PRINT ID empty", "QUICK CLUSTER a b /PRINT ID().", {14009}, false},
    {"FILE with INITIAL", "QUICK CLUSTER a b /FILE='c.csv' /INITIAL=(1 1 8 8).", {14010}, false, false, kCentres},
    {"INITIAL with FILE", "QUICK CLUSTER a b /INITIAL=(1 1 8 8) /FILE='c.csv'.", {14010}, false, false, kCentres},
    {"OUTFILE reference", "QUICK CLUSTER a b /OUTFILE=123.", {14011}, false},
    {"SAVE word", "QUICK CLUSTER a b /SAVE=FOO.", {14012}, false},
    {"SAVE empty", "QUICK CLUSTER a b /SAVE.", {14012}, false},
    {"SAVE bracket", "QUICK CLUSTER a b /SAVE CLUSTER(x.", {14012}, false},
    {"SAVE reserved name", "QUICK CLUSTER a b /SAVE CLUSTER(to).", {14013}, false},
    {"SAVE existing name", "QUICK CLUSTER a b /SAVE CLUSTER(a).", {14014}, false},
    {"SAVE kind twice", "QUICK CLUSTER a b /SAVE CLUSTER CLUSTER.", {14014}, false},
    {"SAVE long name", "QUICK CLUSTER a b /SAVE CLUSTER(abcdefghij).", {708}, true},
    {"SAVE long names alike", "QUICK CLUSTER a b /SAVE CLUSTER(abcdefghij) DISTANCE(abcdefghik).", {708, 708, 14014}, false},
    {"SAVE same names", "QUICK CLUSTER a b /SAVE CLUSTER(x) DISTANCE(x).", {14014}, false},
    {"LISTWISE with PAIRWISE", "QUICK CLUSTER a b /MISSING=PAIRWISE LISTWISE.", {14016}, false},
    {"DEFAULT with PAIRWISE", "QUICK CLUSTER a b /MISSING=DEFAULT PAIRWISE.", {14016}, false},
    {"string variable", "QUICK CLUSTER a s.", {704}, false},
    {"too many clusters for the workspace", "QUICK CLUSTER a b /CRITERIA=CLUSTER(100000000).", {14018}, false},
    {"a cluster count whose storage passes 64 bits", "QUICK CLUSTER a b /CRITERIA=CLUSTER(2147483647).", {14018}, false},
    {"the largest cluster count whose distances pass 64 bits", "QUICK CLUSTER a b /CRITERIA=CLUSTER(1518500250).", {14018}, false},
    {"fewer cases than clusters", "QUICK CLUSTER a b /CRITERIA=CLUSTER(9).", {14019}, false},
    {"READ", "QUICK CLUSTER a b /READ whatever.", {14021}, false},
    {"WRITE", "QUICK CLUSTER a b /WRITE.", {14022}, false},
    {"clustering variable CLUSTER_", "QUICK CLUSTER a cluster_ /OUTFILE='o.csv'.", {14033}, false},
    {"clustering variable twice with OUTFILE", "QUICK CLUSTER a b a /OUTFILE='o.csv'.", {14053}, false},
    {"clustering variable twice", "QUICK CLUSTER a b a.", {}, true},
    {"clustering split variable", "QUICK CLUSTER a g /OUTFILE='o.csv'.", {14034}, false, true},
    {"CONVERGE bracket", "QUICK CLUSTER a b /CRITERIA=CONVERGE 1.", {14036}, false},
    {"CONVERGE zero", "QUICK CLUSTER a b /CRITERIA=CONVERGE(0).", {14037}, false},
    {"MXITER bracket", "QUICK CLUSTER a b /CRITERIA=MXITER(x).", {14038}, false},
    {"MXITER fraction", "QUICK CLUSTER a b /CRITERIA=MXITER(2.5).", {14039}, false},
    {"MXITER zero", "QUICK CLUSTER a b /CRITERIA=MXITER(0).", {14039}, false},
    {"MXITER huge", "QUICK CLUSTER a b /CRITERIA=MXITER(1E12).", {14039}, false},
    {"group smaller than k", "QUICK CLUSTER a b /CRITERIA=CLUSTER(4).", {14040}, true, true},
    {"INITIAL with NOINITIAL", "QUICK CLUSTER a b /CRITERIA=NOINITIAL /INITIAL=(1 1 8 8).", {14041}, true},
    {"CLUSTER zero", "QUICK CLUSTER a b /CRITERIA=CLUSTER(0).", {14042}, false},
    {"CLUSTER fraction", "QUICK CLUSTER a b /CRITERIA=CLUSTER(2.5).", {14042}, false},
    {"CLUSTER huge", "QUICK CLUSTER a b /CRITERIA=CLUSTER(1E10).", {14042}, false},
    {"INITIAL too many", "QUICK CLUSTER a b /INITIAL=(1 2 3 4 5).", {14043}, false},
    {"INITIAL repeat too many", "QUICK CLUSTER a b /INITIAL=(1 9*2).", {14043}, false},
    {"INITIAL not a number", "QUICK CLUSTER a b /INITIAL=(1 x 3 4).", {14044}, false},
    {"INITIAL repeat of nothing", "QUICK CLUSTER a b /INITIAL=(*3 1 2 3).", {14045}, false},
    {"INITIAL repeat not whole", "QUICK CLUSTER a b /INITIAL=(1.5*3 1 2 3).", {14045}, false},
    {"INITIAL unclosed", "QUICK CLUSTER a b /INITIAL=(1 2 3 4.", {14046}, false},
    {"INITIAL unopened", "QUICK CLUSTER a b /INITIAL=1 2 3 4).", {14046}, false},
    {"INITIAL without brackets", "QUICK CLUSTER a b /INITIAL=1 1 8 8.", {}, true},
    {"INITIAL repeat", "QUICK CLUSTER a b /INITIAL=(2*1 2*8).", {}, true},
    {"NOUPDATE in CRITERIA", "QUICK CLUSTER a b /CRITERIA=NOUPDATE.", {14047}, false},
    {"MXITER then CLASSIFY", "QUICK CLUSTER a b /CRITERIA=MXITER(5) /METHOD=CLASSIFY.", {14048}, true},
    {"CLASSIFY then MXITER", "QUICK CLUSTER a b /METHOD=CLASSIFY /CRITERIA=MXITER(5).", {14048}, true},
    {"METHOD word", "QUICK CLUSTER a b /METHOD=FOO.", {14049}, true},
    {"METHOD inner word", "QUICK CLUSTER a b /METHOD=KMEANS(FOO).", {14049}, true},
    {"METHOD after bracket", "QUICK CLUSTER a b /METHOD=KMEANS(UPDATE) x.", {14049}, true},
    {"CLASSIFY bracket", "QUICK CLUSTER a b /METHOD=CLASSIFY(x).", {14050}, true},
    {"unknown variable", "QUICK CLUSTER a nosuch.", {701}, false},
    {"PRINT ID unknown", "QUICK CLUSTER a b /PRINT ID(nosuch).", {701}, false},
    {"no variables", "QUICK CLUSTER /CRITERIA=CLUSTER(2).", {702}, false},
    {"PRINT ID number", "QUICK CLUSTER a b /PRINT ID(3).", {702}, false},
    {"PRINT ID long name", "QUICK CLUSTER a b /PRINT ID(longnamexyz) CLUSTER.", {708}, true},
    {"errors of one run", "QUICK CLUSTER a b /CRITERIA=CLUSTER(0) /METHOD=FOO /SAVE CLUSTER(A) DISTANCE(A) /READ.",
     {14042, 14049, 14014, 14021}, false},
    // Doctored centre files.
    {"FILE string variable", "QUICK CLUSTER a b /FILE='c.csv'.", {14017}, false, false, "CLUSTER_,a,b\n1,1,x\n2,8,y\n"},
    {"FILE missing centre", "QUICK CLUSTER a b /FILE='c.csv'.", {14020}, false, false, "CLUSTER_,a,b\n1,1,1\n2,,8\n"},
    {"FILE unreadable", "QUICK CLUSTER a b /FILE='c.csv'.", {105, 14023}, false, false, "CLUSTER_,a,b\n1,1\n"},
    {"FILE without CLUSTER_", "QUICK CLUSTER a b /FILE='c.csv'.", {14024}, false, false, "K,a,b\n1,1,1\n2,8,8\n"},
    {"FILE string CLUSTER_", "QUICK CLUSTER a b /FILE='c.csv'.", {14024}, false, false, "CLUSTER_,a,b\nx,1,1\ny,8,8\n"},
    {"FILE CLUSTER_ tenth", "QUICK CLUSTER a b /FILE='c.csv'.", {14024}, false, false,
     "v1,v2,v3,v4,v5,v6,v7,v8,v9,CLUSTER_,a,b\n0,0,0,0,0,0,0,0,0,1,1,1\n0,0,0,0,0,0,0,0,0,2,8,8\n"},
    {"FILE CLUSTER_ not first", "QUICK CLUSTER a b /FILE='c.csv'.", {14025}, false, false, "a,CLUSTER_,b\n1,1,1\n8,2,8\n"},
    {"FILE split variable differs", "QUICK CLUSTER a b /FILE='c.csv'.", {14026}, false, true,
     "H,CLUSTER_,a,b\n1,1,1,1\n1,2,8,8\n2,1,1,1\n2,2,8,8\n"},
    {"FILE variable absent", "QUICK CLUSTER a b /FILE='c.csv'.", {14028}, false, false, "CLUSTER_,a\n1,1\n2,8\n"},
    {"FILE variable before CLUSTER_", "QUICK CLUSTER a b /FILE='c.csv'.", {14025}, false, false,
     "b,CLUSTER_,a\n1,1,1\n8,2,8\n"},
    {"FILE extra text", "QUICK CLUSTER a b /FILE='c.csv' more.", {14029}, false, false, kCentres},
    {"FILE too few centres", "QUICK CLUSTER a b /FILE='c.csv'.", {14030}, false, false, "CLUSTER_,a,b\n1,1,1\n"},
    {"FILE split values differ", "QUICK CLUSTER a b /FILE='c.csv'.", {14031}, false, true,
     "G,CLUSTER_,a,b\n1,1,1,1\n1,2,8,8\n3,1,1,1\n3,2,8,8\n"},
    {"FILE cluster numbers", "QUICK CLUSTER a b /FILE='c.csv'.", {14032}, false, false, "CLUSTER_,a,b\n2,1,1\n1,8,8\n"},
    {"FILE is fine", "QUICK CLUSTER a b /FILE='c.csv'.", {}, true, false, kCentres},
    {"FILE under split files", "QUICK CLUSTER a b /FILE='c.csv'.", {}, true, true, kSplitCentres},
    {"FILE missing file", "QUICK CLUSTER a b /FILE='none.csv'.", {101}, false},
    {"OUTFILE folder missing", "QUICK CLUSTER a b /OUTFILE='nofolder/o.csv'.", {102}, false},
    {"INITIAL value too large", "QUICK CLUSTER a b /INITIAL=(1E200 1 8 8).", {14051}, false},
    {"INITIAL value too large, CLASSIFY", "QUICK CLUSTER a b /INITIAL=(1 1 -1E101 8) /METHOD=CLASSIFY.", {14051}, false},
    {"FILE value too large", "QUICK CLUSTER a b /FILE='c.csv'.", {14051}, false, false, "CLUSTER_,a,b\n1,1,1\n2,8,1e150\n"},
    {"FILE and OUTFILE one file", "QUICK CLUSTER a b /FILE='c.csv' /OUTFILE='c.csv'.", {104}, false, false, kCentres},
};

class Messages : public quavtest::FolderTest {};

// Runs the rows one after another in the same folder. The checks are EXPECT and not ASSERT, so one
// failing row does not hide the rows after it.
TEST_F(Messages, EachCommandGetsItsNumbers) {
    // Written once, before the loop: the commands of the table only read it.
    write("d.csv", kData);
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        // Has to come before the run, and replaces the centre file that an earlier row may have
        // left.
        if (row.centres) write("c.csv", row.centres);
        std::string cmd = "GET CSV='d.csv'.\n";
        // SPLIT FILE must stand between GET and the procedure, as it acts on the data just read
        // and on the commands that follow.
        if (row.split) cmd += "SPLIT FILE BY g.\n";
        cmd += std::string(row.command) + "\n";
        auto r = run(cmd);
        EXPECT_EQ(qc::message_numbers(r), row.messages) << r.listing;
        // The heading of the final centres is the sign that the computation reached its end. A
        // command that stops with an error must not print it, even if other output came first.
        const bool runs = find_line(r, "Final Cluster Centers.") >= 0;
        EXPECT_EQ(runs, row.runs) << r.listing;
        // Warnings alone leave the status at 0. For example, METHOD=FOO gives 14049 and still ends
        // with 0, but the same warning beside 14042 in the row of several errors ends with 1.
        EXPECT_EQ(r.status, row.runs ? 0 : 1) << r.listing;
        // This text must be absent from both the error stream and the listing, and for the rows
        // that stop early just as for those that run to the end.
        EXPECT_EQ(r.err.find("left reserved"), std::string::npos) << r.err;
        EXPECT_EQ(r.listing.find("left reserved"), std::string::npos) << r.listing;
    }
}

// With --check the command is examined and its memory need reported, but nothing is clustered. The
// test proves this by what the listing lacks.
TEST_F(Messages, CheckOnlyRunPrintsTheMemoryReportAndReadsNoCase) {
    write("d.csv", kData);
    // The command itself is valid, with three clusters for eight cases, so a status other than 0
    // could not be put down to its syntax.
    write("run.sps", "GET CSV='d.csv'.\nQUICK CLUSTER a b c /CRITERIA=CLUSTER(3) /PRINT ANOVA.\n");
    auto r = quav({"--check", "run.sps"});
    EXPECT_EQ(r.status, 0) << r.listing;
    EXPECT_GE(find_line(r, "This QUICK CLUSTER analysis requires"), 0) << r.listing;
    // The search text is part of both the initial and the final heading, so one check covers the
    // two tables. A negative result means that no line was found.
    EXPECT_LT(find_line(r, "Cluster Centers"), 0) << r.listing;
    // The title belongs to the results, so a check-only run must not print it either.
    EXPECT_LT(find_line(r, "Q U I C K"), 0) << r.listing;
}

// Four ways to meet the workspace limit: many clusters, a long iteration history, many split
// groups, and the first command again with the default workspace, where the limit is no longer the
// obstacle.
TEST_F(Messages, ASmallWorkspaceIs14018) {
    write("d.csv", kData);
    // 5000 clusters for 8 cases breaks two rules at once. The expected 14018 alone shows that the
    // storage is checked before the cases are counted.
    write("run.sps", "GET CSV='d.csv'.\nQUICK CLUSTER a b /CRITERIA=CLUSTER(5000).\n");
    auto r = quav({"--workspace", "256K", "run.sps"});
    EXPECT_EQ(qc::message_numbers(r), (std::vector<int>{14018})) << r.listing;
    EXPECT_EQ(r.status, 1);
    // The iteration history takes groups x MXITER x k reals: a history that
    // does not fit is the same message, and so are the centres of many split groups.
    write("run2.sps", "GET CSV='d.csv'.\nQUICK CLUSTER a b /CRITERIA=CLUSTER(2) MXITER(2000000000).\n");
    // No --workspace here: one group x 2,000,000,000 iterations x 2 clusters is 4,000,000,000
    // reals, which the default workspace must refuse as well. The refusal has to come before any
    // attempt to iterate.
    r = quav({"run2.sps"});
    EXPECT_EQ(qc::message_numbers(r), (std::vector<int>{14018})) << r.listing;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("left reserved"), std::string::npos) << r.err;
    std::string many = "g,a,b\n";
    // 2000 groups of two cases each. With 40 clusters and 2 variables one group needs 80 centre
    // values, or 640 bytes at 8 bytes each, which would fit in 256K. All groups together need
    // 160,000 values, about 1.28 million bytes, which do not.
    for (int g = 1; g <= 2000; ++g) many += std::to_string(g) + ",1,2\n" + std::to_string(g) + ",3,4\n";
    write("many.csv", many);
    write("run3.sps", "GET CSV='many.csv'.\nSPLIT FILE BY g.\nQUICK CLUSTER a b /CRITERIA=CLUSTER(40).\n");
    r = quav({"--workspace", "256K", "run3.sps"});
    // Each group also has fewer cases than the 40 clusters, yet 14018 must be the sole message, as
    // the storage is checked first.
    EXPECT_EQ(qc::message_numbers(r), (std::vector<int>{14018})) << r.listing;
    // The default workspace holds the same command (which then has too few cases).
    r = quav({"run.sps"});
    EXPECT_EQ(qc::message_numbers(r), (std::vector<int>{14019})) << r.listing;
}

// Values whose squared distances pass the largest real: every distance would
// be infinite and tie, and the results would be wrong, so the run stops with
// 14051 and adds no variable.  Values up to 1E100 are clustered as usual.
TEST_F(Messages, ValuesTooLargeForSquaredDistancesAre14051) {
    // The differences in x are about 1E200, and their squares about 1E400, while the largest
    // double is near 1.8E308. The values themselves are finite and can be read without trouble.
    write("h.csv", "x,y\n1e200,1\n2e200,1\n3e200,2\n1e201,3\n1.1e201,3\n");
    // The same shape of data at the upper limit: squares near 1E200 are still far inside the range
    // of a double.
    write("ok.csv", "x,y\n1e99,1\n2e99,1\n3e99,2\n1e100,3\n0.9e100,3\n");
    // The commands differ in how the centres start, how they are updated and how missing values
    // are treated, so the limit has to hold on each of these paths and not just in the default
    // one.
    const char* commands[] = {
        "QUICK CLUSTER x y /SAVE CLUSTER.",
        "QUICK CLUSTER x y /CRITERIA=NOINITIAL /METHOD=KMEANS(UPDATE) /SAVE CLUSTER.",
        "QUICK CLUSTER x y /INITIAL=(0 0 1 1) /METHOD=CLASSIFY /SAVE CLUSTER.",
        "QUICK CLUSTER x y /INITIAL=(0 0 1 1) /MISSING=PAIRWISE /SAVE CLUSTER.",
    };
    for (const char* c : commands) {
        SCOPED_TRACE(c);
        // SAVE CSV comes after the procedure, so out.csv shows which variables the working file
        // has once the command has failed.
        auto r = run(std::string("GET CSV='h.csv'.\n") + c + "\nSAVE CSV='out.csv'.\n");
        EXPECT_EQ(qc::message_numbers(r), (std::vector<int>{14051})) << r.listing;
        EXPECT_EQ(r.status, 1);
        EXPECT_LT(find_line(r, "Final Cluster Centers."), 0) << r.listing;
        // Names of saved variables begin with QCL here, so finding no such text means that neither
        // QCL1 nor a later number was added.
        EXPECT_EQ(read("out.csv").find("QCL"), std::string::npos);
        EXPECT_EQ(r.listing.find("left reserved"), std::string::npos) << r.listing;
    }
    // At 1E100 the two groups are found: the three smaller cases and the two larger.
    auto r = run("GET CSV='ok.csv'.\nQUICK CLUSTER x y /SAVE CLUSTER.\nSAVE CSV='out.csv'.\n");
    EXPECT_TRUE(qc::message_numbers(r).empty()) << r.listing;
    qc::Csv out = qc::read_csv(read("out.csv"));
    ASSERT_EQ(out.rows.size(), 5u);
    const int cl = out.column("QCL1");
    ASSERT_GE(cl, 0);
    // The cases are compared with one another and not with fixed cluster numbers, so the test does
    // not depend on which group is called 1. The last case, 0.9E100, must join 1E100 and not 3E99,
    // the largest of the first three.
    EXPECT_EQ(out.rows[0][cl], out.rows[1][cl]);
    EXPECT_EQ(out.rows[0][cl], out.rows[2][cl]);
    EXPECT_EQ(out.rows[3][cl], out.rows[4][cl]);
    EXPECT_NE(out.rows[0][cl], out.rows[3][cl]);
}

// Weights whose sums pass the largest real: the centres would be infinite or
// not numbers (and the iteration would call them converged), so the run
// stops with 14054, writes no centre file and adds no variable.  Weights of
// 1E300 sum to 2E300 in each cluster: the centres are the plain means,
// (1.5, 1.5) and (8.5, 8.5).
TEST_F(Messages, WeightedSumsThatOverflowAre14054) {
    // The capital W marks the places for the weight. The variable name in the header is a small w,
    // so the replacement leaves it alone.
    const char* data = "x,y,w\n1,2,W\n2,1,W\n8,9,W\n9,8,W\n";
    auto with = [&](const std::string& w) {
        std::string d = data;
        // Each pass replaces the first W still present. The loop ends because the weights put in
        // contain no W themselves.
        for (std::size_t at = d.find('W'); at != std::string::npos; at = d.find('W')) d.replace(at, 1, w);
        return d;
    };
    // One weight of 1E308 is still a finite double, but two of them add up to 2E308, past the
    // limit of about 1.8E308. The overflow thus appears only when the cases of a cluster are
    // summed.
    write("big.csv", with("1e308"));
    write("ok.csv", with("1e300"));
    // The commands have no closing period because the SAVE and OUTFILE subcommands are added in
    // the loop. The CLASSIFY command starts from (1,1) and (9,9), yet its centre file must hold
    // the means of the cases and not these starting values.
    const char* commands[] = {
        "QUICK CLUSTER x y /CRITERIA=CLUSTER(2)",
        "QUICK CLUSTER x y /CRITERIA=CLUSTER(2) /METHOD=KMEANS(NOUPDATE)",
        "QUICK CLUSTER x y /CRITERIA=CLUSTER(2) /METHOD=KMEANS(UPDATE) /PRINT=ANOVA",
        "QUICK CLUSTER x y /INITIAL=(1 1 9 9) /METHOD=CLASSIFY",
        "QUICK CLUSTER x y /CRITERIA=CLUSTER(2) /MISSING=PAIRWISE",
    };
    for (const char* c : commands) {
        SCOPED_TRACE(c);
        // Both kinds of saved variable and the centre file are asked for at once, so a failing run
        // has three things that it must leave undone.
        const std::string tail = std::string(c) + " /SAVE=CLUSTER DISTANCE /OUTFILE='o.csv'.\nSAVE CSV='out.csv'.\n";
        auto r = run("GET CSV='big.csv'.\nWEIGHT BY w.\n" + tail);
        EXPECT_EQ(qc::message_numbers(r), (std::vector<int>{14054})) << r.listing;
        EXPECT_EQ(r.status, 1);
        EXPECT_LT(find_line(r, "Convergence achieved"), 0) << r.listing;
        EXPECT_LT(find_line(r, "Final Cluster Centers."), 0) << r.listing;
        // This relies on the removal at the end of the loop body: the successful run below writes
        // o.csv, and a copy left from the previous command would make this check fail.
        EXPECT_FALSE(exists("o.csv")) << read("o.csv");
        EXPECT_EQ(read("out.csv").find("QCL"), std::string::npos);
        EXPECT_EQ(r.listing.find("left reserved"), std::string::npos) << r.listing;
        // The same command with the smaller weights. It shows that 14054 comes from the size of
        // the sums and not from the options used.
        r = run("GET CSV='ok.csv'.\nWEIGHT BY w.\n" + tail);
        EXPECT_TRUE(qc::message_numbers(r).empty()) << r.listing;
        qc::Csv centres = qc::read_csv(read("o.csv"));
        ASSERT_EQ(centres.rows.size(), 2u) << read("o.csv");
        // The columns are looked up by their names in capitals, though the data file has them in
        // small letters. The asserts guard the indexing below, as a negative number means that the
        // column is absent.
        const int x = centres.column("X"), y = centres.column("Y");
        ASSERT_GE(x, 0);
        ASSERT_GE(y, 0);
        std::vector<std::pair<double, double>> got;
        for (const auto& row : centres.rows)
            got.emplace_back(row[static_cast<std::size_t>(x)], row[static_cast<std::size_t>(y)]);
        // Sorting the centres by x makes the comparison independent of the cluster numbers, which
        // may differ between the commands.
        std::sort(got.begin(), got.end());
        // The low cluster holds (1,2) and (2,1), the high one (8,9) and (9,8). With equal weights
        // the factor cancels: (1 + 2) / 2 = 1.5 and (8 + 9) / 2 = 8.5. EXPECT_DOUBLE_EQ allows for
        // the last rounding steps.
        EXPECT_DOUBLE_EQ(got[0].first, 1.5);
        EXPECT_DOUBLE_EQ(got[0].second, 1.5);
        EXPECT_DOUBLE_EQ(got[1].first, 8.5);
        EXPECT_DOUBLE_EQ(got[1].second, 8.5);
        // Clears the way for the next command, whose failing run must find no centre file.
        std::remove((dir.path() / "o.csv").c_str());
    }
}

// Values so close together that the squares of their differences underflow:
// distinct centres look equally near, so the run stops with 14052.  Equal
// centres (all cases alike) and a variable of tiny values beside ordinary
// ones are clustered as usual.
TEST_F(Messages, DifferencesTooSmallForSquaredDistancesAre14052) {
    // Differences of 1E-200 have squares of 1E-400, below the smallest positive double of about
    // 4.9E-324, so they become 0. Even the widest gap, about 1E-199, is lost in this way although
    // the values are distinct.
    write("t.csv", "x,y\n1e-200,1e-200\n2e-200,1e-200\n3e-200,2e-200\n1e-199,3e-200\n1.1e-199,3e-200\n");
    // The CLASSIFY command takes the first and fourth cases as its centres. They differ, but every
    // distance to them would come out as 0.
    const char* commands[] = {
        "QUICK CLUSTER x y /SAVE CLUSTER.",
        "QUICK CLUSTER x y /METHOD=KMEANS(UPDATE) /SAVE CLUSTER.",
        "QUICK CLUSTER x y /INITIAL=(1e-200 1e-200 1e-199 3e-200) /METHOD=CLASSIFY /SAVE CLUSTER.",
        "QUICK CLUSTER x y /MISSING=PAIRWISE /SAVE CLUSTER.",
    };
    for (const char* c : commands) {
        SCOPED_TRACE(c);
        auto r = run(std::string("GET CSV='t.csv'.\n") + c + "\nSAVE CSV='out.csv'.\n");
        EXPECT_EQ(qc::message_numbers(r), (std::vector<int>{14052})) << r.listing;
        EXPECT_EQ(r.status, 1);
        EXPECT_LT(find_line(r, "Final Cluster Centers."), 0) << r.listing;
        EXPECT_EQ(read("out.csv").find("QCL"), std::string::npos);
        EXPECT_EQ(r.listing.find("left reserved"), std::string::npos) << r.listing;
    }
    // Here the zero distances are true ones, since the centres really are equal, and 14052 must
    // not be raised.
    write("same.csv", "x,y\n1,1\n1,1\n1,1\n");
    // In t the squares are tiny or vanish, but x and y separate the groups: from (1,1) to (8,8)
    // the squared distance is 49 + 49 = 98. A vanished square in one variable does not matter
    // while the whole distance is sound.
    write("mixed.csv", "x,y,t\n1,1,1e-160\n1,1,0\n1,1,2e-160\n8,8,0\n8,8,1e-170\n");
    for (const char* f : {"same.csv", "mixed.csv"}) {
        SCOPED_TRACE(f);
        // The third variable exists only in mixed.csv, so the first letter of the file name
        // decides whether t is added to the command.
        auto r = run(std::string("GET CSV='") + f + "'.\nQUICK CLUSTER x y" + (f[0] == 'm' ? " t" : "") +
                     " /SAVE CLUSTER.\nSAVE CSV='out.csv'.\n");
        EXPECT_TRUE(qc::message_numbers(r).empty()) << r.listing;
        qc::Csv out = qc::read_csv(read("out.csv"));
        const int cl = out.column("QCL1");
        ASSERT_GE(cl, 0);
        // Fixed numbers are expected here. All three cases of same.csv tie and must go to cluster
        // 1; in mixed.csv the first three cases are cluster 1 and the last two are cluster 2.
        for (std::size_t i = 0; i < out.rows.size(); ++i) EXPECT_EQ(out.rows[i][cl], i < 3 ? 1 : 2) << i;
    }
}

// A centre file under split files has the split variable in front of its own CLUSTER_ column.
// Splitting by a variable of that same name would give two columns called CLUSTER_, hence the
// error when OUTFILE is used.
TEST_F(Messages, SplitVariableNamedCluster) {
    write("d.csv", kData);
    auto r = run("GET CSV='d.csv'.\nSPLIT FILE BY cluster_.\nQUICK CLUSTER a b /OUTFILE='o.csv'.\n");
    EXPECT_EQ(qc::message_numbers(r), (std::vector<int>{14035})) << r.listing;
}

TEST_F(Messages, NoRoomForTheCentreFileRecordIs14027) {
    write("d.csv", kData);
    // A centre file of 40,003 variables: one record takes more than the workspace.
    std::string header = "CLUSTER_,a,b", row1 = "1,1,1", row2 = "2,8,8";
    // The added variables are not used by the command; they only widen the record. At 8 bytes a
    // value, 40,003 values take 320,024 bytes, more than the 262,144 bytes of a 256K workspace.
    for (int v = 1; v <= 40000; ++v) {
        header += ",v" + std::to_string(v);
        row1 += ",0";
        row2 += ",0";
    }
    write("c.csv", header + "\n" + row1 + "\n" + row2 + "\n");
    write("run.sps", "GET CSV='d.csv'.\nQUICK CLUSTER a b /FILE='c.csv'.\n");
    // The clustering needs just a and b, but a whole record must be held to pick them out, so the
    // width of the file counts and not the number of variables named.
    auto r = quav({"--workspace", "256K", "run.sps"});
    EXPECT_EQ(qc::message_numbers(r), (std::vector<int>{14027})) << r.listing;
    // With room it is read.
    r = quav({"run.sps"});
    EXPECT_TRUE(qc::message_numbers(r).empty()) << r.listing;
    // The heading names the source of the centres. It shows that they came from the file and were
    // not chosen from the cases.
    EXPECT_GE(find_line(r, "Initial Cluster Centers. (From subcommand FILE)"), 0);
}

// A centre file from an earlier successful run must survive later failures unchanged, whether the
// failure lies in the command or is found while the centres are read.
TEST_F(Messages, AFailingRunLeavesTheCentreFileAndAddsNoVariable) {
    write("d.csv", kData);
    auto r = run("GET CSV='d.csv'.\nQUICK CLUSTER a b /OUTFILE='o.csv'.\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    const std::string before = read("o.csv");
    // An empty text here would make the later comparisons pass without showing anything, so the
    // test stops at once.
    ASSERT_FALSE(before.empty());
    // FILE and OUTFILE name the same file, and that file has two centres where three clusters are
    // asked for. The test looks only at what is left behind, not at the message.
    r = run("GET CSV='d.csv'.\nQUICK CLUSTER a b /CRITERIA=CLUSTER(3) /SAVE CLUSTER /OUTFILE='o.csv' /FILE='o.csv'.\n"
            "SAVE CSV='out.csv'.\n");
    EXPECT_EQ(read("o.csv"), before);
    EXPECT_EQ(read("out.csv").find("QCL"), std::string::npos);
    // A run that fails late (a bad centre record) keeps the file too.
    write("c.csv", "CLUSTER_,a,b\n1,1,1\n");
    // FILE and OUTFILE are different files this time, so the command passes that check. It fails
    // on the contents of c.csv, which has one centre for the two clusters, when OUTFILE and SAVE
    // have already been accepted.
    r = run("GET CSV='d.csv'.\nQUICK CLUSTER a b /FILE='c.csv' /SAVE CLUSTER /OUTFILE='o.csv'.\nSAVE CSV='out.csv'.\n");
    EXPECT_EQ(qc::message_numbers(r), (std::vector<int>{14030})) << r.listing;
    // Still the text of the first run: the old file may be neither emptied nor replaced before the
    // new centres are complete.
    EXPECT_EQ(read("o.csv"), before);
    EXPECT_EQ(read("out.csv").find("QCL"), std::string::npos);
}

}  // namespace
