// The text scanner and the token parser with the token tables, as the text-file readers use
// them: scanned conversions and labelled strings over the whole text, the parser's tokens and
// labelled values under the flags and separators the input picks, and each token looked up in a
// keyword table and a hash table.
#include "FuzzSupport.h"

#include "Core/FileParser.h"
#include "Core/TextScan.h"
#include "Core/TokenLookup.h"

#include <string>

namespace {

// Splits one input into steering bytes and a text, then runs two passes over that same text:
// ScanAll with the free scanning functions, ParseAll with a parser and a token table. No result is
// compared with an expected value. The steering bytes are taken in a fixed order, so changing that
// order changes what stored inputs exercise.
const KeywordEntry kFuzzKeywords[] = {{0, "LIGHT"}, {1, "SPOT"}, {2, "POINT"}, {3, "ENDL"}, {7, "IMAGE_DIRT0"},
                                      {0, nullptr}};
// The position is the case number in ScanAll, and the pointers passed there must match the
// conversions in type, count and order: entry 6 takes two hex values, a float and two ints.
const char* const kFuzzFormats[] = {"%d", "%f", "%s", "%08x", "%d %f %s", "%f,%f,%f", "%08x%08x%f%d%d", "%s %d"};

void ScanAll(const std::string& text, uint8_t formatPick)
{
    const char* cursor = text.c_str();
    // The pick only chooses the starting format, since steps moves on through all eight: a pick of
    // 6 gives 6, 7, 0, 1 and so on.
    for (int steps = 0; *cursor && steps < 4096; ++steps) {
        const char* before = cursor;
        int32_t i1 = 0, i2 = 0;
        float f1 = 0, f2 = 0, f3 = 0;
        uint32_t h1 = 0, h2 = 0;
        char word[16];
        switch ((formatPick + steps) % 8) {
        case 0: sscanf1(&cursor, kFuzzFormats[0], &i1); break;
        case 1: sscanf1(&cursor, kFuzzFormats[1], &f1); break;
        case 2: sscanf1(&cursor, kFuzzFormats[2], word); break;
        case 3: sscanf1(&cursor, kFuzzFormats[3], &h1); break;
        case 4: sscanf1(&cursor, kFuzzFormats[4], &i1, &f1, word); break;
        case 5: sscanf1(&cursor, kFuzzFormats[5], &f1, &f2, &f3); break;
        case 6: sscanf1(&cursor, kFuzzFormats[6], &h1, &h2, &f1, &i1, &i2); break;
        default: sscanf1(&cursor, kFuzzFormats[7], word, &i1); break;
        }
        // A conversion that consumed nothing would repeat at the same place, so one character is
        // skipped. It can't be the terminator, which the loop condition has just ruled out.
        if (cursor == before) ++cursor;
        FindValueByName(kFuzzKeywords, word);
    }
    cursor = text.c_str();
    char value[12];
    // Even steps call the N variant; odd ones alternate between no label (1, 5, 9) and "LIGHT" (3,
    // 7, 11).
    for (int steps = 0; *cursor && steps < 4096; ++steps) {
        const char* before = cursor;
        if (steps & 1) {
            ReadLabelledString(&cursor, (steps & 2) ? "LIGHT" : nullptr, value, sizeof value);
        } else {
            ReadLabelledStringN(&cursor, nullptr, value, sizeof value);
        }
        if (cursor == before) ++cursor;
    }
    CountLinesTo(text.c_str(), text.size() / 2);
}

void ParseAll(const std::string& text, uint16_t flags, const std::string& separators)
{
    CFileParser parser;
    if (!parser.OpenText(text.c_str(), flags)) return;
    if (!separators.empty()) parser.SetSeparators(separators.c_str());
    CTokenLookup table;
    table.Create(8);
    char token[32];
    // Nothing here forces the parser forward, so the step limit is what bounds the loop when reads
    // consume nothing.
    for (int steps = 0; !parser.AtEnd() && steps < 4096; ++steps) {
        int32_t number = 0;
        float real = 0;
        switch (steps % 5) {
        case 0:
            if (parser.GetToken(token, sizeof token) == 0) return;
            table.Add(steps, 0, 0);
            table.Add(FindValueByName(kFuzzKeywords, token), static_cast<uint32_t>(table.FindName(token)), steps);
            break;
        case 1: parser.ReadInt(nullptr, &number); break;
        // Steps 2 and 7 pass no label, step 12 (bit 8 set) passes "LIGHT".
        case 2: parser.ReadFloat((steps & 8) ? "LIGHT" : nullptr, &real); break;
        case 3: parser.ReadString(nullptr, token, sizeof token); break;
        default: parser.GetFloat(&real); break;
        }
        parser.GetLine();
    }
    table.Sort();
    table.FindName("LIGHT");
    // The cast comes before the subtraction, so a count of 0 asks for entry -1.
    table.GetEntry(static_cast<int32_t>(table.GetCount()) - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const uint8_t pick = input.Byte();
    const uint16_t flags = input.Byte() & 0x1F;
    std::string separators;
    // Up to five separators. A zero byte is consumed but dropped, because it would end the C
    // string early: a count byte of 8 gives 2, and the bytes 2C 00 then leave just ",".
    for (uint8_t n = input.Byte() % 6; n > 0; --n) {
        const char c = static_cast<char>(input.Byte());
        if (c) separators += c;
    }
    const std::string text = fuzz::Text(input.Rest(), input.RestSize());
    ScanAll(text, pick);
    ParseAll(text, flags, separators);
    return 0;
}
