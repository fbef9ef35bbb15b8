// The projectile block of a saved game as the restore chain reads it, after the trail and
// particle pools it links into, with a record count picked by the input; then a few frames of
// the restored flights (with every cast hitting, to run the hooks' paths) and a save of them.
#include "FuzzSupport.h"

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/TimeSource.h"
#include "world/HitInfo.h"
#include "world/ParticleKind.h"
#include "world/ParticleManager.h"
#include "world/ProjectileManager.h"
#include "world/TrailManager.h"

namespace fuzz_projectile_block {

_HITINFO g_hit;

int HitEverything(CEnvInstance* /*zone*/, const FVEC3& /*from*/, const FVEC3& to, uint32_t /*flags*/,
                  FVEC3* point, _HITINFO** hit, CEnvInstance** /*zoneOut*/)
{
    g_hit = _HITINFO{};
    g_hit.hitPoint = to;
    if (point != nullptr) *point = to;
    *hit = &g_hit;
    return 0;
}

}  // namespace fuzz_projectile_block

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const uint32_t count = input.Byte() % 64;
    const bool casts = (input.Byte() & 1) != 0;

    CHandTimeSource source;
    CClock clock(&source);
    clock.AdvanceMs(1000);
    CLinearBuffer arena(CTrailManager::kDefaultCapacity * sizeof(CTrail) +
                            CParticleManager::kDefaultCapacity * sizeof(CParticle) +
                            CProjectileManager::kDefaultCapacity * sizeof(CProjectile) + 256,
                        "fuzz projectiles");
    CTrailManager trails(CTrailManager::kDefaultCapacity, &clock);
    CParticleManager particles(g_particleKinds, CParticleManager::kDefaultCapacity * sizeof(CParticle), &clock);
    CProjectileManager projectiles(CProjectileManager::kDefaultCapacity, CProjectileManager::kDefaultGravity, &clock);
    CTrailManager* savedTrails = g_pTrailManager;
    CParticleManager* savedParticles = g_pParticleManager;
    CProjectileManager* savedProjectiles = g_pProjectileManager;
    g_pTrailManager = &trails;
    g_pParticleManager = &particles;
    g_pProjectileManager = &projectiles;
    trails.Allocate(&arena);
    particles.Allocate(&arena);
    projectiles.Allocate(&arena);
    projectiles.SetCast(casts ? &fuzz_projectile_block::HitEverything : nullptr);

    ByteReader in(input.Rest(), input.RestSize());
    projectiles.Restore(in, count);
    for (int frame = 0; frame < 4; ++frame) {
        clock.AdvanceMs(40);
        projectiles.Update();
        trails.Update();
        projectiles.CallUpdateHooks();
        particles.Update();
    }
    ByteWriter out;
    projectiles.Save(out, CProjectileManager::kDefaultCapacity);

    projectiles.ForgetProjectiles();
    g_pTrailManager = savedTrails;
    g_pParticleManager = savedParticles;
    g_pProjectileManager = savedProjectiles;
    return 0;
}
