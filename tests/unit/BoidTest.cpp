// Bird flocks in a small world: the flock's size and attraction points, a region that does not
// exist, resting and flying, the flocking rule's terms on a lone bird and on a pair, a startled
// bird's fall and tumble, the flocks found by region and the counters.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/TimeSource.h"
#include "FileTestSupport.h"
#include "HLOTestSupport.h"
#include "objects/Boid.h"
#include "world/RegionManager.h"

namespace boidtest {

// Fixture for flocks in region 0, a box centred at (0, 1000, 0) that reaches 500 units in x and z
// and 100 in y. It puts its own clock and regions into the globals, and a test moves time only
// through clock_.
class BoidTest : public hlotest::ObjectWorldTest {
protected:
    void SetUp() override {
        ObjectWorldTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the rest would run on a half-built world.
        if (HasFatalFailure()) return;
        WriteBox("Bird", 5.0f, FVEC3{});
        clock_ = std::make_unique<CClock>(&time_);
        savedClock_ = g_pGameClock;
        g_pGameClock = clock_.get();
        clock_->AdvanceMs(1000);
        savedRegions_ = g_pRegionManager;
        g_pRegionManager = &regions_;
        _REGION sky;
        sky.kind = REGION_BOX;
        sky.box.centre = FVEC3{0, 1000, 0};
        sky.box.halfExtents = FVEC3{500, 100, 500};
        regions_.Add(sky);
        // The counters are global and would otherwise carry over the birds of earlier tests.
        g_boidCounters = BoidCounters{};
    }
    // The flocks go first, then the birds, and only then the globals they may use. manager_ can be
    // null when the base SetUp failed.
    void TearDown() override {
        boidManagerShutDown();
        if (manager_ != nullptr) manager_->PurgeHLOs();
        g_pRegionManager = savedRegions_;
        g_pGameClock = savedClock_;
        ObjectWorldTest::TearDown();
    }
    // The world's bird list holds the birds of all flocks, so they are sorted out by their Box.
    static std::vector<CBoid*> Birds(const CBoidBox* box) {
        std::vector<CBoid*> birds;
        for (CHLO* hlo = g_pHLOManager->GetActiveList(0, HLOT_BIRD); hlo != nullptr; hlo = hlo->Next)
            if (static_cast<CBoid*>(hlo)->Box == box) birds.push_back(static_cast<CBoid*>(hlo));
        return birds;
    }
    static FVEC3 At(const CHLO* hlo) {
        FVEC3 p;
        hlo->GetPosition(&p);
        return p;
    }
    // Keeps only the given birds in the flock (the rest leave it) and places them.
    static void Keep(std::vector<CBoid*>& birds, size_t count) {
        // The birds stay alive and in the world's list; without a Box they no longer count as part
        // of the flock, and Birds no longer finds them.
        for (size_t i = count; i < birds.size(); ++i) birds[i]->Box = nullptr;
        birds.resize(count);
    }
    void Step(uint32_t ms) {
        clock_->AdvanceMs(ms);
        updateBoids(g_pHLOManager->GetActiveList(0, HLOT_BIRD));
    }

    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    CRegionManager regions_;
    CRegionManager* savedRegions_ = nullptr;
};

TEST_F(BoidTest, AFlockHasAtLeastTenBirdsAndAPointForEveryFive) {
    struct Case {
        uint32_t asked, birds, points;
    };
    // The minimum of ten is applied before the points are counted: 3 asked gives 10 birds and 10 /
    // 5 = 2 points. The division rounds down, so 24 birds get 4 points.
    for (const Case c : {Case{3, 10, 2}, Case{24, 24, 4}, Case{10, 10, 2}}) {
        CBoidBox* box = putBoidsIntoRegion(0, c.asked);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->BoidCount, c.birds) << c.asked;
        EXPECT_EQ(box->AttractorCount, c.points) << c.asked;
        const std::vector<CBoid*> birds = Birds(box);
        EXPECT_EQ(birds.size(), c.birds) << c.asked;
        for (const CBoid* bird : birds) {
            const FVEC3 p = At(bird);
            EXPECT_LE(std::fabs(p.x), 500.0f);
            EXPECT_LE(std::fabs(p.y - 1000.0f), 100.0f);
            EXPECT_LT(static_cast<uint32_t>(bird->AttractorIndex), c.points);
            EXPECT_GE(bird->MaxSpeed, 800.0f);
            EXPECT_LE(bird->MaxSpeed, 1100.0f);
        }
        EXPECT_EQ(findBoidBox(0), box) << "the newest flock of the region comes first";
    }
    // 10 + 24 + 10 birds were made, although only 37 were asked for. The failed call for region 7
    // below must leave this total alone.
    EXPECT_EQ(g_boidCounters.created, 44u);
    EXPECT_EQ(findBoidBox(5), nullptr);

    filetest::ReportCatcher reports;
    EXPECT_EQ(putBoidsIntoRegion(7, 12), nullptr);
    EXPECT_TRUE(reports.Contains("Birds: no region 7"));
    EXPECT_EQ(g_boidCounters.created, 44u);
}

