// The cursor scanner sscanf1, the labelled readers, keyword tables, CFileParser and
// CTokenLookup.
#include <gtest/gtest.h>

#include "FileTestSupport.h"

#include "Core/FileParser.h"
#include "Core/Hash.h"
#include "Core/TextScan.h"
#include "Core/TokenLookup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <cstring>

using filetest::ReportCatcher;

namespace {

// Each row reads two integers with one call. The result is 1 even for the empty text, so unlike
// the C library's sscanf it is no count of the conversions that succeeded.
TEST(Sscanf1Test, IntegersAndCommas) {
    struct Case {
        const char* text;
        int32_t first, second;
        const char* rest;
    };
    // A comma in the text is not skipped. In "12,7" the second conversion stops at the comma,
    // stores 0 and leaves ",7" on the cursor. 4294967297 is 2^32 + 1, which is why it comes out as
    // 1.
    const Case cases[] = {
        {"12 7", 12, 7, ""},
        {"12,7", 12, 0, ",7"},
        {"-5\n\t-0 x", -5, 0, " x"},  // whitespace is skipped before a conversion only
        {"", 0, 0, ""},
        {"4294967297 1", 1, 1, ""},  // wraps at 32 bits like the original
    };
    for (const Case& c : cases) {
        const char* cursor = c.text;
        // 99 is expected in no row, so a conversion that finds no digits must store 0 and not
        // leave its destination alone.
        int32_t a = 99, b = 99;
        EXPECT_EQ(sscanf1(&cursor, "%d%d", &a, &b), 1);
        EXPECT_EQ(a, c.first) << c.text;
        EXPECT_EQ(b, c.second) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
    // Commas and blanks in the format are only skipped there.
    const char* cursor = "1 2 3 4";
    int32_t v[4] = {};
    // The scanner prints a message for format characters it does not know. Empty output therefore
    // shows that commas and blanks are not among them.
    testing::internal::CaptureStdout();
    sscanf1(&cursor, " %d , %d,,%d %d ", &v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The 4 reaches the last slot only when each of the three conversions before it took one
    // number.
    EXPECT_EQ(v[3], 4);
}

// A number ends at the first character that cannot continue it. "1.2.3" gives 1.2 and leaves ".3",
// and "1e5" gives 1 and leaves "e5", because exponents are not read.
TEST(Sscanf1Test, FloatsWithoutExponents) {
    struct Case {
        const char* text;
        float value;
        const char* rest;
    };
    const Case cases[] = {
        {"3.25", 3.25f, ""}, {"-0.5", -0.5f, ""},  {"7", 7.0f, ""},   {"1.2.3", 1.2f, ".3"},
        {"-.5", -0.5f, ""},  {"5.", 5.0f, ""},     {"12.50", 12.5f, ""}, {"1e5", 1.0f, "e5"},
    };
    for (const Case& c : cases) {
        const char* cursor = c.text;
        float f = -1;
        sscanf1(&cursor, "%f", &f);
        EXPECT_FLOAT_EQ(f, c.value) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
}

// Digit strings longer than a float can hold give the nearest finite value, never NaN or an
// infinity, and the cursor moves past every digit.
TEST(Sscanf1Test, LongDigitStringsStayFinite) {
    // Each length passes the 39 digits of the largest float, about 3.4e38. Digits and divisor
    // gathered as plain floats would both become infinite here, and their quotient NaN.
    const std::string nines(60, '9');
    const std::string threes(45, '3');
    const std::string zeros(50, '0');
    struct Case {
        std::string text;
        float value;
    };
    // Fifty zeros and a 1 stand for 1e-51, which is below the smallest float above zero, so 0 is
    // the nearest value. A fraction of sixty nines rounds up to the next whole number, 2.
    const Case cases[] = {
        {"1." + nines, 2.0f},
        {"0." + threes, 1.0f / 3.0f},
        {"-0." + threes, -1.0f / 3.0f},
        {nines, std::numeric_limits<float>::max()},
        {"-" + nines + "." + nines, -std::numeric_limits<float>::max()},
        {"0." + zeros + "1", 0.0f},
        {"2." + zeros + "5", 2.0f},
    };
    for (const Case& c : cases) {
        const char* cursor = c.text.c_str();
        float f = -1;
        sscanf1(&cursor, "%f", &f);
        EXPECT_TRUE(std::isfinite(f)) << c.text;
        // The tolerance grows with the value but is at least 1e-5. It is computed in double, so
        // the rows at the float limit do not overflow it.
        EXPECT_NEAR(f, c.value, 1e-5 * std::max(1.0, std::fabs(static_cast<double>(c.value)))) << c.text;
        EXPECT_STREQ(cursor, "") << c.text;
    }
}

TEST(Sscanf1Test, HexWordsAndUnknownFormatCharacters) {
    const char* cursor = "00ff10ZZ";
    uint32_t hex = 0;
    sscanf1(&cursor, "%08x", &hex);
    EXPECT_EQ(hex, 0xFF10u);
    EXPECT_STREQ(cursor, "ZZ");

    cursor = "123456789";
    // The 08 in the format does not limit how many digits are read. 0x123456789 keeps its low 32
    // bits, 0x23456789.
    sscanf1(&cursor, "%08x", &hex);
    EXPECT_EQ(hex, 0x23456789u) << "nine digits are all read; the value wraps";

    cursor = "1 2";
    int32_t a = 0, b = 0;
    // The x stands outside a conversion and the q behind a percent sign, which give two different
    // messages. Had either used up an argument, the last conversion would not have reached b.
    testing::internal::CaptureStdout();
    sscanf1(&cursor, "%d x %q %d", &a, &b);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2) << "unknown characters consume no destination";
    EXPECT_NE(out.find("unknown format character 'x'"), std::string::npos);
    EXPECT_NE(out.find("unknown format control character 'q'"), std::string::npos);

    // The game's longest format.
    cursor = "0000000A FFFFFFFF 2.5 -3 4";
    uint32_t h1 = 0, h2 = 0;
    float f = 0;
    int32_t d1 = 0, d2 = 0;
    sscanf1(&cursor, "%08x%08x%f%d%d", &h1, &h2, &f, &d1, &d2);
    EXPECT_EQ(h1, 10u);
    EXPECT_EQ(h2, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(d1, -3);
    EXPECT_EQ(d2, 4);
}

TEST(Sscanf1Test, WordsStopAtWhitespaceOrTheEndAndNeverOverrun) {
    const char* cursor = "  first\tsecond";
    char one[16], two[16];
    sscanf1(&cursor, "%s%s", one, two);
    EXPECT_STREQ(one, "first");
    EXPECT_STREQ(two, "second");
    EXPECT_STREQ(cursor, "");

    ReportCatcher reports;
    // Character arrays need no padding between them, so a write past text[4] lands in guard and
    // shows up there.
    struct Guarded {
        char text[5];
        char guard[4];
    } g;
    // Filling the whole struct with '#' leaves no zero byte in it, so the terminator after "tool"
    // has to come from the scanner. Five bytes hold four characters and that terminator.
    std::memset(&g, '#', sizeof(g));
    cursor = "toolongword next";
    sscanf1(&cursor, "%s", ScanString{g.text, sizeof(g.text)});
    EXPECT_STREQ(g.text, "tool");
    EXPECT_EQ(std::string(g.guard, 4), "####");
    EXPECT_STREQ(cursor, " next") << "the rest of the word is passed over";
    EXPECT_EQ(reports.Count("was cut"), 1u);

    // A destination that does not suit its conversion is reported and not written.
    int32_t number = 5;
    cursor = "word";
    sscanf1(&cursor, "%f", &number);
    EXPECT_EQ(number, 5);
    EXPECT_TRUE(reports.Contains("does not suit"));
}

TEST(LabelledStringTest, LabelsQuotesAndBounds) {
    char buffer[32];
    const char* cursor = "NAME \"Big Gate\" next";
    EXPECT_EQ(ReadLabelledString(&cursor, "NAME", buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "Big Gate");
    EXPECT_STREQ(cursor, " next");

    cursor = "name x";
    // The label is compared with its case, so "name" does not match "NAME". The word is not put
    // back after a mismatch; a caller that wants to try another label must keep its own copy of
    // the cursor.
    EXPECT_EQ(ReadLabelledString(&cursor, "NAME", buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(cursor, " x") << "the word is consumed";

    cursor = "\r\n value\tafter";
    // A null label reads the value straight away. The unquoted value also swallows the tab that
    // ended it, whereas the quoted value above left the blank before "next".
    EXPECT_EQ(ReadLabelledString(&cursor, nullptr, buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "value");
    EXPECT_STREQ(cursor, "after");

    struct Case {
        size_t size;
        int result;
        const char* value;
    };
    // The result is 0 even when the value exactly fills the buffer. With size 4, "abc" and its
    // terminator are stored whole, yet the result is 0; size 5 has a byte to spare and gives 1.
    // Size 3 cuts the value to "ab".
    for (const Case& c : {Case{4, 0, "abc"}, Case{5, 1, "abc"}, Case{3, 0, "ab"}}) {
        cursor = "abc next";
        char small[8];
        EXPECT_EQ(ReadLabelledStringN(&cursor, nullptr, small, c.size), c.result) << c.size;
        EXPECT_STREQ(small, c.value) << c.size;
        EXPECT_STREQ(cursor, "next") << "the whole value is passed over";
    }

    ReportCatcher reports;
    char three[3];
    cursor = "\"a b c\"";
    // Unlike ReadLabelledStringN, this reader still returns 1 when it cuts a value, and the report
    // is the sign of the loss.
    EXPECT_EQ(ReadLabelledString(&cursor, nullptr, three, sizeof(three)), 1);
    EXPECT_STREQ(three, "a ");
    EXPECT_EQ(reports.Count("was cut"), 1u);
}

TEST(KeywordTableTest, NamesWithoutCaseValuesInOrder) {
    // Two names share the value 7, and the search by value returns the earlier one. The search by
    // name needs the whole name, so one letter less or more gives -1.
    const KeywordEntry table[] = {{3, "REFX_GLOW"}, {7, "REFX_Fade"}, {7, "REFX_SECOND"}, {-1, nullptr}};
    EXPECT_EQ(FindValueByName(table, "refx_glow"), 3);
    EXPECT_EQ(FindValueByName(table, "REFX_FADE"), 7);
    EXPECT_EQ(FindValueByName(table, "REFX_FAD"), -1);
    EXPECT_EQ(FindValueByName(table, "REFX_GLOWS"), -1);
    EXPECT_STREQ(FindTextByValue(table, 7), "REFX_Fade");
    EXPECT_EQ(FindTextByValue(table, 4), nullptr);
    // The result counts the line breaks before the offset. The first four characters hold two of
    // them, and an offset past the end stops at the end of the text.
    EXPECT_EQ(CountLinesTo("a\nb\nc\n", 4), 2);
    EXPECT_EQ(CountLinesTo("a\nb", 100), 1);
}

TEST(FileParserTest, TokensCommentsQuotesAndCase) {
    const char* text =
        "// a comment\n"
        "Name = \"Big gate\" /* block\n comment */ width=12\n"
        "scale 2.5  ; not a comment here\n"
        "very-long-token-here end";
    CFileParser parser;
    // With 0x07 tokens come out in upper case, quoted ones too, and both kinds of slash comment
    // are skipped. The '=' only separates, so the value follows its label directly.
    ASSERT_EQ(parser.OpenText(text, 0x07), 1);
    char token[64];
    EXPECT_EQ(parser.GetToken(token, sizeof(token)), 4u);
    EXPECT_STREQ(token, "NAME");
    parser.GetToken(token, sizeof(token));
    EXPECT_STREQ(token, "BIG GATE");
    int32_t width = 0;
    EXPECT_EQ(parser.ReadInt("WIDTH", &width), 1);
    EXPECT_EQ(width, 12);
    float scale = 0;
    EXPECT_EQ(parser.ReadFloat("SCALE", &scale), 1);
    EXPECT_FLOAT_EQ(scale, 2.5f);
    EXPECT_EQ(parser.ReadString("nope", token, sizeof(token)), 0) << "';' is no label";
    parser.GetToken(token, sizeof(token));
    EXPECT_STREQ(token, "NOT") << "the label token was consumed";

    ReportCatcher reports;
    parser.GetToken(token, sizeof(token));  // A
    parser.GetToken(token, sizeof(token));  // COMMENT
    parser.GetToken(token, sizeof(token));  // HERE
    char small[5];
    EXPECT_EQ(parser.GetToken(small, sizeof(small)), 4u);
    EXPECT_STREQ(small, "VERY");
    EXPECT_TRUE(reports.Contains("line 5"));
    parser.GetToken(token, sizeof(token));
    EXPECT_STREQ(token, "END");
    EXPECT_TRUE(parser.AtEnd());
    EXPECT_EQ(parser.GetToken(token, sizeof(token)), 0u);
}

TEST(FileParserTest, SemicolonCommentsAndLowerCase) {
    CFileParser parser;
    // With 0x19 the semicolon starts a comment, "//" is an ordinary token and letters are lowered,
    // so labels must be given in lower case.
    ASSERT_EQ(parser.OpenText("; header\nValue=3 ; trailing\nNEXT // kept\n", 0x19), 1);
    int32_t value = 0;
    EXPECT_EQ(parser.ReadInt("value", &value), 1);
    EXPECT_EQ(value, 3);
    char token[16];
    parser.GetToken(token, sizeof(token));
    EXPECT_STREQ(token, "next");
    parser.GetToken(token, sizeof(token));
    EXPECT_STREQ(token, "//");
}

// GoogleTest does not let TEST and TEST_F share a suite name, so the tests that need files get a
// fixture of their own.
class FileParserFileTest : public filetest::FileLayerTest {};

TEST_F(FileParserFileTest, OpenLoadsThroughTheFileLayerAndRefusesEmptyFiles) {
    WriteFile("fx.txt", "glow 1");
    WriteFile("empty.txt", "");
    CFileParser parser;
    EXPECT_EQ(parser.Open("empty.txt", 0x07), 0);
    EXPECT_EQ(parser.Open("missing.txt", 0x07), 0);
    // The file was written as fx.txt, so the file layer must find names without regard to case.
    // The same parser is reused after two failed opens.
    ASSERT_EQ(parser.Open("FX.TXT", 0x07), 1);
    int32_t glow = 0;
    EXPECT_EQ(parser.ReadInt("GLOW", &glow), 1);
    EXPECT_EQ(glow, 1);
}

TEST(TokenLookupTest, BinarySearchOverUnsignedKeys) {
    CTokenLookup table;
    ASSERT_EQ(table.Create(8), 1);
    EXPECT_EQ(table.Find(5), -1) << "an empty table";
    // The value comes first and the key second in Add; the third argument is stored as extra.
    table.Add(100, 0x80000000u, 1);
    // The neighbours on either side of 0x80000000 are tried as well. Signed comparison would put
    // 0x7FFFFFFF above it.
    EXPECT_EQ(table.Find(0x80000000u), 0) << "a table of one";
    EXPECT_EQ(table.Find(0x7FFFFFFFu), -1);
    EXPECT_EQ(table.Find(0x80000001u), -1);

    const uint32_t keys[] = {0xFFFFFFFFu, 7, 3, 0x90000000u, 42, 9, 1};
    for (uint32_t i = 0; i < 7; ++i) table.Add(static_cast<int32_t>(i), keys[i], static_cast<int32_t>(i * 10));
    EXPECT_FALSE(table.IsSorted());
    for (uint32_t i = 0; i < 7; ++i) {
        // Add leaves the table unsorted and the first Find sorts it. An index obtained before
        // further adds may therefore name another entry afterwards.
        const int32_t index = table.Find(keys[i]);
        ASSERT_GE(index, 0) << keys[i];
        EXPECT_EQ(table.GetEntry(index)->value, static_cast<int32_t>(i));
        EXPECT_EQ(table.GetEntry(index)->extra, static_cast<int32_t>(i * 10));
    }
    EXPECT_TRUE(table.IsSorted());
    // The sorted keys are 1, 3, 7, 9, 42, 0x80000000, 0x90000000 and 0xFFFFFFFF, at indices 0 to
    // 7. Key 0 lies below them all and key 8 falls between 7 and 9.
    EXPECT_EQ(table.GetEntry(0)->key, 1u);
    EXPECT_EQ(table.GetEntry(7)->key, 0xFFFFFFFFu) << "keys with the top bit set sort last";
    EXPECT_EQ(table.Find(0), -1);
    EXPECT_EQ(table.Find(8), -1);
    EXPECT_EQ(table.GetEntry(8), nullptr);

    ReportCatcher reports;
    EXPECT_EQ(table.Add(1, 2, 3), 0) << "a full table refuses the add";
    EXPECT_TRUE(reports.Contains("full"));
    table.Destroy();
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_EQ(table.Find(1), -1);
}

TEST(TokenLookupTest, EveryKeyIsFoundInTablesOfEverySmallSize) {
    for (uint32_t size = 1; size <= 12; ++size) {
        CTokenLookup table;
        ASSERT_EQ(table.Create(size), 1);
        // The test i-- > 0 counts an unsigned index down to 0 without wrapping. Keys go in from
        // highest to lowest, so for more than one entry the search depends on the sort.
        for (uint32_t i = size; i-- > 0;) table.Add(static_cast<int32_t>(i), (i + 1) * 10, 0);
        for (uint32_t i = 0; i < size; ++i) {
            const int32_t index = table.Find((i + 1) * 10);
            ASSERT_GE(index, 0) << "size " << size << " key " << (i + 1) * 10;
            EXPECT_EQ(table.GetEntry(index)->value, static_cast<int32_t>(i));
            // Keys are multiples of 10, so adding 5 probes each gap and the place beyond the last
            // key. The 5 after the loop lies below the first.
            EXPECT_EQ(table.Find((i + 1) * 10 + 5), -1) << "size " << size;
        }
        EXPECT_EQ(table.Find(5), -1);
    }
}

TEST(TokenLookupTest, EveryKeyOfALargerTableIsFoundByNameHash) {
    CTokenLookup table;
    ASSERT_EQ(table.Create(300), 1);
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) names.push_back("TOKEN_" + std::to_string(i * 7));
    // The table stores hashes and no names, so this test relies on the 300 names having different
    // hashes.
    for (int i = 0; i < 300; ++i) table.Add(i, CalcHashNoCase(names[i].c_str()), 0);
    for (int i = 0; i < 300; ++i) {
        std::string lower = names[i];
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        const int32_t index = table.FindName(lower.c_str());
        ASSERT_GE(index, 0) << names[i];
        EXPECT_EQ(table.GetEntry(index)->value, i);
    }
    // The names run from TOKEN_0 to TOKEN_2093 in steps of 7, so TOKEN_1 was not added.
    EXPECT_EQ(table.FindName("TOKEN_1"), -1);
}

}  // namespace
