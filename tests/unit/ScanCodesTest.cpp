// The keyboard's key codes: SDL scancodes (USB usage numbers) to PC set-1 scan codes with the
// extended bit, as key files store them, and the virtual keys and names. The expected table is
// written here from the two keyboard standards, independently of the table under test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>

#include "platform/input/ScanCodes.h"

namespace {

struct Expected {
    uint16_t code;
    // 0 where the table lists a code but no virtual key, as for usage 102.
    uint8_t virtualKey;
};

// USB usage (SDL scancode) -> {set-1 code | 0x100 for E0 keys, virtual key}.
const std::map<int, Expected>& ExpectedKeys()
{
    // Built once, on the first call. The test takes find() and end() from separate calls, and
    // comparing them is valid only because both come from this same map.
    static const std::map<int, Expected> keys = [] {
        std::map<int, Expected> k;
        // In alphabetical order, as USB numbers the letters from 4 to 29. Set-1 codes follow the
        // rows of the keyboard instead, so they need a table: A is 0x1E, but Q is 0x10 and W 0x11.
        const uint16_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        for (int i = 0; i < 26; ++i) k[4 + i] = {letters[i], static_cast<uint8_t>('A' + i)};
        for (int i = 0; i < 9; ++i) k[30 + i] = {static_cast<uint16_t>(0x02 + i), static_cast<uint8_t>('1' + i)};
        // Zero comes after 9 in both numberings, but its character comes before '1', so the loop
        // above cannot cover it.
        k[39] = {0x0B, '0'};
        k[40] = {0x1C, 0x0D};  k[41] = {0x01, 0x1B};  k[42] = {0x0E, 0x08};  k[43] = {0x0F, 0x09};
        k[44] = {0x39, 0x20};  k[45] = {0x0C, 0xBD};  k[46] = {0x0D, 0xBB};  k[47] = {0x1A, 0xDB};
        // Usages 49 and 50 share code 0x2B, so a code does not always lead back to a single
        // scancode.
        k[48] = {0x1B, 0xDD};  k[49] = {0x2B, 0xDC};  k[50] = {0x2B, 0xDC};  k[51] = {0x27, 0xBA};
        k[52] = {0x28, 0xDE};  k[53] = {0x29, 0xC0};  k[54] = {0x33, 0xBC};  k[55] = {0x34, 0xBE};
        k[56] = {0x35, 0xBF};  k[57] = {0x3A, 0x14};
        for (int i = 0; i < 10; ++i) k[58 + i] = {static_cast<uint16_t>(0x3B + i), static_cast<uint8_t>(0x70 + i)};
        // F11 and F12 do not continue the run: F10 ends at 0x44 and F11 is 0x57.
        k[68] = {0x57, 0x7A};  k[69] = {0x58, 0x7B};
        // Pause has the plain 0x45, and Num Lock at usage 83 has 0x145 with the extended bit.
        k[70] = {0x137, 0x2C}; k[71] = {0x46, 0x91};  k[72] = {0x45, 0x13};  k[73] = {0x152, 0x2D};
        k[74] = {0x147, 0x24}; k[75] = {0x149, 0x21}; k[76] = {0x153, 0x2E}; k[77] = {0x14F, 0x23};
        k[78] = {0x151, 0x22}; k[79] = {0x14D, 0x27}; k[80] = {0x14B, 0x25}; k[81] = {0x150, 0x28};
        k[82] = {0x148, 0x26}; k[83] = {0x145, 0x90}; k[84] = {0x135, 0x6F}; k[85] = {0x37, 0x6A};
        k[86] = {0x4A, 0x6D};  k[87] = {0x4E, 0x6B};  k[88] = {0x11C, 0x0D};
        // USB counts the keypad from 1 to 9, while set-1 codes go by rows from the top: 1 is 0x4F,
        // 4 is 0x4B, 7 is 0x47.
        const uint16_t keypad[9] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        for (int i = 0; i < 9; ++i) k[89 + i] = {keypad[i], static_cast<uint8_t>(0x61 + i)};
        k[98] = {0x52, 0x60};  k[99] = {0x53, 0x6E};  k[100] = {0x56, 0xE2}; k[101] = {0x15D, 0x5D};
        k[102] = {0x15E, 0x00}; k[103] = {0x59, 0x92};
        // F13 to F23 are consecutive, but F24 jumps from 0x6E to 0x76, hence a list and not a sum.
        const uint16_t high[12] = {0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x76};
        for (int i = 0; i < 12; ++i) k[104 + i] = {high[i], static_cast<uint8_t>(0x7C + i)};
        k[127] = {0x120, 0xAD}; k[128] = {0x130, 0xAF}; k[129] = {0x12E, 0xAE}; k[133] = {0x7E, 0x6C};
        k[135] = {0x73, 0xC1};  k[136] = {0x70, 0x15};  k[137] = {0x7D, 0xDC};  k[138] = {0x79, 0x1C};
        k[139] = {0x7B, 0x1D};  k[154] = {0x54, 0x2C};
        // Left and right modifiers share a virtual key, as 224 and 228 share 0x11; only the code
        // tells them apart.
        k[224] = {0x1D, 0x11};  k[225] = {0x2A, 0x10};  k[226] = {0x38, 0x12};  k[227] = {0x15B, 0x5B};
        k[228] = {0x11D, 0x11}; k[229] = {0x36, 0x10};  k[230] = {0x138, 0x12}; k[231] = {0x15C, 0x5C};
        // Media and browser keys (SDL's own numbers above the USB keyboard page).
        k[258] = {0x119, 0xB0}; k[259] = {0x110, 0xB1}; k[260] = {0x124, 0xB2}; k[261] = {0x122, 0xB3};
        // Gaps such as 264 are part of the expectation too, because the test demands that
        // scancodes absent from this map are refused.
        k[262] = {0x120, 0xAD}; k[263] = {0x16D, 0xB5}; k[265] = {0x16C, 0xB4}; k[266] = {0x121, 0xB7};
        k[267] = {0x16B, 0xB6}; k[268] = {0x165, 0xAA}; k[269] = {0x132, 0xAC}; k[270] = {0x16A, 0xA6};
        k[271] = {0x169, 0xA7}; k[272] = {0x168, 0xA9}; k[273] = {0x167, 0xA8}; k[274] = {0x166, 0xAB};
        k[282] = {0x15F, 0x5F};
        return k;
    }();
    return keys;
}

TEST(ScanCodesTest, EveryMappedScancodeHasItsStandardCode)
{
    int mapped = 0;
    // The range reaches past 282, the highest key in the map, so stray mappings above it are
    // caught as well.
    for (int sdl = 0; sdl < 512; ++sdl) {
        uint16_t code = 0;
        uint8_t virtualKey = 0;
        bool known = plat::TranslateScancode(sdl, code, virtualKey);
        auto expected = ExpectedKeys().find(sdl);
        if (expected == ExpectedKeys().end()) {
            EXPECT_FALSE(known) << "unexpected mapping for SDL scancode " << sdl;
            continue;
        }
        // Stops the test here, since the code and virtual key mean nothing when the translation
        // fails. The checks below use EXPECT, so one run can list several wrong entries.
        ASSERT_TRUE(known) << "SDL scancode " << sdl << " is not mapped";
        EXPECT_EQ(code, expected->second.code) << "SDL scancode " << sdl;
        EXPECT_EQ(virtualKey, expected->second.virtualKey) << "SDL scancode " << sdl;
        ++mapped;
    }
    // Catches an expected key outside 0 to 511, which the loop would never look up.
    EXPECT_EQ(mapped, static_cast<int>(ExpectedKeys().size()));
}

TEST(ScanCodesTest, NamesAndReverseLookup)
{
    struct Case { uint16_t code; const char* name; };
    // Includes pairs that differ only in the extended bit, such as 0x1C and 0x11C, so a lookup
    // that dropped the bit would return the wrong name.
    const Case cases[] = {{0x01, "Esc"}, {0x1C, "Enter"}, {0x11C, "Num Enter"}, {0x1D, "Ctrl"}, {0x11D, "Right Ctrl"},
                          {0x36, "Right Shift"}, {0x47, "Num 7"}, {0x145, "Num Lock"}, {0x45, "Pause"},
                          {0x148, "Up"}, {0x39, "Space"}, {0x1E, "A"}};
    for (const Case& c : cases) {
        const char* name = plat::KeyNameText(c.code);
        ASSERT_NE(name, nullptr) << c.code;
        EXPECT_STREQ(name, c.name);
    }
    EXPECT_EQ(plat::KeyNameText(0x1FF), nullptr);
    // The plain 0x1D belongs to usage 224, so 228 shows that the extended bit takes part in the
    // reverse lookup.
    EXPECT_EQ(plat::ScancodeForKeyCode(0x11D), 228);
    // 0 stands for no key; it cannot be confused with a real one, as scancode 0 has no mapping.
    EXPECT_EQ(plat::ScancodeForKeyCode(0x1FF), 0);
}

}  // namespace
