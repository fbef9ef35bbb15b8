// The movement code's observer calls: router searches with their status, stuck units, unsticking
// and detours are handed to one hook (the event log installs it; nothing is done without one).
#pragma once

#include <cstdint>

class CHLOUnit;

// kind: a short word ("search", "stuck", "unstick", "detour", "state", "route"); text: its fields.
using MovementObserverHook = void (*)(const CHLOUnit* unit, const char* kind, const char* text);
void SetMovementObserver(MovementObserverHook hook);
MovementObserverHook GetMovementObserver();

void MovementObserve(const CHLOUnit* unit, const char* kind, const char* text);
// A router search's status as "search <status name>".
void MovementObserveSearch(const CHLOUnit* unit, int32_t status);
// "ROUTE_FOUND", "ROUTE_PARTIAL", "ROUTE_BUSY", "ROUTE_NONE"; "UNKNOWN" else.
const char* RouterStatusName(int32_t status);
// "HAS_NO_ROUTE" .. "FOLLOWING_ROUTE"; "UNKNOWN" else.
const char* RouteStatusName(uint32_t status);
// "DESTINATION_MISCELLANEOUS", "DESTINATION_WAYPOINT", "DESTINATION_ROUTING_PATH_POINT".
const char* DestinationTypeName(int32_t type);
