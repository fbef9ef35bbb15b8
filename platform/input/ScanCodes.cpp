/*
 * Translates between SDL scancodes, the game's key codes, virtual keys and display names, all from
 * one constant table. TranslateScancode goes from SDL to the game, ScancodeForKeyCode goes back,
 * and KeyNameText gives the text for a key code. Each lookup scans the table from the top and
 * stops at the first match, so where two rows share a key code their order decides the answer.
 * Nothing is changed at run time, so the lookups need no setup and no order of calls.
 */
#include "platform/input/ScanCodes.h"

#include <SDL_scancode.h>

#include <cstddef>

namespace plat {

namespace {

// Ties one physical key to its codes and name. The SDL scancode is different in every row, but key
// codes, virtual keys and names may repeat, so only a search by scancode is sure to single out a
// row.
struct KeyRow {
    int sdl;
    // Needs 16 bits because extended keys lie above 0xFF: the keypad's Enter is 0x100 + 0x1C =
    // 0x11C, while the main Enter is 0x1C.
    uint16_t code;
    // Zero where the table has no virtual key to give, as for Power.
    uint8_t virtualKey;
    // Points to a string literal, which lasts as long as the program.
    const char* name;
};

// One row per key of a standard PC keyboard (US layout names). Keys that share a virtual key
// (both Ctrl keys, both Shift keys, both Enter keys) are told apart by their codes.
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, 0x1B, "Esc"},
    {SDL_SCANCODE_1, 0x02, '1', "1"},
    {SDL_SCANCODE_2, 0x03, '2', "2"},
    {SDL_SCANCODE_3, 0x04, '3', "3"},
    {SDL_SCANCODE_4, 0x05, '4', "4"},
    {SDL_SCANCODE_5, 0x06, '5', "5"},
    {SDL_SCANCODE_6, 0x07, '6', "6"},
    {SDL_SCANCODE_7, 0x08, '7', "7"},
    {SDL_SCANCODE_8, 0x09, '8', "8"},
    {SDL_SCANCODE_9, 0x0A, '9', "9"},
    {SDL_SCANCODE_0, 0x0B, '0', "0"},
    {SDL_SCANCODE_MINUS, 0x0C, 0xBD, "-"},
    {SDL_SCANCODE_EQUALS, 0x0D, 0xBB, "="},
    {SDL_SCANCODE_BACKSPACE, 0x0E, 0x08, "Backspace"},
    {SDL_SCANCODE_TAB, 0x0F, 0x09, "Tab"},
    {SDL_SCANCODE_Q, 0x10, 'Q', "Q"},
    {SDL_SCANCODE_W, 0x11, 'W', "W"},
    {SDL_SCANCODE_E, 0x12, 'E', "E"},
    {SDL_SCANCODE_R, 0x13, 'R', "R"},
    {SDL_SCANCODE_T, 0x14, 'T', "T"},
    {SDL_SCANCODE_Y, 0x15, 'Y', "Y"},
    {SDL_SCANCODE_U, 0x16, 'U', "U"},
    {SDL_SCANCODE_I, 0x17, 'I', "I"},
    {SDL_SCANCODE_O, 0x18, 'O', "O"},
    {SDL_SCANCODE_P, 0x19, 'P', "P"},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, 0xDB, "["},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, 0xDD, "]"},
    {SDL_SCANCODE_RETURN, 0x1C, 0x0D, "Enter"},
    {SDL_SCANCODE_LCTRL, 0x1D, 0x11, "Ctrl"},
    {SDL_SCANCODE_A, 0x1E, 'A', "A"},
    {SDL_SCANCODE_S, 0x1F, 'S', "S"},
    {SDL_SCANCODE_D, 0x20, 'D', "D"},
    {SDL_SCANCODE_F, 0x21, 'F', "F"},
    {SDL_SCANCODE_G, 0x22, 'G', "G"},
    {SDL_SCANCODE_H, 0x23, 'H', "H"},
    {SDL_SCANCODE_J, 0x24, 'J', "J"},
    {SDL_SCANCODE_K, 0x25, 'K', "K"},
    {SDL_SCANCODE_L, 0x26, 'L', "L"},
    {SDL_SCANCODE_SEMICOLON, 0x27, 0xBA, ";"},
    {SDL_SCANCODE_APOSTROPHE, 0x28, 0xDE, "'"},
    {SDL_SCANCODE_GRAVE, 0x29, 0xC0, "`"},
    {SDL_SCANCODE_LSHIFT, 0x2A, 0x10, "Shift"},
    {SDL_SCANCODE_BACKSLASH, 0x2B, 0xDC, "\\"},
    {SDL_SCANCODE_NONUSHASH, 0x2B, 0xDC, "\\"},
    {SDL_SCANCODE_Z, 0x2C, 'Z', "Z"},
    {SDL_SCANCODE_X, 0x2D, 'X', "X"},
    {SDL_SCANCODE_C, 0x2E, 'C', "C"},
    {SDL_SCANCODE_V, 0x2F, 'V', "V"},
    {SDL_SCANCODE_B, 0x30, 'B', "B"},
    {SDL_SCANCODE_N, 0x31, 'N', "N"},
    {SDL_SCANCODE_M, 0x32, 'M', "M"},
    {SDL_SCANCODE_COMMA, 0x33, 0xBC, ","},
    {SDL_SCANCODE_PERIOD, 0x34, 0xBE, "."},
    {SDL_SCANCODE_SLASH, 0x35, 0xBF, "/"},
    {SDL_SCANCODE_RSHIFT, 0x36, 0x10, "Right Shift"},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, 0x6A, "Num *"},
    {SDL_SCANCODE_LALT, 0x38, 0x12, "Alt"},
    {SDL_SCANCODE_SPACE, 0x39, 0x20, "Space"},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, 0x14, "Caps Lock"},
    {SDL_SCANCODE_F1, 0x3B, 0x70, "F1"},
    {SDL_SCANCODE_F2, 0x3C, 0x71, "F2"},
    {SDL_SCANCODE_F3, 0x3D, 0x72, "F3"},
    {SDL_SCANCODE_F4, 0x3E, 0x73, "F4"},
    {SDL_SCANCODE_F5, 0x3F, 0x74, "F5"},
    {SDL_SCANCODE_F6, 0x40, 0x75, "F6"},
    {SDL_SCANCODE_F7, 0x41, 0x76, "F7"},
    {SDL_SCANCODE_F8, 0x42, 0x77, "F8"},
    {SDL_SCANCODE_F9, 0x43, 0x78, "F9"},
    {SDL_SCANCODE_F10, 0x44, 0x79, "F10"},
    // The keyboard sends Pause without the extended prefix and Num Lock with it.
    {SDL_SCANCODE_PAUSE, 0x45, 0x13, "Pause"},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, 0x91, "Scroll Lock"},
    {SDL_SCANCODE_KP_7, 0x47, 0x67, "Num 7"},
    {SDL_SCANCODE_KP_8, 0x48, 0x68, "Num 8"},
    {SDL_SCANCODE_KP_9, 0x49, 0x69, "Num 9"},
    {SDL_SCANCODE_KP_MINUS, 0x4A, 0x6D, "Num -"},
    {SDL_SCANCODE_KP_4, 0x4B, 0x64, "Num 4"},
    {SDL_SCANCODE_KP_5, 0x4C, 0x65, "Num 5"},
    {SDL_SCANCODE_KP_6, 0x4D, 0x66, "Num 6"},
    {SDL_SCANCODE_KP_PLUS, 0x4E, 0x6B, "Num +"},
    {SDL_SCANCODE_KP_1, 0x4F, 0x61, "Num 1"},
    {SDL_SCANCODE_KP_2, 0x50, 0x62, "Num 2"},
    {SDL_SCANCODE_KP_3, 0x51, 0x63, "Num 3"},
    {SDL_SCANCODE_KP_0, 0x52, 0x60, "Num 0"},
    {SDL_SCANCODE_KP_PERIOD, 0x53, 0x6E, "Num Del"},
    {SDL_SCANCODE_SYSREQ, 0x54, 0x2C, "Sys Req"},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, 0xE2, "\\"},
    {SDL_SCANCODE_F11, 0x57, 0x7A, "F11"},
    {SDL_SCANCODE_F12, 0x58, 0x7B, "F12"},
    {SDL_SCANCODE_KP_EQUALS, 0x59, 0x92, "Num ="},
    {SDL_SCANCODE_F13, 0x64, 0x7C, "F13"},
    {SDL_SCANCODE_F14, 0x65, 0x7D, "F14"},
    {SDL_SCANCODE_F15, 0x66, 0x7E, "F15"},
    {SDL_SCANCODE_F16, 0x67, 0x7F, "F16"},
    {SDL_SCANCODE_F17, 0x68, 0x80, "F17"},
    {SDL_SCANCODE_F18, 0x69, 0x81, "F18"},
    {SDL_SCANCODE_F19, 0x6A, 0x82, "F19"},
    {SDL_SCANCODE_F20, 0x6B, 0x83, "F20"},
    {SDL_SCANCODE_F21, 0x6C, 0x84, "F21"},
    {SDL_SCANCODE_F22, 0x6D, 0x85, "F22"},
    {SDL_SCANCODE_F23, 0x6E, 0x86, "F23"},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70, 0x15, "Katakana"},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73, 0xC1, "Ro"},
    {SDL_SCANCODE_F24, 0x76, 0x87, "F24"},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79, 0x1C, "Convert"},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B, 0x1D, "No Convert"},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D, 0xDC, "Yen"},
    {SDL_SCANCODE_KP_COMMA, 0x7E, 0x6C, "Num ,"},
    // Extended keys.
    {SDL_SCANCODE_AUDIOPREV, 0x110, 0xB1, "Previous Track"},
    {SDL_SCANCODE_AUDIONEXT, 0x119, 0xB0, "Next Track"},
    {SDL_SCANCODE_KP_ENTER, 0x11C, 0x0D, "Num Enter"},
    {SDL_SCANCODE_RCTRL, 0x11D, 0x11, "Right Ctrl"},
    {SDL_SCANCODE_MUTE, 0x120, 0xAD, "Mute"},
    {SDL_SCANCODE_AUDIOPLAY, 0x122, 0xB3, "Play/Pause"},
    {SDL_SCANCODE_AUDIOSTOP, 0x124, 0xB2, "Stop"},
    {SDL_SCANCODE_VOLUMEDOWN, 0x12E, 0xAE, "Volume Down"},
    {SDL_SCANCODE_VOLUMEUP, 0x130, 0xAF, "Volume Up"},
    {SDL_SCANCODE_KP_DIVIDE, 0x135, 0x6F, "Num /"},
    {SDL_SCANCODE_PRINTSCREEN, 0x137, 0x2C, "Prnt Scrn"},
    {SDL_SCANCODE_RALT, 0x138, 0x12, "Right Alt"},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x145, 0x90, "Num Lock"},
    {SDL_SCANCODE_HOME, 0x147, 0x24, "Home"},
    {SDL_SCANCODE_UP, 0x148, 0x26, "Up"},
    {SDL_SCANCODE_PAGEUP, 0x149, 0x21, "Page Up"},
    {SDL_SCANCODE_LEFT, 0x14B, 0x25, "Left"},
    {SDL_SCANCODE_RIGHT, 0x14D, 0x27, "Right"},
    {SDL_SCANCODE_END, 0x14F, 0x23, "End"},
    {SDL_SCANCODE_DOWN, 0x150, 0x28, "Down"},
    {SDL_SCANCODE_PAGEDOWN, 0x151, 0x22, "Page Down"},
    {SDL_SCANCODE_INSERT, 0x152, 0x2D, "Insert"},
    {SDL_SCANCODE_DELETE, 0x153, 0x2E, "Delete"},
    {SDL_SCANCODE_LGUI, 0x15B, 0x5B, "Left Windows"},
    {SDL_SCANCODE_RGUI, 0x15C, 0x5C, "Right Windows"},
    {SDL_SCANCODE_APPLICATION, 0x15D, 0x5D, "Application"},
    {SDL_SCANCODE_POWER, 0x15E, 0x00, "Power"},
    {SDL_SCANCODE_SLEEP, 0x15F, 0x5F, "Sleep"},
    // Media and browser keys. Linux keyboards report their mute key as the audio mute, so both
    // of SDL's mute scancodes give the key's code.
    {SDL_SCANCODE_AUDIOMUTE, 0x120, 0xAD, "Mute"},
    {SDL_SCANCODE_CALCULATOR, 0x121, 0xB7, "Calculator"},
    {SDL_SCANCODE_AC_HOME, 0x132, 0xAC, "Browser Home"},
    {SDL_SCANCODE_AC_SEARCH, 0x165, 0xAA, "Browser Search"},
    {SDL_SCANCODE_AC_BOOKMARKS, 0x166, 0xAB, "Browser Favorites"},
    {SDL_SCANCODE_AC_REFRESH, 0x167, 0xA8, "Browser Refresh"},
    {SDL_SCANCODE_AC_STOP, 0x168, 0xA9, "Browser Stop"},
    {SDL_SCANCODE_AC_FORWARD, 0x169, 0xA7, "Browser Forward"},
    {SDL_SCANCODE_AC_BACK, 0x16A, 0xA6, "Browser Back"},
    {SDL_SCANCODE_COMPUTER, 0x16B, 0xB6, "My Computer"},
    {SDL_SCANCODE_MAIL, 0x16C, 0xB4, "Mail"},
    {SDL_SCANCODE_MEDIASELECT, 0x16D, 0xB5, "Media Select"},
};

}  // namespace

