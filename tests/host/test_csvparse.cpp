// The CSV reader on several threads: each file read with 1, 2, 3 and 8
// threads, in chunks so small that chunk boundaries fall on nearly every
// line, gives the same table and the same messages as one thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "host/blocks.h"
#include "host/csvparse.h"
#include "host/datafile.h"
#include "host/diag.h"
#include "host/messages.h"
#include "host/session.h"

namespace fs = std::filesystem;
using namespace quav;

namespace {

// A read as the tests compare it.
struct Outcome {
    // When this is false, read() has filled only messages, so two failed reads compare equal in
    // every other member.
    bool ok = false;
    std::vector<std::string> messages;  // "number severity: detail"
    std::string dictionary;             // names, types and formats
    std::int64_t ncases = 0;
    // Integers compare bit for bit, so a NaN equals the same NaN and 0.0 differs from -0.0,
    // neither of which holds when doubles are compared.
    std::vector<std::vector<std::uint64_t>> cells;  // the bits of every cell
};

// Thread count, chunking and message log are process-wide state that read() overwrites, so the
// fixture saves or resets them around each test.
class CsvThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_diag_mode(DiagMode::Throw);
        reset_blocks_for_session();
        clear_message_log();
        // This must be saved before the first read(), which overwrites the session's thread count.
        saved_threads_ = session_options().threads;
        // The process id and test name keep tests that run at the same time in separate processes
        // out of each other's files.
        dir_ = fs::temp_directory_path() /
               ("quav_csvparse_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended before TearDown may have left a directory under the same process id.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        mutable_session_options().threads = saved_threads_;
        // Default chunking is put back so that later tests in the process do not inherit the tiny
        // chunks.
        csv::set_chunking(csv::Chunking{});
        fs::remove_all(dir_);
    }
    std::string write(const std::string& name, const std::string& text) {
        std::string p = (dir_ / name).string();
        // Binary mode keeps \n and \r\n exactly as the cases spell them. The temporary stream
        // closes at the end of the statement, so the file is complete before its path is returned.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // Does one read under the given settings and flattens the result for comparison. The thread
    // count and chunking stay in force afterwards, so each call sets both.
    static Outcome read(const std::string& csv, const std::string& dict, int threads, const csv::Chunking& how) {
        mutable_session_options().threads = threads;
        csv::set_chunking(how);
        clear_message_log();
        set_message_command("GET");  // a read of its own: no repeated-message limit from earlier reads
        DataTable t;
        Outcome o;
        o.ok = read_data_file(csv, dict, t);
        // Messages are copied before the check of ok, because a failing read must report the same
        // ones too.
        for (const auto& m : message_log())
            o.messages.push_back(std::to_string(m.number) + " " + std::to_string(m.severity) + ": " + m.detail);
        if (!o.ok) return o;
        for (const Variable& v : t.dict.positions)
            o.dictionary += v.name + " " + std::to_string(v.vtype) + " " + std::to_string(v.print_format) + " " +
                            std::to_string(v.write_format) + "\n";
        o.ncases = t.ncases;
        for (const auto& col : t.columns) {
            std::vector<std::uint64_t> bits(col.size());
            // The copy keeps the bits unchanged; it relies on a column element being as wide as a
            // double, 8 bytes, to match the uint64_t target.
            std::memcpy(bits.data(), col.data(), col.size() * sizeof(double));
            o.cells.push_back(std::move(bits));
        }
        return o;
    }
    int saved_threads_ = 0;
    fs::path dir_;
};

// Joins row(1) to row(n). Below a header line, and while no row is dropped, row(i) is case i but
// row i + 1 of the file.
std::string rows(int n, const std::function<std::string(int)>& row) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += row(i);
    return s;
}

