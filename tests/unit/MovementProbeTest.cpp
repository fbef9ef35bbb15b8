// The movement probe in a small yard: resting, walking off a ledge and landing, vertical
// impulses, one and several spheres, sliding along a turned wall, launching off an edge, being
// stuck in a fall, the ground surface, the time scale, and the camera's remembered ground.
#include <gtest/gtest.h>

#include "GroundWorldSupport.h"

#include "render/SurfaceManager.h"
#include "tools/owenv/GroundText.h"
#include "world/MovementProbe.h"
#include "world/SurfaceContact.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace movementprobetest {

struct Landings {
    std::vector<float> heights;
    static void Record(void* self, float height) { static_cast<Landings*>(self)->heights.push_back(height); }
};

class MovementProbeTest : public groundworld::GroundWorldTest {
protected:
    // A unit's probe: one sphere of radius 30 floating 1 unit above its feet, gravity 9.81.
    CMovementProbe MakeProbe(const FVEC3& at, const FVEC3& facing, float speed) {
        CMovementProbe probe;
        probe.SetSphere(0, FVEC3{0, 31, 0}, 30.0f);
        probe.SetGravity(9.81f);
        probe.SetQueryFlags(0);
        probe.position = at;
        probe.zone = yard_;
        probe.facing = facing;
        probe.speed = speed;
        return probe;
    }
    int Step(CMovementProbe& probe, float* fit = nullptr, uint32_t frameMs = 20) {
        clock_.AdvanceMs(frameMs);
        return probe.Move(nullptr, Landings::Record, &landings_, 0x71, fit);
    }
    Landings landings_;
};

TEST_F(MovementProbeTest, InitialStateAndSetters) {
    CMovementProbe probe;
    EXPECT_EQ(probe.sphereCount, 1);
    EXPECT_EQ(probe.spheres[0].radius, 30.0f);
    EXPECT_EQ(probe.landingTime, -1.0f);
    EXPECT_EQ(probe.flags, 0x761u);
    EXPECT_EQ(probe.activity, 1);
    probe.SetQueryFlags(0x4);
    EXPECT_EQ(probe.queryFlags, 0x84u);
    probe.flags &= ~PROBEF_MODECHANGED;
    probe.SetCollisionMode(1);  // unchanged low bits
    EXPECT_EQ(probe.flags & PROBEF_MODECHANGED, 0u);
    probe.SetCollisionMode(6);  // only the low two bits are kept
    EXPECT_EQ(probe.flags & PROBEF_MODEMASK, 2u);
    EXPECT_NE(probe.flags & PROBEF_MODECHANGED, 0u);
    // Velocity: all three parts while the vertical part is 0, then only x and z.
    probe.SetVelocity(FVEC3{1, 2, 3});
    probe.SetVelocity(FVEC3{4, 5, 6});
    EXPECT_EQ(probe.velocity.x, 4.0f);
    EXPECT_EQ(probe.velocity.y, 2.0f);
    EXPECT_EQ(probe.velocity.z, 6.0f);
    EXPECT_NE(probe.flags & PROBEF_VELOCITYSET, 0u);
    probe.onGround = 1;
    EXPECT_EQ(probe.IsOnGround(), 0);  // rising
    probe.ClearVelocity();
    EXPECT_EQ(probe.IsOnGround(), 1);
    uint32_t record[2] = {7, 9};
    ClearFirstWord(record);
    EXPECT_EQ(record[0], 0u);
    EXPECT_EQ(record[1], 9u);
}

TEST_F(MovementProbeTest, ShortStepsOnTheGroundRestOnTheSecond) {
    FinishYard();
    CMovementProbe probe = MakeProbe(FVEC3{500, 0, -500}, FVEC3{1, 0, 0}, 300.0f);
    for (int i = 0; i < 3; ++i) Step(probe);  // walking, then standing on the floor
    ASSERT_EQ(probe.onGround, 1);
    probe.speed = 2.0f;  // 0.04 a frame
    Step(probe);
    const FVEC3 after = probe.position;
    for (int i = 0; i < 3; ++i) {
        probe.flags &= ~PROBEF_MOVED;
        EXPECT_EQ(Step(probe), PROBE_MOVED);
        EXPECT_EQ(probe.flags & PROBEF_MOVED, 0u);
        EXPECT_EQ(probe.position.x, after.x);
        EXPECT_EQ(probe.position.y, after.y);
        EXPECT_EQ(probe.lastMovement.x, 0.0f);
    }
    // A mode change makes the next move run (and the flag is cleared by it).
    probe.SetCollisionMode(0x3);
    Step(probe);
    EXPECT_NE(probe.flags & PROBEF_MOVED, 0u);
    EXPECT_EQ(probe.flags & PROBEF_MODECHANGED, 0u);
}

