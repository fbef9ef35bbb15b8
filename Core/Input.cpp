// Keyboard states from messages, the queries, text entry, key names and key capture.
#include "Core/Input.h"

#include "Core/Locale.h"

#include "platform/input/ScanCodes.h"

// Turns window messages into key states and typed codes, and answers the game's queries from the
// one shared g_Input. A message makes a key pressed, released or tapped; the queries see that for
// one frame, then InputAgeStates moves it on to held or up, so it has to run once per frame after
// the queries. Mouse buttons go through the same cycle but are fed by the mouse poll. Key capture
// is a state machine over the same states and silences the queries while it runs.
InputState g_Input;

namespace {

const CLocale* g_locale = nullptr;

// The navigation keys that text entry collects, by virtual key.
struct NavigationKey {
    uint32_t virtualKey;
    uint32_t code;
};
// The codes start at 0x10000, above any 16-bit character that WM_CHAR can bring, so a reader of
// the ring can tell keys from text: virtual key 0x25 arrives as 0x10000.
constexpr NavigationKey kNavigationKeys[] = {
    {0x25, 0x10000}, {0x27, 0x20000}, {0x26, 0x30000}, {0x28, 0x40000}, {0x24, 0x50000},
    {0x23, 0x60000}, {0x2D, 0x70000}, {0x2E, 0x80000}, {0x21, 0x90000}, {0x22, 0xA0000},
};

// Codes from 256 up carry the extended-key bit that InputHandleMessage keeps: 285 is 256 + 29, the
// extended key with scan code 29.
constexpr int kUnbindableKeys[] = {1,   14,  15,  28,  29,  42,  54,  56,  58,  69,  70,  285,
                                   312, 327, 328, 329, 331, 333, 335, 336, 337, 338, 339};

// The localised names of the left Ctrl, Shift and Alt keys.
struct LocalisedKeyName {
    int code;
    uint32_t stringId;
};
constexpr LocalisedKeyName kLocalisedNames[] = {{29, 0x3A7A7ED8u}, {42, 0x6A861C51u}, {56, 0x56895CA7u}};

bool ValidKey(int code) { return code >= 0 && code < kKeyCodeCount; }
bool ValidButton(int button) { return button >= 0 && button < kMouseButtonCount; }

void PutTyped(uint32_t code, uint32_t count)
{
    if (!g_Input.textEntry) return;
    while (count--) {
        uint32_t next = (g_Input.typedWrite + 1) % kTypedRingSize;
        if (next == g_Input.typedRead) return;  // full: one slot always stays free
        g_Input.typed[g_Input.typedWrite] = code;
        g_Input.typedWrite = next;
    }
}

// Auto-repeat messages for a key already pressed or held change nothing, so holding a key gives
// one press.
void KeyWentDown(int code)
{
    int32_t& state = g_Input.keyStates[code];
    if (state == KEYSTATE_UP || state == KEYSTATE_RELEASED || state == KEYSTATE_TAPPED) state = KEYSTATE_PRESSED;
}

void KeyWentUp(int code)
{
    int32_t& state = g_Input.keyStates[code];
    if (state == KEYSTATE_PRESSED) {
        // Down and up within one frame: tapped satisfies both the pressed and the released query,
        // so a quick stroke is not lost.
        state = KEYSTATE_TAPPED;
    } else if (state == KEYSTATE_HELD) {
        state = KEYSTATE_RELEASED;
    }
}

void LoseFocus(int32_t& state)
{
    // Once the focus is gone the key-up goes to another window, and the key would stay held. A
    // pressed key becomes released, not tapped, which withdraws its press.
    if (state == KEYSTATE_PRESSED || state == KEYSTATE_HELD) state = KEYSTATE_RELEASED;
}

void Age(int32_t& state)
{
    if (state == KEYSTATE_PRESSED) {
        state = KEYSTATE_HELD;
        g_Input.anyPress = 1;
    } else if (state == KEYSTATE_RELEASED || state == KEYSTATE_TAPPED) {
        state = KEYSTATE_UP;
    }
}

void CopyName(const char* name, char16_t* out, int size)
{
    int n = 0;
    // The unsigned char cast stops bytes above 0x7F from being sign-extended: 0xE9 becomes 0x00E9,
    // not 0xFFE9.
    for (; name && name[n] && n < size - 1; ++n) out[n] = static_cast<unsigned char>(name[n]);
    out[n] = 0;
}

}  // namespace

