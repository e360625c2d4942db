// Numbers to text.  Every routine writes into a character buffer at a 1-based
// position: characters pos..pos + width - 1 of text.
//
// ENCDCC writes a 64-bit real right-justified in width characters, blank-filled
// on the left:
//  - the system-missing value: a lone decimal point in the column where the
//    point would stand (column width - decimals, or the last one when
//    decimals is 0), blanks elsewhere;
//  - a value that is not finite: width asterisks;
//  - threshold > 0 and 0 < |x| < threshold: exponent form;
//  - otherwise fixed form with the given decimals, rounded with ties away from
//    zero, no leading zero before the point ("-.25"), no sign on a value that
//    rounds to zero; fewer decimals, one at a time, when it does not fit; the
//    exponent form when even 0 decimals do not fit;
//  - exponent form: sign, one digit, a point and as many digits as fit, then
//    a 4-character exponent "E+03", "E-05", or "+100", "-308" for three
//    digits; no point when no digit after it fits ("1E+03");
//  - width asterisks when nothing fits.
// A number never touches the character before its field: when that character
// (text[pos - 2]) is not a blank and the text above would fill the field, the
// first character of the field stays blank and the number is laid out by the
// same rules in the other width - 1 characters (fewer decimals, then the
// exponent form, then asterisks).  A field at pos 1, or of width 1, has no
// such neighbour.
// The decimal point is LOCDECPT.
#pragma once

#include <cstdint>

void ENCDCC(double x, char* text, std::int32_t pos, std::int32_t width, std::int32_t decimals, double threshold);
// The same for a 32-bit real (its system-missing value is the most negative
// 32-bit real).
void ENCDRC(float x, char* text, std::int32_t pos, std::int32_t width, std::int32_t decimals, float threshold);
// ENCDCC with threshold 0 into text held in workspace cells or 8-byte slots.
// It writes labels, where the number continues the text before it ("x**-1.5"),
// so it takes its whole field whatever precedes it.
void ENCDCN(double x, void* cells, std::int32_t pos, std::int32_t width, std::int32_t decimals);

// ENCDCC for a field that will stand after the character before (a blank when
// it starts a line): for writers that encode into a scratch buffer and then
// place the field in their line.
void encode_real_after(char before, double x, char* text, std::int32_t pos, std::int32_t width,
                       std::int32_t decimals, double threshold);

// The threshold for ENCDCC that shows in the exponent form exactly the nonzero
// values whose fixed form with decimals rounds to zero: a coefficient table
// passes it so that no nonzero value reads as a bare zero.
double rounds_to_zero_below(std::int32_t decimals);

// An integer right-justified in width characters; width asterisks when it does
// not fit (status then 1, else 0).
void ENCDIC(std::int64_t value, char* text, std::int32_t pos, std::int32_t width);
void ENCDIC(std::int64_t value, char* text, std::int32_t pos, std::int32_t width, std::int32_t& status);

// The integer in its shortest form from pos; length := its length (also
// returned).  ENCDLC is the same routine.
std::int32_t ENCODL(std::int64_t value, char* text, std::int32_t pos, std::int32_t& length);
std::int32_t ENCDLC(std::int64_t value, char* text, std::int32_t pos, std::int32_t& length);

// Characters of i in shortest form, the sign included.
std::int32_t INTWID(std::int64_t i);
// floor(log10 x) for x > 0; 0 for x <= 0.
std::int32_t ILOG10(double x);
