// The world's projectile pool: a fixed number of projectiles carved from the level's heap at each
// level load, launched by Fire, stepped once per game frame by kind (straight at a point, along
// angles, on ballistic arcs), optionally cast against the world, with their trails, lights,
// smoke and afterburner flames kept up to date. Nothing is allocated during play.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/Vector.h"
#include "world/Projectile.h"

class ByteReader;
class ByteWriter;
class CClock;
class CEnvInstance;
class CLights;
class CLinearBuffer;
struct BSPHERE;

// Hooks to their one-byte save codes and back (100.. for the game's savable callbacks, 0xFF
// none); the game initialiser installs them.
struct ProjectileHookCodes {
    uint8_t (*hitToCode)(ProjectileHitHook hook) = nullptr;
    ProjectileHitHook (*codeToHit)(uint8_t code) = nullptr;
    uint8_t (*updateToCode)(ProjectileUpdateHook hook) = nullptr;
    ProjectileUpdateHook (*codeToUpdate)(uint8_t code) = nullptr;
};

// The world cast a colliding projectile makes each step, with CEnvironment::CastRay's arguments
// and answer (0 when something was hit, the result then given; non-zero for a clear path);
// replaceable so that tools and tests can fly projectiles without a loaded world.
using ProjectileCast = int (*)(CEnvInstance* zone, const FVEC3& from, const FVEC3& to, uint32_t queryFlags,
                               FVEC3* worldPoint, _HITINFO** hit, CEnvInstance** zoneOut);

class CProjectileManager {
public:
    static constexpr uint32_t kDefaultCapacity = 50;
    static constexpr float kDefaultGravity = 981.0f;
    static constexpr float kArrivalRadiusSquared = 10.0f;
    static constexpr uint32_t kLastHookSlot = 10000;
    static constexpr size_t kRecordSize = 156;

    CProjectileManager(uint32_t capacity, float gravity, const CClock* clock);
    CProjectileManager(const CProjectileManager&) = delete;
    CProjectileManager& operator=(const CProjectileManager&) = delete;

    // Takes the projectiles from the level's heap and frees them all; false when it lacks room,
    // and then every operation is a no-op (Fire answers null).
    bool Allocate(CLinearBuffer* arena);
    // Drops the array without releasing it: the heap is reset by the level's end.
    void ForgetProjectiles() { m_projectiles = nullptr; }
    // Frees every projectile, then resets the prop pool.
    void Reset();

    // A launched projectile, or null while the game clock is stopped or every slot is in use.
    CProjectile* Fire(const _PROJECTILEINFO& info);
    // The step of one game frame (nothing while the clock is stopped).
    void Update();
    void CallUpdateHooks();
    // The first colliding projectile with a shooter other than the given one whose last step
    // touches the sphere.
    bool FindProjectileInSphere(const BSPHERE& sphere, const CHLO* shooter, CProjectile** found);

    // The save block: count records of kRecordSize bytes (a free slot is its state byte and
    // zeros). Restore frees the pool, restores min(count, capacity) records, checking every
    // value (a bad record leaves its slot free or its link null, with a report) and always moves
    // the reader on by count records.
    bool Save(ByteWriter& out, uint32_t count) const;
    void Restore(ByteReader& in, uint32_t count);

    void SetHookCodes(const ProjectileHookCodes& codes) { m_codes = codes; }
    void SetCast(ProjectileCast cast) { m_cast = cast; }
    // The light set whose slots projectiles carry (the environment's when not set).
    void SetLights(CLights* lights) { m_lights = lights; }
    CLights* GetLights() const;

    int32_t IndexOf(const CProjectile* projectile) const;
    CProjectile* Projectile(uint32_t index) const
    {
        return m_projectiles != nullptr && index < m_capacity ? &m_projectiles[index] : nullptr;
    }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetCursor() const { return m_cursor; }
    uint32_t GetActiveCount() const { return m_activeCount; }
    uint32_t GetVisitedCount() const { return m_visitedCount; }
    uint32_t GetBallisticCount() const { return m_ballisticCount; }
    float GetGravity() const { return m_gravity; }
    uint32_t NowMs() const;
    float FrameTime() const;
    bool ClockRunning() const;
    int Cast(CEnvInstance* zone, const FVEC3& from, const FVEC3& to, uint32_t queryFlags, FVEC3* worldPoint,
             _HITINFO** hit, CEnvInstance** zoneOut) const;

    // Used by CProjectile::SetState.
    void ProjectileActivated() { ++m_activeCount; }
    void ProjectileFreed()
    {
        if (m_visitedCount > 0) --m_visitedCount;
        if (m_activeCount > 0) --m_activeCount;
    }

private:
    CProjectile* TakeFree();
    void SolveBallisticToTarget(CProjectile& p, const _PROJECTILEINFO& info, float& speed) const;
    void StepActive(CProjectile& p);
    void CleanUpHit(CProjectile& p);
    void PuffSmoke(const CProjectile& p) const;
    void BurnAfterburner(const CProjectile& p) const;
    bool RestoreRecord(ByteReader& in, CProjectile& p, uint32_t index);

    const CClock* m_clock = nullptr;
    CProjectile* m_projectiles = nullptr;
    uint32_t m_cursor = 0;
    uint32_t m_capacity = 0;
    float m_gravity = kDefaultGravity;
    float m_arrivalRadiusSquared = kArrivalRadiusSquared;
    uint32_t m_ballisticCount = 0;
    uint32_t m_visitedCount = 0;
    uint32_t m_activeCount = 0;
    ProjectileHookCodes m_codes;
    ProjectileCast m_cast = nullptr;
    CLights* m_lights = nullptr;
};

// The slot the running update, hook pass or sphere search is at; read by the life fraction.
extern CProjectile* g_pCurrentProjectile;
// For the current projectile with the timed flag, (now - launch) / lifetime while the lifetime
// covers the elapsed time; 1.0 otherwise.
inline float CurrentProjectileLifeFraction() {
    const CProjectile* p = g_pCurrentProjectile;
    if (p == nullptr || p->manager == nullptr || (p->flags & CProjectile::FLAG_TIMED) == 0) return 1.0f;
    const uint32_t elapsed = p->manager->NowMs() - p->launchTime;
    if (p->lifetime < elapsed || p->lifetime == 0) return 1.0f;
    return static_cast<float>(elapsed) / static_cast<float>(p->lifetime);
}

// The world's projectile pool; null before start-up and after shut-down.
extern CProjectileManager* g_pProjectileManager;