TEST_F(CsvThreadsTest, AnyThreadCountGivesTheSameTableAndMessages) {
    struct Case {
        const char* what;
        std::string csv;
        std::string dict;      // a dictionary file ("" none)
        // The same value also tells whether the read must succeed, as the test checks ok against
        // ncases >= 0.
        std::int64_t ncases;   // -1: the read fails
        // Only number and severity are given, such as "105 3: ", because the detail holds a path
        // known only at run time.
        std::string first;     // the start of the first message ("" none)
        bool spans_lines;      // rows span lines: some chunk must be read again
    };
    // One quoted field holding 40 line breaks, each after a comma, so a small chunk can lie wholly
    // inside it.
    const std::string long_text = "\"" + rows(40, [](int i) { return "p" + std::to_string(i) + ",\n"; }) + "\"";
    const Case cases[] = {
        {"quoted line breaks, commas and quotes",
         "ID,TEXT,X\n" + rows(60, [](int i) {
             const std::string text = i % 3 == 0 ? "plain" : "\"line a\nline, b \"\"q\"\"\n,\"";
             return std::to_string(i) + "," + text + "," + std::to_string(i * 1.5) + "\n";
         }),
         "", 60, "", true},
        {"CRLF line ends, quoted CRLF and no final line end",
         "A,B,C\r\n" + rows(50, [](int i) {
             return std::to_string(i) + ",\"x\r\ny" + std::to_string(i) + "\"," + std::to_string(i % 7) + "\r\n";
         }) + "51,last,7",
         "", 51, "", true},
        {"a column made a string late, decimals decided late, missing values",
         "N,M,S\n" + rows(80, [](int i) {
             // Rows 1 to 78 of N look numeric and only row 79 is text, so the column's type
             // changes near the end of the file; M likewise gets its six decimals only at row 70.
             const std::string n = i == 79 ? "abc" : std::to_string(i);
             const std::string m = i == 70 ? "1.123456" : std::to_string(i % 10) + ".5";
             const std::string s = i % 5 == 0 ? "" : i % 5 == 1 ? "." : i % 5 == 2 ? "NA" : " 7 ";
             return n + "," + m + "," + s + "\n";
         }),
         "", 80, "117 1: ", false},
        {"a bad row late, after rows that span lines",
         "A,B\n" + rows(100, [](int i) {
             if (i == 3) return std::string("\"two\nlines\",3\n");
             if (i == 87) return std::string("1\n");
             return std::to_string(i) + "," + std::to_string(i) + "\n";
         }),
         "", -1, "105 3: ", true},
        {"two bad rows: the first in row order is reported",
         "A,B\n" + rows(100, [](int i) {
             // This row has three fields; row 90 below opens a quote that is never closed. A
             // thread may meet the later error first, yet the one from i = 20 must be reported.
             if (i == 20) return std::string("1,2,3\n");
             if (i == 90) return std::string("1,\"open\n");
             return std::to_string(i) + ",x" + std::to_string(i) + "\n";
         }),
         "", -1, "105 3: ", false},
        {"an unclosed quote late",
         "A,B\n" + rows(70, [](int i) { return std::to_string(i) + ",y\n"; }) + "71,\"never closed\n72,z\n",
         "", -1, "105 3: ", false},
        {"empty lines are skipped but counted as rows",
         "A,B\n" + rows(60, [](int i) {
             if (i % 9 == 0) return std::string("\n");
             if (i % 9 == 4) return std::string("\r\n");
             // 59 % 9 is 5, so this line is not one of the empty ones, and its single field under
             // two columns makes the read fail.
             if (i == 59) return std::string("only one\n");
             return std::to_string(i) + ",\n";
         }),
         "", -1, "105 3: ", false},
        {"one column: empty lines are cases",
         "A\n" + rows(60, [](int i) { return i % 4 == 0 ? std::string("\n") : std::to_string(i) + "\n"; }), "", 60,
         "", false},
        {"quoted fields that look like rows",
         "A,B\n" + rows(40, [](int i) {
             return std::to_string(i) + ",\"" + std::to_string(i) + ",2\n3,4\n\"\"5\"\",6\"\n";
         }),
         "", 40, "", true},
        {"a quoted field across many chunks",
         "A,T,B\n1,a,2\n" + std::string("2,") + long_text + ",3\n3,c,4\n" + rows(20, [](int i) {
             return std::to_string(i) + ",t,1\n";
         }),
         "", 23, "", true},
        {"a dictionary file: bad values counted, strings with line breaks",
         "A,S\n" + rows(60, [](int i) {
             // Five values are bad, at 11, 22, 33, 44 and 55, and the read still succeeds with all
             // 60 cases.
             const std::string a = i % 11 == 0 ? "bad" : std::to_string(i * 0.25);
             const std::string s = i % 4 == 0 ? "\"a\nb\"" : "ab";
             return a + "," + s + "\n";
         }),
         "QUAV DICTIONARY 1\nVARIABLE A F8.2\nVARIABLE S A4\n", 60, "109 2: ", true},
        {"a dictionary file: a string too wide late",
         "A,S\n" + rows(60, [](int i) {
             // The wide text is six characters with its line break, too many for A4, while the
             // other rows hold three.
             return std::to_string(i) + "," + (i == 47 || i == 55 ? std::string("\"wide\nr\"") : std::string("\"a\nb\"")) + "\n";
         }),
         "QUAV DICTIONARY 1\nVARIABLE A F8.2\nVARIABLE S A4\n", -1, "108 3: ", true},
    };
    const int thread_counts[] = {1, 2, 3, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string csv = write("t.csv", c.csv);
        const std::string dict = c.dict.empty() ? std::string() : write("t.dict", c.dict);
        // The reference read: one thread with default chunking, which the next check requires to
        // be a single chunk.
        const Outcome one = read(csv, dict, 1, csv::Chunking{});
        EXPECT_EQ(csv::last_read_stats().chunks, 1);
        EXPECT_EQ(one.ok, c.ncases >= 0);
        if (one.ok) {
            EXPECT_EQ(one.ncases, c.ncases);
        }
        if (c.first.empty()) {
            // The streamed messages[0] is evaluated only when the check fails, and then the list
            // is not empty.
            EXPECT_TRUE(one.messages.empty()) << one.messages[0];
        } else {
            // ASSERT leaves the test here, since the next line indexes the first message.
            ASSERT_FALSE(one.messages.empty());
            EXPECT_EQ(one.messages[0].substr(0, c.first.size()), c.first) << one.messages[0];
        }
        // Summed over all 24 combinations of a case, as a single one, such as a read with one
        // thread, need not read any chunk again.
        int read_again = 0;
        for (int threads : thread_counts) {
            for (int per_thread : {1, 4, 64}) {
                for (bool try_starts : {true, false}) {
                    SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(per_thread) +
                                 " chunks each, starts tried: " + (try_starts ? "yes" : "no"));
                    const Outcome o = read(csv, dict, threads, csv::Chunking{1, per_thread, try_starts});
                    const csv::ReadStats stats = csv::last_read_stats();
                    if (threads > 1) {
                        EXPECT_GT(stats.chunks, 1);
                    }
                    read_again += stats.read_again;
                    EXPECT_EQ(o.ok, one.ok);
                    EXPECT_EQ(o.messages, one.messages);
                    EXPECT_EQ(o.dictionary, one.dictionary);
                    EXPECT_EQ(o.ncases, one.ncases);
                    EXPECT_TRUE(o.cells == one.cells);
                }
            }
        }
        // The chunks that began inside a row were found and read again.
        if (c.spans_lines) {
            EXPECT_GT(read_again, 0);
        }
    }
}

