// The models file across two runs of quav, and check-only runs, end to end.
#include <gtest/gtest.h>

#include "tests/common/quav_process.h"

namespace {

const std::string kHet = std::string(QUAV_SOURCE_DIR) + "/tests/wls/het.csv";
const std::string kKmenta = std::string(QUAV_SOURCE_DIR) + "/tests/tsls/kmenta.csv";

TEST(ModelsFileEndToEnd, AModelOfOneRunIsAppliedInTheNext) {
    quavtest::TempFolder dir("quav-models");
    const std::string models = (dir / "store.models").string();
    auto first = quavtest::run_commands(dir.path(), "GET CSV='" + kHet + "'.\nWLS Y WITH X /SOURCE=X /POWER=0 TO 3 BY 0.5.\n",
                                        {.args = {"--models", models}, .output = true});
    EXPECT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(dir.exists("store.models"));
    const std::string stored = dir.read("store.models");
    EXPECT_EQ(stored.rfind("QUAV MODELS 1\nMODEL MODEL1 PROC 23 TITLE \"WLS\"", 0), 0u) << stored.substr(0, 100);
    auto second = quavtest::run_commands(dir.path(), "GET CSV='" + kHet + "'.\nWLS /APPLY=MODEL1.\n",
                                         {.args = {"--models", models}, .output = true});
    EXPECT_EQ(second.status, 0) << second.listing;
    EXPECT_NE(second.listing.find("The Value of POWER Maximizing Log-likelihood Function =  1.500"), std::string::npos);
    EXPECT_NE(second.listing.find("Model MODEL2 is stored for APPLY."), std::string::npos);
    // The file grew by the second model; a check-only run leaves it alone.
    const std::string after = dir.read("store.models");
    EXPECT_NE(after.find("MODEL MODEL2 PROC 23 TITLE \"WLS\""), std::string::npos);
    EXPECT_GT(after.size(), stored.size());
    auto check = quavtest::run_commands(dir.path(), "GET CSV='" + kKmenta +
                                                        "'.\n2SLS /EQUATION=CONSUMP WITH PRICE INCOME /INSTRUMENTS=INCOME FPRICE TREND.\n",
                                        {.args = {"--check", "--models", models}, .output = true});
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.listing.find("Equation number"), std::string::npos);
    EXPECT_EQ(dir.read("store.models"), after);
    // A damaged file: 906 and an empty store.
    dir.write("bad.models", "QUAV MODELS 1\nRECORD 1 KIND 2 LENGTH 5 PROC 23 MODEL 1 SPLIT 0\nW4 1 7\n");
    auto bad = quavtest::run_commands(dir.path(), "GET CSV='" + kHet + "'.\nWLS /APPLY.\n",
                                      {.args = {"--models", (dir / "bad.models").string()}, .output = true});
    EXPECT_NE(bad.listing.find("906"), std::string::npos) << bad.listing;
    EXPECT_NE(bad.listing.find("903"), std::string::npos);
    // A file that does not read is not replaced by this run's store: a data file
    // named by mistake, or a damaged store, is left as it was.
    const std::string before = dir.read("bad.models");
    auto kept = quavtest::run_commands(dir.path(), "GET CSV='" + kHet + "'.\nWLS Y WITH X /SOURCE=X.\n",
                                       {.args = {"--models", (dir / "bad.models").string()}, .output = true});
    EXPECT_NE(kept.listing.find("906"), std::string::npos) << kept.listing;
    EXPECT_NE(kept.status, 0);
    EXPECT_EQ(dir.read("bad.models"), before);
}

}  // namespace
