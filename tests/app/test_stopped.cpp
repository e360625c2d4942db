// A command that an exception stops (a failed allocation, any other failure)
// fails with a severe error, leaves nothing of what it made, and the run goes
// on: in the loop with stub procedures, in the program with its listing file,
// and in quav itself when a workspace cannot be had.
#include "tests/app/fixture.h"

#include <iterator>
#include <new>
#include <stdexcept>

#include "app/procedures.h"
#include "app/program.h"
#include "host/files.h"
#include "host/modelstore.h"
#include "host/runfiles.h"
#include "host/tokenizer.h"
#include "tests/common/quav_process.h"

namespace {

namespace fs = std::filesystem;
using quav_test::Session;

// What a stub does before it throws: an output file with a row written (its
// temporary file is on disk), a workspace block left reserved, a model-store
// record begun and not filled, and a line in the listing.
void start_everything(Workspace& ws) {
    SSNXT3(ws, 0);  // the file reference after the command name
    std::int32_t unit = 0, status = 0;
    FILREF(unit, 2, 0, 9, status);
    quav::Dictionary d;
    quav::Variable v;
    v.name = "X";
    d.append(v);
    quav::output_begin(unit, d);
    const double x = 1.0;
    quav::output_write_row(unit, &x, 1);
    std::int32_t index = 0;
    QNOMEM(index, 4, 100, 4, ws);
    std::int32_t pos = 0;
    TGWBEG(2, 10, pos);
    quav::listing_write_line("STUB started");
}

void throws_bad_alloc(Workspace& ws) {
    start_everything(ws);
    throw std::bad_alloc();
}
void throws_failure(Workspace& ws) {
    start_everything(ws);
    throw std::runtime_error("the stub broke");
}
void throws_diagnostic(Workspace&) { throw quav::HostDiagnostic("quav: internal: from the stub"); }
void runs(Workspace&) { quav::listing_write_line("RUNS ran"); }

const quav::ProcedureEntry kStubs[] = {
    {"NOMEM", &throws_bad_alloc},
    {"BREAKS", &throws_failure},
    {"DIAG", &throws_diagnostic},
    {"RUNS", &runs},
};

class Stopped : public Session {
protected:
    void SetUp() override {
        Session::SetUp();
        quav::set_procedure_table(kStubs, std::size(kStubs));
    }
    void TearDown() override {
        quav::set_procedure_table(nullptr, 0);
        quav::clear_run_files();
        Session::TearDown();
    }
    void expect_no_temporary() const {
        for (const auto& e : fs::recursive_directory_iterator(dir))
            EXPECT_NE(e.path().filename().string().rfind(".", 0), 0u) << "left behind: " << e.path();
    }
};

TEST_F(Stopped, TheCommandFailsWithASevereErrorAndNothingOfItIsKept) {
    struct Case {
        const char* command;
        std::int32_t number;
        std::string detail;
    };
    const Case cases[] = {{"NOMEM", 9, ""}, {"BREAKS", 12, "the stub broke"}};
    get_people();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::size_t cells = quav::model_store_cells().size();
        const int failed = loop_->commands_failed();
        out_.str("");
        // Throws a host diagnostic (a test failure) if the end of the command
        // reported the block or checked the unfinished record.
        const auto msgs = run(std::string(c.command) + " '" + path("out.csv") + "'.\nRUNS.\n");
        // The stop, then the note that the file it began is not kept.
        ASSERT_EQ(numbers(msgs), (std::vector<std::int32_t>{c.number, 115}));
        EXPECT_EQ(msgs[0].severity, 4);
        EXPECT_EQ(msgs[0].detail, c.detail);
        EXPECT_EQ(loop_->commands_failed(), failed + 1);
        EXPECT_FALSE(quav::in_command());
        // The listing so far stays, and the next command runs.
        const std::string listing = out_.str();
        EXPECT_LT(listing.find("STUB started"), listing.find(">Severe error"));
        EXPECT_LT(listing.find(">Severe error"), listing.find("RUNS ran"));
        EXPECT_NE(listing.find("RUNS ran"), std::string::npos);
        // Nothing of it is kept: the file, its temporary, the store's record.
        EXPECT_FALSE(fs::exists(path("out.csv")));
        expect_no_temporary();
        EXPECT_EQ(quav::model_store_cells().size(), cells);
        EXPECT_TRUE(quav::stored_models().empty());
    }
}

TEST_F(Stopped, AHostDiagnosticOfATestBuildIsNotCaught) {
    get_people();
    EXPECT_THROW(run("DIAG."), quav::HostDiagnostic);
}

TEST_F(Stopped, TheProgramWritesItsListingAndEndsWithStatusOne) {
    write("cmd.sps", "GET CSV='" + path("people.csv") + "'.\nNOMEM '" + path("out.csv") + "'.\nRUNS.\n");
    EXPECT_EQ(quav::run_program({"--workspace", "16M", "--output", path("listing.txt"), path("cmd.sps")}), 1);
    const std::string listing = read("listing.txt");
    EXPECT_NE(listing.find(">Severe error 9: Memory ran out"), std::string::npos) << listing;
    EXPECT_NE(listing.find("RUNS ran"), std::string::npos) << listing;
    EXPECT_FALSE(fs::exists(path("out.csv")));
    expect_no_temporary();
}

// quav itself, where the address space is too small for a workspace that SET
// asks for: that command fails with message 9, the session keeps its
// workspace, and the next command runs.
TEST(StoppedProgram, AWorkspaceThatCannotBeHadFailsOnlyTheCommandThatWantsIt) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    const quavtest::TempFolder dir("quav-stop");
    dir.write("d.csv", "V1,V2,V3\n1,2,3\n2,1,4\n3,5,2\n4,3,5\n5,6,4\n6,4,7\n");
    dir.write("run.sps", "GET CSV='d.csv'.\nSET WORKSPACE=4194304.\nFACTOR VARIABLES=V1 TO V3.\n"
                         "FACTOR VARIABLES=V1 TO V3.\n");
    const quavtest::Result r = quavtest::run_program(dir.path(), {"--workspace", "1M", "--output", "l.txt", "run.sps"},
                                                     "", {.address_space = 1ll << 30});
    EXPECT_TRUE(r.exited) << "ended by signal " << r.status - 128;
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string listing = dir.read("l.txt");
    const std::size_t stop = listing.find(">Severe error 9:");
    ASSERT_NE(stop, std::string::npos) << listing << r.err;
    EXPECT_NE(listing.find("(a workspace of 4194304K)", stop), std::string::npos) << listing;
    // The second FACTOR ran, in the workspace the session had.
    EXPECT_NE(listing.find("This FACTOR analysis requires", stop), std::string::npos) << listing;
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string().rfind(".", 0), 0u) << "left behind: " << e.path();
}

}  // namespace
