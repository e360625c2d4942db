// The case reader: events of a pass with split groups, keys and group
// numbers, weights, missing values and the split heading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/newvalues.h"
#include "host/runtime.h"
#include "host/messages.h"
#include "host/missing.h"
#include "host/workspace.h"

using namespace quav;

namespace {

constexpr double kSysmis = -1.7976931348623157e308;

double text_cell(const char* t) {
    blk::cell8 c;
    set_cell8_text(c, t);
    return c;
}

struct Event {
    char kind;  // 'c' case, 'g' end of group, 'e' end of cases
    int casno;  // GLBCASNO after a case
    int group;  // OBVGRPNO
    double key;  // GLBSPKEY(1)
};

class CasesTest : public ::testing::Test {
protected:
    CasesTest() : ws(1 << 20) {}
    void SetUp() override {
        set_diag_mode(DiagMode::Throw);
        ws.set_checked(true);
        reset_blocks_for_session();
        clear_message_log();
        listing_reset();
    }
    void TearDown() override { listing_reset(); }
    // Installs a file of numeric columns named V1.. (or the names given).
    void install(const std::vector<std::vector<double>>& cols, std::vector<std::string> names = {}) {
        DataTable t;
        for (std::size_t c = 0; c < cols.size(); ++c) {
            Variable v;
            v.name = c < names.size() ? names[c] : "V" + std::to_string(c + 1);
            v.print_format = v.write_format = pack_format(5, 8, 0);
            t.dict.append(v);
        }
        t.ncases = cols.empty() ? 0 : static_cast<std::int64_t>(cols[0].size());
        t.columns = cols;
        install_active_file(std::move(t));
        begin();
    }
    void begin() {
        reset_blocks_for_command();
        ws.reset();
        dictionary_begin_command();
        cases_begin_command();
    }

    std::vector<Event> run_pass(int max_calls = 20) {
        std::vector<Event> out;
        OBINIT(ws);
        OBPINI(ws);
        for (int k = 0; k < max_calls; ++k) {
            OBSERV(ws);
            char kind = CMNGLB.GLBEOCAS ? 'e' : CMNGLB.GLBEOGRP ? 'g' : 'c';
            if (CMNGLB.GLBEOCAS) {
                EXPECT_TRUE(CMNGLB.GLBEOGRP) << "end of cases sets the group flag too";
            }
            out.push_back({kind, kind == 'c' ? CMNGLB.GLBCASNO : 0, CMNOBV.OBVGRPNO, CMNGLB.GLBSPKEY[0]});
            if (kind == 'e' && out.size() >= 2 && out[out.size() - 2].kind == 'e') break;
        }
        OBPEND(ws);
        OBPEND(ws);  // a second call is harmless
        return out;
    }
    Workspace ws;
};

bool same(const std::vector<Event>& a, const std::vector<Event>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].casno != b[i].casno || a[i].group != b[i].group || a[i].key != b[i].key)
            return false;
    return true;
}

std::string show(const std::vector<Event>& ev) {
    std::string s;
    for (const auto& e : ev)
        s += std::string(1, e.kind) + "(" + std::to_string(e.casno) + "," + std::to_string(e.group) + "," +
             std::to_string(e.key) + ") ";
    return s;
}

