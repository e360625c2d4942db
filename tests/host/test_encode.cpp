// Numbers to text: the fixed and exponent forms of ENCDCC and ENCDRC, checked
// together with the line builder's free form, and the integer encoders.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/diag.h"
#include "host/encode.h"
#include "support/linebuilder.h"

namespace {

struct EncodeFixture : ::testing::Test {
    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::reset_blocks_for_session();
    }
    void TearDown() override { quav::reset_blocks_for_session(); }
};

// Encodes into the middle of a marked buffer, so that a write outside the
// field shows up; the character just before the field is a blank, or before.
std::string enc(double x, int width, int dec, double thr, char before = ' ') {
    std::string buf(static_cast<std::size_t>(width) + 4, '#');
    buf[1] = before;
    ENCDCC(x, buf.data(), 3, width, dec, thr);
    EXPECT_EQ(buf.substr(0, 2), std::string("#") + before);
    EXPECT_EQ(buf.substr(buf.size() - 2), "##");
    return buf.substr(2, static_cast<std::size_t>(width));
}

std::string encr(float x, int width, int dec, float thr) {
    std::string buf(static_cast<std::size_t>(width), '#');
    ENCDRC(x, buf.data(), 1, width, dec, thr);
    return buf;
}

std::string free_form(double x, int dec, double thr) {
    char line[40];
    LNBEGIN(line, 40);
    LNTEXT(line, 40, "<");
    LNREAL(line, 40, x, 0, dec, thr);
    LNTEXT(line, 40, ">");
    return std::string(quav::line_text(line));
}

struct RealCase {
    double x;
    int width, dec;
    double thr;
    const char* text;
};

TEST_F(EncodeFixture, FixedAndExponentForms) {
    const double sysmis = CMNGLB.GLBSYSMS;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const RealCase cases[] = {
        // The reference examples.
        {0.25, 6, 4, 0, " .2500"},
        {-0.25, 5, 4, 0, "-.250"},
        {2.5, 3, 0, 0, "  3"},
        {-0.00004, 6, 4, 0, " .0000"},
        {1250, 9, 0, 0, "     1250"},
        {0.00001234, 10, 4, 0.0001, "1.2340E-05"},
        {1.5e100, 8, 2, 0, "1.50+100"},
        {123456789, 6, 2, 0, " 1E+08"},
        {sysmis, 8, 4, 0, "   .    "},
        // Ties go away from zero (half-even would give .12, 2 and 1e15).
        {0.125, 5, 2, 0, "  .13"},
        {-0.125, 5, 2, 0, " -.13"},
        {1.5, 2, 0, 0, " 2"},
        {-2.5, 3, 0, 0, " -3"},
        {1e15 + 0.5, 16, 0, 0, "1000000000000001"},
        {125000, 7, 0, 1e6, "1.3E+05"},  // below the threshold
        // Values just below a tie stay below it.
        {1.005, 5, 2, 0, " 1.00"},
        {0.285, 4, 2, 0, " .28"},
        // Fewer decimals when the width is just too small, then the exponent.
        {12.5, 4, 3, 0, "12.5"},
        {3, 4, 3, 0, "3.00"},
        {9.96, 3, 2, 0, " 10"},
        {1250, 4, 0, 0, "1250"},
        {123456, 5, 0, 0, "1E+05"},
        {123456, 4, 0, 0, "****"},
        {-123456, 6, 0, 0, "-1E+05"},
        {-12345, 5, 0, 0, "*****"},
        {999999, 5, 0, 0, "1E+06"},
        {-0.5, 2, 0, 0, "-1"},
        // Exponent widths: two- and three-digit exponents, signs, threshold.
        {1.5e-120, 9, 2, 1e-3, "1.500-120"},
        {-1.5e-120, 10, 2, 1e-3, "-1.500-120"},
        {1e-5, 5, 2, 1e-3, "1E-05"},
        {1e-5, 4, 2, 1e-3, "****"},
        {-1.7e308, 10, 0, 0, "-1.700+308"},
        {0.001, 6, 4, 0.001, " .0010"},  // equal to the threshold: fixed
        {0.0, 4, 2, 1.0, " .00"},        // zero never takes the exponent
        // The missing mark: under the point, or in the last column.
        {sysmis, 8, 0, 0, "       ."},
        {sysmis, 5, 2, 0, "  .  "},
        // Negative zero has no sign; non-finite values are asterisks.
        {-0.0, 5, 2, 0, "  .00"},
        {-0.0, 3, 0, 0, "  0"},
        {nan, 4, 1, 0, "****"},
        {-inf, 3, 0, 0, "***"},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " width " << c.width << " dec " << c.dec << " thr " << c.thr);
        EXPECT_EQ(enc(c.x, c.width, c.dec, c.thr), c.text);
    }
}

