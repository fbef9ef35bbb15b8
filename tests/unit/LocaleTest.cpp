// Localised strings: ".loc" files (written here from the format's tables), look-ups per
// language, button tokens, merging, damaged files, and compiled ".blf" tables.
#include "FileTestSupport.h"

#include "Core/Locale.h"
#include "player/camera/KeyMap.h"
#include "shell/GameSystem.h"

#include <cstdlib>
#include <cstring>

using filetest::FileLayerTest;
using filetest::ReportCatcher;

namespace {

// These tests build ".loc" and ".blf" files byte by byte, load them through CLocale and compare
// the texts it returns. LocFile turns a list of LocString records into ".loc" bytes, with fields
// that can be set to lie about counts, and Compiled does the same for ".blf" tables. The
// LocaleTest fixture writes the bytes under the test's root folder and holds the CLocale that the
// tests load into. The current language is set before a load, because the load picks the texts of
// that language. Later tests run the owloc tool, press the language key and read the built demo
// data, and skip when the tool or data is absent.
struct LocString {
    uint32_t id;
    uint32_t language;
    std::string name;
    std::u16string text;
};

// The defaults describe a well-formed file, so a test changes just the field it wants to be wrong.
// Files that are to be merged must agree on the header value, which is why it is 7 unless a test
// says otherwise.
struct LocFile {
    uint32_t header = 7;
    std::vector<std::pair<uint32_t, std::string>> languages = {{0, "English"}, {1, "French"}};
    uint32_t stringCount = 0;  // 0: the most strings of one language
    std::vector<LocString> strings;
    std::optional<uint32_t> languageCount;  // written instead of the real count

    // The string count in the header is the number of slots one language needs, not the number of
    // records. Greetings has four records, two in each language, so 2 is written. A stringCount
    // other than 0 is written as it stands, even when the records do not fit it.
    std::vector<uint8_t> Bytes() const {
        uint32_t count = stringCount;
        if (count == 0) {
            for (const auto& language : languages) {
                uint32_t n = 0;
                for (const LocString& s : strings) n += s.language == language.first;
                count = std::max(count, n);
            }
        }
        ByteWriter out;
        out.Bytes("SLOC", 4);
        out.U32(header);
        // Only the number in the header changes here; the loop below still writes the real
        // languages, so an override makes the header disagree with the list.
        out.U32(languageCount.value_or(static_cast<uint32_t>(languages.size())));
        out.U32(count);
        out.Bytes("LANG", 4);
        for (const auto& language : languages) {
            out.U32(language.first);
            out.CString(language.second);
        }
        out.Bytes("LEND", 4);
        out.Bytes("STRN", 4);
        for (const LocString& s : strings) {
            out.U32(s.id);
            out.U32(s.language);
            // Names are stored as 16-bit units like the texts. The cast to an unsigned byte keeps
            // a char above 0x7F from being sign-extended to 0xFFxx.
            for (char c : s.name) out.U16(static_cast<uint8_t>(c));
            out.U16(0);
            for (char16_t c : s.text) out.U16(c);
            out.U16(0);
        }
        out.Bytes("SEND", 4);
        return out.Buffer();
    }
};

// Upper and lower case give the same id: the tests store "HELLO" and find it again as "hello".
uint32_t Id(const char* name) { return CLocale::HashString(name); }

// The id is hashed from the same name that is stored in the record, so Get finds the string by
// that name.
LocString Str(const char* name, uint32_t language, std::u16string text) {
    return LocString{Id(name), language, name, std::move(text)};
}

// GoogleTest builds a new fixture for each test, so locale starts empty with no sources, and
// nothing loaded by one test reaches the next.
class LocaleTest : public FileLayerTest {
protected:
    void Write(const std::string& name, const LocFile& file) { filetest::WriteBytes(root_ + "/" + name, file.Bytes()); }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) { filetest::WriteBytes(root_ + "/" + name, bytes); }

    // BYE has its French record before its English one, so a reader cannot count on the languages
    // coming in a fixed order within a string.
    LocFile Greetings() const {
        LocFile file;
        file.strings = {Str("HELLO", 0, u"Hello"), Str("HELLO", 1, u"Bonjour"), Str("BYE", 1, u"Au revoir"),
                        Str("BYE", 0, u"Goodbye")};
        return file;
    }

