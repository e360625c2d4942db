// Rows of CSV text: the same text as a data file's, and 32-bit reals in the
// shortest form that reads back (as a reader reads it) to the same value.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/blocks.h"
#include "host/csvwrite.h"
#include "host/datafile.h"
#include "host/primitives.h"

using namespace quav;

namespace {

// Text -> 64-bit real (as every reader reads a field) -> 32-bit real.
float read_back(const std::string& text) {
    double x = 0.0;
    EXPECT_TRUE(parse_number(text, x)) << text;
    return static_cast<float>(x);
}

std::string single_text(float f) {
    char buf[40];
    return std::string(buf, static_cast<std::size_t>(format_single(f, buf)));
}

TEST(CsvWrite, SingleFormsAreShortAndReadBackExactly) {
    struct Case {
        float x;
        const char* text;
    };
    const Case cases[] = {
        {821.7144775390625f, "821.7145"},
        {0.1f, "0.1"},
        {9999.999f, "9999.999"},
        {-0.0f, "0"},
        {1e-5f, "1e-05"},
        {16777216.0f, "16777216"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        // The one pair whose shortest form would read back as the other
        // neighbour of a midpoint: written as its 64-bit widening.
        {7.038531e-26f, "7.038530691851209e-26"},
        {-7.038531e-26f, "-7.038530691851209e-26"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(single_text(c.x), c.text);
        EXPECT_EQ(read_back(single_text(c.x)), c.x) << c.text;
    }
    // Bit patterns spread over every exponent and mantissa (all 2^32 were
    // checked once the same way).
    for (std::uint64_t u = 0; u < (1ull << 32); u += 65521) {
        const std::uint32_t bits = static_cast<std::uint32_t>(u);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f)) continue;
        const std::string t = single_text(f);
        ASSERT_EQ(read_back(t), f) << t;
        char wide[40];
        ASSERT_LE(t.size(), static_cast<std::size_t>(format_number(static_cast<double>(f), wide))) << t;
    }
}

TEST(CsvWrite, SingleFormsAreTheStandardShortestText) {
    // The text std::to_chars gives a 32-bit real (the shortest that reads
    // back, the nearest of those, fixed notation on a tie in length), but
    // for -0 and the pair written as their 64-bit widening.  Bit patterns
    // over every exponent, and densely over those from 2^-9 to 2^13 (all
    // 2^32 were compared once the same way).
    auto standard = [](float f) {
        char buf[64];
        return std::string(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, f).ptr - buf));
    };
    const float cases[] = {9.9999995f, 99.99999f, 0.0019531252f, 0.125f, 0.1f, 8191.9995f, -56.164764f, 1024.0f,
                           3.0f, 0.009765625f, 0.0999999f, 7.038531e-25f};
    for (const float f : cases) EXPECT_EQ(single_text(f), standard(f)) << standard(f);
    auto check = [&](std::uint64_t first, std::uint64_t last, std::uint64_t step) {
        for (std::uint64_t u = first; u < last; u += step) {
            const std::uint32_t bits = static_cast<std::uint32_t>(u);
            float f;
            std::memcpy(&f, &bits, sizeof f);
            if (!std::isfinite(f) || f == 0.0f || (bits & 0x7fffffffu) == 0x15ae43fdu) continue;
            ASSERT_EQ(single_text(f), standard(f)) << std::hex << bits;
        }
    };
    check(0, 1ull << 32, 65521);
    for (const std::uint64_t sign : {0ull, 1ull << 31}) check(sign | (118ull << 23), sign | (140ull << 23), 997);
}