// After a character that is not a blank, a number keeps a blank before it:
// one that would fill its field loses decimals one at a time, then takes the
// exponent form, in the field's width less one.  One that leaves a blank in
// its field anyway is as after a blank.
TEST_F(EncodeFixture, FieldAfterANonBlankKeepsABlank) {
    const double sysmis = CMNGLB.GLBSYSMS;
    const RealCase cases[] = {
        // Full fields: every digit kept after a blank, one decimal fewer after
        // a digit.
        {-528414.2353380, 15, 7, 0, " -528414.235338"},
        {1131060606.0606, 15, 5, 0, " 1131060606.061"},
        {419967879710209.0, 17, 4, 0, "  419967879710209"},
        {2908866909778.34, 17, 4, 0, " 2908866909778.34"},
        {0.1234567, 7, 7, 0, " .12346"},
        {1.0, 6, 4, 0, " 1.000"},
        {-0.5, 4, 2, 0, " -.5"},
        // No decimal left to lose: the exponent form in one character less.
        {2.1181879698e21, 17, 4, 0, " 2.1181879698E+21"},
        {-1234567, 8, 0, 0, "  -1E+06"},
        {123456, 6, 0, 0, " 1E+05"},
        // An exponent form that fills the field (threshold, or a large value).
        {0.00001234, 10, 4, 0.0001, " 1.234E-05"},
        {1.5e100, 8, 2, 0, " 1.5+100"},
        // Nothing fits in the narrower field: asterisks after the blank.
        {12345, 5, 0, 0, " ****"},
        {-0.5, 2, 0, 0, " *"},
        // Fields that leave a blank already, the missing mark, one column.
        {0.25, 6, 4, 0, " .2500"},
        {-12.5, 8, 3, 0, " -12.500"},
        {sysmis, 8, 4, 0, "   .    "},
        {7, 1, 0, 0, "7"},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " width " << c.width << " dec " << c.dec << " thr " << c.thr);
        EXPECT_EQ(enc(c.x, c.width, c.dec, c.thr, '9'), c.text);
        // After a blank the field is as wide as it says, and after a letter
        // or a bracket the rule is the one after a digit.
        EXPECT_EQ(enc(c.x, c.width, c.dec, c.thr, ')'), c.text);
        const std::string wide = enc(c.x, c.width, c.dec, c.thr, ' ');
        if (wide[0] == ' ') {
            EXPECT_EQ(wide, c.text);
        }
    }
    // The writer for a scratch buffer takes the neighbour as an argument;
    // ENCDCN (labels) and a field at position 1 take the whole field.
    char buf[8];
    encode_real_after('5', 0.1234567, buf, 1, 7, 7, 0.0);
    EXPECT_EQ(std::string(buf, 7), " .12346");
    encode_real_after(' ', 0.1234567, buf, 1, 7, 7, 0.0);
    EXPECT_EQ(std::string(buf, 7), ".123457");
    // The line builder's field stands after the line's last character.
    char row[80];
    LNBEGIN(row, 80);
    LNTEXT(row, 80, "(Constant)");
    LNREAL(row, 80, -528414.2353380, 15, 7, 0.0);
    LNREAL(row, 80, -527815.7947874, 15, 7, 0.0);
    LNTEXT(row, 80, " ");
    LNREAL(row, 80, 0.1234567, 7, 7, 0.0);
    EXPECT_EQ(std::string(quav::line_text(row)), "(Constant) -528414.235338 -527815.794787 .123457");
    char label[12] = "x**########";
    ENCDCN(-12.345, label, 4, 7, 3);
    EXPECT_EQ(std::string(label, 10), "x**-12.345");
    char line[12] = "V12########";
    ENCDCC(0.1234567, line + 3, 1, 7, 7, 0.0);
    EXPECT_EQ(std::string(line, 10), "V12.123457");
}