void InputSetLocale(const CLocale* locale) { g_locale = locale; }

void InputHandleMessage(uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    // Bits 16-23 are the scan code and bit 24 the extended flag. Nine bits cannot exceed 511, so
    // the code indexes keyStates without a ValidKey test.
    int code = static_cast<int>((lParam >> 16) & 0x1FF);
    uint32_t repeat = static_cast<uint32_t>(lParam & 0xF);
    switch (message) {
    case plat::WM_KEYDOWN:
        if (g_Input.textEntry) {
            for (const NavigationKey& key : kNavigationKeys) {
                if (key.virtualKey == wParam) PutTyped(key.code, repeat);
            }
        }
        KeyWentDown(code);
        break;
    case plat::WM_SYSKEYDOWN:
        KeyWentDown(code);
        break;
    case plat::WM_KEYUP:
    case plat::WM_SYSKEYUP:
        KeyWentUp(code);
        break;
    case plat::WM_CHAR:
        PutTyped(static_cast<uint32_t>(wParam), repeat);
        break;
    case plat::WM_KILLFOCUS:
        for (int32_t& state : g_Input.keyStates) LoseFocus(state);
        for (int32_t& state : g_Input.mouseButtonStates) LoseFocus(state);
        break;
    default:
        break;
    }
}

void InputAgeStates()
{
    // Foreground access is lost with the focus, so the keyboard is acquired again each time; the
    // key states themselves come from the messages.
    if (g_Input.keyboard) g_Input.keyboard->Acquire();
    g_Input.anyPress = 0;
    for (int32_t& state : g_Input.keyStates) Age(state);
    for (int32_t& state : g_Input.mouseButtonStates) Age(state);
}

int InputIsKeyDown(int code)
{
    if (g_Input.captureState) return 0;
    if (!ValidKey(code)) return 0;
    // Released and tapped count as down too, so the answer is still 1 in the frame the key comes
    // up.
    return g_Input.keyStates[code] != KEYSTATE_UP ? 1 : 0;
}

int InputIsKeyPressed(int code)
{
    if (g_Input.captureState) return 0;
    if (!ValidKey(code)) return 0;
    int32_t state = g_Input.keyStates[code];
    return state == KEYSTATE_PRESSED || state == KEYSTATE_TAPPED ? 1 : 0;
}

int InputIsKeyReleased(int code)
{
    if (g_Input.captureState) return 0;
    // Has to come before the range test, which would answer 0 for this code.
    if (code == kKeyCodeUnbound) return 1;
    if (!ValidKey(code)) return 0;
    int32_t state = g_Input.keyStates[code];
    return state == KEYSTATE_RELEASED || state == KEYSTATE_TAPPED ? 1 : 0;
}

int InputIsMouseButtonDown(int button)
{
    if (g_Input.captureState || !ValidButton(button)) return 0;
    return g_Input.mouseButtonStates[button] != KEYSTATE_UP ? 1 : 0;
}

int InputIsMouseButtonPressed(int button)
{
    if (g_Input.captureState || !ValidButton(button)) return 0;
    int32_t state = g_Input.mouseButtonStates[button];
    return state == KEYSTATE_PRESSED || state == KEYSTATE_TAPPED ? 1 : 0;
}

void InputClearKeys()
{
    for (int32_t& state : g_Input.keyStates) state = KEYSTATE_UP;
}

void InputClearMouseButtons()
{
    for (int32_t& state : g_Input.mouseButtonStates) state = KEYSTATE_UP;
}

void InputBeginTextEntry()
{
    g_Input.textEntry = 1;
    InputClearTypedChars();
}

void InputEndTextEntry() { g_Input.textEntry = 0; }

