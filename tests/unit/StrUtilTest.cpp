/*
 * Checks the letter switches, the power-of-two and pointer tests, the wide-string helpers, the
 * UTF-16 formatters and the developer-account lookup against worked values. The formatter tests
 * mostly go through two variadic helpers that format into a guard-filled buffer and return the
 * text up to its terminator. Tests that care about bounds call the functions directly and look for
 * guard units that are still intact. Switch slots outlive a single call, so the switch tests clear
 * what they set. The account tests run in a fixture that redirects the settings home to a
 * temporary folder and restores the environment afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Core/CommandSwitch.h"
#include "Core/StrUtil.h"
#include "platform/os/Os.h"

namespace {

// Fills buffers before a call. A unit that still holds this value afterwards was not written,
// which a zero fill could not tell apart from a terminator or padding.
constexpr char16_t kGuard = 0xBEEF;

// Needs a terminated text, since the length comes from WStrLen; anything behind the first zero
// unit is dropped.
std::u16string Units(const char16_t* text) { return std::u16string(text, WStrLen(text)); }

// Formats with the 8-bit format form into a roomy buffer.
std::u16string FormatA(const char* format, ...) {
    // The fill is nonzero, so the length found later depends on the terminator the formatter
    // itself writes.
    std::vector<char16_t> buffer(4096, kGuard);
    va_list args;
    va_start(args, format);
    WVsnprintfA(buffer.data(), buffer.size(), format, args);
    va_end(args);
    return Units(buffer.data());
}

// The same route for the UTF-16 format form, so that both forms can be compared on equal terms.
std::u16string FormatW(const char16_t* format, ...) {
    std::vector<char16_t> buffer(4096, kGuard);
    va_list args;
    va_start(args, format);
    WVsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    return Units(buffer.data());
}

// ---- Letter switches ------------------------------------------------------------------------

TEST(CommandSwitch, SettingZeroStoresOneAndCaseSharesTheSlot) {
    SetCommandSwitch('d', 0);
    // A stored 0 would look the same as a cleared switch, so setting 0 has to read back as 1.
    EXPECT_EQ(GetCommandSwitch('d'), 1);
    EXPECT_EQ(IsCommandSwitchSet('D'), 1);
    ClearCommandSwitch('D');
    EXPECT_EQ(IsCommandSwitchSet('d'), 0);
}

TEST(CommandSwitch, StoresTheLowByteOfTheValue) {
    struct Case { int value; uint8_t stored; };
    // 0x1FF keeps its low byte 0xFF and 0x1234 keeps 0x34. 0x100 has a low byte of 0, which
    // becomes 1 just as a plain 0 does.
    const Case cases[] = {{7, 7}, {0x1FF, 0xFF}, {0x100, 1}, {-1, 0xFF}, {0x1234, 0x34}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SetCommandSwitch('q', c.value);
        EXPECT_EQ(GetCommandSwitch('Q'), c.stored);
        EXPECT_EQ(IsCommandSwitchSet('q'), 1);
    }
    ClearCommandSwitch('q');
    EXPECT_EQ(GetCommandSwitch('q'), 0);
    // 'r' is the slot next to 'q' (18 and 17 in the low five bits), so this shows that the writes
    // to 'q' stayed in their own slot.
    EXPECT_EQ(IsCommandSwitchSet('r'), 0);
}

TEST(CommandSwitch, AnyValueMapsToASlotWithoutOverrun) {
    // Only the low five bits count, so every int names one of the 32 slots.
    SetCommandSwitch('z' + 32 * 1000, 9);
    // 'z' is 122, whose low five bits are 26; adding 32 * 1000 leaves those bits unchanged, so
    // both values reach the same slot.
    EXPECT_EQ(GetCommandSwitch('z'), 9);
    ClearCommandSwitch(-6);  // low five bits 26, the slot of 'z'
    EXPECT_EQ(IsCommandSwitchSet('Z'), 0);
}

// ---- Bits and pointers ----------------------------------------------------------------------

TEST(StrUtil, PowersOfTwo) {
    // next is the smallest power of two not below n: a power gives itself, 65 gives 128 and 0
    // gives 1. It is 0 when the answer would not fit 32 bits.
    struct Case { uint32_t n; int isPower; uint32_t next; };
    const Case cases[] = {
        {0, 0, 1}, {1, 1, 1}, {2, 1, 2}, {3, 0, 4}, {64, 1, 64}, {65, 0, 128}, {255, 0, 256},
        {0x40000001u, 0, 0x80000000u}, {0x80000000u, 1, 0x80000000u},
        // No 32-bit power of two is above these.
        {0x80000001u, 0, 0}, {0xFFFFFFFFu, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(IsPowerOfTwo(c.n), c.isPower);
        EXPECT_EQ(NextPowerOfTwo(c.n), c.next);
    }
}

TEST(StrUtil, RealPointersAreAboveTheResourceNumbers) {
    EXPECT_EQ(IsRealPointer(0), 0);
    EXPECT_EQ(IsRealPointer(105), 0);
    EXPECT_EQ(IsRealPointer(0xFFFE), 0);
    // The limit itself already counts as a pointer; 0xFFFE is the last value taken as a number.
    EXPECT_EQ(IsRealPointer(0xFFFF), 1);
    int local = 0;
    EXPECT_EQ(IsRealPointer(reinterpret_cast<uintptr_t>(&local)), 1);
}

// ---- Wide strings ---------------------------------------------------------------------------

TEST(StrUtil, Length) {
    EXPECT_EQ(WStrLen(u""), 0u);
    EXPECT_EQ(WStrLen(u"abc"), 3u);
    EXPECT_EQ(WStrLen(nullptr), 0u);
}

TEST(StrUtil, NarrowToWide) {
    // StrToWStr is given no capacity, so the buffer must have room for the text and its
    // terminator, here four units.
    char16_t wide[8];
    StrToWStr(wide, "a\xE9\xFF");
    // Zero-extended, unlike the formatters.
    EXPECT_EQ(wide[0], u'a');
    // Keeping the sign of the byte would give 0xFFE9 here.
    EXPECT_EQ(wide[1], 0x00E9);
    EXPECT_EQ(wide[2], 0x00FF);
    EXPECT_EQ(wide[3], 0);
}

TEST(StrUtil, WStrNCpyPadsWithZerosAndMayLeaveNoTerminator) {
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), kGuard);
    WStrNCpy(buffer, u"abcde", 3);
    EXPECT_EQ(buffer[0], u'a');
    EXPECT_EQ(buffer[1], u'b');
    EXPECT_EQ(buffer[2], u'c');
    EXPECT_EQ(buffer[3], kGuard);  // unterminated, and nothing written past n

    std::fill(std::begin(buffer), std::end(buffer), kGuard);
    WStrNCpy(buffer, u"ab", 5);
    // Two letters, then zeros up to the count of 5; index 5 lies beyond the count and keeps its
    // guard.
    const char16_t expected[] = {u'a', u'b', 0, 0, 0, kGuard};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(buffer[i], expected[i]) << i;

    std::fill(std::begin(buffer), std::end(buffer), kGuard);
    WStrNCpy(buffer, u"abc", 0);
    // A count of 0 writes nothing, not even a terminator.
    EXPECT_EQ(buffer[0], kGuard);
}

// ---- Formatters -----------------------------------------------------------------------------

TEST(WideFormat, PercentAfterNumber) {
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), kGuard);
    // The returned length leaves out the terminator: "42%" is 3 units, with the zero at index 3.
    EXPECT_EQ(WSnprintfA(buffer, std::size(buffer), "%d%%", 42), 3u);
    EXPECT_EQ(buffer[0], u'4');
    EXPECT_EQ(buffer[1], u'2');
    EXPECT_EQ(buffer[2], u'%');
    EXPECT_EQ(buffer[3], 0);
    EXPECT_EQ(buffer[4], kGuard);
}

TEST(WideFormat, IntegerConversions) {
    EXPECT_EQ(FormatA("%5d|%-5d|%05d|%+d", 42, 42, 42, 7), u"   42|42   |00042|+7");
    EXPECT_EQ(FormatA("%x %X %#o %u %i", 255, 255, 8, -1, -3), u"ff FF 010 4294967295 -3");
    EXPECT_EQ(FormatA("%.4d|%5.3d", 7, 7), u"0007|  007");
    // "h" keeps 16 bits, 70000 - 65536 = 4464, and "hh" keeps 8 bits, 300 - 256 = 44.
    EXPECT_EQ(FormatA("%hd %hhu", 70000, 300), u"4464 44");
    // "l" stays 32-bit as in the original runtime; "ll" and "I64" take 64 bits.
    EXPECT_EQ(FormatA("%ld %lx", -5, 0xFFFFFFFFu), u"-5 ffffffff");
    EXPECT_EQ(FormatA("%lld %I64x %I64u", -(1LL << 40), 0x123456789ABCull, ~0ull),
              u"-1099511627776 123456789abc 18446744073709551615");
    EXPECT_EQ(FormatA("%I32d", 12), u"12");
}

TEST(WideFormat, StarWidthsAndPrecisionsTakeIntArguments) {
    EXPECT_EQ(FormatA("[%*d]", 6, 42), u"[    42]");
    // A negative width from an argument means left alignment in its absolute value, as with
    // "%-6d".
    EXPECT_EQ(FormatA("[%*d]", -6, 42), u"[42    ]");
    EXPECT_EQ(FormatA("[%.*f]", 2, 3.14159), u"[3.14]");
    // 2.25 is exactly halfway between 2.2 and 2.3 and goes to the even digit; 2.125 gives 2.12 in
    // the same way.
    EXPECT_EQ(FormatA("[%*.*f]", 7, 1, 2.25), u"[    2.2]");
    // A negative precision counts as none.
    EXPECT_EQ(FormatA("[%.*d]", -3, 5), u"[5]");
}

TEST(WideFormat, FloatingConversions) {
    EXPECT_EQ(FormatA("%f %.2f %g", 1.5, 2.125, 0.0001), u"1.500000 2.12 0.0001");
    EXPECT_EQ(FormatA("%G %8.3f", 1e-10, -1.0), u"1E-10   -1.000");
    // "L" would make the 8-bit formatter read a long double that was never passed.
    EXPECT_EQ(FormatA("%Lf|%lf", 2.5, 0.25), u"2.500000|0.250000");
    // Only the part up to the "e" is compared, so the number of exponent digits does not matter.
    EXPECT_EQ(FormatA("%e", 12345.678).substr(0, 9), u"1.234568e");
}

TEST(WideFormat, CharactersAndStrings) {
    // "%c" keeps the low 16 bits of its argument, so 0x1263A comes out as 0x263A.
    EXPECT_EQ(FormatA("%c%c", 'A', 0x1263A), u"A\u263A");
    // "%s" takes UTF-16 text and "%S" takes 8-bit text, in the 8-bit format form too.
    EXPECT_EQ(FormatA("<%s>", u"\u263Axyz"), u"<\u263Axyz>");
    EXPECT_EQ(FormatA("<%S>", "plain"), u"<plain>");
    EXPECT_EQ(FormatA("%C|%3C|%C|", 'Z', 'Y', 0x263A), u"Z|  Y||");
    // "n" and "p" consume no argument.
    EXPECT_EQ(FormatA("%n%p%d", 7), u"7");
    EXPECT_EQ(FormatA("a\\b"), u"a\\b");
}

TEST(WideFormat, EightBitBytesAreWidenedWithTheirSign) {
    const std::u16string literal = FormatA("caf\xE9\x80");
    ASSERT_EQ(literal.size(), 5u);
    // As a signed byte 0xE9 is -23, which widens to 0xFFE9; 0x7F below is positive and stays as it
    // is.
    EXPECT_EQ(literal[3], 0xFFE9);
    EXPECT_EQ(literal[4], 0xFF80);

    const std::u16string narrowArg = FormatA("%S", "\xFF\x7F");
    ASSERT_EQ(narrowArg.size(), 2u);
    EXPECT_EQ(narrowArg[0], 0xFFFF);
    EXPECT_EQ(narrowArg[1], 0x007F);

    // The UTF-16 format form takes its own units unchanged.
    const std::u16string wide = FormatW(u"\u00E9%d", 1);
    EXPECT_EQ(wide, u"\u00E9" u"1");
}

TEST(WideFormat, ResourceNumberForStringEndsTheOutput) {
    for (int narrow = 0; narrow < 2; ++narrow) {
        SCOPED_TRACE(narrow);
        char16_t buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), kGuard);
        const uintptr_t resource = 105;
        if (narrow) WSnprintfA(buffer, std::size(buffer), "AB%sCD%d", resource, 5);
        else WSnprintf(buffer, std::size(buffer), u"AB%sCD%d", resource, 5);
        // 105 is below the pointer limit, so it is not read as text. Output stops there, dropping
        // "CD5" as well, and the terminator lands at index 2.
        EXPECT_EQ(Units(buffer), u"AB");
        EXPECT_EQ(buffer[3], kGuard);
    }
    // A null 8-bit text outputs nothing and formatting goes on.
    EXPECT_EQ(FormatA("[%S]%d", static_cast<const char*>(nullptr), 3), u"[]3");
}

TEST(WideFormat, FormatEndingInsideADirectiveStops) {
    // The unfinished directive is dropped and the text before it is kept.
    EXPECT_EQ(FormatA("ab%5"), u"ab");
    EXPECT_EQ(FormatW(u"ab%-"), u"ab");
}

TEST(WideFormat, BoundedFormsNeverWritePastTheCapacity) {
    const std::u16string full = FormatA("%s-%05d-%S-%.2f%%", u"hello", 123, "world", 2.5);
    ASSERT_EQ(full, u"hello-00123-world-2.50%");
    // The full text has 23 units, so capacities 0 to 25 cover nothing at all, each cut, the exact
    // fit at 24 and spare room.
    for (size_t capacity = 0; capacity <= full.size() + 2; ++capacity) {
        SCOPED_TRACE(capacity);
        std::vector<char16_t> buffer(full.size() + 8, kGuard);
        const size_t narrowLength =
            WSnprintfA(buffer.data(), capacity, "%s-%05d-%S-%.2f%%", u"hello", 123, "world", 2.5);
        // One unit is kept for the terminator: capacity 10 gives 9 units and a zero at index 9.
        // Capacity 0 gives length 0 and leaves the buffer untouched.
        const size_t expected = capacity == 0 ? 0 : std::min(full.size(), capacity - 1);
        EXPECT_EQ(narrowLength, expected);
        for (size_t i = capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGuard) << i;
        if (capacity > 0) {
            EXPECT_EQ(buffer[expected], 0);
            EXPECT_EQ(std::u16string(buffer.data(), expected), full.substr(0, expected));
        }

        std::fill(buffer.begin(), buffer.end(), kGuard);
        const size_t wideLength =
            WSnprintf(buffer.data(), capacity, u"%s-%05d-%S-%.2f%%", u"hello", 123, "world", 2.5);
        EXPECT_EQ(wideLength, expected);
        for (size_t i = capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGuard) << i;
    }
}

TEST(WideFormat, OneConversionIsCutAtTheWorkBuffer) {
    std::vector<char16_t> buffer(2048, kGuard);
    WSnprintfA(buffer.data(), buffer.size(), "%900d|%.900f", 1, 1.0);
    const std::u16string text = Units(buffer.data());
    // Each conversion is cut to 511 units although the buffer has room for more. The first keeps
    // only padding, as its digit would come last, and the second starts at index 512.
    ASSERT_EQ(text.size(), 511u + 1u + 511u);
    EXPECT_EQ(text[511], u'|');
    EXPECT_EQ(text.substr(0, 3), u"   ");
    EXPECT_EQ(text.substr(512, 2), u"1.");
}

// ---- Developer accounts ---------------------------------------------------------------------

class DeveloperAccount : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("OSTWICK_HOME");
        m_hadHome = old != nullptr;
        // Copied because the text getenv returns may not survive the setenv below.
        if (old) m_oldHome = old;
        m_home = std::filesystem::temp_directory_path() /
                 ("ostwick-devaccount-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(m_home);
        setenv("OSTWICK_HOME", m_home.c_str(), 1);
        // Must follow the setenv, so that the settings are loaded again under the new home.
        plat::RegReload();
        // A container user without an account entry is named by LOGNAME.
        if (plat::GetUserName().empty()) {
            setenv("LOGNAME", "ostwick-tester", 1);
            m_setLogName = true;
        }
    }
    // Restores the environment before reloading, so later tests do not keep settings from the
    // temporary folder. LOGNAME is removed only if SetUp had set it.
    void TearDown() override {
        if (m_hadHome) setenv("OSTWICK_HOME", m_oldHome.c_str(), 1);
        else unsetenv("OSTWICK_HOME");
        if (m_setLogName) unsetenv("LOGNAME");
        plat::RegReload();
        std::error_code ignored;
        // The error_code overload does not throw on a failed delete, so leftover files cannot fail
        // a test.
        std::filesystem::remove_all(m_home, ignored);
    }
    // Replaces the whole list, so one test can call it repeatedly. A failed ASSERT here returns
    // only from this helper; the calling test goes on.
    static void SetAccounts(const std::string& list) {
        const char* key = "SOFTWARE\\Quenby Games\\Ostwick";
        ASSERT_TRUE(plat::RegCreateKey(plat::RegRoot::LocalMachine, key));
        ASSERT_TRUE(plat::RegSetString(plat::RegRoot::LocalMachine, key, "DeveloperAccounts", list));
    }

    std::filesystem::path m_home;
    std::string m_oldHome;
    // Tells an unset variable from one set to empty text, which TearDown must restore differently.
    bool m_hadHome = false;
    bool m_setLogName = false;
};

TEST_F(DeveloperAccount, NoSettingMeansNoDeveloper) { EXPECT_EQ(IsDeveloperAccount(), 0); }

TEST_F(DeveloperAccount, UserNamedInTheListWithoutRegardToCase) {
    const std::string user = plat::GetUserName();
    // An empty name would make the list checks below meaningless.
    ASSERT_FALSE(user.empty());
    std::string shouted = user;
    for (char& c : shouted)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');

    // Also covers a name in the middle of the list and a space before the separator, which must
    // not spoil the match.
    SetAccounts("someone;" + shouted + " ;other");
    EXPECT_EQ(IsDeveloperAccount(), 1);
    SetAccounts(shouted);
    EXPECT_EQ(IsDeveloperAccount(), 1);
    // A name that merely contains or starts with the user's is not the user's.
    SetAccounts("x" + user + ";" + user + "x;;");
    EXPECT_EQ(IsDeveloperAccount(), 0);
    SetAccounts("");
    EXPECT_EQ(IsDeveloperAccount(), 0);
}

}  // namespace
