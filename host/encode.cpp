#include "host/encode.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/blocks.h"

namespace {

char decimal_point() {
    char c = CMNLOC.LOCDECPT[0];
    return c == '\0' ? '.' : c;
}

// Decimal digits of a non-negative finite value, printed by the C library
// (which prints the exact binary value, correctly rounded at the last digit).
std::string print(const char* fmt, int precision, double ax) {
    int n = std::snprintf(nullptr, 0, fmt, precision, ax);
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), fmt, precision, ax);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

// Adds one unit in the last place of a string of decimal digits; true when
// it carried out of the first digit (the digits are then all zeros).
bool increment(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return false;
        }
    }
    return true;
}

// True when the digits from position from on are "5" followed by zeros only:
// a printed tie, which may come from a value just below it.
bool looks_like_tie(const std::string& digits, std::size_t from) {
    if (from >= digits.size() || digits[from] != '5') return false;
    for (std::size_t i = from + 1; i < digits.size(); ++i)
        if (digits[i] != '0') return false;
    return true;
}

// Enough digits after the point to print a double exactly.
int exact_fraction_digits(double ax) {
    int e = 0;
    std::frexp(ax, &e);
    int p = 53 - e;
    if (p < 0) p = 0;
    return p > 1100 ? 1100 : p;
}

// |x| rounded to d decimals, ties away from zero: the integer digits (at least
// one) and the d fraction digits.
struct Fixed {
    std::string int_digits;
    std::string frac_digits;
    bool zero;
};

Fixed round_fixed(double ax, int d) {
    Fixed f;
    // Below 0.4 units of the last place the result is 0 whatever the digits.
    if (ax == 0.0 || ax < 0.4 * std::pow(10.0, -d)) {
        f.int_digits = "0";
        f.frac_digits.assign(static_cast<std::size_t>(d), '0');
        f.zero = true;
        return f;
    }
    std::string s = print("%.*f", d + 25, ax);
    std::size_t point = s.find('.');
    std::string digits = s.substr(0, point) + s.substr(point + 1);
    std::size_t keep = point + static_cast<std::size_t>(d);
    if (looks_like_tie(digits, keep)) {
        int p = exact_fraction_digits(ax);
        if (p < d + 1) p = d + 1;
        s = print("%.*f", p, ax);
        point = s.find('.');
        digits = point == std::string::npos ? s : s.substr(0, point) + s.substr(point + 1);
    }
    bool up = keep < digits.size() && digits[keep] >= '5';
    digits.resize(keep);
    std::size_t int_len = point;
    if (up && increment(digits)) {
        digits.insert(digits.begin(), '1');
        ++int_len;
    }
    f.int_digits = digits.substr(0, int_len);
    f.frac_digits = digits.substr(int_len);
    // Drop leading zeros of the integer part but keep one.
    std::size_t nz = f.int_digits.find_first_not_of('0');
    f.int_digits = nz == std::string::npos ? "0" : f.int_digits.substr(nz);
    f.zero = f.int_digits == "0" && f.frac_digits.find_first_not_of('0') == std::string::npos;
    return f;
}

// The fixed-form text, or "" when the value takes more than width characters.
std::string fixed_text(double x, int d, int width) {
    Fixed f = round_fixed(std::fabs(x), d);
    std::string t;
    if (x < 0 && !f.zero) t += '-';
    if (d == 0) {
        t += f.int_digits;
    } else {
        if (f.int_digits != "0") t += f.int_digits;
        t += decimal_point();
        t += f.frac_digits;
    }
    return static_cast<int>(t.size()) <= width ? t : std::string();
}

// |x| (finite, not zero) with k + 1 significant digits, ties away from zero:
// the digits and the decimal exponent of the first.
void round_exponent(double ax, int k, std::string& digits, int& exponent) {
    std::string s = print("%.*e", k + 25, ax);
    std::size_t epos = s.find('e');
    exponent = std::atoi(s.c_str() + epos + 1);
    std::string all = s.substr(0, 1) + s.substr(2, epos - 2);
    std::size_t keep = static_cast<std::size_t>(k) + 1;
    if (looks_like_tie(all, keep)) {
        s = print("%.*e", 800, ax);
        epos = s.find('e');
        exponent = std::atoi(s.c_str() + epos + 1);
        all = s.substr(0, 1) + s.substr(2, epos - 2);
    }
    bool up = all[keep] >= '5';
    all.resize(keep);
    if (up && increment(all)) {
        // The mantissa rounded up to 10: renormalise.
        all.insert(all.begin(), '1');
        all.pop_back();
        ++exponent;
    }
    digits = all;
}

// The exponent form in width characters, or "" when it does not fit.
std::string exponent_text(double x, int width) {
    bool neg = x < 0;
    int k = width - (neg ? 7 : 6);
    if (k < 0) {
        if (width < (neg ? 6 : 5)) return std::string();
        k = 0;
    }
    if (k > 40) k = 40;
    std::string digits;
    int e = 0;
    round_exponent(std::fabs(x), k, digits, e);
    std::string t;
    if (neg) t += '-';
    t += digits[0];
    if (k > 0) {
        t += decimal_point();
        t.append(digits, 1, std::string::npos);
    }
    char ex[16];
    int ae = e < 0 ? -e : e;
    if (ae < 100)
        std::snprintf(ex, sizeof ex, "E%c%02d", e < 0 ? '-' : '+', ae);
    else
        std::snprintf(ex, sizeof ex, "%c%03d", e < 0 ? '-' : '+', ae);
    t += ex;
    return t;
}