TEST_F(BoidTest, ARestingFlocksBirdsAreHiddenWhereTheyAreAndReappearThere) {
    CBoidBox* box = putBoidsIntoRegion(0, 10);
    ASSERT_NE(box, nullptr);
    Step(20);
    box->State = 0;
    std::vector<FVEC3> places;
    for (const CBoid* bird : Birds(box)) places.push_back(At(bird));
    // Cleared so that the count covers the resting step alone.
    g_boidCounters.processed = 0;
    Step(20);
    EXPECT_EQ(g_boidCounters.processed, 0u);
    const std::vector<CBoid*> birds = Birds(box);
    for (size_t i = 0; i < birds.size(); ++i) {
        EXPECT_NE(birds[i]->Instance->flags & INSTF_DISABLED, 0u);
        EXPECT_FLOAT_EQ(At(birds[i]).x, places[i].x);
    }
    box->State = 1;
    clock_->AdvanceMs(0);
    const FVEC3 before = At(birds[0]);
    const FVEC3 velocity = birds[0]->Velocity;
    Step(20);
    EXPECT_EQ(birds[0]->Instance->flags & INSTF_DISABLED, 0u);
    // The velocity is read after the step because a bird is steered first and then moved with its
    // new velocity. The one saved before the step only appears in the failure message.
    EXPECT_NEAR(At(birds[0]).x, before.x + birds[0]->Velocity.x * GameFrameTime(), 0.01f) << velocity.x;
    EXPECT_EQ(g_boidCounters.processed, 10u);
}

TEST_F(BoidTest, TheFlockingTermsOnALoneBirdAndOnAPairAtFiftyAndSixty) {
    CBoidBox* box = putBoidsIntoRegion(0, 10);
    ASSERT_NE(box, nullptr);
    std::vector<CBoid*> birds = Birds(box);
    Keep(birds, 2);
    box->Attractors[0].Position = FVEC3{0, 1000, 0};
    // A retarget time 100 s ahead keeps the points from moving during the test. Both points share
    // one place, so a change of index changes the bird's group but not the pull on it.
    box->Attractors[0].RetargetTime = GameMilliseconds() + 100000;
    box->Attractors[1] = box->Attractors[0];
    struct Case {
        const char* what;
        float gap;
        int sameGroup;
        float push;  // the separation term on the first bird, along x
    };
    const Case cases[] = {{"alone", 50.0f, 0, 0.0f}, {"pair at 50", 50.0f, 1, -50.0f}, {"pair at 60", 60.0f, 1, 0.0f}};
    for (const Case& c : cases) {
        const FVEC3 a{100, 1000, 0}, b{100 + c.gap, 1000, 0};
        birds[0]->Instance->SetPosition(a, 1);
        birds[1]->Instance->SetPosition(b, 1);
        // With both birds at rest the alignment term is zero and leaves the other terms to be
        // checked.
        birds[0]->Velocity = birds[1]->Velocity = FVEC3{};
        birds[0]->AttractorIndex = 0;
        birds[1]->AttractorIndex = c.sameGroup ? 0 : 1;
        Step(20);
        // v = 0.005 C + 0.005 A + S + 0.003 (point - p); alone only the pull of the point.
        const float cohesion = c.sameGroup ? 0.005f * c.gap : 0.0f;
        // The first bird is 100 from the point, a pull of -0.3. Alone it gets just that; at a gap
        // of 50 it gets 0.25 - 50 - 0.3 = -50.05; at 60 the push is gone and 0.3 - 0.3 leaves 0.
        EXPECT_NEAR(birds[0]->Velocity.x, cohesion + c.push + 0.003f * (0.0f - 100.0f), 1e-3f) << c.what;
        EXPECT_NEAR(birds[0]->Velocity.y, 0.0f, 1e-4f) << c.what;
    }
}

TEST_F(BoidTest, AStartledBirdFallsAndTumblesThenFlocksAgain) {
    CBoidBox* box = putBoidsIntoRegion(0, 10);
    ASSERT_NE(box, nullptr);
    std::vector<CBoid*> birds = Birds(box);
    Keep(birds, 1);
    CBoid* bird = birds[0];
    bird->Velocity = FVEC3{100, 50, 0};
    bird->Startle();
    EXPECT_EQ(bird->Velocity.y, 0.0f);
    const uint32_t end = bird->StartleEndTime;
    // With an end at 1299 ms, twelve steps of 100 ms still leave the bird startled and the
    // thirteenth, at 1300, releases it.
    EXPECT_EQ(end, GameMilliseconds() + 1299);
    bird->Startle();
    EXPECT_EQ(bird->StartleEndTime, end) << "once at a time";
    FVEC3 turn;
    bird->GetRotation(&turn);
    const float yaw = turn.y;
    Step(100);
    // Startle set the vertical speed to 0, and 0.1 s of falling at 981 units/s^2 gives -98.1. The
    // turn of 54 degrees in the same step is 540 degrees a second, wrapped so that the comparison
    // holds for any starting yaw.
    EXPECT_NEAR(bird->Velocity.y, -98.1f, 0.01f);
    EXPECT_NEAR(bird->Velocity.x, 100.0f, 1e-4f) << "no steering while startled";
    bird->GetRotation(&turn);
    EXPECT_NEAR(turn.y, WrapAngle(yaw + 54.0f), 0.01f);
    for (int i = 0; i < 11; ++i) Step(100);  // 1.2 s in
    EXPECT_EQ(bird->Startled, 1);
    Step(100);
    EXPECT_EQ(bird->Startled, 0) << "1.3 s on";
}

TEST_F(BoidTest, AStartledFlockLeavesFromThePointTowardsItsRegion) {
    CBoidBox* box = putBoidsIntoRegion(0, 10);
    ASSERT_NE(box, nullptr);
    box->State = 0;
    // The point lies straight along -z from the region's centre at the same height, so the way to
    // the region is purely +z and the whole starting speed, half of MaxSpeed, shows up in
    // Velocity.z.
    const FVEC3 from{0, 1000, -400};
    startleBoidBox(box, &from);
    EXPECT_EQ(box->State, 1);
    for (const CBoid* bird : Birds(box)) {
        const FVEC3 p = At(bird);
        EXPECT_LE(std::fabs(p.z + 400.0f), 50.0f);
        EXPECT_NEAR(bird->Velocity.z, bird->MaxSpeed * 0.5f, 1e-3f);
    }
}

}  // namespace boidtest
