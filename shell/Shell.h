// The shell's program-wide state: the window, the game state and the flags the entry, the window
// procedure and the start-up share.
#pragma once

#include <cstdint>

#include "platform/window/Window.h"

// Game states; the frame dispatcher runs the handler of the current one.
enum GameState : int8_t {
    GS_INGAME = 0,
    GS_STAGESTART = 1,
    GS_GUISTAGE = 2,
    GS_SCREENS = 3,
    GS_IDLE = 4,
    GS_DEDICATION = 5,
    GS_LANGUAGEPAGE = 6,
    GS_LANGUAGESELECT = 7,
};

// The module instance; the platform has no such handle, so this is only carried along.
using InstanceHandle = void*;

extern InstanceHandle g_hInstance;
extern plat::WindowHandle g_hMainWindow;
extern plat::CursorHandle g_hProgramCursor;
extern plat::StickyKeys g_savedStickyKeys;
extern int32_t g_appActive;
extern int8_t g_gameState;
extern int32_t g_startupAbandoned;
extern int32_t g_softwarePointer;
extern int32_t g_pointerShown;

int WinMain(InstanceHandle instance, InstanceHandle previousInstance, const char* commandLine, int showCommand);
int createGameWindow();
int isAnotherInstanceRunning();
void initGameState(const char* commandLine);
void gameFrame();
// What a headless run prints at its end: the stages it started, the mission's outcome, what was
// drawn, and a closing "stand-ins in use: none".
void reportHeadlessRun();
plat::LRESULT gameWindowProc(plat::WindowHandle window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
// The single-instance mutex name, "TOW-D3BCE827-2A75-11D4-8A490A0C9DF5BA0".
const char* instanceMutexName();
// Hides the system cursor: ShowCursor(false) until the display count is negative.
void hideSystemCursor();
