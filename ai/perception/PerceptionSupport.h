// Small shared answers of the perception code: the alarm, the distance beyond which nothing is
// seen, whether a unit is out of action, the candidate statistics of the enemy scan.
#pragma once

#include <cstdint>

class CHLO;
class CHLOUnit;
class CHLOGrunt;
class CEnvInstance;
struct FVEC3;

// The game-wide switch that holds every unit's reaction to distractions and shots (the level
// scripts set it); a unit's own flag 0x80 does the same for that unit.
extern int32_t IgnoreDistractionsSwitch;

namespace perception {

// A hold begins (a strangle, a dog's seizure): the HUD's hold bar measures the held unit's life
// against this life, kept as a 16-bit whole number, which is answered.
int32_t SetHUDHoldReference(float life);

// The distance beyond which no unit sees anything and objects may skip their detailed update: the
// environment's value (this default without an environment).
constexpr float kProcessingDistance = 20000.0f;
float ProcessingDistance();
// The detection monitor's alarm flag (0 without a monitor).
int32_t AlarmOn();
// A unit out of action: dead or stunned.
int IsIncapacitated(const CHLOUnit* unit);
// The soldier is the gunner of its vehicle.
int IsGunner(const CHLOGrunt* soldier);
// Bounds of the enemy scan's shared candidate list, and what was left out beyond it.
constexpr int kEnemyCandidates = 32;
struct PerceptionStats {
    uint32_t candidatesDropped = 0;
    uint32_t sightCacheHits = 0;
    uint32_t sightCacheMisses = 0;
    uint32_t rays = 0;
};
extern PerceptionStats g_perceptionStats;

// The values of one line-of-sight test, in the order of its steps, for tools that explain an
// answer (filled while g_sightTrace points at one).
struct SightTrace {
    // The step that answered 0 (0 when the target was seen): 1 mission over, 2 distance, 3 hidden
    // in a vehicle, 4 no eye, 6 zones, 7 range, 8 view cone, 10 the ray.
    int failedStep = 0;
    float distance = 0.0f, processingDistance = 0.0f;
    float eye[3] = {}, point[3] = {}, angles[3] = {};
    int sameZone = 1, zoneReached = 1;
    float sightRange = 0.0f, visibility = 1.0f, pointDistance = 0.0f;
    float fieldOfView = 0.0f, verticalFieldOfView = 0.0f;
    int coneTested = 0, inCone = 0;
    int rayCast = 0, rayClear = 0, hitOwnerId = -1, fromCache = 0;
    int answer = 0;
};
extern SightTrace* g_sightTrace;

// Hides an instance from ray casts for the life of the guard and puts its visibility back as it
// was: a unit casting from inside its own body (or its vehicle) must not strike itself.
class HiddenFromRays {
public:
    explicit HiddenFromRays(CEnvInstance* instance);
    ~HiddenFromRays();
    HiddenFromRays(const HiddenFromRays&) = delete;
    HiddenFromRays& operator=(const HiddenFromRays&) = delete;

private:
    CEnvInstance* m_instance;
    int m_was = 1;
};

// Whether a ray from one soldier to another reaches it: the caster's own body is out of the cast,
// and a cast stopped by the target's own body (its hit boxes) has reached it.
bool RayReaches(const CHLOUnit* caster, const CHLO* target, CEnvInstance* zone, const FVEC3& from, const FVEC3& to,
                uint32_t flags);

}  // namespace perception
