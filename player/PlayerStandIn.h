// Stand-in for the player subsystem's operations that the shell's flows call (the key map, the
// and the route display), until the issues that own them write them. Each call is
// written to the service trace; answers are the neutral ones unless a test sets g_playerStandIn.
#pragma once

#include <cstdint>

struct PlayerStandInAnswers {
    int32_t routeDisplay = 0;     // the player's route display is switched on
};
extern PlayerStandInAnswers g_playerStandIn;

void ClearKeyMap();
void RunKeyMap();
int32_t IsRouteDisplayOn();