    std::u16string Get(const CLocale& locale, const char* name) const { return locale.GetString(Id(name)); }

    CLocale locale;
};

TEST_F(LocaleTest, EachLanguageGetsItsOwnTexts) {
    Write("Greet.loc", Greetings());
    EXPECT_EQ(Get(locale, "HELLO"), u"*no string*") << "an empty table";
    // The name differs in case from the file on disk, which the file layer must bridge. The second
    // argument chooses between replacing the table (0) and adding to it (1).
    ASSERT_EQ(locale.SetLocaleFile("greet.LOC", 0), 1);
    EXPECT_EQ(Get(locale, "hello"), u"Hello");
    EXPECT_EQ(Get(locale, "BYE"), u"Goodbye");
    EXPECT_EQ(Get(locale, "MISSING"), u"*no string*");
    EXPECT_EQ(locale.GetLanguageCount(), 2u);
    EXPECT_STREQ(locale.GetLanguageName(1), "French");
    EXPECT_EQ(locale.GetLanguageName(2), nullptr);

    locale.SetCurrentLanguage(1);
    ASSERT_EQ(locale.SetLocaleFile("Greet.loc", 0), 1);
    EXPECT_EQ(Get(locale, "HELLO"), u"Bonjour");
    EXPECT_EQ(Get(locale, "BYE"), u"Au revoir");
    EXPECT_STREQ(GetLanguageFolder(1), "French\\");
    // The folder comes from a fixed list and not from the loaded file: index 7 has a name although
    // Greet.loc holds two languages.
    EXPECT_STREQ(GetLanguageFolder(7), "Polish\\");
    EXPECT_STREQ(GetLanguageFolder(8), "");
}

TEST_F(LocaleTest, ButtonTokensAndSubstitutions) {
    struct Case {
        std::u16string text;
        std::u16string shown;
    };
    // Tokens are matched by exact case and need their closing bracket, and whatever does not match
    // stays in the text unchanged. In the fourth case the first bracket stays, the token after it
    // becomes one character, and the unclosed PS2_START is left alone. The fifth case covers
    // single characters that are replaced (U+2019 by an apostrophe, U+03CD by U+00FA), and the
    // sixth shows that other accented and Chinese characters pass through.
    const Case cases[] = {
        {u"Press [PS2_X] now", u"Press \uFF48 now"},
        {u"[XB_ANALOGUE_RIGHT_FSI][XB_LR]", u"\uFF72\uFF79"},
        {u"[ps2_x] [NOPE] [", u"[ps2_x] [NOPE] ["},
        {u"[[PS2_R2] [PS2_START", u"[\uFF4E [PS2_START"},
        {u"It\u2019s \u03CD", u"It's \u00FA"},
        {u"\u00E9t\u00E9 \u4E16\u754C", u"\u00E9t\u00E9 \u4E16\u754C"},
    };
    LocFile file;
    for (size_t i = 0; i < std::size(cases); ++i) file.strings.push_back(Str(("S" + std::to_string(i)).c_str(), 0, cases[i].text));
    Write("Tokens.loc", file);
    ASSERT_EQ(locale.SetLocaleFile("Tokens.loc", 0), 1);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Get(locale, ("S" + std::to_string(i)).c_str()), cases[i].shown) << i;

    // Texts are cut at 1023 characters.
    char16_t* copy = nullptr;
    const std::u16string longText(1500, u'a');
    CLocale::CopyUnicodeString(longText.c_str(), &copy);
    // The 1023 does not include the terminator, which the conversion to std::u16string relies on
    // to find the end.
    EXPECT_EQ(std::u16string(copy).size(), 1023u);
    MEM_OWNER("LocaleTest", "ButtonTokens");
    // CopyUnicodeString allocates the copy and leaves it to the caller, who must release it with
    // the array form of delete.
    delete[] copy;
}