uint32_t InputGetTypedChar()
{
    if (g_Input.typedRead == g_Input.typedWrite) return 0;
    uint32_t code = g_Input.typed[g_Input.typedRead];
    g_Input.typedRead = (g_Input.typedRead + 1) % kTypedRingSize;
    return code;
}

void InputClearTypedChars()
{
    g_Input.typedRead = 0;
    g_Input.typedWrite = 0;
}

void InputGetKeyName(int code, char16_t* out, int size)
{
    if (!out || size <= 0) return;
    out[0] = 0;
    if (code == kKeyCodeNone) {
        CopyName("???", out, size);
        return;
    }
    if (!ValidKey(code)) return;
    for (const LocalisedKeyName& name : kLocalisedNames) {
        // Without a locale every entry is skipped and the platform's name is used below. With one,
        // a null text gives an empty name, not the platform's.
        if (name.code != code || !g_locale) continue;
        // Narrowed to 8 bits and widened again, as the names were always shown.
        const char16_t* text = g_locale->GetString(name.stringId);
        int n = 0;
        for (; text && text[n] && n < size - 1; ++n) out[n] = static_cast<char16_t>(text[n] & 0xFF);
        out[n] = 0;
        return;
    }
    CopyName(plat::KeyNameText(static_cast<uint16_t>(code)), out, size);
}

int InputIsBindableKey(int code)
{
    for (int key : kUnbindableKeys) {
        if (key == code) return 0;
    }
    return 1;
}

// The mask must name at least one kind of device: with 0 nothing is ever seen, and the capture
// stays in state 2.
void InputStartKeyCapture(uint32_t mask)
{
    g_Input.captureMask = mask;
    g_Input.keySeen = g_Input.joystickSeen = g_Input.mouseSeen = 0;
    g_Input.captureState = 1;
    g_Input.capturedKey = g_Input.capturedAxis = kCapturedNone;
    g_Input.capturedJoystickButton = g_Input.capturedMouseButton = kCapturedNone;
}

// State 1 waits until nothing is down, so the key that started the capture is not taken; 2 records
// the next input; 3 waits for its release. Each call moves one step at most. joystickSeen comes
// from InputPollJoysticks, which must run first.
void InputUpdateKeyCapture()
{
    if (!g_Input.captureState) return;
    // Held or released (bit 1 of the state): down for at least one frame.
    g_Input.keySeen = 0;
    if (g_Input.captureMask & CAPTURE_KEYBOARD) {
        for (int code = 0; code < kKeyCodeCount; ++code) {
            if (!(g_Input.keyStates[code] & 2)) continue;
            g_Input.keySeen = 1;
            // The loop does not stop at the first key, so of several held keys the highest code
            // wins: 57 over 30.
            if (g_Input.captureState == 2) g_Input.capturedKey = static_cast<uint16_t>(code);
        }
    }
    g_Input.mouseSeen = 0;
    if (g_Input.captureMask & CAPTURE_MOUSE) {
        for (int button = 0; button < kMouseButtonCount; ++button) {
            if (!(g_Input.mouseButtonStates[button] & 2)) continue;
            g_Input.mouseSeen = 1;
            if (g_Input.captureState == 2) g_Input.capturedMouseButton = static_cast<uint16_t>(button);
        }
    }
    bool seen = g_Input.keySeen || g_Input.mouseSeen || g_Input.joystickSeen;
    switch (g_Input.captureState) {
    case 1:
        if (!seen) g_Input.captureState = 2;
        break;
    case 2:
        if (seen) g_Input.captureState = 3;
        break;
    case 3:
        // A released key still has bit 1 set, so the capture ends only after it has aged to up,
        // and its release never reaches the queries.
        if (!seen) g_Input.captureState = 0;
        break;
    default:
        break;
    }
}

int InputIsCapturingKey() { return g_Input.captureState != 0 ? 1 : 0; }
uint16_t InputGetCapturedKey() { return g_Input.capturedKey; }
uint16_t InputGetCapturedAxis() { return g_Input.capturedAxis; }
uint16_t InputGetCapturedJoystickButton() { return g_Input.capturedJoystickButton; }
uint16_t InputGetCapturedMouseButton() { return g_Input.capturedMouseButton; }