TEST_F(CasesTest, SplitGroupsEndEachWithTheirOwnEvent) {
    // Groups by G: 1 1 | 2 2 2 | -0 (one case; -0 and 0 are one value but differ from 2).
    install({{1, 1, 2, 2, 2, -0.0}, {10, 11, 12, 13, 14, 15}}, {"G", "X"});
    ASSERT_EQ(set_split_variables({1}), 0);
    const std::vector<Event> want = {
        {'c', 1, 1, 1}, {'c', 2, 1, 1}, {'g', 0, 1, 1},                  // group 1 and its end
        {'c', 3, 2, 2}, {'c', 4, 2, 2}, {'c', 5, 2, 2}, {'g', 0, 2, 2},  // group 2
        {'c', 6, 3, 0}, {'g', 0, 3, 0},                                  // the last group of one case
        {'e', 0, 3, 0}, {'e', 0, 3, 0},                                  // then the end, again and again
    };
    std::vector<Event> got = run_pass();
    EXPECT_TRUE(same(got, want)) << show(got);
    // The key is read as +0.
    std::uint64_t bits;
    std::memcpy(&bits, &CMNGLB.GLBSPKEY[0], 8);
    EXPECT_EQ(bits, 0u);

    // A second pass gives the same events; the case vector holds the case.
    OBPINI(ws);
    OBSERV(ws);
    OBSERV(ws);
    OBSERV(ws);
    OBSERV(ws);
    EXPECT_EQ(ws.r8(CMNGLB.GLBCASIX + 1), 12.0);
    OBPEND(ws);

    // Without split variables the file is one group.
    ASSERT_EQ(set_split_variables({}), 0);
    begin();
    const std::vector<Event> one = {{'c', 1, 1, 0}, {'c', 2, 1, 0}, {'c', 3, 1, 0}, {'c', 4, 1, 0}, {'c', 5, 1, 0},
                                    {'c', 6, 1, 0}, {'g', 0, 1, 0}, {'e', 0, 1, 0}, {'e', 0, 1, 0}};
    got = run_pass();
    EXPECT_TRUE(same(got, one)) << show(got);
}

TEST_F(CasesTest, EmptyFileEndsAtOnce) {
    install({{}, {}});
    ASSERT_EQ(set_split_variables({1}), 0);
    std::vector<Event> got = run_pass();
    EXPECT_TRUE(same(got, {{'e', 0, 1, 0}, {'e', 0, 1, 0}})) << show(got);
}

TEST_F(CasesTest, SplitByStringAndTwoVariables) {
    DataTable t;
    Variable s;
    s.name = "REGION";
    s.vtype = 5;
    s.print_format = s.write_format = pack_format(1, 5, 0);
    t.dict.append(s);
    Variable g;
    g.name = "SEX";
    g.print_format = g.write_format = pack_format(5, 4, 1);
    ValueLabelSet vs;
    vs.labels = {{1.0, "male"}, {2.0, "female"}};
    g.vlabel_ref = store_value_labels(vs);
    t.dict.append(g);
    t.ncases = 4;
    t.columns = {{text_cell("north"), text_cell("north"), text_cell("south"), text_cell("south")}, {1, 1, 1, 2}};
    install_active_file(std::move(t));
    begin();
    ASSERT_EQ(set_split_variables({1, 2}), 0);
    OBINIT(ws);
    OBPINI(ws);
    std::vector<std::string> headings;
    for (int k = 0; k < 12; ++k) {
        OBSERV(ws);
        if (CMNGLB.GLBEOCAS) break;
        if (CMNGLB.GLBEOGRP) headings.push_back(split_heading_text());
    }
    OBPEND(ws);
    EXPECT_EQ(headings, (std::vector<std::string>{"Split group 1: REGION = north  SEX = 1.0 \"male\"",
                                                  "Split group 2: REGION = south  SEX = 1.0 \"male\"",
                                                  "Split group 3: REGION = south  SEX = 2.0 \"female\""}));
    // After the pass only OBSPHD's text is shown; g = 0 leaves the number out.
    EXPECT_EQ(split_heading_text(), "");
    OBSPHD(ws, 132, 0);
    EXPECT_EQ(split_heading_text(), "Split group: REGION = south  SEX = 2.0 \"female\"");
    EXPECT_EQ(armed_split_heading(), "Split group: REGION = south  SEX = 2.0 \"female\"");
    OBSPHD(ws, 20, 7);
    EXPECT_EQ(split_heading_text(), "Split group 7: REGIO");
    // SPLIT FILE refuses strings wider than 8 and more than 8 variables.
    EXPECT_EQ(set_split_variables(std::vector<std::int32_t>(9, 2)), 705);
}