TEST_F(LocaleTest, FilesAreAddedByLanguageNameAndOnlyOnce) {
    Write("Greet.loc", Greetings());
    LocFile second;
    // The same languages in another order and numbering.
    second.languages = {{5, "FRENCH"}, {9, "english"}};
    // Languages are paired by name without regard to case, not by number. The table's language 1
    // is French, this file calls it 5, so "Oui" has to arrive under the current language 1.
    second.strings = {Str("YES", 9, u"Yes"), Str("YES", 5, u"Oui")};
    Write("Second.loc", second);
    LocFile otherHeader = second;
    // The strings and languages still fit; the header value, 8 against the 7 of Greet.loc, is what
    // differs.
    otherHeader.header = 8;
    Write("Header.loc", otherHeader);
    LocFile otherLanguage = second;
    otherLanguage.languages = {{0, "English"}, {1, "German"}};
    Write("German.loc", otherLanguage);

    locale.SetCurrentLanguage(1);
    ASSERT_EQ(locale.SetLocaleFile("Greet.loc", 1), 1) << "the first file replaces whatever add says";
    ASSERT_EQ(locale.SetLocaleFile("Second.loc", 1), 1);
    EXPECT_EQ(Get(locale, "YES"), u"Oui");
    EXPECT_EQ(Get(locale, "HELLO"), u"Bonjour");
    // The check for a file already taken in ignores case too, so another spelling of Second.loc
    // does not add its strings twice.
    EXPECT_EQ(locale.SetLocaleFile("SECOND.LOC", 1), 0) << "already taken in";
    EXPECT_EQ(locale.SetLocaleFile("Header.loc", 1), 0);
    EXPECT_EQ(locale.SetLocaleFile("German.loc", 1), 0);
    // Greet.loc brings two slots and Second.loc one, and the three refused files add none.
    EXPECT_EQ(locale.GetStringCount(), 3u);
    EXPECT_EQ(Get(locale, "YES"), u"Oui");
    EXPECT_EQ(locale.GetSourceCount(), 2u) << "refused files are not kept as sources";

    // No file is named here: LoadLanguage goes back to the sources kept so far. YES comes from
    // Second.loc and HELLO from Greet.loc, so both must have been read again.
    EXPECT_EQ(locale.LoadLanguage(0), 1);
    EXPECT_EQ(Get(locale, "YES"), u"Yes");
    EXPECT_EQ(Get(locale, "HELLO"), u"Hello");
}

TEST_F(LocaleTest, UnfilledSlotsHaveIdZeroAndNoText) {
    LocFile file = Greetings();
    // Each language has two strings for three slots, so one slot stays unfilled. Looking up id 0
    // matches such a slot and must still give the placeholder text.
    file.stringCount = 3;
    Write("Gaps.loc", file);
    ASSERT_EQ(locale.SetLocaleFile("Gaps.loc", 0), 1);
    EXPECT_EQ(locale.GetStringCount(), 3u);
    EXPECT_EQ(std::u16string(locale.GetString(0)), u"*no string*");
    EXPECT_EQ(Get(locale, "BYE"), u"Goodbye");
}

