/*
 * Sends movement events of units to an optional hook and, while the event log is on, to an "ai"
 * log line. Search results pass through MovementObserve directly, while MovementLogUnit first
 * compares a unit with the caller's snapshot and passes on only the differences. The hook is a
 * single shared pointer that a new one replaces, and the name functions turn status numbers into
 * the words reported.
 */
#include "ai/nav/MovementObserver.h"

#include <cmath>
#include <cstdio>

#include "Core/EventLog.h"
#include "objects/Unit.h"

namespace {
MovementObserverHook g_hook = nullptr;
}

void SetMovementObserver(MovementObserverHook hook) { g_hook = hook; }
MovementObserverHook GetMovementObserver() { return g_hook; }

namespace {
// The unit's script name, else "#id".
const char* UnitLogName(const CHLOUnit* unit, char* buffer, size_t size)
{
    // The result points at a literal, the unit's own string or the caller's buffer, so it must be
    // used while both unit and buffer live.
    if (unit == nullptr) return "-";
    if (!unit->ScriptName.empty()) return unit->ScriptName.c_str();
    std::snprintf(buffer, size, "#%d", unit->ID);
    return buffer;
}
}  // namespace

void MovementObserve(const CHLOUnit* unit, const char* kind, const char* text)
{
    // The hook comes before the log test, so an installed hook gets events even with the log off.
    if (g_hook != nullptr) g_hook(unit, kind, text);
    if (!EventLogOn()) return;
    char name[24];
    FVEC3 at{};
    if (unit != nullptr) unit->GetPosition(&at);
    EventLogLine("ai", "%s %s %s at %d %d %d", UnitLogName(unit, name, sizeof name), kind, text,
                 static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)), static_cast<int>(std::lround(at.z)));
}

void MovementObserveSearch(const CHLOUnit* unit, int32_t status)
{
    if (g_hook == nullptr && !EventLogOn()) return;
    MovementObserve(unit, "search", RouterStatusName(status));
}

void MovementLogUnit(const CHLOUnit* unit, MovementLogSnapshot& snapshot)
{
    // With neither hook nor log the snapshot stays as it was, so the first call after one is
    // switched on reports the difference built up meanwhile.
    if (unit == nullptr || (g_hook == nullptr && !EventLogOn())) return;
    // No target gives -1, which differs from the snapshot's starting -2, so a first comparison
    // writes a target line even for a unit without one.
    const int32_t target = unit->PrimaryTarget != nullptr ? unit->PrimaryTarget->ID : -1;
    const uint32_t status = unit->MoveInfo.GetStatus();
    const uint32_t length = unit->MoveInfo.GetLength();
    char text[160];
    if (unit->Action != snapshot.action) {
        std::snprintf(text, sizeof text, "Action : %s", UnitActionName(unit->Action));
        MovementObserve(unit, "action", text);
    }
    if (status != snapshot.routeStatus || length != snapshot.routeLength) {
        const FVEC3& to = unit->MoveInfo.GetDestination();
        std::snprintf(text, sizeof text, "%s length %u to %ld %ld %ld", RouteStatusName(status), length, std::lround(to.x),
                      std::lround(to.y), std::lround(to.z));
        MovementObserve(unit, "route", text);
    }
    if (unit->DestinationKind != snapshot.destinationType) MovementObserve(unit, "destination", DestinationTypeName(unit->DestinationKind));
    if (unit->MoveMode != snapshot.moveMode) {
        std::snprintf(text, sizeof text, "%d", unit->MoveMode);
        MovementObserve(unit, "mode", text);
    }
    if (unit->Alertness != snapshot.alertness) MovementObserve(unit, "alertness", UnitAlertnessName(unit->Alertness));
    if (target != snapshot.target) {
        std::snprintf(text, sizeof text, "%d", target);
        MovementObserve(unit, "target", text);
    }
    // Stored last, because the comparisons above need the old values.
    snapshot = MovementLogSnapshot{unit->Action, status, length, unit->DestinationKind, unit->MoveMode, unit->Alertness, target};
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