TEST_F(CasesTest, WeightsOfMissingZeroAndNegativeValuesAreZero) {
    install({{2.5, 0, -1, kSysmis, 99, 1e-300}, {1, 2, 3, 4, 5, 6}}, {"W", "X"});
    const blk::cell8 miss[3] = {99, 0, 0};
    ASSERT_EQ(set_missing_values(1, 1, miss), 0);
    ASSERT_EQ(set_weight_variable(1), 0);
    EXPECT_EQ(CMNGLB.GLBWTVAR, 1);
    begin();
    OBINIT(ws);
    OBPINI(ws);
    std::vector<double> w;
    for (;;) {
        OBSERV(ws);
        if (CMNGLB.GLBEOGRP) break;
        w.push_back(CMNGLB.GLBCASWT);
    }
    OBPEND(ws);
    EXPECT_EQ(w, (std::vector<double>{2.5, 0, 0, 0, 0, 1e-300}));
    // Unweighted: 1.0 for every case.
    ASSERT_EQ(set_weight_variable(0), 0);
    OBPINI(ws);
    OBSERV(ws);
    OBSERV(ws);
    EXPECT_EQ(CMNGLB.GLBCASWT, 1.0);
    OBPEND(ws);
    // A string cannot weight.
    DataTable t;
    Variable s;
    s.name = "S";
    s.vtype = 3;
    t.dict.append(s);
    t.ncases = 0;
    t.columns.resize(1);
    install_active_file(std::move(t));
    EXPECT_EQ(set_weight_variable(1), 704);
}

TEST_F(CasesTest, MissingValueTests) {
    DataTable t;
    auto add = [&](const char* name, int code, std::vector<double> m, int vtype = 0) {
        Variable v;
        v.name = name;
        v.vtype = vtype;
        v.miss_code = code;
        for (std::size_t k = 0; k < m.size(); ++k) v.miss[k] = m[k];
        t.dict.append(v);
    };
    add("D", 3, {1, 2, 3});                                    // discrete values
    add("R", -3, {-1.7976931348623157e308, 0, 9});             // LO thru 0 and 9
    add("S", 1, {text_cell("NA")}, 4);                         // a string value
    add("N", 0, {});                                           // none
    t.ncases = 0;
    t.columns.resize(4);
    install_active_file(std::move(t));
    begin();
    struct Case {
        double x;
        int v;
        bool include;
        bool missing;
    };
    const Case cases[] = {
        {2, 1, false, true},        {2, 1, true, false},       {4, 1, false, false},  {kSysmis, 1, true, true},
        {-5, 2, false, true},       {0, 2, false, true},       {0.5, 2, false, false}, {9, 2, false, true},
        {9, 2, true, false},        {text_cell("NA"), 3, false, true}, {text_cell("NA"), 3, true, false},
        {text_cell("NB"), 3, false, false},                    {kSysmis, 4, false, true}, {-1e300, 4, false, false},
        {kSysmis, 99, false, true}, {5, 99, false, false},     {kSysmis, 0, true, true},
    };
    for (const Case& c : cases) EXPECT_EQ(QAMISS(c.x, c.v, c.include, ws), c.missing) << c.v << " " << c.x;

    // The list forms.
    const double values[4] = {1, 0.5, text_cell("NB"), kSysmis};
    const std::int32_t list[3] = {2, 1, 4};
    EXPECT_TRUE(QLMISS(values, 2, list, false, ws));
    EXPECT_FALSE(QLMISS(values, 1, list, false, ws));
    EXPECT_FALSE(QLMISS(values, 2, list, true, ws));
    EXPECT_EQ(INMISS(values, 3, list, false, ws), 2);
    EXPECT_EQ(INMISS(values, 3, list, true, ws), 1);
    double dest[3];
    std::int32_t nmiss = -1;
    MSCOPY(values, dest, 3, list, false, nmiss, ws);
    EXPECT_EQ(nmiss, 2);
    EXPECT_EQ(dest[0], 0.5);
    EXPECT_EQ(dest[1], kSysmis);
    EXPECT_EQ(dest[2], kSysmis);
    OBZERO(dest, 3);
    EXPECT_EQ(dest[2], 0.0);
    blk::cell8 to[2];
    OBMOVE(values, to, 2);
    EXPECT_EQ(to[1], 0.5);

    // The screen of a run held by column marks what QLMISS finds per case.
    const std::int32_t all[4] = {1, 2, 3, 4};
    const double d[] = {2, 4, 4, 4, 4}, r[] = {0.5, 9, 0.5, 0.5, 0.5}, s[] = {text_cell("NB"), text_cell("NB"),
                        text_cell("NA"), text_cell("NB"), text_cell("NB")}, n[] = {1, 1, 1, kSysmis, 1};
    const double* cols[4] = {d, r, s, n};
    for (bool include : {false, true}) {
        const MissingScreen screen(all, 4, include);
        unsigned char bad[5] = {0, 0, 0, 0, 1};
        screen.mark(cols, 4, bad, ws);
        for (int c = 0; c < 4; ++c) {
            const double v[4] = {d[c], r[c], s[c], n[c]};
            EXPECT_EQ(bad[c] != 0, QLMISS(v, 4, all, include, ws)) << c << " " << include;
            EXPECT_EQ(bad[c] != 0, screen.any(v, ws));
        }
        EXPECT_EQ(bad[4], 1);  // a case already marked, and past the run
        // Strings and a numeric variable with user-missing values need the
        // full test unless those are included; the numeric ones then only
        // the system-missing test.
        EXPECT_FALSE(screen.sysmis_only());
        const std::int32_t numeric[3] = {4, 1, 2};
        EXPECT_TRUE(MissingScreen(numeric, 1, include).sysmis_only());
        EXPECT_EQ(MissingScreen(numeric, 3, include).sysmis_only(), include);
        // Picked values of each column, a missing one as the system-missing
        // value, as QAMISS decides.
        const std::int32_t pick[3] = {3, 0, 2};
        double out[6] = {-1, -1, -1, -1, -1, -1};
        for (int i = 0; i < 4; ++i) {
            screen.copy_picked(i, cols[i], pick, 3, out, 2, ws);
            for (int t = 0; t < 3; ++t) {
                const double x = cols[i][pick[t]];
                const double want = QAMISS(x, all[i], include, ws) ? kSysmis : x;
                EXPECT_EQ(std::memcmp(&out[2 * t], &want, 8), 0) << i << " " << t << " " << include;
                EXPECT_EQ(out[2 * t + 1], -1.0);  // between the steps nothing is written
            }
        }
    }
}