TEST_F(LocaleTest, DamagedOrLyingFilesAreRefusedAndTheTableStaysAsItWas) {
    Write("Greet.loc", Greetings());
    std::vector<uint8_t> good = Greetings().Bytes();

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* report;
    };
    std::vector<Case> cases;
    // The nine bytes cut are the four of SEND, the two of the last terminator and three from the
    // end of "Goodbye", so the file no longer ends in its closing tag.
    cases.push_back({"Truncated.loc", std::vector<uint8_t>(good.begin(), good.end() - 9), "SEND"});
    std::vector<uint8_t> notLoc = good;
    notLoc[0] = 'X';
    cases.push_back({"NotLoc.loc", notLoc, "SLOC"});
    LocFile hugeCount = Greetings();
    // This claims over a thousand million strings in a file of a few hundred bytes, so the count
    // has to be checked against the file's size.
    hugeCount.stringCount = 0x40000000;
    cases.push_back({"Count.loc", hugeCount.Bytes(), "string count"});
    LocFile languages = Greetings();
    languages.languageCount = 5;
    cases.push_back({"Languages.loc", languages.Bytes(), "language count"});
    LocFile tooMany = Greetings();
    // With one slot per language, the second string of a language has nowhere to go; the reader
    // must stop there instead of writing past the table.
    tooMany.stringCount = 1;
    cases.push_back({"TooMany.loc", tooMany.Bytes(), "more strings"});
    // The last text loses its terminator: it runs into SEND.
    std::vector<uint8_t> unterminated = good;
    // The last four bytes are SEND and the two before them are the zero that ends "Goodbye", so
    // exactly that zero goes. The closing tag stays in place, and only the scan of the text can
    // notice the damage.
    unterminated.erase(unterminated.end() - 6, unterminated.end() - 4);
    cases.push_back({"Open.loc", unterminated, "runs past SEND"});
    // Both tags are right, but the eight bytes have no room for the three numbers that follow
    // SLOC, so looking at the tags alone would not be enough.
    cases.push_back({"Tiny.loc", {'S', 'L', 'O', 'C', 'S', 'E', 'N', 'D'}, "too short"});

    locale.SetCurrentLanguage(1);
    ASSERT_EQ(locale.SetLocaleFile("Greet.loc", 0), 1);
    // Each damaged file is added to a loaded French table. The old text and the count of 2 show
    // that a refusal leaves no half-merged strings behind. A new ReportCatcher for each case keeps
    // one file's reports from satisfying the next.
    for (const Case& c : cases) {
        Write(c.name, c.bytes);
        ReportCatcher reports;
        EXPECT_EQ(locale.SetLocaleFile(c.name, 1), 0) << c.name;
        EXPECT_TRUE(reports.Contains(c.report)) << c.name << ": " << (reports.lines.empty() ? "" : reports.lines[0]);
        EXPECT_EQ(Get(locale, "HELLO"), u"Bonjour") << c.name;
        EXPECT_EQ(locale.GetStringCount(), 2u) << c.name;
    }
    ReportCatcher reports;
    EXPECT_EQ(locale.SetLocaleFile("Missing.loc", 0), 0);
    EXPECT_EQ(Get(locale, "HELLO"), u"*no string*") << "replace mode dropped the old strings first";
}

// A ".blf" written from the format's table: sources, then per language a block of sorted
// {id, offset} pairs and the texts.
std::vector<uint8_t> Compiled(const std::vector<std::vector<std::pair<uint32_t, std::u16string>>>& languages,
                              uint32_t completion = 0) {
    // The layout is the completion value, the number of sources, the length of the source name (8,
    // "Src.loc" with its zero), the name, the string count, the language count, one offset per
    // language and then the blocks. The offsets therefore start at byte 28.
    ByteWriter out;
    out.U32(completion);
    out.U32(1);
    out.U32(8);
    out.FixedString("Src.loc", 8);
    // The count is taken from the first language and used for every block, so all languages passed
    // in need the same number of entries. The entries are written in the order given; sorting them
    // by id is up to the caller.
    const uint32_t count = static_cast<uint32_t>(languages.empty() ? 0 : languages[0].size());
    out.U32(count);
    out.U32(static_cast<uint32_t>(languages.size()));
    const size_t table = out.Position();
    // The blocks' positions are not known yet, so zeros hold the places and the loop below goes
    // back to fill them in.
    for (size_t i = 0; i < languages.size(); ++i) out.U32(0);
    for (size_t language = 0; language < languages.size(); ++language) {
        const size_t start = out.Position();
        out.Seek(table + 4 * language);
        // An offset is counted from the end of its own slot. With two languages the slots are at
        // 28 and 32 and the first block starts at 36, so the first slot holds 36 - 32 = 4. The
        // writer then seeks back to the block's start, or the block would overwrite the table.
        out.U32(static_cast<uint32_t>(start - (table + 4 * language + 4)));
        out.Seek(start);
        uint32_t textBytes = 0;
        for (const auto& entry : languages[language]) textBytes += static_cast<uint32_t>(entry.second.size() + 1) * 2;
        // The size covers the pairs and the texts but not the size field itself. For the three
        // English strings used below it is 3 x 8 + 10 + 26 + 8 = 68.
        out.U32(count * 8 + textBytes);
        // Text offsets are counted from the first pair, so the first text lies just behind the
        // pairs, at 24 for three entries. Each step adds the text and its terminator at two bytes
        // a unit.
        uint32_t offset = count * 8;
        for (const auto& entry : languages[language]) {
            out.U32(entry.first);
            out.U32(offset);
            offset += static_cast<uint32_t>(entry.second.size() + 1) * 2;
        }
        for (const auto& entry : languages[language]) {
            for (char16_t c : entry.second) out.U16(c);
            out.U16(0);
        }
    }
    return out.Buffer();
}