TEST_F(MovementProbeTest, WalkingOffTheLedgeFallsAndLandsWithTheHeightFallen) {
    FinishYard();
    CMovementProbe probe = MakeProbe(FVEC3{-100, groundworld::kLedgeTop, 0}, FVEC3{1, 0, 0}, 300.0f);
    int fallStart = -1;
    int landed = -1;
    for (int i = 0; i < 200 && landed < 0; ++i) {
        const int result = Step(probe);
        if (fallStart < 0 && probe.onGround == 0) {
            fallStart = i;
            EXPECT_NEAR(probe.fallDirection.x, 1.0f, 1e-5f);
            EXPECT_EQ(probe.fallDirection.y, 0.0f);
            EXPECT_EQ(probe.fallSpeed, 300.0f);
            EXPECT_EQ(probe.fallStartHeight, groundworld::kLedgeTop);
            EXPECT_LT(probe.verticalSpeed, 0.0f);
        }
        if (result == PROBE_LANDED) landed = i;
    }
    ASSERT_GE(fallStart, 0);
    ASSERT_GT(landed, fallStart);
    ASSERT_EQ(landings_.heights.size(), 1u);
    EXPECT_NEAR(landings_.heights[0], 300.0f, 1.0f);
    EXPECT_EQ(probe.onGround, 1);
    EXPECT_EQ(probe.verticalSpeed, 0.0f);
    EXPECT_NEAR(probe.position.y, 0.0f, 1.0f);
    // The fall went on in the walking direction.
    EXPECT_GT(probe.position.x, 60.0f);
}

// A soldier's sphere hangs 20 above his feet: the fall's last drop, caught by the sweep when the
// sphere meets the ground, carries the feet into it. The landing move itself sets them on it.
TEST_F(MovementProbeTest, ALandingLeavesTheFeetOnTheGroundNotInIt) {
    FinishYard();
    CMovementProbe probe = MakeProbe(FVEC3{-100, groundworld::kLedgeTop, 0}, FVEC3{1, 0, 0}, 300.0f);
    probe.SetSphere(0, FVEC3{0, 55, 0}, 35.0f);
    float lowest = probe.position.y;
    int result = PROBE_MOVED;
    for (int i = 0; i < 200 && result != PROBE_LANDED; ++i) {
        result = Step(probe);
        lowest = std::min(lowest, probe.position.y);
    }
    ASSERT_EQ(result, PROBE_LANDED);
    EXPECT_NEAR(probe.position.y, 0.0f, 0.01f);
    EXPECT_GT(lowest, -0.01f);
    EXPECT_NEAR(probe.pendingOffset.y, 0.0f, 0.01f) << "nothing left for the next step";
    ASSERT_EQ(landings_.heights.size(), 1u);
    EXPECT_NEAR(landings_.heights[0], 300.0f, 0.01f);
}

// Bit 0x2 of the collision mode is only kept: a probe in mode 2 walks, and one in mode 3 falls
// and lands, step for step as one in mode 0 or 1.
TEST_F(MovementProbeTest, CollisionModeBitTwoIsKeptAndChangesNoMove) {
    FinishYard();
    for (const uint32_t mode : {0u, 1u}) {
        CMovementProbe plain = MakeProbe(FVEC3{-100, groundworld::kLedgeTop, 0}, FVEC3{1, 0, 0}, 300.0f);
        CMovementProbe marked = plain;
        plain.SetCollisionMode(mode);
        marked.SetCollisionMode(mode | 0x2);
        EXPECT_EQ(marked.flags & PROBEF_MODEMASK, mode | 0x2);
        std::vector<FVEC3> plainPath, markedPath;
        std::vector<int> plainResults, markedResults;
        for (CMovementProbe* probe : {&plain, &marked}) {
            std::vector<FVEC3>& path = probe == &plain ? plainPath : markedPath;
            std::vector<int>& results = probe == &plain ? plainResults : markedResults;
            for (int i = 0; i < 60; ++i) {
                results.push_back(Step(*probe));
                path.push_back(probe->position);
            }
        }
        for (size_t i = 0; i < plainPath.size(); ++i) {
            EXPECT_EQ(markedResults[i], plainResults[i]) << "mode " << mode << " step " << i;
            EXPECT_EQ(markedPath[i].x, plainPath[i].x) << "mode " << mode << " step " << i;
            EXPECT_EQ(markedPath[i].y, plainPath[i].y) << "mode " << mode << " step " << i;
        }
        EXPECT_EQ(marked.flags & PROBEF_MODEMASK, mode | 0x2) << "moves keep the bit";
    }
    // Mode 1 fell off the ledge and landed (gravity); mode 0 walked on at the ledge's height.
    ASSERT_EQ(landings_.heights.size(), 2u);
    EXPECT_EQ(landings_.heights[0], landings_.heights[1]);
}

