/*
 * Traces the key map calls by name and answers the route display query from a global.
 */
#include "player/PlayerStandIn.h"

#include "Core/ServiceTrace.h"

PlayerStandInAnswers g_playerStandIn;

void ClearKeyMap() { TraceStandInCall("player", "KeyMap::Clear"); }
void RunKeyMap() { TraceStandInCall("player", "KeyMap::Run"); }

int32_t IsRouteDisplayOn() { return g_playerStandIn.routeDisplay; }
