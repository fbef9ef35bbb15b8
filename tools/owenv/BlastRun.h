// A blast raised in a loaded world with stepped time, described frame by frame as text: owenv
// blast prints it, and the tests read it on worlds of their own. The run brings its own clock,
// particle ring, blast ring and noise record and puts the program's back when it ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "Core/Clock.h"
#include "Core/CrtRandom.h"
#include "Core/MemBuffers.h"
#include "Core/RandomTables.h"
#include "Core/TimeSource.h"
#include "world/BlastManager.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "world/NoiseEventManager.h"
#include "world/ParticleManager.h"
#include "world/ProjectileManager.h"

namespace blastrun {

struct Options {
    FVEC3 position;
    float radius = 0.0f;
    float damage = 0.0f;
    uint32_t flags = 0x530A;  // a grenade's: damaging, flash, units, debris, late puffs, sound
    float seconds = 2.0f;
    uint32_t seed = 1;
};

constexpr uint32_t kFrameMs = 50;
constexpr uint32_t kParticleSlots = 250;

// One line per 50 ms frame: the spread, and what the frame added of instances damaged, panes
// shattered, particles made, projectiles thrown and noise posted, and the shards in use.
inline std::string Run(CEnvironment& environment, CEnvInstance* zone, const Options& options) {
    CHandTimeSource source;
    CClock clock(&source);
    clock.AdvanceMs(1000);
    CLinearBuffer arena(kParticleSlots * sizeof(CParticle) + 64 * 1024, "blast run");
    CParticleManager particles(g_particleKinds, kParticleSlots * sizeof(CParticle), &clock);
    CBlastManager blasts(CBlastManager::kDefaultCapacity);
    CNoiseEventManager noise(20);
    CProjectileManager projectiles(CProjectileManager::kDefaultCapacity, CProjectileManager::kDefaultGravity, &clock);
    CProjectileManager* savedProjectiles = g_pProjectileManager;
    g_pProjectileManager = &projectiles;
    CParticleManager* savedParticles = g_pParticleManager;
    CBlastManager* savedBlasts = g_pBlastManager;
    CNoiseEventManager* savedNoise = g_pNoiseEventManager;
    CEnvironment* savedEnvironment = g_pEnvironment;
    g_pParticleManager = &particles;
    g_pBlastManager = &blasts;
    g_pNoiseEventManager = &noise;
    g_pEnvironment = &environment;
    std::string text;
    if (!particles.Allocate(&arena) || !blasts.Create(&arena) || !noise.Create(&arena) ||
        !projectiles.Allocate(&arena)) {
        text = "no room for the particle, blast, noise and projectile rings\n";
    } else {
        blasts.SetClock(&clock);
        SeedRandomTables(options.seed);
        CrtSrand(options.seed);
        const int index = blasts.AddBlast(options.position, zone, options.radius, options.damage, nullptr, 0,
                                          options.flags, nullptr, 0.0f, 0.0f, nullptr);
        CGlazier* glass = environment.GetGlassManager();
        const int frames = options.seconds > 0.0f ? static_cast<int>(options.seconds * 1000.0f / kFrameMs) : 0;
        BlastCounters before = blasts.Counters();
        char line[256];
        for (int frame = 1; frame <= frames; ++frame) {
            clock.AdvanceMs(kFrameMs);
            blasts.Update();
            if (glass != nullptr) glass->Update(clock.GetFrameTime());
            projectiles.Update();
            particles.Update();
            const BlastCounters& now = blasts.Counters();
            const Blast* blast = index >= 0 ? blasts.GetBlast(static_cast<uint32_t>(index)) : nullptr;
            std::snprintf(line, sizeof line,
                          "frame %d spread %.1f instances %u panes %u shards %d particles %u projectiles %u noise %u\n",
                          frame, blast != nullptr ? static_cast<double>(blast->spread) : 0.0,
                          now.instancesDamaged - before.instancesDamaged, now.panesShattered - before.panesShattered,
                          glass != nullptr ? glass->CountShardsInUse() : 0, now.particlesMade - before.particlesMade,
                          now.projectilesThrown - before.projectilesThrown, now.noisePosted - before.noisePosted);
            text += line;
            before = now;
        }
    }
    blasts.Forget();
    particles.ForgetParticles();
    projectiles.ForgetProjectiles();
    g_pProjectileManager = savedProjectiles;
    g_pParticleManager = savedParticles;
    g_pBlastManager = savedBlasts;
    g_pNoiseEventManager = savedNoise;
    g_pEnvironment = savedEnvironment;
    return text;
}

}  // namespace blastrun