TEST_F(MovementProbeTest, AnUpwardImpulseLiftsWithoutAFallUntilItHasDecayed) {
    FinishYard();
    CMovementProbe probe = MakeProbe(FVEC3{500, 0, -500}, FVEC3{1, 0, 0}, 0.0f);
    Step(probe);
    probe.SetVelocity(FVEC3{0, 600, 0});
    float peak = 0.0f;
    bool fell = false;
    for (int i = 0; i < 200 && landings_.heights.empty(); ++i) {
        const float before = probe.velocity.y;
        Step(probe);
        peak = std::max(peak, probe.position.y);
        if (before > 0.0f && probe.velocity.y > 0.0f) {
            EXPECT_EQ(probe.verticalSpeed, 0.0f) << "step " << i;
        }
        if (probe.verticalSpeed < 0.0f) {
            fell = true;
            EXPECT_EQ(probe.velocity.y, 0.0f);
        }
    }
    EXPECT_TRUE(fell);
    EXPECT_GT(peak, 100.0f);
    ASSERT_EQ(landings_.heights.size(), 1u);
    EXPECT_NEAR(landings_.heights[0], peak, 1.0f);
}

TEST_F(MovementProbeTest, SeveralSpheresMoveTogetherOneSphereAlone) {
    FinishYard();
    // Under the beam (underside at 140) only the head sphere is stopped.
    for (int spheres : {1, 2}) {
        SCOPED_TRACE(spheres);
        CMovementProbe probe = MakeProbe(FVEC3{200, 0, 700}, FVEC3{1, 0, 0}, 300.0f);
        if (spheres == 2) {
            probe.sphereCount = 2;
            probe.SetSphere(1, FVEC3{0, 150, 0}, 30.0f);
        }
        for (int i = 0; i < 30; ++i) Step(probe);
        if (spheres == 1) {
            EXPECT_GT(probe.position.x, 340.0f);
        } else {
            EXPECT_NEAR(probe.position.x, 270.0f, 0.5f);
        }
    }
    // The posture test sweeps one sphere from its offset to another.
    CMovementProbe probe = MakeProbe(FVEC3{320, 0, 700}, FVEC3{1, 0, 0}, 0.0f);
    EXPECT_EQ(probe.SweepSphere(nullptr, 0, FVEC3{0, 170, 0}), 1);
    probe.position = FVEC3{500, 0, 700};
    EXPECT_EQ(probe.SweepSphere(nullptr, 0, FVEC3{0, 170, 0}), 0);
}

TEST_F(MovementProbeTest, AWallAtFortyFiveDegreesGivesASlideAndAFitRatio) {
    FinishYard();
    CMovementProbe probe = MakeProbe(FVEC3{600, 0, 400}, FVEC3{1, 0, 0}, 300.0f);
    bool slid = false;
    for (int i = 0; i < 30; ++i) {
        float fit = -1.0f;
        const int result = Step(probe, &fit);
        if (result != PROBE_SLID) continue;
        slid = true;
        EXPECT_LE(fit, 1.0f);
        EXPECT_GE(fit, 0.0f);
        // Along the wall: half of the squared horizontal step is kept once the probe rests on it.
        if (i > 10) {
            EXPECT_NEAR(fit, 0.5f, 0.02f);
            EXPECT_EQ(probe.contacts.instances[0], wall_);
            EXPECT_NEAR(probe.contacts.normals[0].x, -0.7071f, 1e-3f);
            EXPECT_NEAR(probe.contacts.normals[0].z, -0.7071f, 1e-3f);
        }
    }
    EXPECT_TRUE(slid);
    EXPECT_NEAR(probe.position.x + probe.position.z, 1100.0f - 30.0f * std::sqrt(2.0f), 1.0f);
}

