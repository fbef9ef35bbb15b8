/*
 * Small helpers through which the behaviours read the world and give simple orders. Clock, alarm
 * and waypoints come from global managers, and a missing alarm monitor or waypoint manager gives a
 * plain default instead of a failure. The orders go straight to the unit's action, route or script
 * speech. The helpers keep no state of their own, so they need no set order of calls. Objects are
 * saved by identifier, because a pointer means nothing after a reload.
 */
#include "ai/brain/BehaviourCommon.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "ai/DetectionMonitor.h"
#include "ai/nav/MovementObserver.h"
#include "objects/HLOGrunt.h"
#include "objects/Unit.h"
#include "player/LevelTable.h"
#include "player/ScriptOperations.h"
#include "world/NoiseEventManager.h"
#include "world/WaypointManager.h"

namespace brain {

uint32_t Now() { return GameMilliseconds(); }

bool AlarmOn() { return g_pDetectionMonitor != nullptr && g_pDetectionMonitor->alarmOn == 1; }

int32_t AlarmLevel() { return g_pDetectionMonitor != nullptr ? g_pDetectionMonitor->alarmLevel : 0; }

bool LevelActive() { return g_pLevelTable != nullptr; }

const NoiseEvent* HeldNoise(CHLOUnit& unit)
{
    unit.ForgetStaleNoise();
    return unit.GetHeardNoise();
}

int32_t NoiseFlags(const NoiseEvent& noise) { return noise.forced; }

CHLOUnit* NoiseSourceUnit(const NoiseEvent& noise)
{
    // Sources that are not units give null, which also keeps the cast valid.
    return noise.source != nullptr && noise.source->IsUnit() ? static_cast<CHLOUnit*>(noise.source) : nullptr;
}

int32_t IdOf(const CHLO* object) { return object != nullptr ? object->ID : -1; }

int32_t DisguiseFlag(const CHLO* object)
{
    return object != nullptr && object->Type == HLOT_SOLDIER ? DetectionUndisguised(object) : 0;
}

bool IsFriendly(const CHLO* subject, const CHLOUnit& observer)
{
    // A null subject counts as friendly too, so a missing object does not read as an enemy.
    if (subject == nullptr || !subject->IsUnit()) return true;
    return CHLOUnit::IsFriendlyTo(static_cast<const CHLOUnit*>(subject), &observer) != 0;
}

bool IsPlayerControlled(const CHLO* object)
{
    return object != nullptr && object->IsUnit() && static_cast<const CHLOUnit*>(object)->IsInState(1) != 0;
}

void Say(CHLOUnit& unit, int32_t speech, float range)
{
    Log(unit, "say", "%d", static_cast<int>(speech));
    ScriptOperations().UnitSay(unit.ID, speech, unit.SoundBank, range, nullptr);
}

void SetAIState(CHLOUnit& unit, int32_t action) { unit.SetAction(0, action); }

void StopAction(CHLOUnit& unit) { unit.SetAction(0, TURN_ON_SPOT_TO_BASE_ROTATION); }

void CancelMove(CHLOUnit& unit)
{
    unit.RouteDone = 1;
    unit.MoveInfo.ClearStatus();
}

FVEC3 PositionOf(const CHLO& object)
{
    FVEC3 p;
    object.GetPosition(&p);
    return p;
}

bool HasWaypoint(const CHLOUnit& unit)
{
    // The index is checked against both ends of the manager's list before the position is read;
    // PostOf relies on this when it dereferences the position.
    return unit.Waypoint >= 0 && g_pWaypointManager != nullptr && unit.Waypoint < g_pWaypointManager->GetCount() &&
           g_pWaypointManager->GetPosition(unit.Waypoint) != nullptr;
}

FVEC3 PostOf(const CHLOUnit& unit)
{
    if (HasWaypoint(unit)) return *g_pWaypointManager->GetPosition(unit.Waypoint);
    return unit.BasePosition;
}

float DistanceSq(const FVEC3& a, const FVEC3& b) { return Vec3LengthSq(Vec3Sub(a, b)); }

bool Faces(const CHLOUnit& unit, const FVEC3& point)
{
    const FVEC3 here = PositionOf(unit);
    FVEC3 rotation;
    unit.GetRotation(&rotation);
    const float dx = point.x - here.x, dz = point.z - here.z;
    // A point at the unit's own place has no direction and counts as faced.
    if (dx == 0.0f && dz == 0.0f) return true;
    // The heading is measured from +z towards +x, and the difference is folded into -180 to 180
    // before the test. With the point at -10 degrees and the unit turned to 355, the difference is
    // -365, fmod leaves -5, and the unit faces it.
    float off = std::atan2(dx, dz) * kRadiansToDegrees - rotation.y;
    off = std::fmod(off, 360.0f);
    if (off > 180.0f) off -= 360.0f;
    if (off < -180.0f) off += 360.0f;
    return std::fabs(off) <= 5.0f;
}

void Log(const CHLOUnit& unit, const char* kind, const char* format, ...)
{
    // Nobody listens in a plain run of the game: the line is not even formatted.
    if (GetMovementObserver() == nullptr && !EventLogOn()) return;
    // A longer text is cut to 159 characters and the terminator.
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    MovementObserve(&unit, kind, text);
}

void SaveObject(ByteWriter& out, const CHLO* object) { out.I32(IdOf(object)); }

CHLO* LoadObject(ByteReader& in) { return FindSavedObject(in.I32()); }

}  // namespace brain
