// Character moves and tests.  Positions are 1-based; counts of 0 or less do
// nothing.  The "C" routines take text buffers (char*); the "N" routines take
// text held in workspace cells or 8-byte slots (any pointer, read as bytes).
#pragma once

#include <cstdint>

// Moves of n characters from src position i to dst position j; overlapping
// moves behave as if through a copy.
void CHMVCC(const char* src, std::int32_t i, char* dst, std::int32_t j, std::int32_t n);
void CHMVCN(const char* src, std::int32_t i, void* dst, std::int32_t j, std::int32_t n);
void CHMVNC(const void* src, std::int32_t i, char* dst, std::int32_t j, std::int32_t n);
void CHMVNN(const void* src, std::int32_t i, void* dst, std::int32_t j, std::int32_t n);
// Copies an 8-character name.
void CHMRCC(const char* src, char* dst);

// Blanks n characters from position i.
void CHBLKC(char* text, std::int32_t i, std::int32_t n);
void CHBLKN(void* cells, std::int32_t i, std::int32_t n);

// Stores one character at pos (the first character of a text argument).
void CHSTRC(char* text, std::int32_t pos, char c);
void CHSTRC(char* text, std::int32_t pos, const char* c);
// Stores the character of code at pos.
void CHNSTC(char* text, std::int32_t pos, std::int32_t code);
void CHNSTN(void* cells, std::int32_t pos, std::int32_t code);
// Fetches the character at pos.
void CHFTC(const char* text, std::int32_t pos, char& c);
void CHFTN(const void* cells, std::int32_t pos, char& c);
// Fills n characters from pos with the character of code.
void CHNFLC(char* text, std::int32_t pos, std::int32_t n, std::int32_t code);
// Upper / lower case of n characters from pos (ASCII letters only).
void CHUPRC(char* text, std::int32_t pos, std::int32_t n);
void CHLWRC(char* text, std::int32_t pos, std::int32_t n);

// The code (0..255) of character k.
std::int32_t ICNUMC(const char* text, std::int32_t k);
std::int32_t ICNUMN(const void* cells, std::int32_t k);
// Position of c in the first n characters of set; 0 when absent.
std::int32_t ICNDXC(char c, const char* set, std::int32_t n);
std::int32_t ICNDXC(const char* c, const char* set, std::int32_t n);
// The count of characters from first up to the last one of first..last that
// differs from the character of code (so the trimmed length when first is 1);
// 0 when none differs.
std::int32_t ICHWDC(const char* text, std::int32_t first, std::int32_t last, std::int32_t code);
std::int32_t ICHWDN(const void* cells, std::int32_t first, std::int32_t last, std::int32_t code);
// The count of characters of first..last after the leading ones equal to the
// character of code.
std::int32_t LTRMC(const char* text, std::int32_t first, std::int32_t last, std::int32_t code);
// True when the 2n characters from first (a name of n 16-bit words: WLS passes
// 1, 4 for an 8-character name in two cells) are all blank.
bool QBLNKN(const void* cells, std::int32_t first, std::int32_t n);

// Array moves and fills of n elements (n <= 0 does nothing).
void RMOVE(const float* src, float* dst, std::int32_t n);
void SIMOVE(const std::int32_t* src, std::int32_t* dst, std::int32_t n);
void LRMOVE(const double* src, double* dst, std::int32_t n);
void LRINIV(double* v, std::int32_t n, double value);
void IZERO(std::int32_t* v, std::int32_t n);
void SIZERO(std::int32_t* v, std::int32_t n);
void RZERO(float* v, std::int32_t n);
void LRZERO(double* v, std::int32_t n);
// dir 0 copies b into a, dir 1 copies a into b.
void MVSINT(std::int32_t* a, std::int32_t* b, std::int32_t n, std::int32_t dir);
// y(1 + k*incy) := x(1 + k*incx), k = 0..n-1 (negative increments start from
// the far end, as in the usual strided copy).
void YCOPY(std::int32_t n, const double* x, std::int32_t incx, double* y, std::int32_t incy);