TEST_F(LocaleTest, CompiledTablesLoadTheCurrentLanguageAndRefuseDamage) {
    // The ids must rise as unsigned numbers. 0xF0000000 stands last for that reason: compared as
    // signed it would be negative and sort before 5, and the look-up would miss it.
    const auto english = std::vector<std::pair<uint32_t, std::u16string>>{{5, u"five"}, {900, u"nine hundred"}, {0xF0000000u, u"top"}};
    const auto french = std::vector<std::pair<uint32_t, std::u16string>>{{5, u"cinq"}, {900, u"neuf cents"}, {0xF0000000u, u"haut"}};
    Write("Game.BLF", Compiled({english, french}));
    Write("Greet.loc", Greetings());

    locale.SetCurrentLanguage(1);
    // The caller names the ".loc" and the table is found as Game.BLF, so the extension is
    // exchanged and case is ignored.
    ASSERT_EQ(locale.LoadCompiledBinary("game.loc", 0), 1);
    EXPECT_TRUE(locale.IsCompiledLoaded());
    EXPECT_EQ(std::u16string(locale.GetString(5)), u"cinq");
    EXPECT_EQ(std::u16string(locale.GetString(0xF0000000u)), u"haut");
    EXPECT_EQ(std::u16string(locale.GetString(6)), u"*no string*");
    EXPECT_STREQ(locale.GetSourceName(0), "Src.loc");
    EXPECT_EQ(locale.SetLocaleFile("Greet.loc", 1), 1) << "adds change nothing while a compiled table is loaded";
    EXPECT_EQ(std::u16string(locale.GetString(900)), u"neuf cents");

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int language;
    };
    // With one language the block size sits at byte 32. Setting its low and high bytes turns 68
    // into 0x7F0000FF, which is still positive as a signed number but far beyond the end of the
    // file.
    std::vector<uint8_t> lyingSize = Compiled({english});
    lyingSize[4 + 4 + 4 + 8 + 4 + 4 + 4] = 0xFF;  // the block size's low byte
    lyingSize[4 + 4 + 4 + 8 + 4 + 4 + 4 + 3] = 0x7F;
    // The first pair's id is at byte 36 and its offset at byte 40. The flipped bit turns 24 into
    // 25, which cannot be the start of a text made of 16-bit units.
    std::vector<uint8_t> lyingOffset = Compiled({english});
    lyingOffset[4 + 4 + 4 + 8 + 4 + 4 + 4 + 4 + 4] ^= 0x01;  // the first pair's offset becomes odd
    const std::vector<uint8_t> whole = Compiled({english});
    std::vector<uint8_t> unsorted = Compiled({{{9, u"a"}, {3, u"b"}}});
    std::vector<uint8_t> neverWritten = Compiled({english, french});
    std::memset(neverWritten.data() + 4 + 4 + 4 + 8 + 4 + 4, 0, 4);
    // Incomplete.blf differs from a good table only in its completion value, and NoFrench.blf is
    // sound but asked for a language it does not hold. Cut.blf ends after 40 bytes, just behind
    // the first pair's id.
    const Case cases[] = {
        {"Incomplete.blf", Compiled({english}, 0xFFFFFFFFu), 0},
        {"NoFrench.blf", Compiled({english}), 1},
        {"Unwritten.blf", neverWritten, 1},
        {"Size.blf", lyingSize, 0},
        {"Offset.blf", lyingOffset, 0},
        {"Unsorted.blf", unsorted, 0},
        {"Cut.blf", std::vector<uint8_t>(whole.begin(), whole.begin() + 40), 0},
    };
    for (const Case& c : cases) {
        Write(c.name, c.bytes);
        locale.SetCurrentLanguage(c.language);
        // The good table is loaded again before each bad one. Without it the locale would already
        // be empty from the case before, and the check on id 5 could not show that the failed load
        // cleared it.
        ASSERT_EQ(locale.LoadCompiledBinary("game.loc", 0), 1);
        EXPECT_EQ(locale.LoadCompiledBinary(c.name, 0), 0) << c.name;
        EXPECT_EQ(std::u16string(locale.GetString(5)), u"*no string*") << c.name << ": the locale is left empty";
        EXPECT_FALSE(locale.IsCompiledLoaded()) << c.name;
    }
    ASSERT_EQ(locale.SetLocaleFile("Greet.loc", 0), 1);
    // A table that cannot be found differs from a damaged one: the damaged ones above emptied the
    // locale, while this keeps it. The last case left language 0 current, hence the English text.
    EXPECT_EQ(locale.LoadCompiledBinary("absent.loc", 0), 0);
    EXPECT_EQ(Get(locale, "HELLO"), u"Hello") << "a missing table leaves the strings as they were";
}

