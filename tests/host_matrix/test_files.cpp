// File references: the same-file refusal, the open checks, the commit of
// output files at the end of a command, and system files written and read.
#include "tests/host_matrix/fixture.h"

namespace {

using namespace mtx_test;

// Adds a helper that takes an output unit through its dictionary and one case, without closing it,
// so each test decides how the output ends.
class FilesTest : public MatrixTest {
protected:
    // An output that writes one row of a small data file.
    void write_one_row(std::int32_t unit) {
        quav::Dictionary& d = quav::new_dictionary();
        quav::Variable v;
        v.name = "A";
        d.append(v);
        // SVDIC works on the current dictionary, which is switched for this call and then put back
        // so that the caller's choice survives.
        const std::int32_t saved = CMNDIC.DICCURID;
        CMNDIC.DICCURID = d.id;
        SVDIC(unit, 0, 1, 0, ws());
        CMNDIC.DICCURID = saved;
        const double x = 42.0;
        FBWRIT(unit, &x, 1, 8, 0);
    }
};

// Each row of the table makes up to two references within one command and checks the second. An
// input blocks an output to the same file only until it is closed, while an output blocks later
// references even after closing, as its file is settled at the end of the command. The active file
// blocks outputs without any reference having been made. Inputs never block one another.
TEST_F(FilesTest, SameFileIsRefusedThroughLinksAndSpellings) {
    write("people.csv", "ID,AGE\n1,30\n");
    write("m.csv", "ROWTYPE_,VARNAME_,X\nCORR,X,1\n");
    fs::create_symlink(path("m.csv"), path("link.csv"));
    fs::create_hard_link(path("m.csv"), path("hard.csv"));
    fs::create_directory(path("sub"));
    ASSERT_TRUE(quav::load_active_file(path("people.csv")));

    struct Case {
        const char* what;
        std::string first;      // a reference made before ("" none)
        std::int32_t first_dir;
        bool close_first;
        std::string second;
        std::int32_t second_dir;
        std::int32_t status;
    };
    // Full paths keep the table independent of the current directory.
    const std::string d = dir_;
    const Case cases[] = {
        {"OUT naming the IN file", d + "/m.csv", 1, false, d + "/m.csv", 2, 104},
        {"OUT naming it with ./ and ..", d + "/m.csv", 1, false, d + "/./sub/../m.csv", 2, 104},
        {"OUT through a symbolic link", d + "/m.csv", 1, false, d + "/link.csv", 2, 104},
        {"IN through a symbolic link", d + "/link.csv", 1, false, d + "/m.csv", 2, 104},
        {"OUT naming a hard link", d + "/m.csv", 1, false, d + "/hard.csv", 2, 104},
        {"OUT naming the active CSV", "", 0, false, d + "/people.csv", 2, 104},
        {"OUT naming the active CSV by another spelling", "", 0, false, d + "/sub/../people.csv", 2, 104},
        {"IN after an OUT of the same file", d + "/m.csv", 2, false, d + "/m.csv", 1, 104},
        {"IN after a closed OUT of the same file", d + "/m.csv", 2, true, d + "/m.csv", 1, 104},
        {"OUT naming a FILE= file (QUICK CLUSTER)", d + "/m.csv", 1, false, d + "/m.csv", 2, 104},
        {"OUT naming a FILE= file (ALSCAL's FILE is an output reference)", d + "/m.csv", 2, false,
         d + "/m.csv", 2, 104},
        {"OUT after the IN was closed", d + "/m.csv", 1, true, d + "/m.csv", 2, 0},
        {"two inputs of one file", d + "/m.csv", 1, false, d + "/link.csv", 1, 0},
        {"OUT elsewhere", d + "/m.csv", 1, false, d + "/other.csv", 2, 0},
        {"the active CSV as an input", "", 0, false, d + "/people.csv", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        begin();
        std::int32_t status = 0;
        if (!c.first.empty()) {
            std::int32_t u = filref(quoted(c.first), c.first_dir, status);
            ASSERT_EQ(status, 0);
            if (c.close_first) FICLOS(u);
        }
        std::int32_t unit = filref(quoted(c.second), c.second_dir, status);
        EXPECT_EQ(status, c.status);
        // A refused reference gives unit 0, which lies below the range of real file units.
        if (c.status != 0) EXPECT_EQ(unit, 0);
        else EXPECT_GE(unit, quav::kFirstFileUnit);
        // Ending the command here drops its references, so one row cannot influence the next.
        end();
    }

    // A relative spelling, from the current directory.
    const fs::path cwd = fs::current_path();
    // The current directory belongs to the whole process, so it is restored at the end for the
    // tests that follow.
    fs::current_path(dir_);
    begin();
    std::int32_t status = 0;
    filref("'m.csv'", 1, status);
    filref("'./m.csv'", 2, status);
    EXPECT_EQ(status, 104);
    filref("M.CSV", 2, status);  // an unquoted name is upper-cased: another file here
    EXPECT_EQ(status, 0);
    end();
    fs::current_path(cwd);
}

TEST_F(FilesTest, ReferencesNeedAFileNameAndUnitsAreNeverReused) {
    begin();
    std::int32_t status = 0;
    // None of these four is a usable name: a number, an empty string, a punctuation mark and an
    // unquoted name of nine characters. Each gives unit 0 with status 103, while the six letters
    // of MYFILE are accepted.
    EXPECT_EQ(filref("12", 1, status), 0);
    EXPECT_EQ(status, 103);
    EXPECT_EQ(filref("''", 1, status), 0);
    EXPECT_EQ(status, 103);
    EXPECT_EQ(filref("/", 1, status), 0);
    EXPECT_EQ(status, 103);
    EXPECT_EQ(filref("LONGNAME9", 1, status), 0);
    EXPECT_EQ(status, 103);
    const std::int32_t a = filref("MYFILE", 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(quav::unit_path(a), "MYFILE");
    const std::int32_t tilde = filref("'~/$HOME/*.csv'", 1, status);
    EXPECT_EQ(quav::unit_path(tilde), "~/$HOME/*.csv") << "no shell, no expansion";
    end();
    begin();
    const std::int32_t b = filref("'x.csv'", 1, status);
    // Numbering goes on across commands, so a unit kept from an earlier command cannot come to
    // mean a new file.
    EXPECT_GT(b, a);
    // FINFO2 answers through the CMNIO block: the name in IOFILTXT, and in IOCELLS[1] a 0 for a
    // current unit or a 1 for a stale one.
    FINFO2(b, nullptr);
    EXPECT_EQ(quav::trimmed(CMNIO.IOFILTXT), "x.csv");
    EXPECT_EQ(CMNIO.IOCELLS[1], 0);
    FINFO2(a, nullptr);  // a unit of an earlier command
    EXPECT_EQ(CMNIO.IOCELLS[1], 1);
    end();
}

TEST_F(FilesTest, OpenChecksAreRememberedOnTheUnit) {
    fs::create_directory(path("adir"));
    begin();
    std::int32_t status = 0;
    std::int32_t out = filref(quoted(path("nofolder/out.csv")), 2, status);
    // FIOPEN has no status argument, so the failure caused by the absent folder is kept on the
    // unit until FCLCHN reports it.
    FIOPEN(out, 2);
    FCLCHN(ws(), out, status);
    EXPECT_EQ(status, 102);
    std::int32_t dir_in = filref(quoted(path("adir")), 1, status);
    FOPEN2(dir_in, 1, status);
    EXPECT_EQ(status, 101) << "a folder is not a data file";
    std::int32_t never_opened = filref(quoted(path("new.csv")), 2, status);
    FCLCHN(ws(), never_opened, status);
    EXPECT_EQ(status, 0) << "an output checked without an explicit open";
    // Starts at 1 so that the 0 expected below must come from the call. The status repeats the 101
    // of the earlier failed open.
    std::int32_t opened = 1;
    SFOPRD(dir_in, opened, status);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(status, 101);
    // The mark limits the check to messages logged from here on.
    std::size_t mark = quav::message_log().size();
    // Turns a status into a logged message with the path as its detail and sets the error flag,
    // which is what makes end() return true below.
    FIOER1(out, 102, 3);
    ASSERT_EQ(messages_since(mark), std::vector<int>{102});
    EXPECT_EQ(quav::message_log().back().detail, path("nofolder/out.csv"));
    EXPECT_EQ(CMNGLB.GLBERRFL, 1);
    EXPECT_TRUE(end());
    EXPECT_TRUE(entries().count("new.csv") == 0);
}

TEST_F(FilesTest, OutputsAreCommittedOnlyAfterASuccessfulCommand) {
    write("out.csv", "old,content\n1,2\n");
    write("out.csv.dict", "QUAV DICTIONARY 1\n");
    // Contents and folder listing are saved first, so that a failed command can be shown to leave
    // both exactly as they were.
    const std::string old_csv = read("out.csv"), old_dict = read("out.csv.dict");
    const std::set<std::string> before = entries();

    // A command that fails after writing leaves the old file as it was.
    begin();
    std::int32_t status = 0;
    std::int32_t unit = filref(quoted(path("out.csv")), 2, status);
    write_one_row(unit);
    bool temp_seen = false;
    // rfind with position 0 tests only the start of the name. The folder must be read before
    // end(), because the temporary file is gone once the failed command has finished.
    for (const std::string& e : entries()) temp_seen = temp_seen || e.rfind(".out.csv.quav-", 0) == 0;
    EXPECT_TRUE(temp_seen) << "the rows go to a temporary file beside the target";
    ERROR(11325, 1, 3);
    EXPECT_TRUE(end());
    EXPECT_EQ(read("out.csv"), old_csv);
    EXPECT_EQ(read("out.csv.dict"), old_dict);
    EXPECT_EQ(entries(), before);

    // A check-only run creates no file at all, not even a temporary one.
    begin(true);
    // The same writing calls as before are made, but no file may appear, neither during the
    // command nor after it. The false from end() shows that checking only does not count as a
    // failure.
    unit = filref(quoted(path("new.csv")), 2, status);
    write_one_row(unit);
    EXPECT_EQ(entries(), before);
    EXPECT_FALSE(end());
    EXPECT_EQ(entries(), before);

    // An output never written creates no file.
    begin();
    unit = filref(quoted(path("empty.csv")), 2, status);
    MTXMRD(0, ws(), 0, nullptr, -4);
    CMNMTX.MTXUNIT = unit;
    MTXDIC(ws());
    // No row is written between the dictionary and this close, so there is nothing to commit.
    MTXCLS(ws());
    EXPECT_FALSE(end());
    EXPECT_EQ(entries(), before);

    // A successful command replaces the old file.
    begin();
    unit = filref(quoted(path("out.csv")), 2, status);
    write_one_row(unit);
    // Closing only finishes the writing; the commit belongs to end(), whose result also covers a
    // failed commit.
    FICLOS(unit);
    EXPECT_FALSE(end());
    // The value is written as 42 although the format is F8.2, so the data file keeps the number
    // and not its printed form.
    EXPECT_EQ(read("out.csv"), "A\n42\n");
    EXPECT_NE(read("out.csv.dict").find("VARIABLE A F8.2"), std::string::npos);
    // Both output files existed before, so an equal listing means that no temporary file was left
    // behind.
    EXPECT_EQ(entries(), before);
}

TEST_F(FilesTest, SystemFileWrittenAndReadBack) {
    begin();
    std::int32_t status = 0;
    std::int32_t unit = filref(quoted(path("centres.csv")), 2, status);
    quav::Dictionary& d = quav::new_dictionary();
    quav::Variable name;
    name.name = "NAME";
    // A text of 12 characters needs two cells of 8 bytes, so these three variables make a record
    // of four cells.
    name.vtype = 12;
    name.print_format = name.write_format = DIFENC(1, 12, 0);
    d.append(name);
    quav::Variable num;
    num.name = "CLUSTER_";
    num.print_format = num.write_format = DIFENC(5, 3, 0);
    d.append(num);
    num.name = "V";
    num.print_format = num.write_format = DIFENC(5, 8, 2);
    d.append(num);
    CMNDIC.DICCURID = d.id;
    quav::set_text(CMAFIL.AFILLABL, "CLUSTER CENTERS SAVED BY QUICK CLUSTER");
    SVDIC(unit, 0, 1, 0, ws());
    // A case in three calls: the two cells of NAME, CLUSTER_, then V.
    const double row1[4] = {text_cell("first na"), text_cell("me"), 1.0, 0.1};
    const double row2[4] = {text_cell("second"), text_cell(""), 2.0, kSysmis};
    for (const double* r : {row1, row2}) {
        // The calls supply 2 + 1 + 1 cells, which together make one line of the file.
        FBWRIT(unit, r, 2, 8, 0);
        FBWRIT(unit, r + 2, 1, 8, 0);
        FBWRIT(unit, r + 3, 1, 8, 0);
    }
    FICLOS(unit);
    CMNDIC.DICCURID = 1;
    EXPECT_FALSE(end());
    // Trailing blanks of the text are dropped, and the system-missing value becomes an empty
    // field.
    EXPECT_EQ(read("centres.csv"), "NAME,CLUSTER_,V\nfirst name,1,0.1\nsecond,2,\n");

    begin();
    unit = filref(quoted(path("centres.csv")), 1, status);
    std::int32_t opened = 0;
    SFOPRD(unit, opened, status);
    ASSERT_EQ(opened, 1);
    std::int32_t ok = 0, values[5];
    char header[81];
    // With 0 as the current dictionary SFDICR fills a new one, leaving dictionary 1 of the working
    // file alone.
    CMNDIC.DICCURID = 0;
    SFDICR(unit, 1, 1, 0, ok, values, header, status, ws());
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ok, 1);
    // The last value counts cells and not variables: two for NAME and one each for CLUSTER_ and V.
    // DICNVARS below gives the same 4.
    EXPECT_EQ(std::vector<std::int32_t>(values, values + 5), (std::vector<std::int32_t>{3, 2, 0, 1, 4}));
    // The header starts with nine characters of date and eight of time, so the label begins at 9 +
    // 8 = 17.
    EXPECT_EQ(std::string(header + 17, 38), "CLUSTER CENTERS SAVED BY QUICK CLUSTER");
    EXPECT_EQ(header[2], ' ');  // "dd mmm yy"
    EXPECT_EQ(header[11], ':');  // "hh:mm:ss"
    EXPECT_NE(CMNDIC.DICCURID, 1);
    EXPECT_EQ(CMNDIC.DICNVARS, 4);
    std::int32_t pos = 0;
    DICSCH(pos, "NAME", ws());
    EXPECT_EQ(CMNDIC.DICVTYPE, 12);
    double rec[4];
    for (const double* want : {row1, row2}) {
        FBREAD(unit, rec, 4, 8, 0, status);
        ASSERT_EQ(status, 0);
        // Text cells are characters held in a double, so bit patterns are compared; comparing them
        // as numbers could fail on a pattern that is not a number.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(bits(rec[i]), bits(want[i])) << i;
    }
    // Both cases have been read, so this read meets the end of the file and gives status 1.
    FBREAD(unit, rec, 4, 8, 0, status);
    EXPECT_EQ(status, 1);
    FRWIND(unit);
    // Asks for three cells where the record has four. The rewind makes sure that a record is
    // there, so the status reports the size and not the end of the file.
    FBREAD(unit, rec, 3, 8, status);
    EXPECT_EQ(status, 2) << "a record of another size";
    CMNDIC.DICCURID = 1;
    EXPECT_FALSE(end());
}

TEST_F(FilesTest, FileDescriptionsAreCutAtTheFront) {
    char src[40];
    std::memset(src, ' ', sizeof src);
    std::memcpy(src, "/a/long/path/to/file.csv", 24);
    char line[40];
    std::memset(line, '-', sizeof line);
    std::int32_t n = 0;
    // Writes from column 4, counted from 1, into at most 12 columns. The path has 24 characters,
    // so three dots and its last nine, "/file.csv", fill the room. The dashes on both sides show
    // that nothing outside the field is written.
    FILFMT(src, 1, 40, line, 4, 12, n);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(std::string(line, 16), "---.../file.csv-");
    // With 30 columns the path fits uncut, and n is its own length, 24, and not the room given.
    FILFMT(src, 1, 40, line, 1, 30, n);
    EXPECT_EQ(n, 24);
    EXPECT_EQ(std::string(line, 24), "/a/long/path/to/file.csv");
}

}  // namespace