// Gives the key code and virtual key of an SDL scancode. The left Ctrl key gives 0x1D and the
// right one 0x11D, both with virtual key 0x11, so a caller that must tell them apart has to use
// the key code. Test the result and not the virtual key to see whether a key is known: Power
// succeeds with a virtual key of 0.
bool TranslateScancode(int sdlScancode, uint16_t& keyCode, uint8_t& virtualKey) {
    for (const KeyRow& row : kKeys) {
        if (row.sdl == sdlScancode) {
            keyCode = row.code;
            virtualKey = row.virtualKey;
            return true;
        }
    }
    // Both outputs are left as they were, so the caller must not read them after false unless it
    // set them beforehand.
    return false;
}

// The way back from a stored key code to SDL. It is not an exact inverse of TranslateScancode,
// because two codes have two rows each: 0x2B gives SDL_SCANCODE_BACKSLASH and never
// SDL_SCANCODE_NONUSHASH, and 0x120 gives SDL_SCANCODE_MUTE and never SDL_SCANCODE_AUDIOMUTE.
// Swapping those rows would change which scancode is returned.
int ScancodeForKeyCode(uint16_t keyCode) {
    for (const KeyRow& row : kKeys)
        if (row.code == keyCode) return row.sdl;
    // No row has key code 0, so an unset code ends here as well.
    return SDL_SCANCODE_UNKNOWN;
}

// Names come from the table and do not follow the user's keyboard layout. They are not unique:
// 0x2B and 0x56 both read as a backslash, so a name cannot serve to find its key code. The main
// Enter and the keypad's do differ, as "Enter" for 0x1C and "Num Enter" for 0x11C.
const char* KeyNameText(uint16_t keyCode) {
    for (const KeyRow& row : kKeys)
        if (row.code == keyCode) return row.name;
    // The caller has to check for null before using the text. A text that is returned belongs to
    // the table and must not be freed.
    return nullptr;
}

}  // namespace plat