TEST_F(LocaleTest, SavedCompiledTablesHoldEveryLanguage) {
    Write("Greet.loc", Greetings());
    LocFile second;
    // French has one string more than English here, so the English side of the saved table has a
    // gap, and ONLYFR must read as missing there and as "seul" in French.
    second.strings = {Str("YES", 1, u"Oui \u2019"), Str("YES", 0, u"Yes [PS2_X]"), Str("ONLYFR", 1, u"seul")};
    Write("Second.loc", second);
    ASSERT_EQ(locale.SetLocaleFile("Greet.loc", 0), 1);
    ASSERT_EQ(locale.SetLocaleFile("Second.loc", 1), 1);
    // Saving also switches this locale over to the table it has just written, so the checks that
    // follow read the compiled form.
    ASSERT_EQ(locale.SaveCompiledBinary("Out.loc"), 1);
    EXPECT_TRUE(locale.IsCompiledLoaded());
    EXPECT_EQ(Get(locale, "YES"), u"Yes \uFF48");
    EXPECT_EQ(Get(locale, "ONLYFR"), u"*no string*");
    EXPECT_EQ(locale.SaveCompiledBinary("Again.loc"), 0) << "not while a compiled table is loaded";

    // A second locale reads the file in the other language. The table was saved while English was
    // current, so its French texts can only come from a save that went through every language of
    // both sources.
    CLocale french;
    french.SetCurrentLanguage(1);
    ASSERT_EQ(french.LoadCompiledBinary("OUT.LOC", 0), 1);
    EXPECT_EQ(Get(french, "YES"), u"Oui '");
    EXPECT_EQ(Get(french, "ONLYFR"), u"seul");
    EXPECT_EQ(Get(french, "BYE"), u"Au revoir");
    EXPECT_EQ(french.GetSourceCount(), 2u);
    EXPECT_EQ(std::u16string(french.GetString(0)), u"*no string*");
}

// The two tools used by the demo data, run as the build runs them.
std::string ToolPath(const char* name) {
    // The tools are looked for beside the test program. An empty result tells the tests to skip
    // instead of fail when the tool was not built.
    const std::string path = plat::ProgramDirectory() + "/" + name;
    return std::filesystem::exists(path) ? path : std::string();
}

