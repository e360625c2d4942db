// QUICK CLUSTER in process: the tokenizer failure (14001), what the parse
// stores (INITIAL repeat counts, CRITERIA=DEFAULT, PRINT defaults, SAVE
// words), the distance routine with its missing-value marks, the smallest
// distance between centres, and the left-justified real.
#include <gtest/gtest.h>

#include "tests/common/command_fixture.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/datafile.h"
#include "host/diag.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/session.h"
#include "host/tokenizer.h"
#include "quickcluster/quickcluster.h"

namespace {

class Kme : public ::testing::Test {
protected:
    Workspace ws{1 << 20};
    std::ostringstream listing;

    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::reset_blocks_for_session();
        quav::listing_set_output(&listing);
        quav::listing_reset();
        ws.set_checked(true);
        quav::DataTable t;
        for (const char* name : {"A", "B", "C"}) {
            quav::Variable v;
            v.name = name;
            t.dict.append(v);
        }
        t.ncases = 6;
        t.columns = {{1, 2, 3, 10, 11, 12}, {1, 1, 2, 9, 9, 8}, {0, 0, 0, 5, 5, 5}};
        quav::install_active_file(std::move(t));
    }
    void TearDown() override { quav::listing_set_output(nullptr); }

    void begin(std::string_view text) {
        ASSERT_TRUE(quavtest::begin_command_text(ws, text, "QUICK CLUSTER"));
    }
    // Ends the command; a block left reserved is a host diagnostic (thrown).
    void end() { quav::end_command(ws); }
    static std::vector<int> messages() { return quavtest::logged_messages(); }
    // The whole command; its messages.
    std::vector<int> run(std::string_view text) {
        begin(text);
        KMEANQ(ws);
        auto m = messages();
        end();
        return m;
    }
    // Only the start and the first parse pass (the data block stays for
    // inspection); then the release.
    void parse(std::string_view text) {
        begin(text);
        KMEINIT(ws);
        if (!CMNGLB.GLBERRFL) KMEPARSE(ws);
    }
    void release() {
        KMEFREE(ws);
        end();
    }
};

TEST_F(Kme, TokenizerFailureIs14001AndLeavesNothingReserved) {
    begin("QUICK CLUSTER a b.");
    quav::tokenizer_fail_next_stack();
    KMEANQ(ws);
    EXPECT_EQ(messages(), (std::vector<int>{14001}));
    EXPECT_NO_THROW(end());
}

TEST_F(Kme, RunsAndReleasesEverything) {
    EXPECT_EQ(run("QUICK CLUSTER a b c /CRITERIA=CLUSTER(2) /PRINT ANOVA DISTANCE CLUSTER /SAVE CLUSTER DISTANCE."),
              std::vector<int>{});
    EXPECT_NE(listing.str().find("Final Cluster Centers."), std::string::npos);
    // A run that fails in the middle (no case for the centre file) too.
    EXPECT_EQ(run("QUICK CLUSTER a b c /CRITERIA=CLUSTER(9)."), (std::vector<int>{14019}));
}

TEST_F(Kme, WhatTheParseStores) {
    parse("QUICK CLUSTER a b c /CRITERIA=MXITER(5) CLUSTER(3) CONVERGE(.5) /CRITERIA=DEFAULT.");
    EXPECT_EQ(KME.KMEMXITR, 5) << "DEFAULT keeps MXITER";
    EXPECT_EQ(KME.KMENCLUS, 2);
    EXPECT_EQ(KME.KMECONV, 0.02);
    release();

    parse("QUICK CLUSTER a b c /PRINT=.");
    EXPECT_TRUE(KME.KMEPRINI);
    release();
    parse("QUICK CLUSTER a b c /PRINT=ANOVA.");
    EXPECT_FALSE(KME.KMEPRINI);
    EXPECT_TRUE(KME.KMEPRANO);
    release();

    parse("QUICK CLUSTER a b c /SAVE DISTANCE CLASSIFY /METHOD=KMEANS(UPDATE) /MISSING=PAIRWISE INCLUDE.");
    EXPECT_TRUE(KMESVCLU());
    EXPECT_TRUE(KMESVDIS());
    EXPECT_EQ(std::string(KME.KMEDSNAM, 8), "QCL1    ");
    EXPECT_EQ(std::string(KME.KMECLNAM, 8), "QCL2    ");
    EXPECT_FALSE(KME.KMENOUPD);
    EXPECT_TRUE(KME.KMEPAIRW);
    EXPECT_FALSE(KME.KMELISTW);
    EXPECT_TRUE(KME.KMEINCL);
    EXPECT_TRUE(messages().empty());
    release();

    // INITIAL=(3*0 1 2 3) with two clusters of three variables: 0 0 0 1 2 3.
    begin("QUICK CLUSTER a b c /INITIAL=(3*0 1 2 3).");
    KMEINIT(ws);
    KMEPARSE(ws);
    KMEALLOC(ws);
    KME.KMEPASS2 = 1;
    SSETPT(ws, KME.KMETOKEN, KME.KMETOKPS - 1);
    SSNXT1(ws, KME.KMETOKEN);
    KMEPARSE(ws);
    EXPECT_TRUE(messages().empty());
    const double* c = kme_set1(ws).data();
    EXPECT_EQ(std::vector<double>(c, c + 6), (std::vector<double>{0, 0, 0, 1, 2, 3}));
    release();
}

TEST_F(Kme, DistanceOverValidPairsWithMarks) {
    parse("QUICK CLUSTER a b c /MISSING=PAIRWISE.");
    KMEALLOC(ws);
    const double s = CMNGLB.GLBSYSMS;
    const auto varix = kme_i4(ws, KME.KMEVARIX, 3);
    const auto marks = kme_i4(ws, KME.KMEMISSM, KME.KMEPWDTH);
    const double x[3] = {1, s, 4}, y[3] = {4, 0, s};
    auto view = [](const double* v) { return quav::View<const double>(v, 3, true); };
    // Only the first pair is valid: (1 - 4)^2; x's missing value is marked.
    EXPECT_EQ(KMEDIST(ws, varix, marks, view(x), view(y), 3, kme::MissingCheck::kSystem), 9.0);
    EXPECT_EQ(std::vector<int>(marks.data(), marks.data() + 3), (std::vector<int>{0, 1, 0}));
    const double z[3] = {s, s, s};
    EXPECT_EQ(KMEDIST(ws, varix, marks, view(x), view(z), 3, kme::MissingCheck::kSystem), s) << "no valid pair";
    // The smallest distance between centres: (0,0,0), (3,4,0), (0,0,12).
    const double centres[9] = {0, 0, 0, 3, 4, 0, 0, 0, 12};
    EXPECT_EQ(KMEMINDC(ws, quav::View<const double>(centres, 9, true), 3, 3), 5.0);
    EXPECT_EQ(KMEMINDC(ws, quav::View<const double>(centres, 3, true), 1, 3), 0.0);
    const double undefined[6] = {s, s, s, 1, 2, 3};
    EXPECT_EQ(KMEMINDC(ws, quav::View<const double>(undefined, 6, true), 2, 3), s);
    release();
}

TEST_F(Kme, LeftJustifiedReal) {
    char text[16];
    std::int32_t length = 0;
    KMEFMTR(3.82355, text, 12, 4, length);
    EXPECT_EQ(std::string(text, 12), "3.8236      ");
    EXPECT_EQ(length, 6);
    KMEFMTR(12345678.5, text, 10, 1, length);
    EXPECT_EQ(std::string(text, 10), "12345678.5");
    EXPECT_EQ(length, 10) << "a value that fills the width";
}

}  // namespace
