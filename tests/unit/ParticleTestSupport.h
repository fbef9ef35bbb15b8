// A particle ring of its own for a test: an arena, a hand-stepped game clock and the manager,
// installed as the world's ring for the test's life.
#pragma once

#include <memory>

#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "world/ParticleManager.h"

struct TestParticleRing {
    explicit TestParticleRing(uint32_t capacity = CParticleManager::kDefaultCapacity)
    {
        MEM_OWNER("TestParticleRing", "arena");
        arena = std::make_unique<CLinearBuffer>(capacity * sizeof(CParticle) + 64, "particles");
        clock = std::make_unique<CClock>(&source);
        clock->AdvanceMs(1000);
        manager = std::make_unique<CParticleManager>(g_particleKinds, capacity * sizeof(CParticle), clock.get());
        saved = g_pParticleManager;
        g_pParticleManager = manager.get();
        manager->Allocate(arena.get());
    }
    ~TestParticleRing() { g_pParticleManager = saved; }
    TestParticleRing(const TestParticleRing&) = delete;
    TestParticleRing& operator=(const TestParticleRing&) = delete;

    // One frame of the given length, then the ring's update.
    void Step(uint32_t ms)
    {
        clock->AdvanceMs(ms);
        manager->Update();
    }
    CParticleManager& operator*() { return *manager; }
    CParticleManager* operator->() { return manager.get(); }

    CHandTimeSource source;
    std::unique_ptr<CLinearBuffer> arena;
    std::unique_ptr<CClock> clock;
    std::unique_ptr<CParticleManager> manager;
    CParticleManager* saved = nullptr;
};