TEST_F(LocaleTest, OwlocBuildsFilesThatTheGameReads) {
    const std::string owloc = ToolPath("owloc");
    if (owloc.empty()) GTEST_SKIP() << "owloc is not built";
    // The literals are split after \xA7 because a hex escape takes in every hex digit that
    // follows, and the "a" of "ais" is one. The doubled backslash puts a backslash and an "n" into
    // the source, which owloc turns into a line break.
    WriteFile("strings.txt",
              "# test strings\n"
              "header 3\n"
              "language 0 English\n"
              "language 1 Fran\xC3\xA7" "ais\n"
              "string PRESS_X\n"
              "English: Press [PS2_X] to go on\\nNext \xE2\x80\x99line\xE2\x80\x99\n"
              "Fran\xC3\xA7" "ais: Appuyez sur [PS2_X] \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\n"
              "string NET_MISSING 0x42C64B88\n"
              "English: No network\n");
    ASSERT_EQ(std::system((owloc + " build strings.txt -o Strings.loc > /dev/null").c_str()), 0);

    ASSERT_EQ(locale.SetLocaleFile("Strings.loc", 0), 1);
    EXPECT_EQ(Get(locale, "press_x"), u"Press \uFF48 to go on\nNext 'line'");
    // NET_MISSING gives its id outright, so it is looked up by that number. It has no French text,
    // so the French load below finds nothing under it.
    EXPECT_EQ(std::u16string(locale.GetString(0x42C64B88u)), u"No network");
    EXPECT_STREQ(locale.GetLanguageName(1), "Fran\xC3\xA7" "ais");
    locale.SetCurrentLanguage(1);
    ASSERT_EQ(locale.SetLocaleFile("Strings.loc", 0), 1);
    // The emoji is four bytes in the UTF-8 source and a surrogate pair in the table, so this also
    // checks characters outside the 16-bit range.
    EXPECT_EQ(Get(locale, "PRESS_X"), u"Appuyez sur \uFF48 \u00E9t\u00E9 \U0001F600");
    EXPECT_EQ(std::u16string(locale.GetString(0x42C64B88u)), u"*no string*");

    EXPECT_EQ(std::system((owloc + " lookup Strings.loc 0 PRESS_X > out.txt").c_str()), 0);
    // The tool prints UTF-8, where U+FF48 is EF BD 88, and writes the line break as \n again so
    // that a text stays on one line.
    EXPECT_EQ(filetest::ReadWhole(root_ + "/out.txt"), "Press \xEF\xBD\x88 to go on\\nNext 'line'\n");
    EXPECT_NE(std::system((owloc + " lookup Strings.loc 1 NET_MISSING > /dev/null 2>&1").c_str()), 0);

    // A truncated file is refused by the game and by the dump.
    const std::string whole = filetest::ReadWhole(root_ + "/Strings.loc");
    WriteFile("Cut.loc", whole.substr(0, whole.size() - 3));
    ReportCatcher reports;
    EXPECT_EQ(locale.SetLocaleFile("Cut.loc", 0), 0);
    EXPECT_TRUE(reports.Contains("Cut.loc refused"));
    EXPECT_NE(std::system((owloc + " dump Cut.loc > /dev/null 2>&1").c_str()), 0);

    // 0xC3 opens a two-byte UTF-8 sequence and "(" cannot continue it. The fault is on the third
    // line, which the message must name.
    WriteFile("bad.txt", "language 0 English\nstring A\nEnglish: \xC3(\n");
    EXPECT_NE(std::system((owloc + " build bad.txt -o Bad.loc 2> err.txt").c_str()), 0);
    EXPECT_NE(filetest::ReadWhole(root_ + "/err.txt").find("bad.txt:3"), std::string::npos);
}

TEST_F(LocaleTest, OwlocMergesFurtherSourcesIntoOneTable) {
    const std::string owloc = ToolPath("owloc");
    if (owloc.empty()) GTEST_SKIP() << "owloc is not built";
    const std::string languages = "header 3\nlanguage 0 English\nlanguage 1 French\n";
    WriteFile("first.txt", languages + "string A 0x10\nEnglish: a\n");
    WriteFile("second.txt", languages + "string B 0x20\nEnglish: b\nFrench: bb\n");
    ASSERT_EQ(std::system((owloc + " build first.txt second.txt -o Merged.loc > /dev/null").c_str()), 0);
    ASSERT_EQ(locale.SetLocaleFile("Merged.loc", 0), 1);
    EXPECT_EQ(std::u16string(locale.GetString(0x10)), u"a");
    EXPECT_EQ(std::u16string(locale.GetString(0x20)), u"b");

    // Each of these is built after first.txt, which sets the header value, the languages with
    // their order, and the ids already in use. In the last case a string from first.txt is already
    // known, but a text line must belong to a string of its own source, so it may not attach
    // itself to A.
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"another header value", "header 4\nlanguage 0 English\nlanguage 1 French\n"},
        {"a language missing", "header 3\nlanguage 0 English\nstring C 0x30\nEnglish: c\n"},
        {"the languages in another order", "header 3\nlanguage 1 French\nlanguage 0 English\n"},
        {"an id the first source has", languages + "string D 0x10\nEnglish: d\n"},
        {"a text before its first string", languages + "English: e\n"},
    };
    for (const auto& [name, text] : refused) {
        WriteFile("bad.txt", text);
        EXPECT_NE(std::system((owloc + " build first.txt bad.txt -o Bad.loc 2> /dev/null").c_str()), 0) << name;
    }
}

}  // namespace