// The screen of a run marks exactly the cases that the plain definition of a
// missing value finds: the system-missing value; a value equal (as doubles
// compare: -0 equals 0, a NaN equals nothing) to a listed discrete value; a
// value within a range LO..HI; a string equal to a listed one, unless the
// user-missing values are included.  Runs of many lengths and offsets, so
// that vectorised loops and their remainders are all reached.
TEST_F(CasesTest, MissingScreenMarksThePlainDefinition) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double big = std::numeric_limits<double>::max();
    struct Spec {
        int code;
        std::vector<double> m;
        int vtype;
    };
    const Spec specs[] = {
        {0, {}, 0},                     // none: only the system-missing value
        {1, {2}, 0},                    // one discrete value
        {2, {-0.0, 5}, 0},              // negative zero (0 and -0 both missing)
        {3, {1, 3, 4}, 0},              // three discrete values
        {1, {nan}, 0},                  // a NaN value, equal to nothing
        {-2, {-big, 0}, 0},             // LO thru 0
        {-2, {3, big}, 0},              // 3 thru HI
        {-2, {2, 4}, 0},                // a range
        {-3, {-1, 1, 9}, 0},            // a range and a value
        {-3, {2, 4, -0.0}, 0},          // a range and negative zero
        {2, {text_cell("NA"), text_cell("X")}, 4},  // string values
        {0, {}, 4},                     // a string without any
    };
    const double pool[] = {kSysmis, nan, -0.0, 0.0, 1, 2, 3, 4, 5, 9, -1, -5, 2.5, 1e-310, -1e-310,
                           big, -big, inf, -inf, std::nextafter(kSysmis, 0.0), std::nextafter(2.0, 3.0),
                           std::nextafter(4.0, 5.0), 0.5, 7};
    const double spool[] = {text_cell("NA"), text_cell("X"), text_cell("NB"), text_cell(""), text_cell("NA  ")};
    const int nspec = static_cast<int>(std::size(specs));
    DataTable t;
    for (int i = 0; i < nspec; ++i) {
        Variable v;
        v.name = "M" + std::to_string(i + 1);
        v.vtype = specs[i].vtype;
        v.miss_code = specs[i].code;
        for (std::size_t k = 0; k < specs[i].m.size(); ++k) v.miss[k] = specs[i].m[k];
        t.dict.append(v);
    }
    t.ncases = 0;
    t.columns.resize(static_cast<std::size_t>(nspec));
    install_active_file(std::move(t));
    begin();
    auto plain = [&](const Spec& sp, double x, bool include) {
        if (sp.vtype != 0) {
            if (include) return false;
            for (std::size_t k = 0; k < sp.m.size(); ++k)
                if (std::memcmp(&x, &sp.m[k], 8) == 0) return true;
            return false;
        }
        if (x == kSysmis) return true;
        if (include) return false;
        if (sp.code > 0)
            for (int k = 0; k < sp.code; ++k)
                if (x == sp.m[static_cast<std::size_t>(k)]) return true;
        if (sp.code < 0 && x >= sp.m[0] && x <= sp.m[1]) return true;
        return sp.code == -3 && x == sp.m[2];
    };
    // Columns of 80 values, each the pool in its own rotation.
    constexpr int kLen = 80;
    std::vector<std::vector<double>> cols(static_cast<std::size_t>(nspec));
    for (int i = 0; i < nspec; ++i)
        for (int c = 0; c < kLen; ++c) {
            const bool str = specs[i].vtype != 0;
            const int n = str ? static_cast<int>(std::size(spool)) : static_cast<int>(std::size(pool));
            const int k = (c * 7 + i * 5) % n;
            cols[static_cast<std::size_t>(i)].push_back(str ? spool[k] : pool[k]);
        }
    for (bool include : {false, true})
        for (int i = 0; i < nspec; ++i) {
            const std::int32_t one[1] = {i + 1};
            const MissingScreen screen(one, 1, include);
            int found = 0;
            for (int off : {0, 1, 3})
                for (int count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, kLen - 3}) {
                    if (off + count > kLen) continue;
                    const double* col = cols[static_cast<std::size_t>(i)].data() + off;
                    std::vector<unsigned char> bad(static_cast<std::size_t>(count) + 1);
                    for (int c = 0; c <= count; ++c) bad[static_cast<std::size_t>(c)] = (c % 5 == 4) ? 1 : 0;
                    screen.mark(&col, count, bad.data(), ws);
                    for (int c = 0; c < count; ++c) {
                        const bool want = plain(specs[i], col[c], include) || c % 5 == 4;
                        EXPECT_EQ(bad[static_cast<std::size_t>(c)], want ? 1 : 0)
                            << "variable " << i + 1 << " include " << include << " case " << c << " value " << col[c];
                        found += plain(specs[i], col[c], include) ? 1 : 0;
                    }
                    EXPECT_EQ(bad[static_cast<std::size_t>(count)], count % 5 == 4 ? 1 : 0);  // past the run
                }
            if (!include && (specs[i].vtype == 0 || !specs[i].m.empty())) {
                EXPECT_GT(found, 0) << i + 1;  // each column has missing values
            }
        }
    // Several columns together mark the union.
    const std::int32_t all[] = {2, 6, 9, 11};
    for (bool include : {false, true}) {
        const MissingScreen screen(all, 4, include);
        const double* c4[4] = {cols[1].data(), cols[5].data(), cols[8].data(), cols[10].data()};
        std::vector<unsigned char> bad(kLen, 0);
        screen.mark(c4, kLen, bad.data(), ws);
        for (int c = 0; c < kLen; ++c) {
            bool want = false;
            for (int k = 0; k < 4; ++k) want = want || plain(specs[all[k] - 1], c4[k][c], include);
            EXPECT_EQ(bad[static_cast<std::size_t>(c)], want ? 1 : 0) << c << " " << include;
        }
    }
}