TEST_F(MovementProbeTest, SlidingOffAnEdgeLaunchesAndAStuckFallLands) {
    FinishYard();
    // Dropped onto the ledge's edge with its centre just beyond it: it slides off and launches.
    CMovementProbe probe = MakeProbe(FVEC3{15, groundworld::kLedgeTop + 20, 0}, FVEC3{1, 0, 0}, 0.0f);
    probe.verticalSpeed = -300.0f;
    probe.onGround = 0;
    bool launched = false;
    for (int i = 0; i < 10 && !launched; ++i) {
        Step(probe);
        if ((probe.flags & PROBEF_LAUNCHED) != 0) {
            launched = true;
            EXPECT_EQ(probe.velocity.y, 9.81f);
            EXPECT_GT(probe.fallDirection.x, 0.0f);
            EXPECT_GT(probe.fallSpeed, 0.0f);
        }
    }
    EXPECT_TRUE(launched);

    // Falling so slowly that the move hardly changes the height, with nothing touched.
    CMovementProbe stuck = MakeProbe(FVEC3{500, 200, -500}, FVEC3{1, 0, 0}, 0.0f);
    stuck.verticalSpeed = -1.0f;
    stuck.onGround = 0;
    EXPECT_EQ(Step(stuck), PROBE_MOVED);
    EXPECT_EQ(stuck.onGround, 1);
    EXPECT_EQ(stuck.verticalSpeed, 0.0f);
    EXPECT_TRUE(landings_.heights.empty());
}

