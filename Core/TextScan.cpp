/*
 * Reads values from text through a cursor that moves forward as they are consumed. sscanf1v walks
 * a format of "%d", "%f", "%s" and "%08x" and has the matching scanner read the text even when
 * NextArg finds no destination, so the cursor stays in step with the format. The labelled readers
 * share one helper for an optional label and a bare or quoted value, and differ in how they treat
 * a value that fills or exceeds the buffer. Keyword lookup, line counting and the end-of-text test
 * move no caller's cursor.
 */
#include "Core/TextScan.h"

#include "Core/DebugMessage.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// The C locale's classes, whatever locale a library may have set for the process.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Copies the characters up to the next whitespace into the destination, cutting (and
// reporting) what does not fit; the cursor moves past the whole word either way.
void ScanWord(const char*& p, const ScanString& out)
{
    const char* start = p;
    while (*p && !IsSpace(*p)) ++p;
    size_t length = static_cast<size_t>(p - start);
    if (!out.buffer || out.capacity == 0) return;
    if (length >= out.capacity) {
        DebugMessage("Text token \"%.40s...\" is longer than %zu characters and was cut", start,
                     out.capacity - 1);
        length = out.capacity - 1;
    }
    std::memcpy(out.buffer, start, length);
    out.buffer[length] = 0;
}

// A missing number gives 0 without moving the cursor, and a "+" is not accepted. 4294967297 wraps
// to 1.
int32_t ScanInt(const char*& p)
{
    bool negative = false;
    if (*p == '-') { negative = true; ++p; }
    // Accumulated unsigned so that an over-long number wraps like the original instead of
    // overflowing a signed value.
    uint32_t value = 0;
    while (IsDigit(*p)) value = value * 10u + static_cast<uint32_t>(*p++ - '0');
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

float ScanFloat(const char*& p)
{
    bool negative = false;
    if (*p == '-') { negative = true; ++p; }
    // Built in a float as the game always did; a digit that would carry the value or the
    // divisor past the float range is read but no longer counted. An integer part beyond the
    // range gives the largest float; a fraction's further digits cannot change the result.
    constexpr float kLargest = std::numeric_limits<float>::max();
    float value = 0.0f;
    float divisor = 1.0f;
    bool inFraction = false;
    bool fractionDigits = false;
    bool saturated = false;
    // "-1.25" builds 1, 12 and 125 with divisor 100, then divides once and applies the sign. No
    // exponent is read: "1.5e3" gives 1.5 and leaves the cursor on "e3".
    for (;;) {
        if (IsDigit(*p)) {
            const float digit = static_cast<float>(*p - '0');
            if (saturated) {
                // The value stays where it stopped.
            } else if (!inFraction && value > (kLargest - digit) / 10.0f) {
                // Later fraction digits are then skipped, so fractionDigits stays false and the
                // largest float is not divided.
                value = kLargest;
                saturated = true;
            } else if (inFraction && (divisor > kLargest / 10.0f || value > (kLargest - digit) / 10.0f)) {
                saturated = true;
            } else {
                value = value * 10.0f + digit;
                if (inFraction) { divisor *= 10.0f; fractionDigits = true; }
            }
        } else if (*p == '.' && !inFraction) {
            inFraction = true;
        } else {
            break;
        }
        ++p;
    }
    if (fractionDigits) value /= divisor;
    return negative ? -value : value;
}

uint32_t ScanHex(const char*& p)
{
    uint32_t value = 0;
    // No "0x" prefix is handled and the digits are not limited to eight; of nine, the first is
    // shifted out, so 123456789 gives 0x23456789.
    for (int digit; (digit = HexValue(*p)) >= 0; ++p) value = value * 16u + static_cast<uint32_t>(digit);
    return value;
}

const ScanArg* NextArg(const ScanArg* args, size_t count, size_t& used, ScanArg::Kind kind, char letter)
{
    if (used >= count) {
        DebugMessage("sscanf1: no destination for conversion '%c'", letter);
        return nullptr;
    }
    // Counted before the kind check, so an unsuitable destination is used up and later conversions
    // still meet their own.
    const ScanArg* arg = &args[used++];
    if (arg->kind != kind) {
        DebugMessage("sscanf1: destination %zu does not suit conversion '%c'", used, letter);
        return nullptr;
    }
    return arg;
}

}  // namespace