TEST_F(CasesTest, NewValuesPersistBetweenPassesOnlyWhenStored) {
    install({{1, 2, 3}});
    CMNGLB.GLBCVSIZ = 2;
    OBINIT(ws);
    EXPECT_EQ(ws.r8(CMNGLB.GLBCASIX + 1), kSysmis);
    // A pass with GLBNEWVL 0 stores nothing.
    OBPINI(ws);
    for (OBSERV(ws); !CMNGLB.GLBEOGRP; OBSERV(ws)) ws.r8(CMNGLB.GLBCASIX + 1) = 7.0;
    OBPEND(ws);
    // A storing pass writes slot 1 only; slot 2 keeps what it had.
    CMNGLB.GLBNEWVL = 1;
    OBPINI(ws);
    for (OBSERV(ws); !CMNGLB.GLBEOGRP; OBSERV(ws)) {
        EXPECT_EQ(ws.r8(CMNGLB.GLBCASIX + 1), kSysmis);
        ws.r8(CMNGLB.GLBCASIX + 1) = 10.0 * CMNGLB.GLBCASNO;
    }
    OBPEND(ws);
    // OBINIT again keeps the stored values.
    OBINIT(ws);
    CMNGLB.GLBNEWVL = 2;
    OBPINI(ws);
    std::vector<double> seen;
    for (OBSERV(ws); !CMNGLB.GLBEOGRP; OBSERV(ws)) {
        seen.push_back(ws.r8(CMNGLB.GLBCASIX + 1));
        EXPECT_EQ(ws.r8(CMNGLB.GLBCASIX + 2), kSysmis);
        ws.r8(CMNGLB.GLBCASIX + 2) = -1;
    }
    OBPEND(ws);
    EXPECT_EQ(seen, (std::vector<double>{10, 20, 30}));
    ASSERT_NE(stored_extra_values(2), nullptr);
    EXPECT_EQ(stored_extra_values(2)[2], -1.0);
    // The case vector is a host block: the workspace does not count it as left over.
    EXPECT_TRUE(ws.procedure_blocks().empty());
}

}  // namespace

