// The data-file format: CSV reading, the dictionary file, writing and the
// round trip to the last bit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "host/blocks.h"
#include "host/datafile.h"
#include "host/diag.h"
#include "host/messages.h"
#include "host/session.h"

namespace fs = std::filesystem;
using namespace quav;

namespace {

// The negative of the largest finite double, held in a numeric cell whose value is missing. It is
// also what the word LO in a MISSING range is stored as, so one constant has both meanings in the
// checks below.
constexpr double kSysmis = -1.7976931348623157e308;

// Gives each test a folder of its own, named by process id and test name so that test processes
// running side by side do not meet. Tests write their input there with write(), call the reader or
// writer, then compare the table, the file's text, or the message numbers from numbers().
class DataFileTest : public ::testing::Test {
protected:
    // The block storage, message log and failure flag outlive a test, so they are reset here;
    // otherwise checks such as an empty log would depend on which tests ran before.
    void SetUp() override {
        set_diag_mode(DiagMode::Throw);
        reset_blocks_for_session();
        clear_message_log();
        reset_command_failure();
        dir_ = fs::temp_directory_path() /
               ("quav_datafile_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left over under the same name must go first: a stale ".dict" file beside a CSV
        // would be picked up by a read that names no dictionary file.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps "\r\n" and lone "\n" exactly as the test gives them. The temporary stream
    // is closed at the end of its statement, so the file is complete before its path is returned.
    std::string write(const std::string& name, const std::string& text) {
        std::string p = (dir_ / name).string();
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    static std::string read(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The numbers of the messages logged, in order.
    static std::vector<int> numbers() {
        std::vector<int> n;
        for (const auto& m : message_log()) n.push_back(m.number);
        return n;
    }
    // Rebuilds a string value from its cells. The position is 1-based, and a width of vtype takes
    // (vtype + 7) / 8 columns of 8 bytes: width 11 reads 2 columns, 16 bytes, cut to 11, then
    // loses its trailing blanks. The position must be the string's first, not a continuation.
    static std::string text_at(const DataTable& t, int position, std::int64_t i) {
        const Variable& v = t.dict.positions[position - 1];
        std::string s;
        for (int k = 0; k < (v.vtype + 7) / 8; ++k)
            s.append(reinterpret_cast<const char*>(&t.columns[position - 1 + k][i]), 8);
        s.resize(v.vtype);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    fs::path dir_;
};

// The bit pattern, for comparisons where == is too weak: 0.0 == -0.0 is true, but their bits
// differ in the sign.
std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, 8);
    return b;
}

TEST_F(DataFileTest, CsvQuotingLineEndsAndEmptyFields) {
    struct Case {
        const char* what;
        std::string csv;
        std::vector<std::string> names;
        std::int64_t ncases;
    };
    // The expected names are in upper case, so the heading "y" comes back as Y, and the byte-order
    // mark must not become part of the first name. The case counts leave out the heading row.
    const Case cases[] = {
        {"quoted commas, quotes and line breaks",
         "A,B\n\"x, y\",\"he said \"\"hi\"\"\"\n\"line1\nline2\",z\n", {"A", "B"}, 2},
        {"CRLF line ends", "X,Y\r\n1,2\r\n3,4\r\n", {"X", "Y"}, 2},
        {"byte-order mark and no final line end", "\xEF\xBB\xBFX,y\n1,2", {"X", "Y"}, 1},
        {"empty fields and dots", "X,Y\n,2\n.,\n", {"X", "Y"}, 2},
        {"quoted heading with a line break", "\"A\",\"B\"\r\n\"1\",\"2\"\r\n", {"A", "B"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that the check for an empty log speaks of this file alone.
        clear_message_log();
        DataTable t;
        ASSERT_TRUE(read_data_file(write("t.csv", c.csv), "", t));
        EXPECT_TRUE(message_log().empty());
        ASSERT_EQ(t.ncases, c.ncases);
        std::vector<std::string> names;
        // A string wider than 8 characters takes further positions that have no name of their own;
        // they are passed over so that the list can match the headings.
        for (const auto& v : t.dict.positions)
            if (!v.is_continuation()) names.push_back(v.name);
        EXPECT_EQ(names, c.names);
    }

    DataTable t;
    ASSERT_TRUE(read_data_file(write("q.csv", cases[0].csv), "", t));
    EXPECT_EQ(text_at(t, 1, 0), "x, y");
    EXPECT_EQ(text_at(t, 1, 1), "line1\nline2");
    // The width is that of the longest value: "line1\nline2" is 5 + 1 + 5 = 11 characters, with
    // the line break counted. A therefore takes two positions and B starts at the third, which is
    // why the next line looks B up by name.
    EXPECT_EQ(t.dict.positions[0].vtype, 11);
    EXPECT_EQ(text_at(t, t.dict.find("B"), 0), "he said \"hi\"");

    ASSERT_TRUE(read_data_file(write("c.csv", cases[1].csv), "", t));
    EXPECT_EQ(t.columns[0], (std::vector<double>{1, 3}));
    EXPECT_EQ(t.columns[1], (std::vector<double>{2, 4}));

    ASSERT_TRUE(read_data_file(write("e.csv", cases[3].csv), "", t));
    // X holds only an empty field and a dot. Neither counts as text, so the column stays numeric
    // and both of its cells are missing.
    EXPECT_EQ(t.dict.positions[0].vtype, 0);
    EXPECT_EQ(t.columns[0], (std::vector<double>{kSysmis, kSysmis}));
    EXPECT_EQ(t.columns[1], (std::vector<double>{2, kSysmis}));
}

TEST_F(DataFileTest, MalformedFilesAreReportedNotRead) {
    struct Case {
        const char* what;
        std::string csv;
        int number;
        const char* detail;  // part of the detail
    };
    // Row numbers in the details count the heading as row 1. In the third case the quoted line
    // break spreads row 2 over two lines, so the short record on the fourth line is still row 3.
    const Case cases[] = {
        {"a row with too few fields", "X,Y\n1,2\n3\n4,5\n", 105, "row 3"},
        {"a row with too many fields", "X,Y\n1,2\n3,4,5\n", 105, "row 3"},
        {"row numbers count records, not lines", "X,Y\n\"a\nb\",2\n3\n", 105, "row 3"},
        {"an unclosed quote", "X,Y\n1,\"abc\n", 105, "row 2"},
        {"a name that is not valid", "X,1Y\n1,2\n", 108, "1Y"},
        {"a reserved word", "X,BY\n1,2\n", 108, "BY"},
        {"a name longer than 8", "X,ABCDEFGHI\n1,2\n", 108, "ABCDEFGHI"},
        {"a duplicate name", "X,x\n1,2\n", 108, "duplicate"},
        {"every bad heading in one message", "1Y,X,LONGERNAME,x\n1,2,3,4\n", 108,
         "1Y (column 1), LONGERNAME (column 3, longer than the 8 characters a variable name may have), "
         "x (column 4, a duplicate)"},
        {"an empty file", "", 108, "no header"},
        {"a string wider than 255", "S\n" + std::string(256, 'a') + "\n", 108, "S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_message_log();
        DataTable t;
        EXPECT_FALSE(read_data_file(write("bad.csv", c.csv), "", t));
        // Exactly one message is expected for each file, even when several headings are bad.
        ASSERT_EQ(numbers(), std::vector<int>{c.number});
        EXPECT_NE(message_log()[0].detail.find(c.detail), std::string::npos) << message_log()[0].detail;
    }
    clear_message_log();
    DataTable t;
    EXPECT_FALSE(read_data_file((dir_ / "missing.csv").string(), "", t));
    EXPECT_EQ(numbers(), std::vector<int>{101});
}

TEST_F(DataFileTest, InferredFormats) {
    DataTable t;
    ASSERT_TRUE(read_data_file(write("f.csv", "A,B,C,D\n1.25,x,123456789012,1e-05\n100,yyy,1,2.5e+3\n"), "", t));
    const auto& p = t.dict.positions;
    // The arguments are the kind (5 for F, 1 for A), the width and the decimals. 1.25 gives two
    // decimals within a width of 8, and the twelve digits of C widen its format to 12. In D the
    // decimals follow the written digits: 2.5e+3 has one, and 1e-05 adds none.
    EXPECT_EQ(p[0].print_format, pack_format(5, 8, 2));
    EXPECT_EQ(p[1].print_format, pack_format(1, 3, 0));
    EXPECT_EQ(p[1].vtype, 3);
    EXPECT_EQ(p[2].print_format, pack_format(5, 12, 0));
    EXPECT_EQ(p[3].print_format, pack_format(5, 8, 1));
    EXPECT_EQ(t.columns[3], (std::vector<double>{1e-05, 2500.0}));
    // A column with one non-number is a string column, keeping its numbers as text.
    ASSERT_TRUE(read_data_file(write("g.csv", "A\n1\nn/a\n22\n"), "", t));
    EXPECT_EQ(t.dict.positions[0].vtype, 3);
    EXPECT_EQ(text_at(t, 1, 0), "1");
    EXPECT_EQ(text_at(t, 1, 2), "22");
    // Numbers are read without regard to locale or blanks; "inf" and "nan" are not numbers.
    double x;
    EXPECT_TRUE(parse_number(" +1.5e2 ", x));
    EXPECT_EQ(x, 150.0);
    EXPECT_TRUE(parse_number(".5", x));
    EXPECT_EQ(x, 0.5);
    // Underflow and overflow are treated differently: 1e-400 is accepted as zero, while 1e400 is
    // refused in the list below.
    EXPECT_TRUE(parse_number("1e-400", x));
    EXPECT_EQ(bits(x), bits(0.0));
    // A negative zero is read as plain zero. The bits are compared because == would accept either
    // sign.
    EXPECT_TRUE(parse_number("-0", x));
    EXPECT_EQ(bits(x), bits(0.0));
    for (const char* bad : {"inf", "nan", "1e400", "1,5", "+-1", "0x10", "1.2.3", ""})
        EXPECT_FALSE(parse_number(bad, x)) << bad;
}

TEST_F(DataFileTest, DictionaryFileGivesTypesNamesAndWarnings) {
    // Columns are paired with VARIABLE lines by order, not by heading, so "Long heading" becomes
    // DEPT with warning 106. In the first column "xx" and "?" are not numbers, which makes the 2
    // values of warning 109; the empty last field is simply missing and is not counted.
    std::string csv = write("d.csv", "Rating,Long heading,Sex\n1.5,abc,1\nxx,,2\n?,de,\n");
    write("d.csv.dict",
          "QUAV DICTIONARY 1\n"
          "# a comment\n"
          "\n"
          "LABEL \"Attitude survey, \"\"30\"\" departments\"\n"
          "CREATED \"26 Dec 26\" \"14:03:11\"\n"
          "WEIGHT SEX\n"
          "VARIABLE RATING F8.2 LABEL \"Overall rating\"\n"
          "VARIABLE DEPT A12\n"
          "VARIABLE SEX F1.0 WRITE F2.0\n"
          "MISSING RATING RANGE LO 0 99\n"
          "MISSING DEPT \"NONE\" \"X\"\n"
          "VALUE SEX 2 \"female\"\n"
          "VALUE SEX 1 \"male\"\n");
    DataTable t;
    ASSERT_TRUE(read_data_file(csv, "", t));
    // One warning for the differing heading, one for the non-numbers of RATING.
    ASSERT_EQ(numbers(), (std::vector<int>{106, 109}));
    EXPECT_NE(message_log()[1].detail.find("RATING: 2 values"), std::string::npos);
    EXPECT_FALSE(command_failed());
    const Dictionary& d = t.dict;
    EXPECT_EQ(d.file_label, "Attitude survey, \"30\" departments");
    EXPECT_EQ(d.created_date, "26 Dec 26");
    EXPECT_EQ(d.weight_name, "SEX");
    // RATING and SEX take one position each and DEPT, 12 characters wide, takes two. SEX is
    // therefore at index 3, after a continuation with vtype -1 at index 2.
    ASSERT_EQ(d.npositions(), 4);
    EXPECT_EQ(d.positions[1].name, "DEPT");
    EXPECT_EQ(d.positions[1].vtype, 12);
    EXPECT_EQ(d.positions[2].vtype, -1);
    EXPECT_EQ(d.positions[3].write_format, pack_format(5, 2, 0));
    EXPECT_EQ(variable_label(d.positions[0].label_ref), "Overall rating");
    // Code -3 stands for a range and one single value: miss[0] and miss[1] are the ends of the
    // range, miss[2] the value. A positive code, as for DEPT below, is the number of single
    // values.
    EXPECT_EQ(d.positions[0].miss_code, -3);
    EXPECT_EQ(d.positions[0].miss[0], -1.7976931348623157e308);
    EXPECT_EQ(d.positions[0].miss[2], 99.0);
    EXPECT_EQ(d.positions[1].miss_code, 2);
    EXPECT_EQ(cell8_text(d.positions[1].miss[1]), "X       ");
    const ValueLabelSet* vl = value_labels(d.positions[3].vlabel_ref);
    ASSERT_NE(vl, nullptr);
    ASSERT_EQ(vl->labels.size(), 2u);
    EXPECT_EQ(vl->labels[0].label, "male");  // sorted by value
    EXPECT_EQ(t.columns[0], (std::vector<double>{1.5, kSysmis, kSysmis}));
    EXPECT_EQ(t.columns[3], (std::vector<double>{1, 2, kSysmis}));
    EXPECT_EQ(text_at(t, 2, 0), "abc");
    EXPECT_EQ(text_at(t, 2, 1), "");
}

TEST_F(DataFileTest, DictionaryFileErrors) {
    std::string csv = write("e.csv", "A,B\n1,22\n");
    struct Case {
        const char* what;
        std::string dict;
        int number;
        const char* detail;
    };
    const Case cases[] = {
        {"no first line", "VARIABLE A F8.2\nVARIABLE B F8.2\n", 107, "line 1"},
        {"an unknown line", "QUAV DICTIONARY 1\nVARIABLE A F8.2\nCOLOUR A red\nVARIABLE B F8.2\n", 107, "line 3"},
        {"a bad format", "QUAV DICTIONARY 1\nVARIABLE A F41.2\nVARIABLE B F8.2\n", 107, "line 2"},
        {"an unclosed text", "QUAV DICTIONARY 1\nVARIABLE A F8.2 LABEL \"abc\nVARIABLE B F8.2\n", 107, "line 2"},
        {"MISSING of an unknown variable", "QUAV DICTIONARY 1\nVARIABLE A F8.2\nVARIABLE B F8.2\nMISSING C 1\n", 107,
         "line 4"},
        {"a string missing value for a number", "QUAV DICTIONARY 1\nVARIABLE A F8.2\nVARIABLE B F8.2\nMISSING A \"x\"\n",
         107, "line 4"},
        {"four missing values", "QUAV DICTIONARY 1\nVARIABLE A F8.2\nVARIABLE B F8.2\nMISSING A 1 2 3 4\n", 107,
         "line 4"},
        {"a range the wrong way", "QUAV DICTIONARY 1\nVARIABLE A F8.2\nVARIABLE B F8.2\nMISSING A RANGE 5 1\n", 107,
         "line 4"},
        {"a string weight", "QUAV DICTIONARY 1\nWEIGHT B\nVARIABLE A F8.2\nVARIABLE B A3\n", 107, "line 2"},
        {"a duplicate variable", "QUAV DICTIONARY 1\nVARIABLE A F8.2\nVARIABLE a F8.2\n", 108, "duplicate"},
        {"too few variables", "QUAV DICTIONARY 1\nVARIABLE A F8.2\n", 113, "1 variables for 2 columns"},
        {"a value wider than its string format", "QUAV DICTIONARY 1\nVARIABLE A F8.2\nVARIABLE B A1\n", 108,
         "B (a value wider than A1 in case 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_message_log();
        // This is the name that a read with an empty dictionary path looks for, beside the CSV
        // file. Each round overwrites it.
        write("e.csv.dict", c.dict);
        DataTable t;
        EXPECT_FALSE(read_data_file(csv, "", t));
        ASSERT_EQ(numbers(), std::vector<int>{c.number});
        EXPECT_NE(message_log()[0].detail.find(c.detail), std::string::npos) << message_log()[0].detail;
    }
    // A dictionary file named but absent.
    clear_message_log();
    DataTable t;
    // A dictionary file asked for by name has to exist. Without a name its absence is no error, as
    // the tests that read a bare CSV file show.
    EXPECT_FALSE(read_data_file(csv, (dir_ / "nothere.dict").string(), t));
    EXPECT_EQ(numbers(), std::vector<int>{101});
}

TEST_F(DataFileTest, RoundTripToTheLastBit) {
    DataTable t;
    // Values that are easily lost in text: the smallest subnormal 5e-324, 0.30000000000000004,
    // which needs all 17 digits, and the largest double, which differs from the missing value only
    // in its sign and must stay a number.
    const std::vector<double> xs = {0.1,     1e-05,  -0.0,     1e300,  5e-324,  -1.7e308,   1.7976931348623157e308,
                                    kSysmis, 1234.5, 1.0 / 3, -2.5e-7, 123456789012345678.0, 0.30000000000000004};
    Variable x;
    x.name = "X";
    x.print_format = x.write_format = pack_format(5, 12, 4);
    x.label_ref = store_variable_label("An \"x\", labelled");
    x.miss_code = -3;
    x.miss[0] = -1.7976931348623157e308;
    x.miss[1] = -1;
    x.miss[2] = 999;
    ValueLabelSet vs;
    vs.labels = {{0.1, "a tenth"}, {1e-05, "tiny"}};
    x.vlabel_ref = store_value_labels(vs);
    t.dict.append(x);
    Variable s;
    s.name = "S";
    s.vtype = 20;
    s.print_format = s.write_format = pack_format(1, 20, 0);
    s.miss_code = 1;
    set_cell8_text(s.miss[0], "NONE");
    t.dict.append(s);
    Variable w;
    w.name = "W";
    w.print_format = pack_format(5, 3, 0);
    w.write_format = pack_format(5, 4, 1);
    t.dict.append(w);
    t.dict.file_label = "Round trip";
    t.ncases = static_cast<std::int64_t>(xs.size());
    // One column for X, three for S (20 characters round up to 24 bytes) and one for W.
    t.columns.resize(5);
    t.columns[0] = xs;
    const std::string texts[] = {"plain", "a, comma", "\"quoted\"", "  leading", "twenty characters!!!",
                                 "", "line\nbreak", "trailing   "};
    // The eight texts are used in turn over the 13 cases. Each is padded to 24 bytes with blanks
    // and copied 8 bytes at a time into the three cells; the padding matters because the cells
    // hold raw characters without a length.
    for (std::int64_t i = 0; i < t.ncases; ++i) {
        std::string v = texts[i % 8];
        v.resize(24, ' ');
        for (int k = 0; k < 3; ++k) {
            double c;
            std::memcpy(&c, v.data() + 8 * k, 8);
            t.columns[1 + k].push_back(c);
        }
        t.columns[4].push_back(static_cast<double>(i));
    }

    std::string path = (dir_ / "rt.csv").string();
    // The third argument names the weight variable. It travels in the dictionary file written
    // beside the CSV, and the read below finds that file again through its empty dictionary path.
    ASSERT_TRUE(write_data_file(path, t, "W"));
    std::string text = read(path);
    EXPECT_EQ(text.substr(0, 8), "X,S,W\n0.");
    EXPECT_NE(text.find("\n1e-05,"), std::string::npos);
    EXPECT_NE(text.find("\n0,"), std::string::npos);  // -0 written as 0
    EXPECT_EQ(text.find("\r"), std::string::npos);
    EXPECT_NE(text.find(",trailing,"), std::string::npos);  // trailing blanks dropped
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find(".quav-"), std::string::npos) << "temporary file left";

    DataTable back;
    ASSERT_TRUE(read_data_file(path, "", back));
    EXPECT_TRUE(message_log().empty());
    ASSERT_EQ(back.ncases, t.ncases);
    ASSERT_EQ(back.dict.npositions(), 5);
    for (std::int64_t i = 0; i < t.ncases; ++i) {
        // True for -0.0 as well, so the sign is dropped from what is wanted, in line with its
        // being written as 0. The other values must match bit for bit.
        double want = xs[i] == 0.0 ? 0.0 : xs[i];
        EXPECT_EQ(bits(back.columns[0][i]), bits(want)) << "case " << i;
        std::string wanted = texts[i % 8];
        while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
        EXPECT_EQ(text_at(back, 2, i), wanted);
        EXPECT_EQ(back.columns[4][i], static_cast<double>(i));
    }
    const Dictionary& d = back.dict;
    EXPECT_EQ(d.file_label, "Round trip");
    EXPECT_EQ(d.weight_name, "W");
    EXPECT_EQ(d.positions[0].print_format, pack_format(5, 12, 4));
    EXPECT_EQ(variable_label(d.positions[0].label_ref), "An \"x\", labelled");
    EXPECT_EQ(d.positions[0].miss_code, -3);
    EXPECT_EQ(d.positions[0].miss[0], -1.7976931348623157e308);
    EXPECT_EQ(d.positions[0].miss[1], -1.0);
    EXPECT_EQ(d.positions[0].miss[2], 999.0);
    const ValueLabelSet* back_vs = value_labels(d.positions[0].vlabel_ref);
    ASSERT_NE(back_vs, nullptr);
    ASSERT_EQ(back_vs->labels.size(), 2u);
    // The labels were stored with 0.1 first and come back sorted by value, so 1e-05 is now at the
    // front. Its value must survive the text exactly, or a lookup by value would miss it.
    EXPECT_EQ(bits(back_vs->labels[0].value), bits(1e-05));
    EXPECT_EQ(*back_vs->find(0.1), "a tenth");
    EXPECT_EQ(d.positions[1].vtype, 20);
    EXPECT_EQ(d.positions[2].vtype, -1);
    EXPECT_EQ(d.positions[3].vtype, -1);
    EXPECT_EQ(d.positions[1].miss_code, 1);
    EXPECT_EQ(cell8_text(d.positions[1].miss[0]), "NONE    ");
    EXPECT_EQ(d.positions[4].print_format, pack_format(5, 3, 0));
    EXPECT_EQ(d.positions[4].write_format, pack_format(5, 4, 1));
}

TEST_F(DataFileTest, FailedWriteLeavesTheTargetAlone) {
    std::string path = write("keep.csv", "old contents\n");
    DataTable t;
    Variable v;
    v.name = "X";
    t.dict.append(v);
    t.ncases = 1;
    t.columns = {{1.0}};
    // The dictionary file cannot be made (a folder stands in its way), so
    // neither file is replaced.
    fs::create_directories(dir_ / "keep.csv.dict" / "sub");
    // The inner folder keeps "keep.csv.dict" from being empty, so a plain remove cannot clear the
    // way for the new file either.
    EXPECT_FALSE(write_data_file(path, t, ""));
    EXPECT_EQ(read(path), "old contents\n");
    // A folder that does not exist.
    clear_message_log();
    EXPECT_FALSE(write_data_file((dir_ / "no" / "such.csv").string(), t, ""));
    EXPECT_EQ(numbers(), std::vector<int>{102});
    for (const auto& e : fs::recursive_directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find(".quav-"), std::string::npos) << "temporary file left";
}

// A value that is not a number (an overflow no procedure caught) is never
// written: its field is empty (missing), with warning 111 once per command.
TEST_F(DataFileTest, NonNumbersAreWrittenAsMissing) {
    DataTable t;
    ASSERT_TRUE(read_data_file(write("n.csv", "X,Y\n1,2\n3,4\n5,6\n"), "", t));
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // Three cells are not numbers and one is ordinary missing. All four give empty fields, but
    // only the first three are a reason for the warning.
    t.columns[0] = {1.5, inf, -inf};
    t.columns[1] = {nan, 2.0, kSysmis};
    // Starts a new command for the once-only warning. Doing so again with the same name, as
    // further down, still counts as the next command.
    set_message_command("SAVE");
    clear_message_log();
    EXPECT_EQ(csv_text(t), "X,Y\n1.5,\n,2\n,\n");
    EXPECT_EQ(numbers(), std::vector<int>{111});
    EXPECT_EQ(message_log()[0].severity, 2);
    EXPECT_EQ(csv_text(t), "X,Y\n1.5,\n,2\n,\n");  // the same command: no second warning
    EXPECT_EQ(numbers(), std::vector<int>{111});
    set_message_command("SAVE");  // the next command is warned again
    csv_text(t);
    EXPECT_EQ(numbers(), (std::vector<int>{111, 111}));
    // The data file holds the same text, with the same warning.
    set_message_command("SAVE");
    clear_message_log();
    const std::string path = (dir_ / "out.csv").string();
    ASSERT_TRUE(write_data_file(path, t, ""));
    EXPECT_EQ(read(path), "X,Y\n1.5,\n,2\n,\n");
    EXPECT_EQ(numbers(), std::vector<int>{111});
}

// A data file of many rows (made text many rows at a time, on the host's
// threads) holds the text of its rows one after the other, on any number of
// threads.
TEST_F(DataFileTest, ManyRowsAreWrittenAsRowByRowOnAnyThreads) {
    DataTable t;
    ASSERT_TRUE(read_data_file(write("s.csv", "X,S,Y\n1,ab,2\n"), "", t));
    ASSERT_EQ(t.dict.npositions(), 3);
    const std::int64_t n = 400000;  // 1.2 million values: two batches
    t.ncases = n;
    // The file read above serves only to build the dictionary; its single row is replaced by n
    // rows.
    for (auto& c : t.columns) c.assign(static_cast<std::size_t>(n), kSysmis);
    const char* labels[] = {"a,b", " lead", "plain", "q\"t"};
    for (std::int64_t i = 0; i < n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // Most of these square roots have long fractions, and the values turn from negative to
        // positive at i = 90000, so the rows differ widely in length and a block put in the wrong
        // place would show.
        t.columns[0][k] = i % 11 == 0 ? kSysmis : std::sqrt(static_cast<double>(i)) - 300.0;
        // S was inferred from "ab" and is two characters wide. The first two characters of the
        // labels already bring in a comma, a leading blank and a quote.
        std::memset(&t.columns[1][k], ' ', 8);
        std::memcpy(&t.columns[1][k], labels[i % 4], std::strlen(labels[i % 4]));
        // Every seventh value is infinite, so the rows made by different threads all meet
        // non-numbers, and still one warning must come out for the whole file.
        t.columns[2][k] = i % 7 == 0 ? std::numeric_limits<double>::infinity() : static_cast<double>(i % 1000) / 8;
    }
    set_message_command("SAVE");
    clear_message_log();
    const std::string whole = csv_text(t);
    EXPECT_EQ(numbers(), std::vector<int>{111});
    // The thread count belongs to the session, not to this test, so it is put back at the end for
    // the tests that follow.
    const int saved = session_options().threads;
    for (const int threads : {1, 3, 8}) {
        mutable_session_options().threads = threads;
        set_message_command("SAVE");
        clear_message_log();
        const std::string path = (dir_ / ("many" + std::to_string(threads) + ".csv")).string();
        ASSERT_TRUE(write_data_file(path, t, ""));
        // A plain truth test instead of EXPECT_EQ, which would print both texts, many thousands of
        // rows, on a mismatch.
        EXPECT_TRUE(read(path) == whole) << threads << " threads";
        EXPECT_EQ(numbers(), std::vector<int>{111});
    }
    mutable_session_options().threads = saved;
}

TEST_F(DataFileTest, ShortestNumberForms) {
    struct Case {
        double x;
        const char* text;
    };
    const Case cases[] = {{0.1, "0.1"}, {1e-05, "1e-05"}, {1234.5, "1234.5"}, {-0.0, "0"},
                          {100, "100"}, {1e21, "1e+21"}, {-2.5, "-2.5"}};
    for (const Case& c : cases) {
        char buf[40];
        // The returned length marks the end of the text, so the string is built from it and no
        // terminating zero is relied on.
        int n = format_number(c.x, buf);
        EXPECT_EQ(std::string(buf, n), c.text);
    }
}

}  // namespace

namespace {

// Corrupted files are reported or read, never a crash: random byte changes,
// cuts and insertions of a valid CSV file and its dictionary file.
TEST_F(DataFileTest, CorruptedFilesNeverCrash) {
    const std::string csv = "A,B,S\n1.5,2,\"x, \"\"y\"\"\"\r\n.,-3e2,plain\n4,,\"two\nlines\"\n";
    const std::string dict =
        "QUAV DICTIONARY 1\nLABEL \"l\"\nWEIGHT A\nVARIABLE A F8.2 LABEL \"a\"\nVARIABLE B F4.0 WRITE F5.1\n"
        "VARIABLE S A12\nMISSING A RANGE LO 0 9\nMISSING S \"x\"\nVALUE B 2 \"two\"\nVALUE S \"plain\" \"p\"\n";
    // The literal is split before "0A" because a hex escape takes in every hex digit that follows;
    // joined up, the two characters would be read as part of \xBF.
    const std::string specials = ",\"\n\r.#-+eE \t\xEF\xBB\xBF" "0A";
    // A fixed, nonzero seed for the xorshift generator below. The same edits are made in each run,
    // so a failure can be repeated; a state of zero would stay zero for ever.
    std::uint64_t seed = 88172645463325252ull;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    auto mutate = [&](std::string s) {
        int edits = 1 + static_cast<int>(next() % 4);
        for (int k = 0; k < edits; ++k) {
            // An earlier cut may have left the string empty, and a remainder by zero must be
            // avoided. Position 0 still works then for inserting and cutting, while replacing and
            // erasing are skipped.
            std::size_t at = s.empty() ? 0 : next() % s.size();
            char c = specials[next() % specials.size()];
            switch (next() % 4) {
            case 0: if (!s.empty()) s[at] = c; break;
            case 1: s.insert(at, 1, c); break;
            case 2: if (!s.empty()) s.erase(at, 1 + next() % 3); break;
            default: s.resize(at); break;
            }
        }
        return s;
    };
    int read_ok = 0;
    for (int i = 0; i < 400; ++i) {
        clear_message_log();
        // The four kinds of round by i % 4: 0 damages the CSV and adds the good dictionary, 1
        // damages the CSV alone, 2 damages the dictionary alone, and 3 reads the good CSV without
        // a dictionary. The file "m.dict" is not the name looked for beside "m.csv", so the odd
        // rounds do not pick it up.
        const bool with_dict = i % 2 == 0;
        std::string c = i % 4 < 2 ? mutate(csv) : csv;
        std::string d = i % 4 >= 2 ? mutate(dict) : dict;
        std::string path = write("m.csv", c);
        std::string dpath = with_dict ? write("m.dict", d) : std::string();
        DataTable t;
        bool ok = read_data_file(path, dpath, t);
        if (!ok) {
            ASSERT_FALSE(message_log().empty()) << "a refusal without a message";
            continue;
        }
        ++read_ok;
        // Whatever was read must have a consistent shape: one column for each position,
        // continuations included, and each column as long as the number of cases.
        ASSERT_EQ(t.columns.size(), static_cast<std::size_t>(t.dict.npositions()));
        for (const auto& col : t.columns) ASSERT_EQ(static_cast<std::int64_t>(col.size()), t.ncases);
    }
    // If all files were refused, the shape checks above would never have run and the test would
    // prove little.
    EXPECT_GT(read_ok, 0);
}

}  // namespace
