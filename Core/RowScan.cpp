// ScanRow: the C library's sscanf for the conversions the statistics tables use, bounded by the
// row and by every destination. The game never hands file text to the C library's scanner.
#include "Core/TextScan.h"

#include "Core/DebugMessage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace rowscan {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// How one conversion ended. INPUT: the row ran out (C's input failure); MATCH: the text does not
// fit the conversion (C's matching failure); STOP: a value that cannot be kept, which ends the
// row's scan where C would go on with an undefined or non-finite value.
enum Outcome { DONE, INPUT, MATCH, STOP };

struct Cursor {
    const char* p;
    const char* end;
    bool AtEnd() const { return p >= end; }
    void SkipSpace()
    {
        while (p < end && IsSpace(*p)) ++p;
    }
};

Outcome ScanInt(Cursor& c, int32_t* out)
{
    c.SkipSpace();
    if (c.AtEnd()) return INPUT;
    bool negative = false;
    if (*c.p == '+' || *c.p == '-') {
        negative = *c.p == '-';
        ++c.p;
    }
    if (c.AtEnd() || !IsDigit(*c.p)) return MATCH;
    // Held past 32 bits so that any longer number is known to be out of range.
    constexpr int64_t kBeyond = int64_t{1} << 33;
    int64_t value = 0;
    while (!c.AtEnd() && IsDigit(*c.p)) {
        if (value < kBeyond) value = value * 10 + (*c.p - '0');
        ++c.p;
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return STOP;
    *out = static_cast<int32_t>(value);
    return DONE;
}

// The order of magnitude of a number's digits ([first, last), a '.' among them), in digits of its
// base: 0 for 1 to 9, -1 for 0.1 to 0.9 and so on. Only its sign is used.
int64_t DigitMagnitude(const char* first, const char* last)
{
    int64_t integerDigits = 0;
    bool seen = false;
    const char* p = first;
    for (; p < last && *p != '.'; ++p) {
        if (*p != '0') seen = true;
        if (seen) ++integerDigits;
    }
    if (seen) return integerDigits - 1;
    int64_t zeros = 0;
    for (++p; p < last && *p == '0'; ++p) ++zeros;
    return -zeros - 1;
}

// A signed exponent's digits, held within a range no float exponent comes near.
int64_t ReadExponent(Cursor& c, bool* any)
{
    bool negative = false;
    if (!c.AtEnd() && (*c.p == '+' || *c.p == '-')) {
        negative = *c.p == '-';
        ++c.p;
    }
    int64_t value = 0;
    *any = false;
    while (!c.AtEnd() && IsDigit(*c.p)) {
        if (value < 1000000000) value = value * 10 + (*c.p - '0');
        *any = true;
        ++c.p;
    }
    return negative ? -value : value;
}

// The C library's "%f": blanks, a sign, then a decimal number with an optional exponent, or "0x"
// and a hexadecimal one with an optional binary exponent, or "inf"/"nan" (which stop the scan).
// As the C library does, an exponent mark without digits is read and ignored ("1e" is 1).
Outcome ScanFloat(Cursor& c, float* out)
{
    c.SkipSpace();
    if (c.AtEnd()) return INPUT;
    bool negative = false;
    if (*c.p == '+' || *c.p == '-') {
        negative = *c.p == '-';
        ++c.p;
    }
    if (c.AtEnd()) return MATCH;
    const char lead = Lower(*c.p);
    if (lead == 'i' || lead == 'n') return STOP;  // infinity, not-a-number, or no number at all

    const bool hex = *c.p == '0' && c.p + 1 < c.end && Lower(c.p[1]) == 'x';
    if (hex) c.p += 2;
    const char* first = c.p;
    bool digits = false;
    bool point = false;
    while (!c.AtEnd()) {
        if (hex ? IsHexDigit(*c.p) : IsDigit(*c.p)) {
            digits = true;
        } else if (*c.p == '.' && !point) {
            point = true;
        } else {
            break;
        }
        ++c.p;
    }
    const char* mantissaEnd = c.p;
    const char* last = c.p;
    if (!digits) {
        // "0x." is zero to the C library; a lone "0x" or "." is no number.
        if (!(hex && point)) return MATCH;
        *out = negative ? -0.0f : 0.0f;
        return DONE;
    }
    int64_t exponent = 0;
    bool exponentDigits = false;
    if (!c.AtEnd() && Lower(*c.p) == (hex ? 'p' : 'e')) {
        ++c.p;
        exponent = ReadExponent(c, &exponentDigits);
        if (exponentDigits) last = c.p;
    }

    float value = 0.0f;
    const std::from_chars_result r =
        std::from_chars(first, last, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large is not finite; too small is zero, as the C library gives it.
        const int64_t magnitude = DigitMagnitude(first, mantissaEnd) * (hex ? 4 : 1) + exponent;
        if (magnitude >= 0) return STOP;
        value = 0.0f;
    } else if (r.ec != std::errc() || r.ptr != last) {
        return MATCH;
    }
    if (!std::isfinite(value)) return STOP;
    *out = negative ? -value : value;
    return DONE;
}

// The set of a "%[" conversion: the characters up to the closing ']' (a ']' first is one of
// them), with '^' for its complement.
struct ScanSet {
    const char* first = nullptr;
    const char* last = nullptr;
    bool complement = false;
    bool Has(char ch) const
    {
        const bool in = std::memchr(first, ch, static_cast<size_t>(last - first)) != nullptr;
        return in != complement;
    }
};

// The set starting after "%[" (or "%*["); false when the format does not close it.
bool ReadScanSet(const char*& f, ScanSet* set)
{
    if (*f == '^') {
        set->complement = true;
        ++f;
    }
    set->first = f;
    if (*f == ']') ++f;
    while (*f && *f != ']') ++f;
    if (!*f) return false;
    set->last = f++;
    return true;
}

Outcome ScanText(Cursor& c, const ScanSet& set, const ScanString* out, size_t* length)
{
    if (c.AtEnd()) return INPUT;
    const char* start = c.p;
    while (!c.AtEnd() && set.Has(*c.p)) ++c.p;
    const size_t whole = static_cast<size_t>(c.p - start);
    if (whole == 0) return MATCH;
    if (length) *length = whole;
    if (out && out->buffer && out->capacity > 0) {
        const size_t kept = whole < out->capacity ? whole : out->capacity - 1;
        std::memcpy(out->buffer, start, kept);
        out->buffer[kept] = 0;
    }
    return DONE;
}

const ScanArg* Destination(const ScanArg* args, size_t count, size_t index, ScanArg::Kind kind, char letter)
{
    if (index >= count || args[index].kind != kind) {
        DebugMessage("ScanRow: destination %zu does not suit conversion '%c'", index + 1, letter);
        return nullptr;
    }
    return &args[index];
}

}  // namespace rowscan

