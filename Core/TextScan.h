// Scanning of the game's token-based text files with a moving cursor. Files are loaded whole
// (loadFile) and read in place: every reader advances the caller's cursor.
//
// sscanf1 takes its destinations as typed arguments: int32_t* for "%d", float* for "%f",
// uint32_t* for "%08x", and for "%s" a char array (its size is taken from the type) or a
// ScanString naming a buffer and its capacity. A string longer than its destination is cut,
// terminated and reported; nothing is written past the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScanString {
    char* buffer;
    size_t capacity;
};

// One destination of sscanf1; built implicitly from the argument.
struct ScanArg {
    enum Kind { INT, FLOAT, HEX, STRING };

    ScanArg(int32_t* p) : kind(INT), intOut(p) {}
    ScanArg(float* p) : kind(FLOAT), floatOut(p) {}
    ScanArg(uint32_t* p) : kind(HEX), hexOut(p) {}
    ScanArg(ScanString s) : kind(STRING), text(s) {}
    template <size_t N>
    ScanArg(char (&buffer)[N]) : kind(STRING), text{buffer, N} {}

    Kind kind;
    int32_t* intOut = nullptr;
    float* floatOut = nullptr;
    uint32_t* hexOut = nullptr;
    ScanString text{nullptr, 0};
};

// Scans the text at the cursor by the format ("%d", "%f", "%s", "%08x"; blanks and commas in
// the format are skipped, and whitespace at the cursor before each conversion), stores into the
// destinations in order and advances the cursor. Never fails: missing numbers give 0, missing
// words an empty text, unknown format characters are reported and skipped. Always returns 1.
int sscanf1v(const char** cursor, const char* format, const ScanArg* args, size_t count);

template <class... Args>
int sscanf1(const char** cursor, const char* format, Args&&... args)
{
    const ScanArg list[] = {ScanArg(args)..., ScanArg(static_cast<int32_t*>(nullptr))};
    return sscanf1v(cursor, format, list, sizeof...(Args));
}
template <class... Args>
int sscanf1(char** cursor, const char* format, Args&&... args)
{
    const char* c = *cursor;
    int result = sscanf1(&c, format, static_cast<Args&&>(args)...);
    *cursor = const_cast<char*>(c);
    return result;
}

// With a label, one word must equal it exactly (case matters; the word is consumed either way),
// else 0. Then reads one value: a double-quoted value keeps its blanks (quotes dropped), any other
// runs to the next blank, tab or line end, which is consumed. An over-long value is cut to
// size - 1 characters and reported. Returns 1 otherwise.
int ReadLabelledString(const char** cursor, const char* label, char* buffer, size_t size);
// The same, but a value that reaches size - 1 characters (cut or exactly that long) gives 0
// instead of a report. The cursor always moves past the whole value.
int ReadLabelledStringN(const char** cursor, const char* label, char* buffer, size_t size);

// 1 when a non-blank character stands at or after the cursor, before end and before a 0 byte:
// the readers of bounded texts ask it before each read so that none reads past the end.
int TextLeft(const char* cursor, const char* end);

// Rows of keyword tables ({value, name}, ended by a row whose name is null).
struct KeywordEntry {
    int32_t value;
    const char* name;
};
// The value of the first row whose name equals the name without regard to case, or -1.
int32_t FindValueByName(const KeywordEntry* table, const char* name);
// The name of the first row with the value, or null.
// Only the tools and the tests turn a value back into its name.
inline const char* FindTextByValue(const KeywordEntry* table, int32_t value)
{
    if (!table) return nullptr;
    for (; table->name; ++table) {
        if (table->value == value) return table->name;
    }
    return nullptr;
}

// Scans one row of a comma-separated table, the text [begin, end) (a 0 byte ends it sooner), by
// a C scanf format and gives what the C library's sscanf gives: the count of values stored, or -1
// when the row runs out before anything was stored. The format may hold "%d" (int32_t*), "%f"
// (float*), "%[set]" or "%[^set]" (a character array or a ScanString; no ranges in the set), "*"
// after the '%' to read and drop, a blank or tab that skips any run of white space, and any other
// character, which must match. Where this differs from the C library: every string is cut to its
// destination (lengths, when given, receives each destination's whole field length, 0 for
// numbers), and an integer outside 32 bits or a float that is not finite in 32 bits ("1e40",
// "inf", "nan") ends the scan at that conversion. columns, when given, receives the number of
// conversions done, stored or dropped.
int ScanRowv(const char* begin, const char* end, const char* format, const ScanArg* args, size_t count,
             int* columns, size_t* lengths);

template <class... Args>
int ScanRow(const char* begin, const char* end, const char* format, Args&&... args)
{
    const ScanArg list[] = {ScanArg(args)..., ScanArg(static_cast<int32_t*>(nullptr))};
    return ScanRowv(begin, end, format, list, sizeof...(Args), nullptr, nullptr);
}

// The number of conversions in a ScanRow format, dropped ones included.
int CountScanColumns(const char* format);

// The number of line feeds in the first offset characters (stops at the text's end), so that
// readers can name the line of a bad entry.
int CountLinesTo(const char* text, size_t offset);
