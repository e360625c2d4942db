// A short workspace at every size around a run's need: each size ends with
// one of the run's memory messages (or none), never with a crash or a block
// left reserved; the messages of each short block are all reached.
#include <filesystem>
#include <fstream>
#include <set>

#include "fixture.h"

namespace {

class RelWorkspace : public RelFixture {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quav-relws-" + std::to_string(::getpid()));
    void SetUp() override {
        RelFixture::SetUp();
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "m.csv") << "ROWTYPE_,VARNAME_,V1,V2,V3\nN,,5,5,5\nMEAN,,1,2,3\nSTDDEV,,1,1,1\n"
                                        "CORR,V1,1,.5,.5\nCORR,V2,.5,1,.5\nCORR,V3,.5,.5,1\n";
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        RelFixture::TearDown();
    }
    // The numbers seen over free workspaces of lo .. hi cells.
    std::set<int> sweep(const std::string& text, std::int64_t lo, std::int64_t hi) {
        std::set<int> seen;
        for (std::int64_t free = lo; free <= hi; free += 2)
            for (int m : run(text, free)) seen.insert(m);
        return seen;
    }
};

TEST_F(RelWorkspace, OutputBlocks) {
    const std::string out = (dir / "o.csv").string();
    const std::set<int> seen = sweep("RELIABILITY /VARIABLES=V1 TO V3 /MATRIX=OUT('" + out + "')", 600, 760);
    EXPECT_TRUE(seen.count(11907)) << "11907";
    EXPECT_TRUE(seen.count(11967)) << "11967";
    EXPECT_TRUE(seen.count(11981)) << "11981";
    for (int m : seen) EXPECT_TRUE(m == 11943 || m == 11907 || m == 11967 || m == 11981 || m == 301) << m;
}

TEST_F(RelWorkspace, InputBlocks) {
    const std::string in = (dir / "m.csv").string();
    const std::set<int> seen = sweep("RELIABILITY /VARIABLES=V1 TO V3 /MATRIX=IN('" + in + "')", 600, 800);
    EXPECT_TRUE(seen.count(11907)) << "11907";
    EXPECT_TRUE(seen.count(11971)) << "11971";
    EXPECT_TRUE(seen.count(11965)) << "11965";
    EXPECT_TRUE(seen.count(11967)) << "11967";
    for (int m : seen)
        EXPECT_TRUE(m == 11943 || m == 11907 || m == 11965 || m == 11967 || m == 11971 || m == 11962 || m == 301)
            << m;
}

}  // namespace
