#include "ai/nav/MovementObserver.h"

namespace {
MovementObserverHook g_hook = nullptr;
}

void SetMovementObserver(MovementObserverHook hook) { g_hook = hook; }
MovementObserverHook GetMovementObserver() { return g_hook; }

void MovementObserve(const CHLOUnit* unit, const char* kind, const char* text)
{
    if (g_hook != nullptr) g_hook(unit, kind, text);
}

void MovementObserveSearch(const CHLOUnit* unit, int32_t status)
{
    if (g_hook != nullptr) g_hook(unit, "search", RouterStatusName(status));
}

const char* RouterStatusName(int32_t status)
{
    static const char* const kNames[] = {"ROUTE_FOUND", "ROUTE_PARTIAL", "ROUTE_BUSY", "ROUTE_NONE"};
    return status >= 0 && status < 4 ? kNames[status] : "UNKNOWN";
}

const char* RouteStatusName(uint32_t status)
{
    static const char* const kNames[] = {"HAS_NO_ROUTE", "HAS_ROUTE", "INACTIVE", "WAITING_FOR_ROUTE", "FOLLOWING_ROUTE"};
    return status < 5 ? kNames[status] : "UNKNOWN";
}

const char* DestinationTypeName(int32_t type)
{
    static const char* const kNames[] = {"DESTINATION_MISCELLANEOUS", "DESTINATION_WAYPOINT", "DESTINATION_ROUTING_PATH_POINT"};
    return type >= 0 && type < 3 ? kNames[type] : "UNKNOWN";
}
