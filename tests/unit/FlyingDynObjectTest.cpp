// The helicopter and the plane: kinematic flight from their demands, bank, pitch and attitude,
// the rotor wind-down and wobble, the rotor and propeller nodes, with seeded random tables.

#include <gtest/gtest.h>

#include "ParticleTestSupport.h"
#include "QueryTestSupport.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "Core/Clock.h"
#include "Core/Hash.h"
#include "Core/RandomTables.h"
#include "Core/TimeSource.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/HeliDynObject.h"
#include "dynamics/PlaneDynObject.h"
#include "media/anim/NodeOverrideList.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "world/EnvInstance.h"

namespace {

char* FlyingText(const char* text) {
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

std::unique_ptr<CDynDataRecord> HeliRecord() {
    auto r = std::make_unique<CDynDataRecord>(DYN_HELI, DynRecordCells(DYN_HELI));
    r->SetF(0, 2000);  // largest speed
    r->SetF(1, 500);   // largest climb
    r->SetF(2, 30);    // largest bank
    r->SetF(3, 20);    // largest pitch
    r->SetI(4, 1);
    r->SetS(5, FlyingText("Main rotor"));
    r->SetI(6, 0);
    r->SetS(7, FlyingText("Tail rotor"));
    return r;
}

std::unique_ptr<CDynDataRecord> FlyingPlaneRecord() {
    auto r = std::make_unique<CDynDataRecord>(DYN_PLANE, DynRecordCells(DYN_PLANE));
    r->SetF(0, 4000);  // largest speed
    r->SetF(1, 800);   // largest climb
    r->SetF(2, 20);    // largest climb attitude
    r->SetF(3, 45);    // largest bank
    r->SetI(4, 1);
    r->SetI(5, 2);
    r->SetS(6, FlyingText("Propeller"));
    return r;
}

// A game clock the tests step by hand (the wobble and the wind-down run on its frame time).
class FlyingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SeedRandomTables(7);
        saved = g_pGameClock;
        clock = std::make_unique<CClock>(&time);
        g_pGameClock = clock.get();
    }
    void TearDown() override { g_pGameClock = saved; }
    template <typename Kind>
    void Fly(Kind& object, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 50.0f + 0.5f); ++i) {
            clock->AdvanceMs(20);
            object.Update(0.02f);
            object.PostStep(0.02f);
        }
    }

    CHandTimeSource time;
    std::unique_ptr<CClock> clock;
    CClock* saved = nullptr;
    CEnvInstance instance;
    CNodeOverrideList overrides;
};

TEST(FlyingTableTest, HeliPitchTargetAndPlaneAttitudeTargetStayWithinTheirLimits) {
    const struct {
        float turn, bank, expected;
    } pitches[] = {
        {0.0f, 0.0f, 0.0f},      // level: no lean
        {90.0f, 0.0f, 0.0f},     // no bank yet: 0
        {45.0f, 30.0f, -10.0f},  // half a turn at full bank: half the largest pitch, against it
        {90.0f, 3.0f, -20.0f},   // a small bank: clamped
        {-90.0f, 3.0f, 20.0f},
    };
    for (const auto& p : pitches) {
        EXPECT_FLOAT_EQ(CHeliDynObject::PitchTarget(p.turn, p.bank, 30.0f, 20.0f), p.expected) << p.turn;
    }
    EXPECT_EQ(CHeliDynObject::PitchTarget(90.0f, 10.0f, 0.0f, 20.0f), 0.0f);  // no largest bank: no division
    const struct {
        float climb, expected;
    } attitudes[] = {{0.0f, 0.0f}, {400.0f, 10.0f}, {800.0f, 20.0f}, {3000.0f, 20.0f}, {-3000.0f, -20.0f}};
    for (const auto& a : attitudes) {
        EXPECT_FLOAT_EQ(CPlaneDynObject::AttitudeTarget(a.climb, 800.0f, 20.0f), a.expected) << a.climb;
    }
}

TEST_F(FlyingTest, AHelicopterAtRestHoversLevelAndBanksWithSpeed) {
    CHeliDynObject heli;
    heli.SetUp(FVEC3{0, 1000, 0}, FVEC3{}, &instance, *HeliRecord(), &overrides, 0, 1);
    EXPECT_TRUE(heli.IsTag("DEFD"));
    Fly(heli, 1.0f);
    EXPECT_EQ(heli.GetBank(), 0.0f);
    EXPECT_EQ(heli.GetPitch(), 0.0f);
    EXPECT_NEAR(heli.GetPosition().y, 1000.0f, 1e-3f);
    // Full speed: the bank goes to the largest bank; turning leans the nose against the turn.
    heli.SetSpeed(1.0f, 1);
    heli.SetTurn(0.5f);
    Fly(heli, 3.0f);
    EXPECT_NEAR(heli.GetBank(), 30.0f, 1e-3f);
    EXPECT_NEAR(heli.GetPitch(), -10.0f, 1e-3f);
    EXPECT_NEAR(heli.GetAngles().y, 45.0f * 3.0f, 0.5f);
    // Climbing at once and flying along the heading.
    heli.SetTurn(0.0f);
    heli.SetClimb(1.0f, 1);
    const FVEC3 before = heli.GetPosition();
    Fly(heli, 1.0f);
    EXPECT_NEAR(heli.GetPosition().y - before.y, 500.0f, 1.0f);
    EXPECT_NEAR(std::hypot(heli.GetPosition().x - before.x, heli.GetPosition().z - before.z), 2000.0f, 5.0f);
    // Modes 2 and 3 bring the bank back to level.
    heli.SetMode(CHeliDynObject::kModeLanded);
    Fly(heli, 5.0f);
    EXPECT_EQ(heli.GetBank(), 0.0f);
    heli.SetTurn(NAN);
    heli.Update(0.02f);
    EXPECT_EQ(heli.GetAngles().y, heli.GetAngles().y);  // still a number
}

