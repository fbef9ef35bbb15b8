// What the other platform layers (graphics, input) need of the window layer. Not for game code.
#pragma once

#include "platform/window/Window.h"

union SDL_Event;
struct SDL_Window;

namespace plat {

// The SDL window behind a game window; null in headless runs.
SDL_Window* NativeWindow(WindowHandle window);
// The first window created, which the scripted messages and the frame limit address.
WindowHandle MainWindow();
// Makes sure SDL's video and event systems are started; false when they cannot be (no
// display), in which case the run goes on headless.
bool StartSdlVideo();
bool UsingSdlVideo();

// Called for every SDL event the message pump takes, before it is turned into messages; the
// input layer reads relative mouse motion and device arrival from here.
using SdlEventObserver = void (*)(const SDL_Event& event);
void SetSdlEventObserver(SdlEventObserver observer);

// The lParam of a key message: repeat count 1, the scan code in bits 16-23, bit 24 for an
// extended key (0x100 in the key code), the context, previous-state and transition bits.
LPARAM MakeKeyParam(uint16_t keyCode, bool down, bool repeat, bool alt);
uint32_t GetClassStyle(WindowHandle window);

// From now on the cursor position is the input script's (client coordinates of the main
// window), not the display's pointer.
void SetScriptedCursor(int clientX, int clientY);
// The display's pointer is the cursor again (tests).
void ClearScriptedCursor();
// Reads the OSTWICK_INPUT script now (once); a script that drives the mouse or a game controller
// makes the input system take the scripted devices, in a window too.
void PrepareInputScript();

// The lParam of a mouse message: x in the low word, y in the high word.
inline LPARAM PointParam(int x, int y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}


}  // namespace plat