namespace {

// A pass that reads two of four variables is delivered those two (and the
// weight variable); the others keep what they held when the selection began.
TEST_F(CasesTest, DeliverOnlyTheListedVariablesAndTheWeight) {
    install({{1, 2, 3}, {10, 20, 30}, {100, 200, 300}, {1, 2, 0.5}}, {"A", "B", "C", "W"});
    ASSERT_EQ(set_weight_variable(4), 0);
    begin();
    OBINIT(ws);
    OBPINI(ws);
    OBSERV(ws);
    const double* v = ws.r8_at(CMNGLB.GLBCASIX, 4);
    EXPECT_EQ(v[1], 10.0);
    const std::int32_t list[] = {1, 3};
    quav::cases_deliver_only(list, 2);
    OBSERV(ws);
    EXPECT_EQ(v[0], 2.0);
    EXPECT_EQ(v[2], 200.0);
    EXPECT_EQ(v[1], 10.0);  // not delivered
    EXPECT_EQ(CMNGLB.GLBCASWT, 2.0);
    quav::cases_deliver_only(nullptr, 0);
    OBSERV(ws);
    EXPECT_EQ(v[1], 30.0);
    EXPECT_EQ(CMNGLB.GLBCASWT, 0.5);
    OBPEND(ws);
}

}  // namespace

