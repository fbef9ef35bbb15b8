// Stand-in for the projectile manager (its launch description, Fire and the projectile's lifetime
// and trail) until the effects land: the physics code calls it under the owners' names. It keeps 50
// projectile records that never move, records every launch for the tests and reports once per run
// that effects are stand-ins. The real owners delete it.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Vector.h"

class CEnvInstance;
class CParticle;
class CProjectile;
struct PropPiece;
struct _HITINFO;

// A projectile's per-frame hook and its hit hook (called without a hit when a timed life ends).
using ProjectileUpdateHook = void (*)(CProjectile* projectile);
using ProjectileHitHook = void (*)(CProjectile* projectile, _HITINFO* hit);

struct _PROJECTILEINFO {
    CEnvInstance* owner = nullptr;
    FVEC3 position;
    float heading = 0.0f;    // degrees
    float elevation = 0.0f;  // degrees
    float speed = 0.0f;      // world units per second
    int32_t kind = 0;
    uint32_t flags = 0;
    float trailColour[4] = {0, 0, 0, 0};
    ProjectileUpdateHook updateHook = nullptr;
    ProjectileHitHook hitHook = nullptr;
};

class CProjectile {
public:
    static constexpr uint32_t kFlagTrail = 0x2;
    static constexpr uint32_t kFlagMayBounce = 0x4;
    static constexpr uint32_t kFlagCarriesPiece = 0x20000;
    static constexpr uint32_t kFlagTimed = 0x1000000;

    // Expiry = launch time + lifetime; the timed flag is set.
    void SetLifetime(uint32_t milliseconds);
    bool HasTrail() const { return (info.flags & kFlagTrail) != 0; }
    void SetTrailWidth(float width) { trailWidth = width; }
    void AddTrailFlags(uint32_t flags) { trailFlags |= flags; }
    // Frees the record, dropping its trail and killing its particle; the piece it carries is not
    // told (its owner already knows).
    void Release();
    // Ends the trail here; the trail flag is cleared so that a bounce starts no new one.
    void DetachTrail();
    // The direction reflected about the world-space normal of the surface hit.
    void ComputeBounceDirection(const FVEC3& normal);
    // Sets off again along the current direction at the given speed.
    void Bounce(float newSpeed);
    void AttachParticle(CParticle* attached) { particle = attached; }
    // Unlinks the particle, which lives on by itself.
    void DetachParticle() { particle = nullptr; }

    _PROJECTILEINFO info;
    bool inUse = false;
    uint32_t launchTime = 0;
    uint32_t lifetime = 0;
    uint32_t expiry = 0;
    uint32_t stateFlags = 0;
    float trailWidth = 100.0f;
    uint32_t trailFlags = 0;
    FVEC3 previousPosition;
    FVEC3 direction{0.0f, 0.0f, 1.0f};
    CParticle* particle = nullptr;
    PropPiece* piece = nullptr;
    int bounces = 0;
};

class CProjectileManager {
public:
    static constexpr int kCapacity = 50;

    // The first free record, launched from the description; null when all are in flight.
    CProjectile* Fire(const _PROJECTILEINFO& info);
    void Reset();
    int IndexOf(const CProjectile* projectile) const;
    CProjectile* At(int index);
    const std::vector<_PROJECTILEINFO>& Launches() const { return m_launches; }

private:
    CProjectile m_records[kCapacity];
    std::vector<_PROJECTILEINFO> m_launches;
};

// The one projectile manager the physics code launches through.
CProjectileManager& DynProjectileManager();
