// One slot of the world's projectile pool: anything that flies without being a physics body, from
// bullets and tracer rounds to sparks and thrown debris. A launcher fills a _PROJECTILEINFO, gets
// the projectile from CProjectileManager::Fire and decides through its hooks what a hit does.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CEnvInstance;
class CHLO;
class CParticle;
class CProjectile;
class CProjectileManager;
class CTrail;
struct PropPiece;
struct _HITINFO;

// The per-frame hook, and the hit hook (given no hit when a life ends); hooks belong to the
// launcher and are saved by their save codes.
using ProjectileUpdateHook = void (*)(CProjectile* projectile);
using ProjectileHitHook = int32_t (*)(CProjectile* projectile, _HITINFO* hit);

// The launch description. Clear zeroes it whole before a caller fills it.
struct _PROJECTILEINFO {
    CEnvInstance* owner = nullptr;
    FVEC3 start;
    FVEC3 target;
    CHLO* targetObject = nullptr;
    float speed = 0.0f;      // units per second
    float heading = 0.0f;    // degrees: 0 along +z, 90 along +x
    float elevation = 0.0f;  // degrees, positive upward
    int32_t kind = 0;
    int32_t highArc = 0;
    uint32_t flags = 0;
    ProjectileHitHook hitHook = nullptr;
    ProjectileUpdateHook updateHook = nullptr;
    CHLO* userObject = nullptr;
    CHLO* shooter = nullptr;
    float trailRed = 0.0f, trailGreen = 0.0f, trailBlue = 0.0f, trailAlpha = 0.0f;

    void Clear() { *this = _PROJECTILEINFO{}; }
};

class CProjectile {
public:
    enum : int32_t {
        KIND_DIRECT = 99,
        KIND_STRAIGHT = 100,
        KIND_BALLISTIC_TO_TARGET = 101,
        KIND_BALLISTIC = 102,
        STATE_ACTIVE = 99,
        STATE_FREE = 100,
        STATE_HIT = 101,
    };
    enum : uint32_t {
        FLAG_TIMED = 0x1,
        FLAG_TRAIL = 0x2,
        // Not read by the manager: the prop pool's leave for a piece to bounce.
        FLAG_MAY_BOUNCE = 0x4,
        FLAG_SMOKE = 0x8,
        FLAG_COLLIDES = 0x10,
        FLAG_PASSES_OBJECTS = 0x40,
        FLAG_QUERY_BIT1 = 0x100,
        FLAG_FOLLOWS_TARGET = 0x400,
        FLAG_SPARES_SHOOTER = 0x1000,
        FLAG_SPARES_SIDE = 0x2000,
        FLAG_NO_REPEATED_HIT = 0x8000,
        FLAG_AFTERBURNER = 0x10000,
        FLAG_CARRIES_PIECE = 0x20000,
    };
    static constexpr uint8_t kNoLight = 255;

    bool IsFree() const { return state == STATE_FREE; }
    bool IsActive() const { return state == STATE_ACTIVE; }

    // Keeps the manager's counts: active on a free projectile raises the active count; free on
    // one that is not lowers the visited and active counts.
    void SetState(int32_t newState);
    // State hit, then the hit hook's answer (0 without one).
    int32_t OnHit(_HITINFO* hit);
    // Starts the flight again at the point (half a unit back along the incoming path) with the
    // speed scaled and the new angles; the end time stays.
    void Bounce(const FVEC3& point, float speedFactor, float newHeading, float newElevation);
    // Gives the projectile back before its end, from any state.
    void Release();
    void Clear();
    void DetachTrail();
    void DetachParticle();
    // A live, untimed particle already attached is killed first.
    void AttachParticle(CParticle* attached);
    // A timed life of the given length from the launch time.
    void SetLifetime(uint32_t ms)
    {
        flags |= FLAG_TIMED;
        lifetime = ms;
        endTime = launchTime + ms;
    }
    // Holds the light slot and marks its record owned.
    void SetLight(uint8_t slot);

    void MoveDirect(float arrivalRadiusSquared);
    void MoveBallistic(float gravity);

    // The user object as a game object (null when it carries a prop-pool piece) or as the piece.
    CHLO* UserObject() const;
    PropPiece* Piece() const;

    int32_t kind = 0;
    uint32_t flags = 0;
    FVEC3 position;
    FVEC3 previousPosition;
    CEnvInstance* zoneInstance = nullptr;
    FVEC3 origin;
    FVEC3 target;
    CHLO* targetObject = nullptr;
    float elevation = 0.0f;
    float heading = 0.0f;
    float speed = 0.0f;
    uint32_t flightStart = 0;
    uint32_t launchTime = 0;
    uint32_t endTime = 0;
    float targetHeight = 0.0f;
    float horizontalSpeed = 0.0f;
    float verticalSpeed = 0.0f;
    float gravityScale = 1.0f;
    uint32_t lifetime = 0;
    float squaredDistance = 0.0f;
    // Red, blue, green, alpha: the order the save block keeps.
    float trailColour[4] = {};
    ProjectileHitHook hitHook = nullptr;
    ProjectileUpdateHook updateHook = nullptr;
    // A CHLO, or a PropPiece under FLAG_CARRIES_PIECE.
    void* userObject = nullptr;
    CHLO* shooter = nullptr;
    CParticle* particle = nullptr;
    CTrail* trail = nullptr;
    CHLO* lastHit = nullptr;
    int32_t state = STATE_FREE;
    uint8_t lightSlot = kNoLight;
    // The pool this slot belongs to (its counts, clock and world).
    CProjectileManager* manager = nullptr;

private:
    // The world cast of one step; true when it hit. Position becomes the hit point.
    bool CastStep(uint32_t queryFlags, _HITINFO** hit);
};

// The direction reflected off the hit polygon, as heading and elevation in degrees, for a
// projectile coming from the given point (callers pass its previous position).
void ComputeBounceDirection(_HITINFO& hit, const FVEC3& from, float& heading, float& elevation);
