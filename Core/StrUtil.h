// Bit helpers, UTF-16 string functions and the wide formatters of the text and GUI code.
// UTF-16 text is char16_t, ended by a 0 unit.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string_view>

// 1 when exactly one bit is set (0 gives 0).
int IsPowerOfTwo(uint32_t n);
// n when it is a power of two, else the next one up (0 gives 1). 0 when the next power of two
// does not fit in 32 bits (n above 0x80000000).
uint32_t NextPowerOfTwo(uint32_t n);
// 1 when the value is a pointer rather than a small resource number (at most 0xFFFE).
int IsRealPointer(uintptr_t value);

// Equality of two texts with ASCII letters compared without regard to case.
bool StrEqualNoCase(std::string_view a, std::string_view b);

// A null source counts as an empty text throughout.
size_t WStrLen(const char16_t* text);
// Zeroes n units of dest, then copies at most n units of src with its terminator; a source of n
// or more units is left unterminated, as with strncpy.
char16_t* WStrNCpy(char16_t* dest, const char16_t* src, size_t n);
// Each byte becomes one unit, 0x00-0xFF zero-extended.
char16_t* StrToWStr(char16_t* dest, const char* text);

// printf-style formatting into UTF-16. Conversions: "d i u o x X C" take an int (with "ll" or
// "I64" a 64-bit integer; "l" and "I32" stay 32-bit), "e E f g G" a double, "s" a UTF-16 text
// passed as a pointer-sized value, "S" an 8-bit text, "c" an int whose low 16 bits are output as
// one unit, "%%" a percent sign; "n" and "p" output nothing and take no argument. Widths and
// precisions, also as "*", apply to the conversions that go through the 8-bit runtime formatter.
//
// A "%s" argument that is not a real pointer (a resource number, or null) ends the output there.
// "%S" with such an argument outputs nothing. In the 8-bit format forms (…A), every format byte
// and every "%S" byte is widened with its sign, so 0x80-0xFF become 0xFF80-0xFFFF.
//
// The forms never write more than capacity units, always terminate when capacity is not 0, and
// return the number of units before the terminator. One conversion produces at most 511 units.
size_t WSnprintf(char16_t* dest, size_t capacity, const char16_t* format, ...);
size_t WVsnprintf(char16_t* dest, size_t capacity, const char16_t* format, va_list args);
size_t WSnprintfA(char16_t* dest, size_t capacity, const char* format, ...);
size_t WVsnprintfA(char16_t* dest, size_t capacity, const char* format, va_list args);

// 1 when the logged-on user is one of the developer accounts: the ';'-separated names of the
// string value "DeveloperAccounts" in the machine settings key "SOFTWARE\Quenby Games\Ostwick",
// compared without regard to case. Developers are spared the data warnings meant for testers.
int IsDeveloperAccount();