// The threshold of a coefficient table: exactly the nonzero values whose
// fixed form rounds to zero take the exponent form.
TEST_F(EncodeFixture, ThresholdOfValuesThatRoundToZero) {
    const struct {
        double x;
        int width, dec;
        const char* text;
    } cases[] = {
        {4.9e-8, 15, 7, "4.900000000E-08"},
        {-4.9e-8, 15, 7, "-4.90000000E-08"},
        {5.1e-8, 15, 7, "       .0000001"},
        {1.2e-7, 15, 7, "       .0000001"},
        {0.0, 15, 7, "       .0000000"},  // zero is zero
        {-0.0, 15, 7, "       .0000000"},
        {4.99e-7, 12, 6, "4.990000E-07"},
        {5.01e-7, 12, 6, "     .000001"},
        {0.4999, 5, 0, "5E-01"},
        {0.5, 5, 0, "    1"},
        {3.2e-6, 10, 5, "3.2000E-06"},
        {5.2e-6, 10, 5, "    .00001"},
        {123.25, 15, 7, "    123.2500000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " width " << c.width << " dec " << c.dec);
        EXPECT_EQ(enc(c.x, c.width, c.dec, rounds_to_zero_below(c.dec)), c.text);
    }
    // Just below and at the bound, for several decimals.
    for (int d = 0; d <= 9; ++d) {
        SCOPED_TRACE(d);
        const double t = rounds_to_zero_below(d);
        const std::string at = enc(t, 20, d, t);
        const std::string below = enc(std::nextafter(t, 0.0), 20, d, t);
        EXPECT_EQ(at.find('E'), std::string::npos) << at;
        EXPECT_NE(at.find_last_of("123456789"), std::string::npos) << at;
        EXPECT_NE(below.find('E'), std::string::npos) << below;
    }
}

TEST_F(EncodeFixture, ThirtyTwoBitReals) {
    EXPECT_EQ(encr(0.25f, 6, 4, 0.0f), " .2500");
    // The 32-bit system-missing value prints as the mark.
    EXPECT_EQ(encr(-FLT_MAX, 6, 4, 0.0f), " .    ");
    EXPECT_EQ(encr(CMNGLB.GLB0058, 6, 4, 0.0f), " .    ");
    // 1e-5f is 9.99999975e-06: its mantissa rounds up to 10 and is renormalised.
    EXPECT_EQ(encr(1e-5f, 10, 4, 1e-4f), "1.0000E-05");
    EXPECT_EQ(encr(0.5f, 5, 2, 0.0f), "  .50");
}

TEST_F(EncodeFixture, FreeFormOfTheLineBuilder) {
    struct Case {
        double x;
        int dec;
        double thr;
        const char* text;
    } cases[] = {
        {12.5, 3, 0, "<12.5>"},
        {3, 3, 0, "<3>"},
        {0, 3, 0, "<0>"},
        {-0.25, 3, 0, "<-.25>"},
        {1250, 4, 1e4, "<1.25E+03>"},
        {1200, 3, 0, "<1200>"},
        {-0.00004, 4, 0, "<0>"},   // no lone minus sign
        {0.5, 2, 1.0, "<5E-01>"},  // below the threshold
        {99.5, 2, 0, "<100>"},     // at the bound: the wide form
        {-0.2, 2, 0, "<-.2>"},     // a leading minus is no exponent
        {-1.0, 2, 0, "<-1>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " dec " << c.dec);
        EXPECT_EQ(free_form(c.x, c.dec, c.thr), c.text);
    }
    // A comma as the decimal point, in the fixed form and in the trimming.
    CMNLOC.LOCDECPT[0] = ',';
    EXPECT_EQ(enc(12.5, 6, 3, 0), "12,500");
    EXPECT_EQ(free_form(12.5, 3, 0), "<12,5>");
    EXPECT_EQ(free_form(2.5, 3, 0), "<2,5>");
    EXPECT_EQ(free_form(1200, 3, 0), "<1200>");
}

TEST_F(EncodeFixture, Integers) {
    char buf[16];
    std::int32_t status = -1;
    ENCDIC(-42, buf, 2, 4, status);
    EXPECT_EQ(std::string(buf + 1, 4), " -42");
    EXPECT_EQ(status, 0);
    ENCDIC(12345, buf, 1, 4, status);
    EXPECT_EQ(std::string(buf, 4), "****");
    EXPECT_EQ(status, 1);
    ENCDIC(-1000, buf, 1, 4, status);  // the sign needs a column too
    EXPECT_EQ(status, 1);
    ENCDIC(4294967296LL, buf, 1, 12, status);  // memory totals above 2^31
    EXPECT_EQ(std::string(buf, 12), "  4294967296");

    std::int32_t length = 0;
    EXPECT_EQ(ENCODL(-307, buf, 3, length), 4);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::string(buf + 2, 4), "-307");
    EXPECT_EQ(ENCDLC(0, buf, 1, length), 1);
    EXPECT_EQ(buf[0], '0');
    EXPECT_EQ(INTWID(-307), 4);
    EXPECT_EQ(INTWID(9), 1);
    EXPECT_EQ(INTWID(10), 2);

    EXPECT_EQ(ILOG10(1000.0), 3);
    EXPECT_EQ(ILOG10(999.999), 2);
    EXPECT_EQ(ILOG10(1e-3), -3);
    EXPECT_EQ(ILOG10(7.0), 0);
    EXPECT_EQ(ILOG10(0.0), 0);
    EXPECT_EQ(ILOG10(-5.0), 0);
}

TEST_F(EncodeFixture, CharacterCountsFromAFirstPositionAboveOne) {
    const char* t = "xxAB  C   ";  // positions 1..10
    EXPECT_EQ(ICHWDC(t, 3, 10, ' '), 5);  // positions 3..7
    EXPECT_EQ(ICHWDC(t, 8, 10, ' '), 0);
    EXPECT_EQ(ICHWDC(t, 1, 2, 'x'), 0);
    EXPECT_EQ(ICHWDC(t, 7, 7, ' '), 1);
    const char* u = "  *AB ";
    EXPECT_EQ(LTRMC(u, 1, 6, ' '), 4);
    EXPECT_EQ(LTRMC(u, 2, 6, ' '), 4);
    EXPECT_EQ(LTRMC(u, 1, 2, ' '), 0);

    char name[9] = "abcDEF12";
    CHUPRC(name, 2, 2);
    EXPECT_STREQ(name, "aBCDEF12");
    CHLWRC(name, 4, 5);
    EXPECT_STREQ(name, "aBCdef12");

    // Overlapping moves behave as if through a copy.
    char m[11] = "0123456789";
    CHMVCC(m, 1, m, 3, 5);
    EXPECT_STREQ(m, "0101234789");
    CHMVCC(m, 1, m, 3, 0);
    EXPECT_STREQ(m, "0101234789");

    double cells[2];
    CHBLKN(cells, 1, 16);
    EXPECT_TRUE(QBLNKN(cells, 1, 4));
    CHNSTN(cells, 8, 'Q');
    EXPECT_FALSE(QBLNKN(cells, 1, 4));
    EXPECT_EQ(ICNUMN(cells, 8), 'Q');
    EXPECT_EQ(ICHWDN(cells, 1, 16, ' '), 8);
    EXPECT_EQ(ICNDXC('c', "abcd", 4), 3);
    EXPECT_EQ(ICNDXC('d', "abcd", 3), 0);
}

TEST_F(EncodeFixture, NumericMovesAndStridedCopy) {
    double x[5] = {1, 2, 3, 4, 5};
    double y[5] = {};
    YCOPY(3, x, 2, y, 1);
    EXPECT_EQ(y[0], 1);
    EXPECT_EQ(y[1], 3);
    EXPECT_EQ(y[2], 5);
    double z[3] = {};
    YCOPY(3, x, 1, z, -1);  // reversed
    EXPECT_EQ(z[0], 3);
    EXPECT_EQ(z[2], 1);
    std::int32_t a[3] = {1, 2, 3}, b[3] = {7, 8, 9};
    MVSINT(a, b, 3, 0);
    EXPECT_EQ(a[0], 7);
    a[1] = 5;
    MVSINT(a, b, 3, 1);
    EXPECT_EQ(b[1], 5);
}

}  // namespace