int ScanRowv(const char* begin, const char* end, const char* format, const ScanArg* args, size_t count,
             int* columns, size_t* lengths)
{
    using namespace rowscan;
    if (columns) *columns = 0;
    if (lengths) std::fill(lengths, lengths + count, size_t{0});
    if (!begin || !format) return -1;
    if (!end || end < begin) end = begin;
    // The C library stops at the end mark: so does the row.
    if (const void* zero = std::memchr(begin, 0, static_cast<size_t>(end - begin))) end = static_cast<const char*>(zero);

    Cursor c{begin, end};
    const char* f = format;
    int stored = 0;
    int done = 0;
    size_t used = 0;
    Outcome outcome = DONE;
    while (*f && outcome == DONE) {
        if (IsSpace(*f)) {
            while (IsSpace(*f)) ++f;
            c.SkipSpace();
            continue;
        }
        if (*f != '%' || f[1] == '%') {
            if (*f == '%') {
                ++f;
                c.SkipSpace();
            }
            if (c.AtEnd()) outcome = INPUT;
            else if (*c.p != *f) outcome = MATCH;
            else ++c.p;
            ++f;
            continue;
        }
        ++f;
        const bool drop = *f == '*';
        if (drop) ++f;
        const char letter = *f;
        const ScanArg* arg = nullptr;
        if (!drop) {
            const ScanArg::Kind kind = letter == 'd' ? ScanArg::INT : letter == 'f' ? ScanArg::FLOAT : ScanArg::STRING;
            arg = Destination(args, count, used, kind, letter);
            if (!arg) break;
        }
        if (letter == 'd') {
            int32_t value = 0;
            outcome = ScanInt(c, &value);
            if (outcome == DONE && arg && arg->intOut) *arg->intOut = value;
            ++f;
        } else if (letter == 'f') {
            float value = 0.0f;
            outcome = ScanFloat(c, &value);
            if (outcome == DONE && arg && arg->floatOut) *arg->floatOut = value;
            ++f;
        } else if (letter == '[') {
            ++f;
            ScanSet set;
            if (!ReadScanSet(f, &set)) {
                DebugMessage("ScanRow: the format \"%s\" does not close a set", format);
                break;
            }
            outcome = ScanText(c, set, arg ? &arg->text : nullptr, arg && lengths ? &lengths[used] : nullptr);
        } else {
            DebugMessage("ScanRow: unknown conversion '%c' in \"%s\"", letter ? letter : ' ', format);
            break;
        }
        if (outcome != DONE) break;
        ++done;
        if (!drop) {
            ++stored;
            ++used;
        }
    }
    if (columns) *columns = done;
    if (outcome == INPUT && stored == 0) return -1;
    return stored;
}

int CountScanColumns(const char* format)
{
    using namespace rowscan;
    int columns = 0;
    for (const char* f = format; f && *f; ++f) {
        if (*f != '%') continue;
        if (f[1] == '%') {
            ++f;
            continue;
        }
        ++columns;
        if (f[1] == '*') ++f;
        if (f[1] == '[') {
            f += 2;
            if (*f == '^') ++f;
            if (*f == ']') ++f;
            while (*f && *f != ']') ++f;
            if (!*f) break;
        }
    }
    return columns;
}
