// What the behaviours share: the clock, the alarm, the level's questions, a unit's speech, the
// held noise read safely, and the small orders (stop, hold, cancel a move) every family gives.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class ByteReader;
class ByteWriter;
class CHLO;
class CHLOUnit;
struct NoiseEvent;

namespace brain {

// Flags words of a noise record.
constexpr int32_t kNoiseDuck = 0x1;
constexpr int32_t kNoiseLoud = 0x1;
constexpr int32_t kNoiseAlarm = 0x2;
constexpr int32_t kNoiseInvestigate = 0x8;

uint32_t Now();
bool AlarmOn();
int32_t AlarmLevel();
bool LevelActive();
// The unit's held noise after stale ones are forgotten (a ring record reused since it was heard
// is no noise); null when it holds none.
const NoiseEvent* HeldNoise(CHLOUnit& unit);
int32_t NoiseFlags(const NoiseEvent& noise);
CHLOUnit* NoiseSourceUnit(const NoiseEvent& noise);
// The identifier of an object, -1 for none.
int32_t IdOf(const CHLO* object);
// 1 when the object is a soldier whose uniform class is below the monitor's disguise threshold.
int32_t DisguiseFlag(const CHLO* object);
// Whether the subject counts as friendly to the observer (a non-unit subject counts as friendly).
bool IsFriendly(const CHLO* subject, const CHLOUnit& observer);
bool IsPlayerControlled(const CHLO* object);
// The unit says a line (range 600 or 800) through the script operations' unit speech.
void Say(CHLOUnit& unit, int32_t speech, float range = 600.0f);
// SetAIState: the action set unless the unit is stuck whilst routing.
void SetAIState(CHLOUnit& unit, int32_t action);
// StopAction: the unit stops and turns back to its base rotation.
void StopAction(CHLOUnit& unit);
// The unit's current move given up: its route done and the route status cleared.
void CancelMove(CHLOUnit& unit);
// Whether the unit's waypoint names a waypoint of the level.
bool HasWaypoint(const CHLOUnit& unit);
// The unit's post: its current waypoint's position, else its base position.
FVEC3 PostOf(const CHLOUnit& unit);
FVEC3 PositionOf(const CHLO& object);
float DistanceSq(const FVEC3& a, const FVEC3& b);
// A noise within 5 degrees of the unit's heading (a 10-degree field).
bool Faces(const CHLOUnit& unit, const FVEC3& point);
// A line for the event log: "<frame> ai UNIT KIND TEXT".
void Log(const CHLOUnit& unit, const char* kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Saved objects by identifier (-1 for none).
void SaveObject(ByteWriter& out, const CHLO* object);
CHLO* LoadObject(ByteReader& in);

}  // namespace brain