namespace {

// Runs of cases: the rest of the group in hand from the columns, with the
// weights GLBCASWT would give, stopping at the group's end; the pass goes on
// after the run's last case as if each case had been delivered.
TEST_F(CasesTest, RunsStopAtTheGroupEndAndCarryTheWeights) {
    install({{1, 1, 1, 1, 2, 2}, {10, 11, 12, 13, 14, 15}, {2, kSysmis, 0, 3, 1, -1}}, {"G", "X", "W"});
    ASSERT_EQ(set_split_variables({1}), 0);
    ASSERT_EQ(set_weight_variable(3), 0);
    begin();
    OBINIT(ws);
    OBPINI(ws);
    double w[8];
    std::int64_t first = -1;
    EXPECT_EQ(quav::cases_take_run(ws, 8, w, first), 0);  // no case in hand yet
    OBSERV(ws);
    EXPECT_EQ(CMNGLB.GLBCASNO, 1);
    const double* x = quav::cases_column(2);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(quav::cases_take_run(ws, 2, w, first), 2);  // at most max
    EXPECT_EQ(first, 1);
    EXPECT_EQ(x[first], 11.0);
    EXPECT_EQ(w[0], 0.0);
    EXPECT_EQ(w[1], 0.0);
    EXPECT_EQ(CMNGLB.GLBCASNO, 3);
    EXPECT_EQ(ws.r8(CMNGLB.GLBCASIX + 1), 12.0);  // the run's last case in the vector
    EXPECT_EQ(quav::cases_take_run(ws, 8, w, first), 1);  // the group ends at case 4
    EXPECT_EQ(first, 3);
    EXPECT_EQ(w[0], 3.0);
    EXPECT_EQ(CMNGLB.GLBCASWT, 3.0);
    EXPECT_EQ(quav::cases_take_run(ws, 8, w, first), 0);
    OBSERV(ws);
    EXPECT_TRUE(CMNGLB.GLBEOGRP && !CMNGLB.GLBEOCAS);
    EXPECT_EQ(quav::cases_take_run(ws, 8, w, first), 0);  // no case in hand at a group end
    OBSERV(ws);
    EXPECT_EQ(CMNGLB.GLBCASNO, 5);
    EXPECT_EQ(CMNOBV.OBVGRPNO, 2);
    EXPECT_EQ(quav::cases_take_run(ws, 8, w, first), 1);
    EXPECT_EQ(w[0], 0.0);
    OBSERV(ws);
    EXPECT_TRUE(CMNGLB.GLBEOGRP && !CMNGLB.GLBEOCAS);
    OBSERV(ws);
    EXPECT_TRUE(CMNGLB.GLBEOCAS);
    OBPEND(ws);
    EXPECT_EQ(quav::cases_column(2), nullptr);  // no pass
}

// A run shows the progress of the cases it takes as delivering them one by
// one would: case i + 1 for each case i (0-based) whose low 16 bits are all
// set, the run's last case being shown as delivered.  Without a weight
// variable every weight is 1.
TEST_F(CasesTest, RunsShowProgressAtTheSameCases) {
    constexpr int kCases = 140000;
    install({std::vector<double>(kCases, 1.5)});
    OBINIT(ws);
    OBPINI(ws);
    OBSERV(ws);
    std::vector<double> w(kCases, -1.0);
    std::int64_t first = -1;
    // Each step: the cases taken, and the progress shown by taking them
    // (each step on a fresh line, so that none is held back by the rate).
    struct Step {
        std::int32_t max;
        std::int32_t taken;
        const char* shown;
    };
    const Step steps[] = {
        {65534, 65534, ""},                         // cases 1 .. 65534: none at a point
        {10, 10, "case 65,536 of 140,000"},         // case 65535 inside the run
        {65527, 65527, "case 131,072 of 140,000"},  // case 131071 the run's last
        {kCases, kCases - 131072, ""},              // to the end: no point left
    };
    for (const Step& st : steps) {
        std::ostringstream os;
        set_progress_stream(&os);
        std::fill(w.begin(), w.end(), -1.0);
        EXPECT_EQ(quav::cases_take_run(ws, st.max, w.data(), first), st.taken);
        set_progress_stream(nullptr);
        const std::string out = os.str();
        if (*st.shown == '\0') {
            EXPECT_EQ(out, "") << first;
        } else {
            EXPECT_NE(out.find(st.shown), std::string::npos) << out;
            EXPECT_EQ(out.find("case ", out.find("case ") + 1), std::string::npos) << out;  // one line
        }
        for (std::int32_t c = 0; c < st.taken; ++c) ASSERT_EQ(w[static_cast<std::size_t>(c)], 1.0) << c;
        EXPECT_EQ(w[static_cast<std::size_t>(st.taken)], -1.0);  // nothing past the run
    }
    EXPECT_EQ(CMNGLB.GLBCASNO, kCases);  // the last case in hand
    OBSERV(ws);
    EXPECT_TRUE(CMNGLB.GLBEOGRP);
    OBPEND(ws);
}

}  // namespace
