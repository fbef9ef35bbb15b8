// A physics world for the dynamics tests: a game clock the test advances, a dynamics manager of
// 100 entries installed as the program's, and the reporter's lines collected.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/DynamicsManager.h"
#include "render/SurfaceProp.h"

namespace dyntest {

// Three consecutive float cells of a record, as a ".dyn" file writes a triple.
inline void SetCells3(CDynDataRecord& r, int cell, float a, float b, float c) {
    r.SetF(cell, a);
    r.SetF(cell + 1, b);
    r.SetF(cell + 2, c);
}

// Dusty ground (surface flag 0x40) as the manager's owner entry names it under a world contact.
struct DustyGround {
    DustyGround() { surface.flags = 0x40; }
    DustyGround(const DustyGround&) = delete;
    DustyGround& operator=(const DustyGround&) = delete;
    // A level contact 1 cm deep on this ground, the first of its pair.
    void Fill(plat::PhysContact& contact) {
        contact.penetration = 0.01f;
        contact.normal = plat::PhysVec3{0, 1, 0};
        contact.first = &contact;
        contact.elementData = &entry;
    }

    _SURFACEPROP surface;
    CDynamicsManager::OwnerEntry entry{nullptr, &surface};
};

class DynamicsWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        reports.clear();
        SetDebugMessageSink(&Take, &reports);
        savedClock = g_pGameClock;
        clock = std::make_unique<CClock>(&time);
        g_pGameClock = clock.get();
        MEM_OWNER("DynamicsTest", "SetUp");
        manager = std::make_unique<CDynamicsManager>(100);
        g_pDynamicsManager = manager.get();
    }
    void TearDown() override {
        g_pDynamicsManager = nullptr;
        manager.reset();
        g_pGameClock = savedClock;
        SetDebugMessageSink(nullptr, nullptr);
    }

    // Flat ground of the world material 400 m square, its top at y = 0 (the caller destroys it).
    plat::PhysModel* FlatGround() {
        plat::PhysModel* ground = plat::PhysModelCreateBox(manager->GetWorld(), nullptr,
                                                           CDynamicsManager::kWorldMaterial, plat::PhysVec3{400, 1, 400});
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
        plat::PhysModelSetStaticTransform(ground, m);
        plat::PhysSpaceInsert(ground);
        return ground;
    }
    // The seconds in 20 ms frames, each with the manager's step.
    void RunSeconds(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 50.0f + 0.5f); ++i) {
            clock->AdvanceMs(20);
            manager->Step();
        }
    }

    CHandTimeSource time;  // still: the clock advances only by AdvanceMs
    std::unique_ptr<CClock> clock;
    CClock* savedClock = nullptr;
    std::unique_ptr<CDynamicsManager> manager;
    std::vector<std::string> reports;

private:
    static void Take(const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->emplace_back(line); }
};

}  // namespace dyntest
