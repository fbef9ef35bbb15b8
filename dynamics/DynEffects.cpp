/*
 * Hands out projectile records from a fixed array and keeps a separate log of launch descriptions.
 * Fire claims a free record, and Release returns it by resetting it to its defaults, which clears
 * inUse. Between the two, callers adjust the record directly, and no code here advances its
 * position or ends it when it expires.
 */
#include "dynamics/DynEffects.h"

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "world/Particle.h"

// Counts from launchTime, which Fire sets, so it must follow Fire: a launch at 12000 with 3000
// expires at 15000.
void CProjectile::SetLifetime(uint32_t milliseconds) {
    lifetime = milliseconds;
    expiry = launchTime + milliseconds;
    stateFlags |= kFlagTimed;
}

void CProjectile::Release() {
    // The particle must be killed before the reset below, which drops the pointer to it.
    if (particle != nullptr) particle->Kill();
    *this = CProjectile{};
}

void CProjectile::DetachTrail() { info.flags &= ~kFlagTrail; }

// The normal must have unit length. Direction (0.6, -0.8, 0) against normal (0, 1, 0) gives along
// = -0.8 and a result of (0.6, 0.8, 0).
void CProjectile::ComputeBounceDirection(const FVEC3& normal) {
    const float along = Vec3Dot(direction, normal);
    direction = FVEC3{direction.x - 2.0f * along * normal.x, direction.y - 2.0f * along * normal.y,
                      direction.z - 2.0f * along * normal.z};
}

void CProjectile::Bounce(float newSpeed) {
    info.speed = newSpeed;
    ++bounces;
}

CProjectile* CProjectileManager::Fire(const _PROJECTILEINFO& info) {
    static bool reported = false;
    if (!reported) {
        DebugMessage("effects: projectiles are stand-ins; nothing is launched or drawn");
        reported = true;
    }
    MEM_OWNER("DynEffects", "CProjectileManager::Fire");
    // Logged before the search, so a launch counts even when no record is free and null is
    // returned.
    m_launches.push_back(info);
    for (CProjectile& record : m_records) {
        if (!record.inUse) {
            record = CProjectile{};
            record.inUse = true;
            record.info = info;
            record.launchTime = GameMilliseconds();
            record.previousPosition = info.position;
            return &record;
        }
    }
    return nullptr;
}

void CProjectileManager::Reset() {
    for (CProjectile& record : m_records) {
        record = CProjectile{};
    }
    m_launches.clear();
}

// Null or a pointer outside the array gives -1; the third record gives 2.
int CProjectileManager::IndexOf(const CProjectile* projectile) const {
    if (projectile < m_records || projectile >= m_records + kCapacity) {
        return -1;
    }
    return static_cast<int>(projectile - m_records);
}

CProjectile* CProjectileManager::At(int index) {
    return index >= 0 && index < kCapacity ? &m_records[index] : nullptr;
}

CProjectileManager& DynProjectileManager() {
    static CProjectileManager manager;
    return manager;
}
