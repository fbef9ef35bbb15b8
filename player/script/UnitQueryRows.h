// Three families of rows bound into the game's table by their own fill functions: routes,
// waypoints, input and the clock (RouteRows.cpp); unit behaviours, movement modes and unit flags
// (UnitBehaviourRows.cpp); distance, region and sight queries (QueryRows.cpp).
#pragma once

#include <cstdint>

#include "player/script/LevelContract.h"

void FillRouteRows(GameFuncs& table);
void FillUnitBehaviourRows(GameFuncs& table);
void FillQueryRows(GameFuncs& table);

// The cut-link list of the route rows: emptied at every level start; its count (the tests read it).
void ClearRouteCuts();
namespace routerows {
extern int32_t g_cutCount;
}  // namespace routerows
inline int32_t RouteCutCount() { return routerows::g_cutCount; }
