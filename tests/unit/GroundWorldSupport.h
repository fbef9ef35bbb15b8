// A small outdoor yard for the ground and movement tests: one zone with a floor (top at y 0), a
// 300-unit ledge over x < 0, a wall turned 45 degrees, and a beam at head height. The game
// clock is a hand-stepped clock the tests advance frame by frame.
#pragma once

#include <gtest/gtest.h>

#include "QueryTestSupport.h"

#include "Core/Clock.h"
#include "Core/TimeSource.h"

namespace groundworld {

constexpr float kLedgeTop = 300.0f;

class GroundWorldTest : public queryworld::QueryWorldTest {
protected:
    void SetUp() override {
        QueryWorldTest::SetUp();
        env_->SetLevelName("Yard");
        savedClock_ = g_pGameClock;
        g_pGameClock = &clock_;
        clock_.AdvanceMs(20);
        yard_ = env_->CreateInstance("yard", nullptr, nullptr, FVEC3{0, 0, 0}, FVEC3{}, 0, 0);
        yard_->CreateZone();
        floor_ = queryworld::PlaceBox(*env_, maker_, yard_, "floor", {-1000, -20, -1000}, {1000, 0, 1000});
        ledge_ = queryworld::PlaceBox(*env_, maker_, yard_, "ledge", {-1000, 0, -1000}, {0, kLedgeTop, 1000});
        // A wall along x + z = 1100 (its face towards the origin), turned 45 degrees.
        CEnvObject* wallObject = maker_.Box(FVEC3{300, 150, 10});
        wall_ = env_->CreateInstance("wall", wallObject, nullptr, FVEC3{550 + 7.071f, 150, 550 + 7.071f},
                                     FVEC3{0, 45, 0}, 0, 0);
        yard_->AddChild(wall_);
        // A beam over z 400..1000 whose underside is 140 above the floor.
        beam_ = queryworld::PlaceBox(*env_, maker_, yard_, "beam", {300, 140, 400}, {340, 200, 1000});
    }
    void TearDown() override {
        g_pGameClock = savedClock_;
        QueryWorldTest::TearDown();
    }
    // Writes and reads the octrees and builds the zone list and the world box.
    void FinishYard() {
        worldtest::WriteFile("Yard.OCT", queryworld::OctFileOf(*env_));
        ASSERT_EQ(env_->LoadOcTrees(), 1);
        env_->BuildZoneList();
        env_->ComputeWorldBox();
        env_->SetZoneMode(1);
        env_->SetViewInstance(yard_);
    }

    CHandTimeSource source_;
    CClock clock_{&source_};
    CClock* savedClock_ = nullptr;
    CEnvInstance* yard_ = nullptr;
    CEnvInstance* floor_ = nullptr;
    CEnvInstance* ledge_ = nullptr;
    CEnvInstance* wall_ = nullptr;
    CEnvInstance* beam_ = nullptr;
};

}  // namespace groundworld
