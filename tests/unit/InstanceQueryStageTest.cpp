// The instances' first stages and per-object steps of the world queries: which instances a ray
// may consider, the sweep step by collision kind, the hit record's world point and slide
// vector, the portal a segment crosses, and spheres moved as a group.
#include <gtest/gtest.h>

#include "QueryTestSupport.h"

#include "world/AnimatedInstanceLink.h"
#include "world/HitInfo.h"
#include "world/Portal.h"
#include "world/WorldQuery.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace instancequerystagetest {

class InstanceQueryStageTest : public queryworld::QueryWorldTest {
protected:
    void SetUp() override {
        QueryWorldTest::SetUp();
        rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
    }
};

TEST_F(InstanceQueryStageTest, RayFirstStageFilters) {
    Finish();
    CEnvInstance* pillar = rooms_.pillarA;
    struct Case {
        const char* what;
        uint32_t flags;
        uint32_t state;
        uint32_t queryFlags;
        uint32_t groups;
        uint32_t mask;
        int answer;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, 0, 0, 1},
        {"hidden", INSTF_HIDDEN, 0, 0, 0, 0, 0},
        {"disabled", INSTF_DISABLED, 0, 0, 0, 0, 0},
        {"disabled but cast at", INSTF_DISABLED | INSTF_RAYWHENDISABLED, 0, 0, 0, 0, 1},
        {"game object, skipped by 0x2000", INSTF_RUNTIME, 0, 0x2000, 0, 0, 0},
        {"game object, 0x40000 without the state bit", INSTF_RUNTIME, 0, 0x40000, 0, 0, 1},
        {"game object, 0x40000 with the state bit", INSTF_RUNTIME, INSTS_SKIPRAY40000, 0x40000, 0, 0, 0},
        {"the state bit alone", 0, INSTS_SKIPRAY40000, 0x40000, 0, 0, 1},
        {"groups meet the collision mask", 0, 0, 0, 0x6, 0x2, 0},
        {"groups miss the collision mask", 0, 0, 0, 0x4, 0x2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pillar->flags = c.flags;
        pillar->stateFlags = (pillar->stateFlags & ~INSTS_SKIPRAY40000) | c.state;
        pillar->collisionGroups = c.groups;
        env_->SetCollisionMask(c.mask);
        WorldQueryScope scope;
        EXPECT_EQ(pillar->TestRaySphere(FVEC3{-900, 100, 200}, FVEC3{-500, 100, 200}, scope.query(), RAYBOX_NEAREST,
                                        c.queryFlags),
                  c.answer);
    }
    pillar->flags = 0;
    pillar->collisionGroups = 0;
    env_->SetCollisionMask(0);
    // A line passing farther than the bounding sphere (radius^2 + 100) is no candidate.
    WorldQueryScope scope;
    EXPECT_EQ(pillar->TestRaySphere(FVEC3{-900, 100, 400}, FVEC3{-500, 100, 400}, scope.query(), RAYBOX_NEAREST, 0), 0);
}