namespace {

// The developer's language key: without a compiled table for the level the next language is
// parsed from the locale files already taken in, and after the last the first comes back.
TEST_F(LocaleTest, TheLanguageKeyParsesTheNextLanguageWhenNoCompiledTableIsThere) {
    Write("Greet.loc", Greetings());
    ASSERT_EQ(locale.SetLocaleFile("Greet.loc", 0), 1);
    KeyHandler language = FindKeyAction("language");
    // This assertion leaves the test on failure, so it stands before g_pLocale is changed. After
    // the change only EXPECT checks follow, and the old pointer is put back whatever they find;
    // otherwise it would point at a locale that dies with the fixture.
    ASSERT_NE(language, nullptr);
    KeyActionsReset();
    CLocale* const before = g_pLocale;
    g_pLocale = &locale;
    language();
    EXPECT_EQ(locale.GetCurrentLanguage(), 1);
    EXPECT_EQ(Get(locale, "HELLO"), u"Bonjour");
    EXPECT_EQ(Get(locale, "BYE"), u"Au revoir");
    // The file has two languages, so the second press goes from 1 back to 0.
    language();
    EXPECT_EQ(locale.GetCurrentLanguage(), 0);
    EXPECT_EQ(Get(locale, "HELLO"), u"Hello");
    g_pLocale = before;
    KeyActionsReset();
}

// The demo data that the build makes: the start-up's string files, from the catalogue and as
// loose files through the data folder's search paths.
TEST_F(LocaleTest, TheDemoDataHoldsTheStartUpStrings) {
    const std::string data = plat::ProgramDirectory() + "/data";
    if (!std::filesystem::exists(data + "/catalog.dat")) GTEST_SKIP() << "the demo data are not built";
    // Paths are looked up from the data folder from here on, so what was cached for the earlier
    // directory is dropped before the first file is opened.
    std::filesystem::current_path(data);
    plat::FlushPathCache();
    SetWorkDirectory();

    for (bool fromCatalogue : {true, false}) {
        if (fromCatalogue) {
            UseCatalogue("catalog.dat");
        } else {
            // The catalogue is closed before the second pass so that the strings have to come from
            // the loose files found through the path list.
            CloseCatalog();
            SetFilingFlags(0);
            ASSERT_EQ(LoadPathList("PathList.ini"), 1);
        }
        // Mode 0 starts a new table on each pass. The second pass depends on it: the names below
        // were taken in during the first, and adding a file twice is refused.
        ASSERT_EQ(locale.SetLocaleFile("GenStrs.loc", 0), 1) << fromCatalogue;
        for (const char* name : {"InvStrs.loc", "MissionNames.loc", "Dedication.loc", "PCStrs.loc"})
            EXPECT_EQ(locale.SetLocaleFile(name, 1), 1) << name << " " << fromCatalogue;
        // rfind from position 0 can match only at the start, so this checks how the text begins
        // and leaves the rest open.
        EXPECT_EQ(std::u16string(locale.GetString(0x42C64B88u)).rfind(u"A network component", 0), 0u);
        EXPECT_EQ(std::u16string(locale.GetString(0x2BC9219Eu)), u"Elite");
        EXPECT_EQ(std::u16string(locale.GetString(0xB951B06Fu)), u"Keyboard and mouse");
        EXPECT_EQ(Get(locale, "MISSION_DEMO"), u"Demo Mission");
    }
}

}  // namespace
