// The keyboard's key codes as the game stores them in its key files: the PC set-1 scan code,
// with 0x100 added for extended keys (the E0-prefixed ones), as a key message's lParam carries
// them in bits 16-24. Also the virtual-key code of each key and its display name.
#pragma once

#include <cstdint>

namespace plat {

// SDL scancode to key code and virtual key; false for keys the game has no code for.
bool TranslateScancode(int sdlScancode, uint16_t& keyCode, uint8_t& virtualKey);
// The SDL scancode of a key code, or 0 (unknown) when none maps to it.
int ScancodeForKeyCode(uint16_t keyCode);
// The display name of a key code ("Esc", "Right Ctrl", "Num 7"); null when it has none.
const char* KeyNameText(uint16_t keyCode);

}  // namespace plat