TEST_F(InstanceQueryStageTest, SweepStepByCollisionKind) {
    CEnvObject* probe = maker_.Box(FVEC3{20, 20, 20});
    CEnvInstance* target = env_->CreateInstance("probe", probe, nullptr, FVEC3{-500, 100, 0}, FVEC3{}, 0, 0);
    rooms_.roomA->AddChild(target);
    Finish();
    const BSPHERE sphere{FVEC3{-700, 100, 0}, 10.0f};
    const FVEC3 motion{400, 0, 0};
    struct Case {
        int32_t kind;
        int contactKind;
        float distance;
        uint32_t secondary;
    };
    const float sphereDistance = 200.0f - 10.0f - Vec3Length(FVEC3{20, 20, 20});
    const Case cases[] = {{COLLIDE_TREE, 5, 170.0f, 0}, {COLLIDE_BOX, 2, 170.0f, 0}, {COLLIDE_SPHERE, 4, sphereDistance, 0x2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        probe->collisionKind = c.kind;
        _HITINFO hit;
        ASSERT_EQ(env_->SweepSphere(rooms_.roomA, sphere, motion, hit, 0), 1);
        EXPECT_EQ(hit.instance, target);
        EXPECT_EQ(hit.contactKind, c.contactKind);
        EXPECT_NEAR(hit.distance, c.distance, 0.01f);
        EXPECT_EQ(hit.flags & 0x2000u, c.secondary);
    }
    // Kind 2 takes part in gathering and collides with nothing, reported once for the object.
    probe->collisionKind = COLLIDE_SWEEPBOX;
    queryworld::QueryReportLog log;
    for (int i = 0; i < 3; ++i) {
        _HITINFO hit;
        env_->SweepSphere(rooms_.roomA, sphere, motion, hit, 0);
        EXPECT_NE(hit.instance, target);
    }
    int reports = 0;
    for (const std::string& line : log.lines) reports += line.find("Unknown or unsupported solid collision type") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

// The whole-object test of a sweep against an instance, worked out here in the object's space:
// the box of the sweep's local path grown by the local radius against the object's bound sphere
// (nearest point), or for sphere objects the box's own sphere against it. 1 when it takes it.
int WholeSweepTest(const CEnvInstance& mover, const BSPHERE& bound, int32_t kind, const BSPHERE& sphere,
                   const FVEC3& motion) {
    FVEC3 start, along;
    mover.inverseMatrix.TransformPoint(sphere.centre, start);
    mover.inverseMatrix.TransformNormal(motion, along);
    const FVEC3 end = Vec3Add(start, along);
    const float r = mover.scale.x != 0.0f ? sphere.radius / mover.scale.x : sphere.radius;
    const FVEC3 lo{std::min(start.x, end.x) - r, std::min(start.y, end.y) - r, std::min(start.z, end.z) - r};
    const FVEC3 hi{std::max(start.x, end.x) + r, std::max(start.y, end.y) + r, std::max(start.z, end.z) + r};
    if (kind == COLLIDE_SPHERE) {
        const FVEC3 mid = Vec3Scale(Vec3Add(lo, hi), 0.5f);
        const float reach = Vec3Length(Vec3Sub(hi, mid)) + bound.radius;
        return Vec3LengthSq(Vec3Sub(mid, bound.centre)) > reach * reach ? 0 : 1;
    }
    const FVEC3 nearest{std::clamp(bound.centre.x, lo.x, hi.x), std::clamp(bound.centre.y, lo.y, hi.y),
                        std::clamp(bound.centre.z, lo.z, hi.z)};
    return Vec3LengthSq(Vec3Sub(nearest, bound.centre)) > bound.radius * bound.radius ? 0 : 1;
}

// The instance's sweep gather for one sweep, as a zone's walk runs it.
int GatherOne(CEnvInstance& mover, const BSPHERE& sphere, const FVEC3& motion) {
    WorldQueryScope scope;
    scope.query().sphere = sphere;
    scope.query().motion = motion;
    scope.query().objectFlags = 0;
    scope.query().sphereCount = 0;
    CEnvInstance* one = &mover;
    CEnvInstance::GatherSweepCandidates(&one, 1);
    return scope.query().sphereCount;
}

// A mover's sweep gather turns a sweep away early (in world space, then on its x or z gap alone);
// every answer must still be the whole box test's, around an object turned on two axes and scaled
// (so that every column of its inverse matrix counts) whose bound sphere lies off its origin, for
// sweeps passing on every side of it.
TEST_F(InstanceQueryStageTest, SweepGatherAnswersAsTheWholeBoxTestAroundATurnedObject) {
    CEnvObject* object = maker_.Box(FVEC3{20, 20, 20});
    object->nodeBounds.sphere.centre = FVEC3{6, -4, 9};
    const FVEC3 scale{1.5f, 1.5f, 1.5f};
    CEnvInstance* mover = env_->CreateInstance("turned", object, &scale, FVEC3{-500, 100, 0}, FVEC3{20, 35, 0}, 0, 0);
    rooms_.roomA->AddChild(mover);
    Finish();
    const BSPHERE& bound = object->nodeBounds.sphere;
    const FVEC3 motions[] = {{0, 0, 0}, {40, 0, 0}, {0, 0, -40}, {25, 15, 25}, {-30, -20, 10}};
    int taken = 0, turnedAway = 0;
    for (const int32_t kind : {COLLIDE_TREE, COLLIDE_BOX}) {
        object->collisionKind = kind;
        for (const FVEC3& motion : motions) {
            for (float dy = -90.0f; dy <= 90.0f; dy += 45.0f) {
                for (float dx = -120.0f; dx <= 120.0f; dx += 10.0f) {
                    for (float dz = -120.0f; dz <= 120.0f; dz += 10.0f) {
                        const BSPHERE sphere{FVEC3{-500.0f + dx, 100.0f + dy, dz}, 12.0f};
                        const int expected = WholeSweepTest(*mover, bound, kind, sphere, motion);
                        ASSERT_EQ(GatherOne(*mover, sphere, motion), expected)
                            << "kind " << kind << " at " << dx << ", " << dy << ", " << dz << " moving " << motion.x
                            << ", " << motion.y << ", " << motion.z;
                        (expected != 0 ? taken : turnedAway) += 1;
                    }
                }
            }
        }
    }
    // The sweeps pass both near enough to be taken and far enough to be turned away.
    EXPECT_GT(taken, 100);
    EXPECT_GT(turnedAway, 1000);
}

// The world test the gather keeps for an instance is made from its inverse matrix, scale and
// object and forgotten when any of them is written: random placements (turned on every axis,
// scaled alike and unalike, far from the origin, moved, turned and rescaled between sweeps, the
// inverse matrix written directly as a wreck's swap does) and random sweeps (long and short, still,
// of every radius, near the bound and far) must all get the whole test's answer.
TEST_F(InstanceQueryStageTest, SweepGatherWorldTestKeepsTheWholeTestsAnswers) {
    CEnvObject* object = maker_.Box(FVEC3{30, 12, 18});
    object->nodeBounds.sphere.centre = FVEC3{-7, 5, 11};
    CEnvInstance* mover = env_->CreateInstance("random", object, nullptr, FVEC3{0, 0, 0}, FVEC3{}, 0, 0);
    rooms_.roomA->AddChild(mover);
    Finish();
    const BSPHERE& bound = object->nodeBounds.sphere;
    uint32_t seed = 12345;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    auto point = [&next](float reach) { return FVEC3{next(-reach, reach), next(-reach, reach), next(-reach, reach)}; };
    const int32_t kinds[] = {COLLIDE_TREE, COLLIDE_BOX, COLLIDE_SPHERE};
    int taken = 0, turnedAway = 0;
    for (int placement = 0; placement < 400; ++placement) {
        const float base = next(0.2f, 4.0f);
        const bool alike = placement % 3 != 0;
        const FVEC3 scale = alike ? FVEC3{base, base, base} : FVEC3{base, next(0.2f, 4.0f), next(0.2f, 4.0f)};
        const FVEC3 at = Vec3Add(FVEC3{-3000.0f, 0.0f, 5000.0f}, point(2000.0f));
        // Each way of placing it, in turn: the wreck's direct write keeps the world matrix's
        // inverse as the instance last made it, so a stale world test would show.
        switch (placement % 4) {
        case 0:
            mover->SetScale(scale);
            mover->SetPosition(at, 1);
            mover->SetRotation(point(180.0f));
            break;
        case 1:
            mover->SetRotation(point(180.0f));
            mover->SetScale(scale);
            mover->SetPosition(at, 1);
            break;
        case 2:
            mover->SetPlacement(at, point(180.0f), 0);
            mover->SetScale(scale);
            break;
        default: {
            CEnvInstance* other = env_->CreateInstance("other", object, &scale, at, point(180.0f), 0, 0);
            mover->worldMatrix = other->worldMatrix;
            mover->inverseMatrix = other->inverseMatrix;
            mover->scale = scale;
            mover->ForgetSweepReach();
            break;
        }
        }
        const int32_t kind = kinds[placement % 3];
        object->collisionKind = kind;
        FVEC3 centre;
        mover->worldMatrix.TransformPoint(bound.centre, centre);
        for (int sweep = 0; sweep < 60; ++sweep) {
            // Half the sweeps start near the bound sphere, where the answers change.
            const float around = sweep % 2 == 0 ? 60.0f * base : 600.0f * base;
            const BSPHERE sphere{Vec3Add(centre, point(around)), sweep % 7 == 0 ? 0.0f : next(0.0f, 40.0f)};
            const FVEC3 motion = sweep % 5 == 0 ? FVEC3{} : point(sweep % 3 == 0 ? 400.0f : 40.0f);
            const int expected = WholeSweepTest(*mover, bound, kind, sphere, motion);
            ASSERT_EQ(GatherOne(*mover, sphere, motion), expected)
                << "placement " << placement << " sweep " << sweep << " kind " << kind;
            (expected != 0 ? taken : turnedAway) += 1;
        }
    }
    EXPECT_GT(taken, 1000);
    EXPECT_GT(turnedAway, 1000);
}

TEST_F(InstanceQueryStageTest, HitRecordWorldPointAndSlideVector) {
    // A wall turned a quarter round y: its local +x face points along world -z.
    CEnvObject* slab = maker_.Box(FVEC3{10, 100, 100});
    CEnvInstance* wall = env_->CreateInstance("slab", slab, nullptr, FVEC3{-500, 100, 300}, FVEC3{0, 90, 0}, 0, 0);
    rooms_.roomA->AddChild(wall);
    Finish();
    _HITINFO hit;
    ASSERT_EQ(env_->CastRayThroughZones(rooms_.roomA, FVEC3{-500, 100, 0}, FVEC3{-500, 100, 400}, hit, 0x800, nullptr), 1);
    ASSERT_EQ(hit.instance, wall);
    const FVEC3 world = hit.GetWorldPoint();
    EXPECT_NEAR(world.z, 290.0f, 1e-3f);
    EXPECT_NEAR(world.x, -500.0f, 1e-3f);
    EXPECT_NE(hit.flags & HITF_WORLDPOINT, 0u);
    // Sliding along the wall keeps only the motion within its plane (x and y).
    FVEC3 slide;
    hit.SlideVector(FVEC3{30, 5, 40}, slide);
    EXPECT_NEAR(slide.x, 30.0f, 1e-3f);
    EXPECT_NEAR(slide.y, 5.0f, 1e-3f);
    EXPECT_EQ(slide.z, 0.0f);
}

TEST_F(InstanceQueryStageTest, PortalsCrossedAndSpheresMovedTogether) {
    Finish();
    CEnvInstance* walker = queryworld::PlaceBox(*env_, maker_, rooms_.roomA, "walker", {-60, 0, -10}, {-40, 40, 10});
    EXPECT_EQ(env_->FindPortalCrossed(walker, FVEC3{-50, 100, 0}, FVEC3{50, 100, 0}), rooms_.roomB);
    EXPECT_EQ(env_->FindPortalCrossed(walker, FVEC3{50, 100, 0}, FVEC3{-50, 100, 0}), nullptr);   // from behind
    EXPECT_EQ(env_->FindPortalCrossed(walker, FVEC3{-50, 300, 0}, FVEC3{50, 300, 0}), nullptr);   // above the door
    EXPECT_EQ(env_->GetZoneAfterMove(rooms_.roomA, FVEC3{-50, 100, 0}, FVEC3{50, 100, 0}), rooms_.roomB);
    // Two spheres one above the other moving into the back wall stop together at it.
    BSPHERE pair[2] = {{{-900, 100, 0}, 30.0f}, {{-900, 200, 0}, 30.0f}};
    int touching = -1;
    EXPECT_EQ(env_->MoveSpheres(rooms_.roomA, pair, 2, FVEC3{-300, 0, 0}, 0x4, 0, &touching), rooms_.roomA);
    EXPECT_NEAR(pair[0].centre.x, -969.9f, 0.05f);
    EXPECT_NEAR(pair[1].centre.x, -969.9f, 0.05f);
    EXPECT_EQ(pair[1].centre.y, 200.0f);
    // Through the doorway: the group's zone follows sphere 0.
    BSPHERE through[2] = {{{-100, 100, 0}, 20.0f}, {{-100, 100, 50}, 20.0f}};
    EXPECT_EQ(env_->MoveSpheres(rooms_.roomA, through, 2, FVEC3{200, 0, 0}, 0, 0, &touching), rooms_.roomB);
    EXPECT_EQ(env_->ZoneAfterSphereMove(rooms_.roomB, through[0], FVEC3{-200, 0, 0}), rooms_.roomA);
}

void CallersOwnCallback(const FBSPPolygon&, float, float, float, float, const BSPHERE&) {}

TEST_F(InstanceQueryStageTest, TreeTouchTestsAndQueriesLeaveACallersCallbackInstalled) {
    Finish();
    FBSPSetSphereCallback(CallersOwnCallback);
    CEnvInstance* pillar = rooms_.pillarA;  // its box is 20 x 150 x 20 around its centre
    EXPECT_EQ(pillar->SphereTouchesTree(BSPHERE{FVEC3{25, 0, 0}, 10.0f}, pillar->object, 0), 1);
    EXPECT_EQ(pillar->SphereTouchesTree(BSPHERE{FVEC3{40, 0, 0}, 10.0f}, pillar->object, 0), 0);
    _HITINFO hit;
    env_->CastRayThroughZones(rooms_.roomA, FVEC3{-900, 100, 200}, FVEC3{-500, 100, 200}, hit, 0x800, nullptr);
    env_->CollideSphere(rooms_.roomA, FVEC3{-600, 150, 200}, 100.0f, SphereTriangleCountCallback, nullptr, 1.0f);
    EXPECT_EQ(FBSPGetSphereCallback(), &CallersOwnCallback);
    FBSPSetSphereCallback(nullptr);
}

TEST_F(InstanceQueryStageTest, TriangleCountCallbackCountsWhatTheSphereReallyTouches) {
    Finish();
    g_SphereTriangleCount = 0;
    env_->CollideSphere(rooms_.roomA, FVEC3{-500, 200, 0}, 50.0f, SphereTriangleCountCallback, nullptr, 1.0f);
    EXPECT_EQ(g_SphereTriangleCount, 0u);  // free space in the middle of the room
    env_->CollideSphere(rooms_.roomA, FVEC3{-990, 5, 0}, 20.0f, SphereTriangleCountCallback, nullptr, 1.0f);
    EXPECT_GE(g_SphereTriangleCount, 2u);  // the floor and the back wall
}

// The animation link's answers for one hierarchical instance: fixed node matrices and bounds.
struct FixedNodeLink : CAnimatedInstanceLink {
    bool IsInstalled() const override { return true; }
    const BoundRecord* GetCurrentBounds(const CEnvInstance*) const override { return &bounds; }
    const _MATRIX* GetNodeMatrix(const CEnvInstance*, const CEnvObject* node) const override {
        return node == nodes[0] ? &world[0] : (node == nodes[1] ? &world[1] : nullptr);
    }
    const _MATRIX* GetNodeInverseMatrix(const CEnvInstance*, const CEnvObject* node) const override {
        return node == nodes[0] ? &inverse[0] : (node == nodes[1] ? &inverse[1] : nullptr);
    }
    const CEnvObject* nodes[2] = {};
    _MATRIX world[2];
    _MATRIX inverse[2];
    BoundRecord bounds;
};

std::vector<CEnvObject*>* g_collidedNodes = nullptr;
CollideSphereUser* g_nodeUser = nullptr;
void RecordNode(const FBSPPolygon&, float, float, float, float, const BSPHERE&) {
    if (std::find(g_collidedNodes->begin(), g_collidedNodes->end(), g_nodeUser->object) == g_collidedNodes->end()) {
        g_collidedNodes->push_back(g_nodeUser->object);
    }
}

TEST_F(InstanceQueryStageTest, HierarchicalObjectsAreTestedNodeByNode) {
    // Two nodes of one hierarchical object, placed by their node matrices at z = 0 and z = 100
    // around the instance at (-500, 100, 50).
    CEnvObject* upper = maker_.Box(FVEC3{10, 10, 10});
    CEnvObject* lower = maker_.Box(FVEC3{10, 10, 10});
    upper->objectType = OTYPE_TRANSFORMANIM;
    upper->objectFlags |= OBJF_NODECOLLISION;
    upper->nextNode = lower;
    queryworld::ObjectMaker::SetBounds(*upper, FVEC3{-10, -10, -60}, FVEC3{10, 10, 60});
    upper->nodeBounds = lower->nodeBounds;  // each node's own box is its 20-unit cube
    FixedNodeLink link;
    link.nodes[0] = upper;
    link.nodes[1] = lower;
    link.bounds = upper->objectBounds;
    for (int n = 0; n < 2; ++n) {
        link.world[n].Identity();
        link.world[n].SetTranslationXYZ(-500, 100, n == 0 ? 0.0f : 100.0f);
        link.inverse[n].Identity();
        link.inverse[n].SetTranslationXYZ(500, -100, n == 0 ? 0.0f : -100.0f);
    }
    CEnvInstance* arm = env_->CreateInstance("arm", upper, nullptr, FVEC3{-500, 100, 50}, FVEC3{}, 0, 0);
    rooms_.roomA->AddChild(arm);
    Finish();
    SetAnimatedInstanceLink(&link);

    // A ray along z meets the near node first; the candidates are the nodes, not the instance.
    {
        WorldQueryScope scope;
        EXPECT_EQ(arm->TestRaySphere(FVEC3{-500, 100, -200}, FVEC3{-500, 100, 300}, scope.query(), RAYBOX_NEAREST, 0), 2);
        EXPECT_EQ(scope.query().rays[0].object, upper);
        EXPECT_EQ(scope.query().rays[1].object, lower);
    }
    _HITINFO hit;
    ASSERT_EQ(env_->CastRayThroughZones(rooms_.roomA, FVEC3{-500, 100, 60}, FVEC3{-500, 100, 300}, hit, 0x800, nullptr), 1);
    EXPECT_EQ(hit.instance, arm);
    EXPECT_EQ(hit.object, lower);
    EXPECT_NEAR(hit.GetWorldPoint().z, 90.0f, 1e-3f);  // through the node's matrix

    // A sphere around the lower node only reaches that node.
    std::vector<CEnvObject*> nodes;
    CollideSphereUser user;
    g_collidedNodes = &nodes;
    g_nodeUser = &user;
    env_->CollideSphere(rooms_.roomA, FVEC3{-500, 100, 100}, 15.0f, RecordNode, &user, 1.0f);
    EXPECT_EQ(nodes, std::vector<CEnvObject*>{lower});
    g_collidedNodes = nullptr;
    g_nodeUser = nullptr;

    SetAnimatedInstanceLink(nullptr);
    upper->nextNode = nullptr;  // each node goes back on its own
}

}  // namespace instancequerystagetest