void put_right(char* text, std::int32_t pos, std::int32_t width, const std::string& t) {
    char* out = text + (pos - 1);
    std::int32_t lead = width - static_cast<std::int32_t>(t.size());
    std::memset(out, ' ', static_cast<std::size_t>(lead));
    std::memcpy(out + lead, t.data(), t.size());
}

void fill(char* text, std::int32_t pos, std::int32_t width, char c) {
    std::memset(text + (pos - 1), c, static_cast<std::size_t>(width));
}

// The text of a finite, non-missing x in at most width characters, or ""
// when nothing fits.
std::string real_text(double x, std::int32_t width, std::int32_t decimals, double threshold) {
    double ax = std::fabs(x);
    std::string t;
    if (!(threshold > 0 && ax > 0 && ax < threshold)) {
        for (int d = decimals; d >= 0 && t.empty(); --d) t = fixed_text(x, d, width);
    }
    if (t.empty() && ax > 0) t = exponent_text(x, width);
    return t;
}

// keep_blank: the character before the field is not a blank, so the number
// leaves the first character of its field blank (a field of one character
// excepted): a text that would fill the field is made again within one
// character less, and the asterisks of a number that does not fit stand in
// that narrower field too.
void encode_real(double x, bool missing, char* text, std::int32_t pos, std::int32_t width, std::int32_t decimals,
                 double threshold, bool keep_blank) {
    if (width <= 0) return;
    if (decimals < 0) decimals = 0;
    if (missing) {
        fill(text, pos, width, ' ');
        std::int32_t col = decimals > 0 ? width - decimals : width;
        if (col < 1) col = 1;
        text[pos - 1 + col - 1] = decimal_point();
        return;
    }
    if (!std::isfinite(x)) {
        fill(text, pos, width, '*');
        return;
    }
    std::string t = real_text(x, width, decimals, threshold);
    if (keep_blank && width > 1 && static_cast<std::int32_t>(t.size()) == width) {
        text[pos - 1] = ' ';
        ++pos;
        --width;
        t = real_text(x, width, decimals, threshold);
    }
    if (t.empty()) {
        fill(text, pos, width, '*');
        return;
    }
    put_right(text, pos, width, t);
}

std::string integer_text(std::int64_t value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
    return buf;
}

// True when the character before the field at pos is not a blank (a field
// at position 1 has none).
bool follows_nonblank(const char* text, std::int32_t pos) { return pos > 1 && text[pos - 2] != ' '; }

}  // namespace

void ENCDCC(double x, char* text, std::int32_t pos, std::int32_t width, std::int32_t decimals, double threshold) {
    encode_real(x, x == CMNGLB.GLBSYSMS, text, pos, width, decimals, threshold, follows_nonblank(text, pos));
}

void ENCDRC(float x, char* text, std::int32_t pos, std::int32_t width, std::int32_t decimals, float threshold) {
    encode_real(static_cast<double>(x), x == -FLT_MAX, text, pos, width, decimals, static_cast<double>(threshold),
                follows_nonblank(text, pos));
}

void ENCDCN(double x, void* cells, std::int32_t pos, std::int32_t width, std::int32_t decimals) {
    encode_real(x, x == CMNGLB.GLBSYSMS, static_cast<char*>(cells), pos, width, decimals, 0.0, false);
}

void encode_real_after(char before, double x, char* text, std::int32_t pos, std::int32_t width,
                       std::int32_t decimals, double threshold) {
    encode_real(x, x == CMNGLB.GLBSYSMS, text, pos, width, decimals, threshold, before != ' ');
}

double rounds_to_zero_below(std::int32_t decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 300) decimals = 300;
    // The double nearest half a unit in the last place; the bound is the
    // smallest double that rounds away from zero.
    char half[16];
    std::snprintf(half, sizeof half, "5e-%d", decimals + 1);
    double t = std::strtod(half, nullptr);
    if (round_fixed(t, decimals).zero) t = std::nextafter(t, 1.0);
    return t;
}

void ENCDIC(std::int64_t value, char* text, std::int32_t pos, std::int32_t width, std::int32_t& status) {
    std::string t = integer_text(value);
    if (static_cast<std::int32_t>(t.size()) > width) {
        status = 1;
        if (width > 0) fill(text, pos, width, '*');
        return;
    }
    status = 0;
    put_right(text, pos, width, t);
}

void ENCDIC(std::int64_t value, char* text, std::int32_t pos, std::int32_t width) {
    std::int32_t status = 0;
    ENCDIC(value, text, pos, width, status);
}

std::int32_t ENCODL(std::int64_t value, char* text, std::int32_t pos, std::int32_t& length) {
    std::string t = integer_text(value);
    std::memcpy(text + (pos - 1), t.data(), t.size());
    length = static_cast<std::int32_t>(t.size());
    return length;
}

std::int32_t ENCDLC(std::int64_t value, char* text, std::int32_t pos, std::int32_t& length) {
    return ENCODL(value, text, pos, length);
}

std::int32_t INTWID(std::int64_t i) { return static_cast<std::int32_t>(integer_text(i).size()); }

std::int32_t ILOG10(double x) {
    if (!(x > 0) || !std::isfinite(x)) return 0;
    int e = static_cast<int>(std::floor(std::log10(x)));
    // log10 may land on the wrong side of an exact power of ten.
    if (std::pow(10.0, e + 1) <= x) ++e;
    if (std::pow(10.0, e) > x) --e;
    return e;
}