TEST_F(CsvThreadsTest, MessagesNameTheRowsAndCasesOfOneThread) {
    // Rows and cases counted by hand, read with one thread and with eight
    // in small chunks.
    struct Case {
        const char* what;
        std::string csv;
        std::string dict;
        // The @ stands for the path of the CSV file, filled in below.
        std::string message;
    };
    // Row numbers include the header and empty lines, case numbers neither. In the fifth entry,
    // abc stands in row 6 but is case 4, after the cases that begin with 1, 3 and 5.
    const Case cases[] = {
        {"row numbers count records: a row of two lines is one row",
         "A,B\n1,\"x\ny\"\n2,z\n3\n4,w\n", "", "105 3: @: row 4 has 1 fields, not 2"},
        {"empty lines count as rows", "A,B\n1,2\n\n\r\n3\n", "", "105 3: @: row 5 has 1 fields, not 2"},
        {"the first of two bad rows", "A,B\n1,2\n3,4,5\n6,7\n8\n", "", "105 3: @: row 3 has 3 fields, not 2"},
        {"an unclosed quote", "A,B\n1,2\n3,\"4\n5,6\n", "", "105 3: @: row 3 (a quoted field is not closed)"},
        {"a string made late names its case", "N,M\n1,2\n\n3,4\n5,\"x\ny\"\nabc,6\n", "",
         "117 1: @: N (\"abc\" in case 4)"},
        {"a value too wide names its case", "A,S\n1,\"a\nb\"\n\n2,ab\n3,abcde\n",
         "QUAV DICTIONARY 1\nVARIABLE A F8.2\nVARIABLE S A4\n", "108 3: @: S (a value wider than A4 in case 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string csv = write("m.csv", c.csv);
        const std::string dict = c.dict.empty() ? std::string() : write("m.dict", c.dict);
        std::string expected = c.message;
        // Every expected message must contain an @, because replace() throws when find() returns
        // npos.
        expected.replace(expected.find('@'), 1, csv);
        for (int threads : {1, 8}) {
            const Outcome o = read(csv, dict, threads, csv::Chunking{1, 8, false});
            ASSERT_FALSE(o.messages.empty());
            // Only the first message is compared, but in full; a read may log more after it.
            EXPECT_EQ(o.messages[0], expected);
        }
    }
}

}  // namespace