int sscanf1v(const char** cursor, const char* format, const ScanArg* args, size_t count)
{
    if (!cursor || !*cursor || !format) return 1;
    const char* p = *cursor;
    const char* f = format;
    size_t used = 0;

    while (*f) {
        while (IsSpace(*f)) ++f;
        while (*f == ',') ++f;
        while (IsSpace(*p)) ++p;
        // The text's whitespace is already skipped here, so a format ending in a blank or comma
        // moves the cursor on to the next word. A comma matches nothing in the text itself.
        if (!*f) break;

        if (*f == ' ' || *f == ',' || IsSpace(*f)) continue;  // a blank after commas: the next round skips it
        if (*f != '%') {
            std::printf(" character error in sscanf1 - unknown format character '%c'\n", *f);
            ++f;
            continue;
        }
        ++f;
        const char control = *f;
        if (control == 'd') {
            int32_t value = ScanInt(p);
            if (const ScanArg* a = NextArg(args, count, used, ScanArg::INT, 'd'); a && a->intOut) *a->intOut = value;
            ++f;
        } else if (control == 'f') {
            float value = ScanFloat(p);
            if (const ScanArg* a = NextArg(args, count, used, ScanArg::FLOAT, 'f'); a && a->floatOut) *a->floatOut = value;
            ++f;
        } else if (control == 's') {
            const ScanArg* a = NextArg(args, count, used, ScanArg::STRING, 's');
            ScanWord(p, a ? a->text : ScanString{nullptr, 0});
            ++f;
        } else if (control == '0' && f[1] == '8' && f[2] == 'x') {
            uint32_t value = ScanHex(p);
            if (const ScanArg* a = NextArg(args, count, used, ScanArg::HEX, 'x'); a && a->hexOut) *a->hexOut = value;
            f += 3;
        } else if (control == 0) {
            std::printf(" character error in sscanf1 - unknown format control character '%c'\n", ' ');
        } else {
            std::printf(" character error in sscanf1 - unknown format control character '%c'\n", control);
            ++f;
        }
    }
    *cursor = p;
    return 1;
}

namespace {

enum LabelledResult { LABEL_MISMATCH, VALUE_FITS, VALUE_FILLS, VALUE_CUT };

// Shared by both labelled readers: the label check and the bounded copy of the value.
LabelledResult ReadLabelledValue(const char** cursor, const char* label, char* buffer, size_t size)
{
    if (!cursor || !*cursor || !buffer || size == 0) return LABEL_MISMATCH;
    if (label) {
        char word[256];
        sscanf1(cursor, "%s", word);
        // The cursor is not put back here, so a caller that wants to try another label must save
        // it first.
        if (std::strcmp(word, label) != 0) return LABEL_MISMATCH;
    }
    const char* p = *cursor;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;

    const char* start;
    const char* end;
    if (*p == '"') {
        // A quoted value may hold blanks or be empty. A backslash does not protect a quote, and a
        // missing closing quote takes the rest of the text.
        start = ++p;
        while (*p && *p != '"') ++p;
        end = p;
        if (*p == '"') ++p;
    } else {
        start = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
        end = p;
        if (*p) ++p;
    }
    *cursor = p;

    size_t length = static_cast<size_t>(end - start);
    LabelledResult result = VALUE_FITS;
    // With size 4, "ab" fits, "abc" fills and "abcd" is cut to "abc".
    if (length > size - 1) {
        length = size - 1;
        result = VALUE_CUT;
    } else if (length == size - 1) {
        result = VALUE_FILLS;
    }
    std::memcpy(buffer, start, length);
    buffer[length] = 0;
    return result;
}

}  // namespace

int ReadLabelledString(const char** cursor, const char* label, char* buffer, size_t size)
{
    LabelledResult result = ReadLabelledValue(cursor, label, buffer, size);
    if (result == LABEL_MISMATCH) return 0;
    if (result == VALUE_CUT)
        DebugMessage("Text value \"%s...\" is longer than %zu characters and was cut", buffer, size - 1);
    return 1;
}

int ReadLabelledStringN(const char** cursor, const char* label, char* buffer, size_t size)
{
    // Stricter than ReadLabelledString: a value that exactly fills the buffer also gives 0, though
    // the buffer then holds it whole.
    return ReadLabelledValue(cursor, label, buffer, size) == VALUE_FITS ? 1 : 0;
}

// The table must end with an entry whose name is null; the first match wins.
int32_t FindValueByName(const KeywordEntry* table, const char* name)
{
    if (!table || !name) return -1;
    for (; table->name; ++table) {
        const char* a = table->name;
        const char* b = name;
        // Stops at the end of either text at the latest. Both must then be at their end, so a mere
        // prefix does not match.
        while (*a && ToLower(*a) == ToLower(*b)) { ++a; ++b; }
        if (*a == 0 && *b == 0) return table->value;
    }
    return -1;
}

int CountLinesTo(const char* text, size_t offset)
{
    if (!text) return 0;
    int lines = 0;
    // Counts the breaks before the offset, so the first line is 0. Stopping at the terminator
    // covers an offset beyond the text.
    for (size_t i = 0; i < offset && text[i]; ++i) {
        if (text[i] == '\n') ++lines;
    }
    return lines;
}

// The cursor is a copy, so skipping whitespace does not move the caller's. The cast is needed
// because isspace is undefined for negative char values.
int TextLeft(const char* cursor, const char* end)
{
    if (cursor == nullptr || end == nullptr) return 0;
    while (cursor < end && std::isspace(static_cast<unsigned char>(*cursor))) ++cursor;
    return cursor < end && *cursor != '\0' ? 1 : 0;
}
