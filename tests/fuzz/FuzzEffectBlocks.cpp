// The effect blocks of a saved game as the restore chain reads them: trails, particles and
// emitters, with record counts picked by the input; then a few frames of the restored effects
// and a save of them.
#include "FuzzSupport.h"

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/TimeSource.h"
#include "world/EmitterManager.h"
#include "world/ParticleKind.h"
#include "world/ParticleManager.h"
#include "world/TrailManager.h"

// Loads trails, particles and emitters from one input, runs them for four frames and saves them
// again. The managers are locals published through the globals for the length of the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    // The first three bytes give the counts: up to 39 trails, 254 particles and 47 emitters,
    // whatever amount of data follows.
    const uint32_t trailCount = input.Byte() % 40;
    const uint32_t particleCount = input.Byte() % 255;
    const uint32_t emitterCount = input.Byte() % 48;

    CHandTimeSource source;
    CClock clock(&source);
    clock.AdvanceMs(1000);
    // One arena holds both pools at full capacity, with 256 bytes to spare. It is declared before
    // the managers, so it is destroyed after them.
    CLinearBuffer arena(CTrailManager::kDefaultCapacity * sizeof(CTrail) +
                            CParticleManager::kDefaultCapacity * sizeof(CParticle) + 256,
                        "fuzz effects");
    CTrailManager trails(CTrailManager::kDefaultCapacity, &clock);
    CParticleManager particles(g_particleKinds, CParticleManager::kDefaultCapacity * sizeof(CParticle), &clock);
    CEmitterManager emitters;
    CTrailManager* savedTrails = g_pTrailManager;
    CParticleManager* savedParticles = g_pParticleManager;
    CEmitterManager* savedEmitters = g_pEmitterManager;
    g_pTrailManager = &trails;
    g_pParticleManager = &particles;
    g_pEmitterManager = &emitters;
    trails.Allocate(&arena);
    particles.Allocate(&arena);

    // One reader serves all three loads, so their order decides which bytes each block gets.
    ByteReader in(input.Rest(), input.RestSize());
    trails.Restore(in, trailCount);
    particles.Load(in, particleCount);
    emitters.RestoreActive();
    emitters.Load(in, emitterCount);
    for (int frame = 0; frame < 4; ++frame) {
        clock.AdvanceMs(40);
        trails.Update();
        particles.Update();
        emitters.Update(clock.GetFrameTime());
        for (uint32_t i = 0; i < trails.GetCapacity(); ++i) {
            // Slots still in use get one point a frame, with x going from 0 to 3, so restored
            // trails also grow.
            CTrail* t = trails.Trail(i);
            if (!t->IsFree()) t->AddPoint(FVEC3{static_cast<float>(frame), 0.0f, 0.0f});
        }
    }
    ByteWriter out;
    trails.Save(out, CTrailManager::kDefaultCapacity);
    particles.Save(out, CParticleManager::kDefaultCapacity);
    emitters.Save(out, static_cast<uint32_t>(emitters.GetCount()));

    // The managers die on return, so the globals must be put back or they would dangle into the
    // next run.
    g_pTrailManager = savedTrails;
    g_pParticleManager = savedParticles;
    g_pEmitterManager = savedEmitters;
    return 0;
}