TEST_F(FlyingTest, TheRotorWindsDownOverTwoSecondsAndTheWobbleFadesWithIt) {
    CHeliDynObject heli;
    heli.SetUp(FVEC3{0, 1000, 0}, FVEC3{0, 0, 0}, &instance, *HeliRecord(), &overrides, 0, 1);
    float largestWobble = 0.0f;
    for (int i = 0; i < 200; ++i) {
        Fly(heli, 0.02f);
        const FVEC3& w = heli.GetWobble();
        ASSERT_LE(std::fabs(w.x), 1.0f);
        ASSERT_LE(std::fabs(w.y), 1.0f);
        ASSERT_LE(std::fabs(w.z), 1.0f);
        largestWobble = std::max(largestWobble, std::fabs(heli.GetShownPosition().y - heli.GetPosition().y));
        ASSERT_GE(heli.GetRotorAngle(), 0.0f);
        ASSERT_LT(heli.GetRotorAngle(), 360.0f);
    }
    EXPECT_GT(largestWobble, 0.0f);  // hovering, it wobbles
    EXPECT_EQ(heli.GetSpinFactor(), 1.0f);
    heli.SetMode(CHeliDynObject::kModeWindDown);
    Fly(heli, 1.0f);
    EXPECT_NEAR(heli.GetSpinFactor(), 0.5f, 1e-4f);
    Fly(heli, 1.0f);
    EXPECT_NEAR(heli.GetSpinFactor(), 0.0f, 1e-5f);
    Fly(heli, 0.5f);
    EXPECT_EQ(heli.GetSpinFactor(), 0.0f);
    // Wound down, the shown place is the true one.
    EXPECT_NEAR(heli.GetShownPosition().y, heli.GetPosition().y, 1e-3f);
    FVEC3 at;
    instance.GetPosition(at);
    EXPECT_NEAR(at.y, heli.GetPosition().y, 1e-3f);
    // Without a hit below, the downwash waits a second.
    EXPECT_GT(heli.GetDownwashCountdown(), 0.0f);
    EXPECT_LE(heli.GetDownwashCountdown(), 1.0f);
}

TEST_F(FlyingTest, RotorNodesAreClaimedByNameAndRefusedOutsideTheList) {
    CHeliDynObject heli;
    heli.SetUp(FVEC3{}, FVEC3{}, &instance, *HeliRecord(), &overrides, 4, 5);
    EXPECT_EQ(overrides.entries[4].active, 1);
    EXPECT_EQ(overrides.entries[4].nodeHash, CalcHash("Main rotor"));
    EXPECT_EQ(overrides.entries[5].nodeHash, CalcHash("Tail rotor"));
    Fly(heli, 0.1f);
    // The main rotor turns about y by the angle before the last advance.
    const float angle = heli.GetRotorAngle() - 0.02f * 800.0f;
    const float* m = reinterpret_cast<const float*>(&overrides.entries[4].matrix);
    EXPECT_NEAR(m[0], std::cos(angle * 3.14159265f / 180.0f), 1e-4f);
    EXPECT_NEAR(m[5], 1.0f, 1e-6f);
    // Entry n + 1 past the end of the list: the tail rotor claims nothing.
    CNodeOverrideList other;
    CHeliDynObject edge;
    edge.SetUp(FVEC3{}, FVEC3{}, &instance, *HeliRecord(), &other, CNodeOverrideList::kMaxEntries - 1,
               CNodeOverrideList::kMaxEntries);
    EXPECT_EQ(other.entries[CNodeOverrideList::kMaxEntries - 1].active, 1);
    Fly(edge, 0.1f);  // and turning it writes nothing past the list
}

