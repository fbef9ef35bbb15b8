// Stand-in for the player subsystem's operations that the shell's flows call (the control
// mapper, the local players' control update and their controls, the key map and the spawn
// zones), until the player and game-controls issues write them. Each call is written to the
// service trace; answers are the neutral ones unless a test sets g_playerStandIn.
#pragma once

#include <cstdint>

struct PlayerStandInAnswers {
    int32_t skipControl = 0;      // what control 32 (the skip) answers, besides a pressed key
    int32_t advanceFlag = 0;      // local player 0's advance flag
    int32_t routeDisplay = 0;     // the player's route display is switched on
};
extern PlayerStandInAnswers g_playerStandIn;

// Both are traced and reach the local player's input share (Reset on device 0 and binding set 0,
// UpdateControls); the rest of the player's control update is not written yet.
void ResetLocalPlayer(int32_t index);
void UpdateLocalPlayerControls(int32_t index);
// Control 32 of local player 0 with test kind 2: 1 when the player asks to skip. A press of
// space, Enter or Escape counts while no control mapper exists.
int32_t SkipControlPressed();
int32_t AdvanceFlagSet();
void ClearKeyMap();
void RunKeyMap();
int32_t IsRouteDisplayOn();
void UpdateSpawnZones();