TEST_F(MovementProbeTest, TheEdgesSurfaceDecidesBetweenLaunchAndSupport) {
    FinishYard();
    struct Case {
        const char* what;
        uint32_t firstWord;
        int32_t secondWord;
        bool launched;
        bool landedOnTheEdge;
    };
    const Case cases[] = {
        {"plain: slides off", 0, 0, true, false},
        {"no slide-off: keeps falling against it", 0x2000, 0, false, false},
        {"supports a sliding probe: stands on the edge", 0, 0x2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSurfaceManager surfaces;
        for (int i = 0; i < 4; ++i) {
            _SURFACEPROP record;
            record.flags = c.firstWord;
            record.intValue = c.secondWord;
            surfaces.Add(record);
        }
        CSurfaceManager* saved = GetSurfaceManager();
        SetSurfaceManager(&surfaces);
        CMovementProbe probe = MakeProbe(FVEC3{15, groundworld::kLedgeTop + 20, 0}, FVEC3{1, 0, 0}, 0.0f);
        probe.verticalSpeed = -300.0f;
        probe.onGround = 0;
        bool launched = false;
        bool landed = false;
        for (int i = 0; i < 6 && !launched && !landed; ++i) {
            landed = Step(probe) == PROBE_LANDED;
            launched = (probe.flags & PROBEF_LAUNCHED) != 0;
        }
        EXPECT_EQ(launched, c.launched);
        EXPECT_EQ(landed, c.landedOnTheEdge);
        if (landed) {
            EXPECT_GT(probe.position.y, 250.0f);
        }
        SetSurfaceManager(saved);
    }
}

TEST_F(MovementProbeTest, TheGroundSurfaceIsTheOneUnderTheFeet) {
    CSurfaceManager surfaces;
    for (int i = 0; i < 4; ++i) {
        _SURFACEPROP record;
        record.intValue = i;
        surfaces.Add(record);
    }
    CSurfaceManager* saved = GetSurfaceManager();
    SetSurfaceManager(&surfaces);
    FinishYard();
    CMovementProbe probe = MakeProbe(FVEC3{500, 0, -500}, FVEC3{1, 0, 0}, 100.0f);
    EXPECT_EQ(probe.GetGroundSurface(), nullptr);
    Step(probe);
    Step(probe);
    EXPECT_EQ(probe.onGround, 1);
    EXPECT_EQ(probe.GetGroundSurface(), surfaces.GetSurface(3));
    EXPECT_EQ(probe.groundSurface, surfaces.GetSurface(3));
    EXPECT_EQ(probe.groundInstance, floor_);
    SetSurfaceManager(saved);
}

TEST_F(MovementProbeTest, AtHalfTimeScaleTheStepIsAQuarterOfTheUnscaledDistance) {
    FinishYard();
    CMovementProbe probe = MakeProbe(FVEC3{500, 0, -500}, FVEC3{1, 0, 0}, 100.0f);
    Step(probe);
    Step(probe);
    clock_.SetTimeScale(0.5f);
    const float before = probe.position.x;
    Step(probe, nullptr, 40);  // 40 ms unscaled: 4 units at full scale
    EXPECT_NEAR(probe.stepLength, 1.0f, 1e-4f);
    EXPECT_NEAR(probe.position.x - before, 1.0f, 0.01f);
    clock_.SetTimeScale(1.0f);
}

TEST_F(MovementProbeTest, TheCameraContactFollowsItsTriangleAndRevalidatesInTurn) {
    FinishYard();
    _SURFACECONTACT contact;
    const uint32_t before = _SURFACECONTACT::s_serialCounter;
    contact.Init();
    EXPECT_EQ(contact.serial, before + 1);
    EXPECT_EQ(contact.instance, nullptr);
    FVEC3 out;
    float distance = 0.0f;
    EXPECT_EQ(contact.ProbeDown(FVEC3{500, 100, -500}, out, distance), 0);

    _HITINFO hit;
    ASSERT_NE(env_->CastRayThroughZones(yard_, FVEC3{500, 100, -500}, FVEC3{500, -100, -500}, hit, QUERYF_ZONED, nullptr), 0);
    contact.SetFromHit(hit);
    EXPECT_EQ(contact.instance, floor_);
    EXPECT_EQ(contact.object, hit.object);
    EXPECT_TRUE(contact.triangle == hit.triangle);
    EXPECT_EQ(contact.plane.d, hit.plane.d);

    // No frame of the real clock picks this contact out.
    _SURFACECONTACT::s_serialCounter = 1000;
    contact.serial = 400;
    ASSERT_EQ(contact.ProbeDown(FVEC3{510, 100, -505}, out, distance), 1);
    EXPECT_NEAR(out.y, 0.0f, 1e-3f);
    EXPECT_NEAR(out.x, 510.0f, 1e-3f);
    EXPECT_NEAR(distance, 100.0f, 1e-3f);

    // On the frames the serial number picks the inside test is skipped: a point off the
    // triangle still gets the plane's point.
    CHandTimeSource realSource;
    CClock realClock(&realSource);
    CClock* savedReal = g_pRealClock;
    g_pRealClock = &realClock;
    contact.serial = 2;
    for (int i = 0; i < 4; ++i) realClock.AdvanceMs(16);
    ASSERT_EQ(realClock.GetFrameCounter() % 1000, 4u);
    EXPECT_EQ(contact.ProbeDown(FVEC3{5000, 100, 5000}, out, distance), 1);
    EXPECT_TRUE(static_cast<bool>(contact.triangle));
    // On other frames a point that has left the triangle forgets it.
    realClock.AdvanceMs(16);
    EXPECT_EQ(contact.ProbeDown(FVEC3{5000, 100, 5000}, out, distance), 0);
    EXPECT_FALSE(static_cast<bool>(contact.triangle));
    g_pRealClock = savedReal;
}

TEST_F(MovementProbeTest, TheOwnModelIsHiddenFromTheGroundCastWhileItMoves) {
    // Hidden instances are not hit by rays: with the floor given as the probe's own model the
    // ground cast finds nothing under it, and the floor is shown again afterwards.
    FinishYard();
    CMovementProbe probe = MakeProbe(FVEC3{500, 0, -500}, FVEC3{1, 0, 0}, 100.0f);
    for (int i = 0; i < 3; ++i) {
        clock_.AdvanceMs(20);
        probe.Move(floor_, nullptr, nullptr, 0x71, nullptr);
    }
    EXPECT_EQ(probe.groundInstance, nullptr);
    EXPECT_EQ(floor_->flags & INSTF_HIDDEN, 0u);
    EXPECT_EQ(env_->GetCollisionMask(), 0u);  // the mask of the move is put back
    CMovementProbe other = MakeProbe(FVEC3{500, 0, -500}, FVEC3{1, 0, 0}, 100.0f);
    Step(other);
    EXPECT_EQ(other.groundInstance, floor_);
}

TEST_F(MovementProbeTest, TheToolsWalkPrintsTheFallAndTheLanding) {
    FinishYard();
    const std::string text = groundtext::ProbeWalk(yard_, FVEC3{-100, groundworld::kLedgeTop, 0}, 300, 0, 60);
    EXPECT_NE(text.find("step 1 pos -94.00 300.00 0.00 on-ground 1 result 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("falling"), std::string::npos) << text;
    const size_t landed = text.find("landed fall ");
    ASSERT_NE(landed, std::string::npos) << text;
    EXPECT_NEAR(std::stof(text.substr(landed + 12)), 300.0f, 1.0f);
    EXPECT_EQ(g_pGameClock, &clock_);  // the walk's own clock is put back
}

}  // namespace movementprobetest
