// The movement code's observer calls: router searches with their status, stuck units, unsticking
// and detours go to the event log as "ai" lines ("<frame> ai <unit> <kind> <fields>", units by
// script name, else "#id") and to one hook a tool may install. Each unit's AI state, route status
// and length, destination type, movement mode, alertness and primary target are also compared
// once a frame and logged when they change.
#pragma once

#include <cstdint>

class CHLOUnit;
class CHLO;

// What the log last wrote of a unit.
struct MovementLogSnapshot {
    int32_t action = -1;
    uint32_t routeStatus = 0xFFFFFFFFu;
    uint32_t routeLength = 0;
    int32_t destinationType = -1;
    int32_t moveMode = -1;
    int32_t alertness = -1;
    int32_t target = -2;
};
// Compares the unit with its snapshot and logs what changed (nothing while the log is off and no
// hook is installed).
void MovementLogUnit(const CHLOUnit* unit, MovementLogSnapshot& snapshot);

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
