// The one way every output is written: a temporary file beside the target,
// checked writes, the mode rule, and a rename; nothing left behind on any
// failure.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/atomicfile.h"
#include "tests/common/quav_process.h"

namespace fs = std::filesystem;
using quav::AtomicFile;

namespace {

// A failed stat gives 07777, which no real result can equal because the mask keeps only the nine
// permission bits. A missing file therefore fails a mode comparison instead of matching by chance.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 07777;
    return st.st_mode & 0777;
}

// The names in a folder (and its sub-folders) that start with "." : a
// temporary file left behind.
std::vector<std::string> hidden_files(const fs::path& dir) {
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the start of the name, so the dot
    // inside "out.txt" does not count.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().rfind(".", 0) == 0) out.push_back(e.path().string());
    return out;
}

// Runs body under a umask, putting the old one back.
template <class F>
void with_umask(mode_t mask, F body) {
    // The umask belongs to the whole process, so it has to be put back before other tests create
    // files.
    const mode_t old = ::umask(mask);
    body();
    ::umask(old);
}

// Writes beyond limit bytes fail (EFBIG) while the object lives.
class FileSizeLimit {
public:
    // Takes a limit in bytes and applies it to the whole process, so keep the object's scope to
    // the writes under test.
    explicit FileSizeLimit(rlim_t limit) {
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write call
        // returns an error that the code under test can report.
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit r = old_;
        // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged
        // process may raise the soft one again in the destructor.
        r.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    // The limit is lifted before the signal handler returns, so no write can meet the low limit
    // with the default action in force.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

TEST(AtomicFile, ModeOfANewFileFollowsTheUmaskAndAReplacedFileKeepsItsMode) {
    struct Case {
        mode_t umask;
        int existing;  // the mode of a file already there, -1 none
        unsigned want;
    };
    // A new file gets 0666 without the umask bits, so 022 gives 0644 and 002 gives 0664. With a
    // file already there the umask plays no part: 0644 stays 0644 even under 077.
    const Case cases[] = {
        {022, -1, 0644}, {077, -1, 0600}, {002, -1, 0664},
        {077, 0644, 0644}, {022, 0600, 0600}, {022, 0640, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("umask " + std::to_string(c.umask) + " existing " + std::to_string(c.existing));
        const quavtest::TempFolder dir("quav-atomic");
        const fs::path target = dir / "out.txt";
        if (c.existing >= 0) {
            dir.write("out.txt", "old\n");
            // Sets the mode exactly, whatever umask the test process was started with.
            fs::permissions(target, static_cast<fs::perms>(c.existing));
        }
        // The ASSERT returns from the lambda only, so with_umask still restores the mask and the
        // checks below still run.
        with_umask(c.umask, [&] { ASSERT_TRUE(quav::write_whole_file(target.string(), "new\n")); });
        EXPECT_EQ(quavtest::read_text(target), "new\n");
        EXPECT_EQ(mode_of(target), c.want);
        EXPECT_TRUE(hidden_files(dir.path()).empty());
    }
}

TEST(AtomicFile, EveryFailureIsReportedAndLeavesTheTargetAsItWas) {
    struct Case {
        const char* name;
        void (*arrange)(const quavtest::TempFolder& dir);  // before the write
        std::string target;                                // in the folder
        bool exists_after;                                 // the target (a folder or the old file)
        bool write_fails = false;                          // writes past 1000 bytes fail
    };
    // Far more than the 1000 bytes allowed in the failing-write case, so the limit is certain to
    // be hit.
    const std::string big(300000, 'x');
    const Case cases[] = {
        {"the folder is missing", nullptr, "missing/out.txt", false},
        {"the target names a folder that is not empty",
         [](const quavtest::TempFolder& dir) {
             // A file cannot be renamed over a folder, and the sub-folder keeps "out.txt" from
             // being removed as an empty one.
             fs::create_directories(dir / "out.txt" / "sub");
         },
         "out.txt", true},
        {"the target names no file", nullptr, "sub/..", false},
        {"a write fails", [](const quavtest::TempFolder& dir) { dir.write("out.txt", "old\n"); }, "out.txt", true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quavtest::TempFolder dir("quav-atomic");
        if (c.arrange) c.arrange(dir);
        const fs::path target = dir / c.target;
        std::string error;
        bool ok;
        {
            // The block ends the limit before the expectations run, since it would also hit files
            // the test program itself writes.
            std::optional<FileSizeLimit> limit;
            if (c.write_fails) limit.emplace(1000);
            ok = quav::write_whole_file(target.string(), big, &error);
        }
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.empty());
        // For "sub/.." this is false although the parent folder exists, because the path goes
        // through "sub", which was never made.
        EXPECT_EQ(fs::exists(target), c.exists_after);
        if (c.write_fails) {
            EXPECT_EQ(quavtest::read_text(target), "old\n");
        }
        EXPECT_TRUE(hidden_files(dir.path()).empty());
    }
}

TEST(AtomicFile, WritesThroughItsStreamAndInPiecesAreCommittedWhole) {
    const quavtest::TempFolder dir("quav-atomic");
    AtomicFile f;
    ASSERT_TRUE(f.create((dir / "out.txt").string()));
    EXPECT_TRUE(f.active());
    EXPECT_FALSE(fs::exists(dir / "out.txt"));  // nothing appears before the commit
    std::string want;
    for (int i = 0; i < 20000; ++i) {
        f.stream() << "line " << i << '\n';
        want += "line " + std::to_string(i) + "\n";
    }
    const std::string block(200000, 'b');  // larger than the buffer
    // The block follows text put in through the stream, so the final comparison also proves that
    // the two ways of writing keep their order.
    ASSERT_TRUE(f.write(block));
    want += block;
    ASSERT_TRUE(f.commit());
    EXPECT_FALSE(f.active());
    EXPECT_EQ(quavtest::read_text(dir / "out.txt"), want);
    EXPECT_TRUE(hidden_files(dir.path()).empty());
}

TEST(AtomicFile, AFailedStreamWriteFailsTheCommit) {
    const quavtest::TempFolder dir("quav-atomic");
    AtomicFile f;
    ASSERT_TRUE(f.create((dir / "out.txt").string()));
    {
        // The lines come to 208,890 bytes against a limit of 100. The insertions are not checked
        // one by one; the commit has to report the failure, and it runs under the limit too, since
        // buffered text may be written only then.
        const FileSizeLimit limit(100);
        for (int i = 0; i < 20000; ++i) f.stream() << "line " << i << '\n';
        EXPECT_FALSE(f.commit());
    }
    EXPECT_FALSE(f.ok());
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
    EXPECT_TRUE(hidden_files(dir.path()).empty());
}

TEST(AtomicFile, AnExceptionBeforeTheCommitRemovesTheTemporary) {
    const quavtest::TempFolder dir("quav-atomic");
    dir.write("out.txt", "old\n");
    try {
        AtomicFile f;
        ASSERT_TRUE(f.create((dir / "out.txt").string()));
        f.write("new\n");
        AtomicFile moved(std::move(f));  // the temporary goes with the object
        moved.stream() << "more\n";
        // Unwinding destroys both objects before the handler is entered, so the checks after the
        // try block see the folder as the destructors left it.
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(quavtest::read_text(dir / "out.txt"), "old\n");
    EXPECT_TRUE(hidden_files(dir.path()).empty());
}

TEST(AtomicFile, APairIsCommittedTogetherOrNotAtAll) {
    struct Case {
        const char* name;
        bool second_blocked;  // a folder stands where the second file goes
        bool first_existed;
    };
    const Case cases[] = {
        {"both replaced", false, true},
        {"second fails, first put back", true, true},
        {"second fails, new first removed", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quavtest::TempFolder dir("quav-atomic");
        if (c.first_existed) dir.write("d.csv", "old csv\n");
        // The folder does not stop dict.create, which is asserted below, so the failure first
        // appears inside commit_pair.
        if (c.second_blocked) fs::create_directories(dir / "d.csv.dict" / "sub");
        AtomicFile csv, dict;
        ASSERT_TRUE(csv.create((dir / "d.csv").string()));
        ASSERT_TRUE(dict.create((dir / "d.csv.dict").string()));
        csv.write("new csv\n");
        dict.write("new dict\n");
        const bool ok = quav::commit_pair(csv, dict);
        EXPECT_EQ(ok, !c.second_blocked);
        if (ok) {
            EXPECT_EQ(quavtest::read_text(dir / "d.csv"), "new csv\n");
            EXPECT_EQ(quavtest::read_text(dir / "d.csv.dict"), "new dict\n");
        } else {
            // Only the second file reports the failure, although the first was not kept either.
            EXPECT_TRUE(csv.ok());
            EXPECT_FALSE(dict.ok());
            if (c.first_existed) {
                EXPECT_EQ(quavtest::read_text(dir / "d.csv"), "old csv\n");
            } else {
                EXPECT_FALSE(fs::exists(dir / "d.csv"));
            }
        }
        // The search goes into sub-folders, and would also find a copy of the old first file left
        // under a name starting with a dot.
        EXPECT_TRUE(hidden_files(dir.path()).empty());
    }
}

}  // namespace