TEST(CsvWrite, RowsAreTheTextOfTheDataFile) {
    // Every kind of cell a data file writes: numbers (missing, -0, long),
    // strings cut to their width, with trailing and leading blanks, commas,
    // quotes and line breaks.
    DataTable t;
    Variable x;
    x.name = "X";
    t.dict.append(x);
    Variable s;
    s.name = "S";
    s.vtype = 12;
    t.dict.append(s);
    Variable f;
    f.name = "F";
    t.dict.append(f);
    const std::vector<double> xs = {kSysmis, -0.0, 1.0 / 3, 1e21, 821.7144775390625, 2.5};
    const std::vector<std::string> ss = {"plain", "  lead", "trail   ", "a,b", "say \"hi\"", "two\nlines, long text"};
    t.ncases = static_cast<std::int64_t>(xs.size());
    t.columns.assign(4, std::vector<double>(xs.size(), blank_cell()));
    for (std::size_t i = 0; i < xs.size(); ++i) {
        t.columns[0][i] = xs[i];
        t.columns[3][i] = xs[xs.size() - 1 - i];
        const std::string text = ss[i].substr(0, 12);
        for (std::size_t k = 0; k < text.size(); ++k)
            reinterpret_cast<char*>(&t.columns[1 + k / 8][i])[k % 8] = text[k];
    }
    const std::string whole = csv_text(t);
    const std::string header = whole.substr(0, whole.find('\n') + 1);

    CsvRowWriter rows(t.dict);
    std::string text = header;
    std::vector<double> row(4);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        for (std::size_t p = 0; p < 4; ++p) row[p] = t.columns[p][i];
        rows.append(row.data(), text);
    }
    EXPECT_EQ(text, whole);

    // Position 4 (F) holds 32-bit reals: a value that is one is written
    // short, one that is not as before; the others are untouched.
    rows.set_single(4, 1);
    std::string line;
    const double cells[] = {821.7144775390625, blank_cell(), blank_cell(), 821.7144775390625};
    rows.append(cells, line);
    EXPECT_EQ(line, "821.7144775390625,,821.7145\n");
    line.clear();
    const double other[] = {0.0, blank_cell(), blank_cell(), 0.1};
    rows.append(other, line);
    EXPECT_EQ(line, "0,,0.1\n");
}

TEST(CsvWrite, ManyRowsOnAnyNumberOfThreadsGiveTheTextRowByRow) {
    // Enough values for the rows to be made on several threads.
    Dictionary d;
    Variable s;
    s.name = "S";
    s.vtype = 3;
    d.append(s);
    for (int k = 1; k <= 300; ++k) {
        Variable v;
        v.name = "V" + std::to_string(k);
        d.append(v);
    }
    const std::size_t npos = static_cast<std::size_t>(d.npositions()), nrows = 997;
    std::vector<double> values(npos * nrows);
    for (std::size_t r = 0; r < nrows; ++r) {
        const std::string label = r % 7 == 0 ? "a,b" : std::to_string(r % 1000);
        values[r * npos] = blank_cell();
        std::memcpy(&values[r * npos], label.data(), std::min<std::size_t>(label.size(), 3));
        for (std::size_t p = 1; p < npos; ++p)
            values[r * npos + p] = (r + p) % 13 == 0 ? kSysmis : static_cast<float>(std::sqrt(static_cast<double>(r * p)));
    }
    CsvRowWriter one(d);
    one.set_single(2, 150);
    std::string expected;
    for (std::size_t r = 0; r < nrows; ++r) one.append(&values[r * npos], expected);
    for (int threads : {1, 2, 3, 8}) {
        CsvRowWriter w(d);
        w.set_single(2, 150);
        std::string text = "head\n";
        w.append_rows(values.data(), nrows, text, threads);
        EXPECT_EQ(text, "head\n" + expected) << threads << " threads";
        // Blocks given in order, each as soon as it is made (one block on
        // one thread); a refused block ends the delivery.
        std::vector<RowText> blocks;
        std::string delivered;
        int calls = 0;
        const bool all = w.make_rows(values.data(), nrows, blocks, threads, [&](std::string_view t) {
            delivered.append(t);
            return ++calls < 2;
        });
        EXPECT_EQ(all, threads == 1);
        EXPECT_EQ(calls, threads == 1 ? 1 : 2);
        EXPECT_EQ(delivered, expected.substr(0, delivered.size()));
        EXPECT_EQ(delivered.size() < expected.size(), threads > 1);
    }
}

}  // namespace
