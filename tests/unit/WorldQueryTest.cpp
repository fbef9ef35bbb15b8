// The world's ray casts on small walled rooms joined by a doorway: answers and flag words, the
// candidate order, the sphere rejection, portals, target-fraction casts, surface look-ups, box
// queries, and the zoned cast agreeing with the whole-list cast.
#include <gtest/gtest.h>

#include "QueryTestSupport.h"

#include "Core/Hash.h"
#include "Core/DebugMessage.h"
#include "render/SceneWorld.h"
#include "world/EnvSceneWorld.h"
#include "world/HitInfo.h"
#include "world/OcTree.h"
#include "world/Portal.h"
#include "world/WorldQuery.h"

#include <cmath>
#include <string>
#include <vector>

namespace worldquerytest {

class WorldQueryTest : public queryworld::QueryWorldTest {
protected:
    void BuildRooms() {
        rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
        Finish();
    }
    static std::string NameOf(const CEnvInstance* instance) {
        return instance != nullptr ? instance->GetName().c_str() : "none";
    }
    static NameText Named(const char* name) { return FormatNameHash(CalcHashNoCase(name)); }
};

TEST_F(WorldQueryTest, CastRayAnswersAndFlagWords) {
    BuildRooms();
    int ownerDummy = 0;
    // Across room A onto the pillar, zoned and whole-list; then owned by a game object.
    const FVEC3 start{-900, 100, 200};
    const FVEC3 end{-500, 100, 200};
    _HITINFO* hit = nullptr;
    FVEC3 world{};
    CEnvInstance* zone = nullptr;
    ASSERT_EQ(env_->CastRay(nullptr, start, end, 0, &world, &hit, &zone), 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->instance, rooms_.pillarA);
    EXPECT_EQ(hit->flags, 0xa83u | HITF_WORLDPOINT);  // the world point was asked for
    EXPECT_NEAR(hit->distance, 280.0f / 400.0f, 1e-4f);
    EXPECT_NEAR(world.x, -620.0f, 1e-3f);
    EXPECT_EQ(zone, rooms_.roomA);

    _HITINFO list;
    ASSERT_EQ(env_->CastRayAllInstances(start, end, list, 0), 1);
    EXPECT_EQ(list.flags, 0x287u);
    EXPECT_EQ(list.instance, rooms_.pillarA);

    rooms_.pillarA->flags |= INSTF_RUNTIME;
    rooms_.pillarA->owner = reinterpret_cast<CHLO*>(&ownerDummy);
    ASSERT_EQ(env_->CastRay(nullptr, start, end, 0, nullptr, &hit, nullptr), 0);
    EXPECT_EQ(hit->flags, 0xe83u);
    EXPECT_EQ(env_->CastRayAllInstances(start, end, list, 0), 1);
    EXPECT_EQ(list.flags, 0x287u | 0x400u);
    EXPECT_EQ(list.owner, rooms_.pillarA->owner);
    rooms_.pillarA->owner = nullptr;
    rooms_.pillarA->flags &= ~INSTF_RUNTIME;

    // Box mode from inside the pillar's grown box: the first candidate, no exact test.
    const FVEC3 inside{-600.5f, 100, 200};
    ASSERT_EQ(env_->CastRayAllInstances(inside, FVEC3{-600, 100, 400}, list, 0x100), 1);
    EXPECT_EQ(list.flags, 0x7u);
    EXPECT_EQ(list.instance, rooms_.pillarA);
    EXPECT_FLOAT_EQ(list.hitPoint.x, -0.5f);  // the start in the pillar's space
    ASSERT_EQ(env_->CastRayAllInstances(inside, FVEC3{-600, 100, 400}, list, 0x300), 1);
    EXPECT_EQ(list.flags, 0x67u);
    EXPECT_FLOAT_EQ(list.boxCorner.y, -150.0f);  // the entry point lies 50 below the centre
    EXPECT_FLOAT_EQ(list.cornerCopy.y, -150.0f);

    // A clear line: 1, no record handed out, and the zoned miss distance.
    hit = nullptr;
    EXPECT_EQ(env_->CastRay(nullptr, FVEC3{-900, 100, 0}, FVEC3{-850, 100, 0}, 0, nullptr, &hit, nullptr), 1);
    EXPECT_EQ(hit, nullptr);
    _HITINFO zoned;
    EXPECT_EQ(env_->CastRayThroughZones(rooms_.roomA, FVEC3{-900, 100, 0}, FVEC3{-850, 100, 0}, zoned, 0x800, nullptr), 0);
    EXPECT_EQ(zoned.hit, 0);
    EXPECT_EQ(zoned.distance, 1e10f);

    // The scene renderer's line test (lens flares) is answered by the same cast.
    InstallEnvironmentSceneWorld(env_.get());
    EXPECT_EQ(GetSceneWorld()->CastRay(start, end), 0);
    EXPECT_EQ(GetSceneWorld()->CastRay(FVEC3{-900, 100, 0}, FVEC3{-850, 100, 0}), 1);
    InstallEnvironmentSceneWorld(nullptr);
}

TEST_F(WorldQueryTest, BoxModeFromOutsideEveryGrownBoxFindsNothing) {
    BuildRooms();
    _HITINFO list;
    // The segment passes straight through the pillar but starts outside every grown box.
    EXPECT_EQ(env_->CastRayAllInstances(FVEC3{-900, 100, 200}, FVEC3{-300, 100, 200}, list, 0x100), 0);
    EXPECT_EQ(list.hit, 0);
}

TEST_F(WorldQueryTest, CandidateOrderDecidesEqualFractions) {
    // Two copies of one box at one place; in room A a mover overlaps a static box exactly.
    rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
    CEnvInstance* older = queryworld::PlaceBox(*env_, maker_, rooms_.roomA, "older", {-520, 0, -20}, {-480, 200, 20});
    CEnvInstance* newer = queryworld::PlaceBox(*env_, maker_, rooms_.roomA, "newer", {-520, 0, -20}, {-480, 200, 20});
    CEnvInstance* mover =
        queryworld::PlaceBox(*env_, maker_, rooms_.roomA, "mover", {-520, 0, -20}, {-480, 200, 20}, INSTS_MOVABLE);
    Finish();
    const FVEC3 start{-900, 100, 0};
    const FVEC3 end{-400, 100, 0};
    // Whole list: candidates follow the main list (newest first), so the older copy comes later
    // (the mover is newest of all) and the later one of equal fractions is kept.
    _HITINFO list;
    ASSERT_EQ(env_->CastRayAllInstances(start, end, list, 0), 1);
    EXPECT_EQ(NameOf(list.instance), NameOf(older));
    // Zoned: the mover's candidate (nearest crossing) is tested before every cell instance, so a
    // cell instance at the same fraction replaces it.
    _HITINFO zoned;
    ASSERT_EQ(env_->CastRayThroughZones(rooms_.roomA, start, end, zoned, 0x800, nullptr), 1);
    EXPECT_NE(zoned.instance, mover);
    EXPECT_TRUE(zoned.instance == older || zoned.instance == newer);
    mover->flags |= INSTF_HIDDEN;
    older->flags |= INSTF_HIDDEN;
    newer->flags |= INSTF_HIDDEN;
    // With the copies hidden the wall behind them is hit.
    ASSERT_EQ(env_->CastRayThroughZones(rooms_.roomA, start, end, zoned, 0x800, nullptr), 0);
}

TEST_F(WorldQueryTest, SphereRejectionSkipsExactTestsBeyondAHit) {
    rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
    CEnvInstance* beyond = queryworld::PlaceBox(*env_, maker_, rooms_.roomA, "beyond", {-310, 140, -420}, {-290, 160, -400});
    Finish();
    const FVEC3 start{-300, 150, -200};
    const FVEC3 end{-300, 150, -700};
    // The small box behind the pillar lies wholly beyond the pillar's hit: its exact test is
    // spared. Without the pillar it is the one hit.
    const uint64_t rejected = CWorldQuery::s_sphereRejections;
    _HITINFO zoned;
    ASSERT_EQ(env_->CastRayThroughZones(rooms_.roomA, start, end, zoned, 0x800, nullptr), 1);
    EXPECT_EQ(NameOf(zoned.instance), NameOf(env_->FindInstance("pillarA2")));
    EXPECT_GT(CWorldQuery::s_sphereRejections, rejected);
    env_->FindInstance("pillarA2")->flags |= INSTF_HIDDEN;
    ASSERT_EQ(env_->CastRayThroughZones(rooms_.roomA, start, end, zoned, 0x800, nullptr), 1);
    EXPECT_EQ(zoned.instance, beyond);
}

TEST_F(WorldQueryTest, PortalsAreCrossedOncePerQuery) {
    BuildRooms();
    // Through the doorway onto room B's pillar, reaching it only through the portal.
    _HITINFO zoned;
    CEnvInstance* zone = nullptr;
    ASSERT_EQ(env_->CastRayThroughZones(rooms_.roomA, FVEC3{-300, 100, 0}, FVEC3{600, 100, 0}, zoned, 0x800, &zone), 1);
    EXPECT_EQ(zoned.instance, rooms_.pillarB);
    EXPECT_NEAR(zoned.distance, 680.0f / 900.0f, 1e-4f);
    EXPECT_EQ(zone, rooms_.roomB);
    EXPECT_EQ(env_->GetPortalCrossings(), 1u);

    // The world root's zone also leads into room A: the first walk crosses into A and on into
    // B; the second walk (from A) finds the doorway already crossed.
    const FVEC3 gate[4] = {{-900, -50, -600}, {-900, -50, 600}, {-900, 500, 600}, {-900, 500, -600}};
    FPLANE plane;
    plane.Set(FVEC3{-1, 0, 0}, -900.0f);
    ASSERT_NE(env_->GetRootInstance()->AddPortal(rooms_.roomA, plane, 4, gate, nullptr, 0, 3, 0), nullptr);
    ASSERT_EQ(env_->CastRayThroughZones(rooms_.roomA, FVEC3{-950, 100, 0}, FVEC3{600, 100, 0}, zoned, 0x800, nullptr), 1);
    EXPECT_EQ(zoned.instance, rooms_.pillarB);
    EXPECT_NEAR(zoned.distance, 1330.0f / 1550.0f, 1e-4f);
    EXPECT_EQ(env_->GetPortalCrossings(), 2u);
}

TEST_F(WorldQueryTest, APortalBackIntoItsOwnZoneDoesNotHideAHit) {
    BuildRooms();
    const FVEC3 loop[4] = {{-800, -50, -600}, {-800, -50, 600}, {-800, 500, 600}, {-800, 500, -600}};
    FPLANE plane;
    plane.Set(FVEC3{-1, 0, 0}, -800.0f);
    ASSERT_NE(rooms_.roomA->AddPortal(rooms_.roomA, plane, 4, loop, nullptr, 0, 4, 0), nullptr);
    _HITINFO zoned;
    EXPECT_EQ(env_->CastRayThroughZones(rooms_.roomA, FVEC3{-900, 100, 200}, FVEC3{-500, 100, 200}, zoned, 0x800, nullptr), 1);
    EXPECT_EQ(zoned.instance, rooms_.pillarA);
    EXPECT_EQ(zoned.hit, 1);
}

TEST_F(WorldQueryTest, TargetFractionCastsKeepTheHitNearestTheTarget) {
    BuildRooms();
    // Straight down through room A's ceiling and floor: hits at fractions 0.1 and 0.5 of the
    // 1000-unit segment (the ceiling's top face at 420, the floor's top face at 0).
    const FVEC3 top{-700, 500, 0};
    const FVEC3 bottom{-700, -500, 0};
    struct Case {
        float target;
        const char* instance;
    };
    const Case cases[] = {{0.05f, "ACeiling"}, {0.15f, "ACeiling"}, {0.45f, "AFloor"}, {0.9f, "AFloor"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        _HITINFO list;
        ASSERT_EQ(env_->CastRayAllInstancesNearest(top, bottom, c.target, list, 0), 1);
        EXPECT_STREQ(NameOf(list.instance).c_str(), Named(c.instance).c_str());
        _HITINFO zoned;
        ASSERT_EQ(env_->CastRayNearbyZones(top, bottom, c.target, zoned, 0), 1);
        EXPECT_STREQ(NameOf(zoned.instance).c_str(), Named(c.instance).c_str());
    }
}

TEST_F(WorldQueryTest, SurfaceLookUpsAndVerticalProbes) {
    BuildRooms();
    FVEC3 world{};
    // Above the world box top there is nothing to find.
    EXPECT_EQ(env_->FindSurfaceInstanceAt(FVEC3{-700, env_->GetWorldMax().y + 10, 0}, &world), nullptr);
    // Standing in room A: the floor below (nearest the point) belongs to room A's zone.
    EXPECT_EQ(env_->FindSurfaceInstanceAt(FVEC3{-700, 30, 0}, &world), rooms_.roomA);
    EXPECT_NEAR(world.y, 0.0f, 1e-3f);
    EXPECT_EQ(NameOf(env_->FindSurfaceAt(FVEC3{-700, 30, 0}, nullptr)), NameOf(env_->FindInstance("AFloor")));

    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        CEnvironment::SetVerticalZoneMode(mode);
        _HITINFO probe;
        ASSERT_EQ(env_->ProbeVertical(FVEC3{300, 30, 300}, 100.0f, probe, 1), 1);
        EXPECT_NEAR(probe.hitPoint.y, 0.0f, 1e-3f);  // world space, in place
        ASSERT_EQ(env_->CastVerticalRay(700, 300, probe), 1);
        EXPECT_NEAR(probe.hitPoint.y, 420.0f, 1e-3f);  // the ceiling's top face
    }
    CEnvironment::SetVerticalZoneMode(0);
}

TEST_F(WorldQueryTest, BoxQueriesOfTheRouteBuilder) {
    BuildRooms();
    int mixed = 1;
    // Floating in the middle of room A, touching nothing.
    EXPECT_EQ(env_->CollectBoxContacts(AABBOX(FVEC3{-520, 150, -20}, FVEC3{-480, 190, 20}), 3, &mixed), 1);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(env_->AnyInstanceTouchesBox(AABBOX(FVEC3{-520, 150, -20}, FVEC3{-480, 190, 20}), 0), 0);
    // Sunk into the floor: touching, and only when the zone root carries the required flags.
    const AABBOX onFloor(FVEC3{-520, -5, -20}, FVEC3{-480, 5, 20});
    EXPECT_EQ(env_->AnyInstanceTouchesBox(onFloor, 0), 1);
    EXPECT_EQ(env_->AnyInstanceTouchesBox(onFloor, 0x100000), 0);
    rooms_.roomA->flags |= 0x100000;
    EXPECT_EQ(env_->AnyInstanceTouchesBox(onFloor, 0x100000), 1);
}

TEST_F(WorldQueryTest, TheHundredAndTwentyNinthCandidateIsRefused) {
    BuildRooms();
    WorldQueryScope scope;
    ASSERT_TRUE(scope.ok());
    CWorldQuery& query = scope.query();
    const FVEC3 start{-900, 100, 200};
    const FVEC3 end{-500, 100, 200};
    for (int i = 0; i < kQueryCandidates; ++i) ASSERT_EQ(rooms_.pillarA->TestRaySphere(start, end, query, RAYBOX_NEAREST, 0), 1);
    const uint64_t dropped = CWorldQuery::s_droppedCandidates;
    EXPECT_EQ(rooms_.pillarA->TestRaySphere(start, end, query, RAYBOX_NEAREST, 0), 0);
    EXPECT_EQ(query.rayCount, kQueryCandidates);
    EXPECT_EQ(CWorldQuery::s_droppedCandidates, dropped + 1);
}

// On seeded segments that start inside the rooms, the zoned cast and the whole-list cast agree.
TEST_F(WorldQueryTest, ZonedCastAgreesWithTheWholeListCast) {
    BuildRooms();
    uint32_t seed = 20;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 214013u + 2531011u;
        return lo + (hi - lo) * static_cast<float>((seed >> 16) & 0x7fff) / 32767.0f;
    };
    auto clearOfSolids = [&](const FVEC3& p) {
        for (CEnvInstance* i = env_->GetFirstInstance(); i != nullptr; i = i->nextInstance) {
            if (i->object == nullptr) continue;
            FVEC3 lo, hi;
            i->GetWorldBox(lo, hi);
            if (p.x > lo.x - 2 && p.x < hi.x + 2 && p.y > lo.y - 2 && p.y < hi.y + 2 && p.z > lo.z - 2 && p.z < hi.z + 2) {
                return false;
            }
        }
        return true;
    };
    int hits = 0, throughDoor = 0;
    for (int n = 0; n < 1000; ++n) {
        FVEC3 start;
        do {
            start = FVEC3{next(-995, 995), next(5, 395), next(-495, 495)};
        } while (!clearOfSolids(start) || std::fabs(start.x) < 25);
        const FVEC3 end{start.x + next(-1500, 1500), start.y + next(-300, 300), start.z + next(-800, 800)};
        CEnvInstance* zone = start.x < 0 ? rooms_.roomA : rooms_.roomB;
        _HITINFO zoned, list;
        const int a = env_->CastRayThroughZones(zone, start, end, zoned, 0x800, nullptr);
        const int b = env_->CastRayAllInstances(start, end, list, 0);
        SCOPED_TRACE(n);
        ASSERT_EQ(a, b);
        if (b == 0) continue;
        ++hits;
        if ((start.x < 0) != (zoned.instance->GetRoot() == rooms_.roomA)) ++throughDoor;
        ASSERT_NEAR(zoned.distance, list.distance, 1e-4f)
            << NameOf(zoned.instance) << " " << NameOf(list.instance) << " from " << start.x << "," << start.y << ","
            << start.z << " to " << end.x << "," << end.y << "," << end.z;
        if (zoned.instance != list.instance) {
            // Only where two solids meet may either be named.
            ASSERT_NEAR(zoned.distance, list.distance, 1e-6f) << NameOf(zoned.instance) << " " << NameOf(list.instance);
        }
    }
    EXPECT_GT(hits, 700);
    EXPECT_GT(throughDoor, 5);
}

}  // namespace worldquerytest