TEST_F(FlyingTest, APlaneClimbsAndDivesWithinItsAttitudeAndKeepsItAtRest) {
    CPlaneDynObject plane;
    plane.SetUp(FVEC3{0, 5000, 0}, FVEC3{}, &instance, *FlyingPlaneRecord(), &overrides, 0);
    // Speed 0: the attitude stays whatever the climb.
    plane.SetClimb(1.0f, 1);
    Fly(plane, 1.0f);
    EXPECT_EQ(plane.GetClimbAttitude(), 0.0f);
    // Flying, a climb demand beyond the largest climb: the attitude stops at the largest.
    plane.SetSpeed(0.5f, 1);
    plane.SetClimb(3.0f, 0);
    Fly(plane, 6.0f);
    EXPECT_NEAR(plane.GetClimbAttitude(), 20.0f, 1e-3f);
    plane.SetClimb(-3.0f, 0);
    Fly(plane, 10.0f);
    EXPECT_NEAR(plane.GetClimbAttitude(), -20.0f, 1e-3f);
    // Its velocity is world units per second: the speed along the heading, the climb as height.
    FVEC3 v;
    plane.GetVelocity(v);
    EXPECT_NEAR(std::hypot(v.x, v.z), 2000.0f, 1e-2f);
    EXPECT_NEAR(v.y, -2400.0f, 1e-2f);
    // A turn banks it against the turn rate.
    plane.SetTurn(1.0f);
    Fly(plane, 4.0f);
    EXPECT_NEAR(plane.GetTurnRate(), 90.0f, 1e-3f);
    EXPECT_NEAR(plane.GetAngles().z, -45.0f, 1e-3f);
    for (int i = 0; i < 50; ++i) {
        Fly(plane, 0.03f);
        ASSERT_GE(plane.GetPropellerAngle(), 0.0f);
        ASSERT_LT(plane.GetPropellerAngle(), 360.0f);
    }
    EXPECT_EQ(overrides.entries[0].nodeHash, CalcHash("Propeller"));
}

// The downwash over room A's floor (its top at y 0, every polygon of surface 3).
class HeliDownwashTest : public queryworld::QueryWorldTest {
protected:
    void SetUp() override {
        QueryWorldTest::SetUp();
        SeedRandomTables(7);
        rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
        // The helicopter: a box 100 units high, its position at its middle.
        heli_ = queryworld::PlaceBox(*env_, maker_, rooms_.roomA, "heli", {-530, 250, -30}, {-470, 350, 30});
        Finish();
        savedSurfaces_ = GetSurfaceManager();
    }
    void TearDown() override {
        SetSurfaceManager(savedSurfaces_);
        QueryWorldTest::TearDown();
    }
    void Surfaces(uint32_t thirdFlags) {
        surfaces_ = std::make_unique<CSurfaceManager>();
        for (int i = 1; i <= 3; ++i) {
            _SURFACEPROP s;
            if (i == 3) {
                s.flags = thirdFlags;
                s.words[0] = 0x80604020u;
            }
            surfaces_->Add(s);
        }
        SetSurfaceManager(surfaces_.get());
    }
    static std::vector<const CParticle*> Dust(const CParticleManager& ring) {
        std::vector<const CParticle*> dust;
        for (uint32_t i = 0; i < ring.GetCapacity(); ++i) {
            const CParticle* p = ring.Particle(i);
            if (p->IsLive() && p->kind == 9) dust.push_back(p);
        }
        return dust;
    }

    CEnvInstance* heli_ = nullptr;
    CSurfaceManager* savedSurfaces_ = nullptr;
    std::unique_ptr<CSurfaceManager> surfaces_;
    CNodeOverrideList overrides_;
};

TEST_F(HeliDownwashTest, TheRayFromUnderTheHelicopterSetsTheCountdownAndRaisesDustOnDustyGround) {
    EXPECT_EQ(CHeliDynObject::DownwashHeight(heli_->object), 100.0f);
    EXPECT_EQ(CHeliDynObject::DownwashHeight(nullptr), 0.0f);
    const struct {
        const char* what;
        float y;           // the helicopter's height
        uint32_t flags;    // of the floor's surface
        float countdown;   // after the first step
        int dust;
    } cases[] = {
        {"over dusty ground", 300.0f, 0x40, (300.0f - 100.0f) / 4000.0f, 2},
        {"over plain ground", 300.0f, 0x0, (300.0f - 100.0f) / 4000.0f, 0},
        {"with nothing below", -200.0f, 0x40, 1.0f, 0},
    };
    for (const auto& c : cases) {
        TestParticleRing ring;
        Surfaces(c.flags);
        CHeliDynObject heli;
        heli.SetUp(FVEC3{-500, c.y, 0}, FVEC3{}, heli_, *HeliRecord(), &overrides_, 0, 1);
        heli.Update(0.02f);
        EXPECT_NEAR(heli.GetDownwashCountdown(), c.countdown, 1e-4f) << c.what;
        const std::vector<const CParticle*> dust = Dust(*ring);
        EXPECT_EQ(static_cast<int>(dust.size()), c.dust) << c.what;
        for (const CParticle* particle : dust) {
            const CParticle& p = *particle;
            EXPECT_NEAR(p.position.y, 0.0f, 0.01f) << "at the hit point";
            EXPECT_LE(std::fabs(p.position.x + 500.0f), 200.0f + 100.0f) << "within 200 of it (and the radius)";
            EXPECT_GE(p.fadeFactor, 3.0f);
            EXPECT_LE(p.fadeFactor, 6.0f);
            EXPECT_GE(p.lifetime, 3000u);
            EXPECT_LE(p.lifetime, 8000u);
            EXPECT_EQ(p.colour & 0x00FFFFFFu, 0x00604020u) << "the surface's colour";
        }
    }
}

}  // namespace
