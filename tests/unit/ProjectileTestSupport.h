// A projectile pool of its own for a test: an arena, a hand-stepped clock (or the caller's) and
// the manager, installed as the world's pool for the test's life.
#pragma once

#include <memory>

#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "world/ProjectileManager.h"
#include "world/TrailManager.h"

// The world's trail pool for a test, on the given clock.
struct TestTrailPool {
    explicit TestTrailPool(const CClock* clock)
    {
        MEM_OWNER("TestTrailPool", "arena");
        arena = std::make_unique<CLinearBuffer>(CTrailManager::kDefaultCapacity * sizeof(CTrail) + 64, "trails");
        manager = std::make_unique<CTrailManager>(CTrailManager::kDefaultCapacity, clock);
        saved = g_pTrailManager;
        g_pTrailManager = manager.get();
        manager->Allocate(arena.get());
    }
    ~TestTrailPool() { g_pTrailManager = saved; }
    TestTrailPool(const TestTrailPool&) = delete;
    TestTrailPool& operator=(const TestTrailPool&) = delete;

    std::unique_ptr<CLinearBuffer> arena;
    std::unique_ptr<CTrailManager> manager;
    CTrailManager* saved = nullptr;
};

struct TestProjectilePool {
    explicit TestProjectilePool(CClock* shared = nullptr,
                                uint32_t capacity = CProjectileManager::kDefaultCapacity)
    {
        MEM_OWNER("TestProjectilePool", "arena");
        arena = std::make_unique<CLinearBuffer>(capacity * sizeof(CProjectile) + 64, "projectiles");
        if (shared == nullptr) {
            ownClock = std::make_unique<CClock>(&source);
            ownClock->AdvanceMs(1000);
        }
        clock = shared != nullptr ? shared : ownClock.get();
        manager = std::make_unique<CProjectileManager>(capacity, CProjectileManager::kDefaultGravity, clock);
        saved = g_pProjectileManager;
        g_pProjectileManager = manager.get();
        manager->Allocate(arena.get());
    }
    ~TestProjectilePool()
    {
        manager->ForgetProjectiles();
        g_pProjectileManager = saved;
    }
    TestProjectilePool(const TestProjectilePool&) = delete;
    TestProjectilePool& operator=(const TestProjectilePool&) = delete;

    // A projectile that only takes a slot: kind straight, no flags, standing still.
    CProjectile* FireBlank()
    {
        _PROJECTILEINFO info;
        info.Clear();
        info.kind = CProjectile::KIND_STRAIGHT;
        return manager->Fire(info);
    }
    // One frame of the given length, then the pool's update.
    void Step(uint32_t ms)
    {
        clock->AdvanceMs(ms);
        manager->Update();
    }
    CProjectile* At(uint32_t index) const { return manager->Projectile(index); }
    CProjectileManager* operator->() { return manager.get(); }

    CHandTimeSource source;
    std::unique_ptr<CClock> ownClock;
    CClock* clock = nullptr;
    std::unique_ptr<CLinearBuffer> arena;
    std::unique_ptr<CProjectileManager> manager;
    CProjectileManager* saved = nullptr;
};
