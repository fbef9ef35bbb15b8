#include "world/WorldStandIn.h"

#include "Core/ServiceTrace.h"

void UpdateSwitchManager() { TraceStandInCall("world", "CSwitchManager::Update"); }
void UpdateSkyVisibility() { TraceStandInCall("world", "CSky::Visibility"); }
void UpdateEffectPools() { TraceStandInCall("world", "EffectPools::Update"); }
void MoveProjectiles() { TraceStandInCall("world", "CProjectileManager::Move"); }
void ClearEffectPools() { TraceStandInCall("world", "EffectPools::Clear"); }
void DrawTracers() { TraceStandInCall("world", "CTracerManager::Draw"); }
void DrawParticles() { TraceStandInCall("world", "CParticleManager::Draw"); }

std::vector<StandInProjectile> g_standInProjectiles;

bool FindProjectileInSphere(const BSPHERE& sphere, const CHLO* shooter, const StandInProjectile** out) {
    TraceStandInCall("world", "CProjectileManager::FindProjectileInSphere");
    for (const StandInProjectile& projectile : g_standInProjectiles) {
        if ((projectile.flags & 0x10u) == 0 || projectile.shooter == nullptr || projectile.shooter == shooter) continue;
        if (!sphere.TouchesSegment(projectile.previousPosition, projectile.position)) continue;
        if (out) *out = &projectile;
        return true;
    }
    return false;
}
