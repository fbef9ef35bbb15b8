// Sphere sweeps and movement in two walled rooms joined by a doorway: sweeps through portals,
// collide-and-slide along walls, creases and slopes, the sphere contact walks, zone changes,
// relinking, the player camera's push, and queries started from a polygon callback.
#include <gtest/gtest.h>

#include "QueryTestSupport.h"

#include "Core/DebugMessage.h"
#include "world/HitInfo.h"
#include "world/WorldQuery.h"

#include <cmath>
#include <string>
#include <vector>

namespace spheresweeptest {

class WorldSweepTest : public queryworld::QueryWorldTest {
protected:
    void SetUp() override {
        QueryWorldTest::SetUp();
        rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
    }
    CEnvInstance* Place(CEnvObject* object, CEnvInstance* parent, const char* name, const FVEC3& at,
                        uint32_t stateFlags = 0) {
        CEnvInstance* instance = env_->CreateInstance(name, object, nullptr, at, FVEC3{}, 0, 0);
        instance->stateFlags |= stateFlags;
        if (parent != nullptr) parent->AddChild(instance);
        return instance;
    }
};

TEST_F(WorldSweepTest, SweepsFindTheNearestContactAlsoThroughTheDoorway) {
    Finish();
    _HITINFO hit;
    // From room A through the doorway onto room B's pillar (x 380).
    const BSPHERE sphere{FVEC3{-300, 100, 0}, 30.0f};
    ASSERT_EQ(env_->SweepSphere(rooms_.roomA, sphere, FVEC3{900, 0, 0}, hit, 0), 1);
    EXPECT_EQ(hit.instance, rooms_.pillarB);
    EXPECT_NEAR(hit.distance, 650.0f, 0.01f);
    EXPECT_EQ(hit.flags & 0x1a83u, 0x1a83u);
    EXPECT_EQ(hit.contactKind, 5);
    EXPECT_EQ(hit.touching, 0);
    EXPECT_NEAR(hit.contactNormal.x, -1.0f, 1e-4f);
    // The nearest of several spheres.
    const BSPHERE spheres[3] = {{{-500, 100, 0}, 10.0f}, {{-500, 100, 150}, 10.0f}, {{-500, 100, 400}, 10.0f}};
    EXPECT_EQ(env_->SweepSpheres(rooms_.roomA, spheres, 3, FVEC3{0, 0, 200}, hit, 0), 2);
    EXPECT_NEAR(hit.distance, 90.0f, 0.01f);
    EXPECT_EQ(env_->SweepSpheres(rooms_.roomA, spheres, 0, FVEC3{0, 0, 200}, hit, 0), -1);
}

TEST_F(WorldSweepTest, SlidesAlongWallsAndCreasesAndStopsAtAThird) {
    Finish();
    int touching = -1;
    // Too short a motion moves nothing.
    BSPHERE still{FVEC3{-500, 100, 0}, 30.0f};
    EXPECT_EQ(env_->MoveSphere(rooms_.roomA, still, FVEC3{0.05f, 0, 0.05f}, 0, 0, &touching), rooms_.roomA);
    EXPECT_EQ(touching, 0);
    EXPECT_EQ(still.centre.x, -500.0f);

    // Into the back wall and down onto the floor: the sphere goes on along their crease (+z).
    BSPHERE ball{FVEC3{-900, 100, 0}, 30.0f};
    env_->MoveSphere(rooms_.roomA, ball, FVEC3{-300, -200, 200}, 0, 0, &touching);
    EXPECT_NEAR(ball.centre.x, -970.0f, 0.5f);
    EXPECT_NEAR(ball.centre.y, 30.0f, 0.5f);
    EXPECT_GT(ball.centre.z, 150.0f);
    EXPECT_EQ(env_->GetLastContact().instance, env_->FindInstance("AFloor"));

    // The same with far more +z: the north wall is the third contact and stops it short of 500.
    BSPHERE far{FVEC3{-900, 100, 0}, 30.0f};
    env_->MoveSphere(rooms_.roomA, far, FVEC3{-300, -200, 1200}, 0, 0, &touching);
    EXPECT_EQ(touching, 0);
    EXPECT_LE(far.centre.z, 470.0f);
    EXPECT_GT(far.centre.z, 460.0f);
    EXPECT_NEAR(far.centre.x, -970.0f, 0.5f);

    // Slide flag 0x4: stop 0.1 short at the first contact.
    BSPHERE stop{FVEC3{-900, 100, 0}, 30.0f};
    env_->MoveSphere(rooms_.roomA, stop, FVEC3{-300, 0, 0}, 0x4, 0, &touching);
    EXPECT_NEAR(stop.centre.x, -969.9f, 0.01f);
}

TEST_F(WorldSweepTest, SlideFlagsKeepSpheresOffSlopesAndTurnedSlidesAreNotApplied) {
    // A ramp on room B's floor rising towards +x, and a slanted panel under its ceiling facing
    // down and back (-x).
    CEnvObject* ramp = maker_.Polygons({{{100, 0, 150}, {100, 0, 450}, {500, 200, 450}, {500, 200, 150}}});
    Place(ramp, rooms_.roomB, "ramp", FVEC3{});
    CEnvObject* panel = maker_.Polygons({{{300, 300, -200}, {400, 200, -200}, {400, 200, 200}, {300, 300, 200}}});
    Place(panel, rooms_.roomB, "panel", FVEC3{});
    Finish();
    struct Case {
        const char* what;
        FVEC3 start;
        FVEC3 motion;
        uint32_t slideFlags;
        bool climbs;
    };
    const Case cases[] = {
        {"free slide climbs the ramp", {60, 40, 300}, {400, 0, 0}, 0, true},
        {"flag 0x1 does not climb", {60, 40, 300}, {400, 0, 0}, 0x1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BSPHERE ball{c.start, 30.0f};
        env_->MoveSphere(rooms_.roomB, ball, c.motion, c.slideFlags, 0, nullptr);
        if (c.climbs) {
            EXPECT_GT(ball.centre.y, 100.0f);
        } else {
            EXPECT_LE(ball.centre.y, 40.0f);
            EXPECT_LT(ball.centre.x, 200.0f);
        }
    }
    // Rising steeply into the panel: the slide runs up and back along it; with flag 0x1 only
    // the backward part is left, which points against the motion and is not applied.
    BSPHERE free{FVEC3{300, 220, 0}, 20.0f};
    env_->MoveSphere(rooms_.roomB, free, FVEC3{10, 100, 0}, 0, 0, nullptr);
    EXPECT_LT(free.centre.x, 290.0f);
    EXPECT_GT(free.centre.y, 270.0f);
    BSPHERE held{FVEC3{300, 220, 0}, 20.0f};
    env_->MoveSphere(rooms_.roomB, held, FVEC3{10, 100, 0}, 0x1, 0, nullptr);
    EXPECT_NEAR(held.centre.x, 304.7f, 0.3f);
    EXPECT_NEAR(held.centre.y, 267.0f, 0.6f);
}

TEST_F(WorldSweepTest, LargeMotionsWarnAndStillMove) {
    Finish();
    for (float length : {1999.0f, 2001.0f}) {
        SCOPED_TRACE(length);
        BSPHERE ball{FVEC3{-500, 100, 0}, 10.0f};
        testing::internal::CaptureStdout();
        env_->MoveSphere(rooms_.roomA, ball, FVEC3{0, 0, length}, 0, 0, nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out == "MoveSphere velocity large!\n", length > 2000.0f) << out;
        EXPECT_GT(ball.centre.z, 480.0f);
    }
}

// Records every polygon the contact walk visits, with the instance the user record names.
struct Visit {
    const uint8_t* polygon;
    CEnvInstance* instance;
};
std::vector<Visit>* g_visits = nullptr;
CollideSphereUser* g_user = nullptr;
void RecordVisit(const FBSPPolygon& polygon, float, float, float, float, const BSPHERE&) {
    g_visits->push_back(Visit{polygon.Record(), g_user->instance});
}

TEST_F(WorldSweepTest, CollideSphereVisitsTouchingOrInnerInstances) {
    CEnvInstance* pebble = queryworld::PlaceBox(*env_, maker_, rooms_.roomA, "pebble", {-660, 140, 190}, {-640, 160, 210});
    Finish();
    std::vector<Visit> visits;
    CollideSphereUser user;
    g_visits = &visits;
    g_user = &user;
    auto instancesOf = [&](float fraction) {
        visits.clear();
        env_->CollideSphere(rooms_.roomA, FVEC3{-600, 150, 200}, 200.0f, RecordVisit, &user, fraction);
        std::vector<CEnvInstance*> seen;
        for (const Visit& v : visits) {
            if (std::find(seen.begin(), seen.end(), v.instance) == seen.end()) seen.push_back(v.instance);
        }
        return seen;
    };
    const std::vector<CEnvInstance*> whole = instancesOf(1.0f);
    EXPECT_NE(std::find(whole.begin(), whole.end(), rooms_.pillarA), whole.end());
    EXPECT_NE(std::find(whole.begin(), whole.end(), pebble), whole.end());
    EXPECT_NE(std::find(whole.begin(), whole.end(), env_->FindInstance("AFloor")), whole.end());
    // Only instances whose bounding sphere lies wholly within half the radius.
    EXPECT_EQ(instancesOf(0.5f), std::vector<CEnvInstance*>{pebble});
    g_visits = nullptr;
    g_user = nullptr;
}

// ---- Queries started from a polygon callback ----

struct NestedRun {
    CEnvironment* env = nullptr;
    bool nest = false;
    std::vector<const uint8_t*> polygons;
    std::vector<float> rayDistances;
    std::vector<float> sweepDistances;
};
NestedRun* g_nested = nullptr;

void NestingCallback(const FBSPPolygon& polygon, float, float, float, float, const BSPHERE&) {
    NestedRun& run = *g_nested;
    run.polygons.push_back(polygon.Record());
    if (!run.nest) return;
    _HITINFO ray;
    run.env->CastRayThroughZones(nullptr, FVEC3{-300, 100, 0}, FVEC3{600, 100, 0}, ray, 0x800, nullptr);
    run.rayDistances.push_back(ray.distance);
    _HITINFO sweep;
    run.env->SweepSphere(nullptr, BSPHERE{FVEC3{-300, 100, 0}, 30.0f}, FVEC3{900, 0, 0}, sweep, 0);
    run.sweepDistances.push_back(sweep.distance);
}

int g_depthReached = 0;
void DeepeningCallback(const FBSPPolygon&, float, float, float, float, const BSPHERE&) {
    const int depth = CWorldQuery::Depth();
    if (depth > g_depthReached) {
        g_depthReached = depth;
        g_nested->env->CollideSphere(nullptr, FVEC3{-600, 150, 200}, 100.0f, DeepeningCallback, nullptr, 1.0f);
    }
}

TEST_F(WorldSweepTest, QueriesFromAPolygonCallbackLeaveTheOuterQueryAsItWas) {
    Finish();
    NestedRun plain;
    plain.env = env_.get();
    g_nested = &plain;
    env_->CollideSphere(rooms_.roomA, FVEC3{-600, 150, 200}, 200.0f, NestingCallback, nullptr, 1.0f);
    ASSERT_GT(plain.polygons.size(), 10u);

    _HITINFO ray, sweep;
    env_->CastRayThroughZones(nullptr, FVEC3{-300, 100, 0}, FVEC3{600, 100, 0}, ray, 0x800, nullptr);
    env_->SweepSphere(nullptr, BSPHERE{FVEC3{-300, 100, 0}, 30.0f}, FVEC3{900, 0, 0}, sweep, 0);

    NestedRun nested;
    nested.env = env_.get();
    nested.nest = true;
    g_nested = &nested;
    env_->CollideSphere(rooms_.roomA, FVEC3{-600, 150, 200}, 200.0f, NestingCallback, nullptr, 1.0f);
    EXPECT_EQ(nested.polygons, plain.polygons);
    ASSERT_EQ(nested.rayDistances.size(), nested.polygons.size());
    for (float d : nested.rayDistances) EXPECT_EQ(d, ray.distance);
    for (float d : nested.sweepDistances) EXPECT_EQ(d, sweep.distance);

    // Four queries may run one inside another; the fifth is refused with a report.
    queryworld::QueryReportLog reports;
    const uint64_t refused = CWorldQuery::s_refusedQueries;
    g_depthReached = 0;
    env_->CollideSphere(rooms_.roomA, FVEC3{-600, 150, 200}, 100.0f, DeepeningCallback, nullptr, 1.0f);
    EXPECT_EQ(g_depthReached, kQueryDepth);
    EXPECT_EQ(CWorldQuery::s_refusedQueries, refused + 1);
    EXPECT_TRUE(reports.Has("World query refused"));
    EXPECT_EQ(CWorldQuery::Depth(), 0);
    g_nested = nullptr;
}

// ---- Zones and parents after a move ----

TEST_F(WorldSweepTest, MovedInstancesChangeZoneAndParent) {
    CEnvInstance* walker =
        queryworld::PlaceBox(*env_, maker_, rooms_.roomA, "walker", {-60, 0, -10}, {-40, 40, 10}, INSTS_MOVABLE);
    CEnvInstance* table = queryworld::PlaceBox(*env_, maker_, rooms_.roomA, "table", {-450, 0, -100}, {-400, 100, -50});
    CEnvInstance* box = queryworld::PlaceBox(*env_, maker_, rooms_.roomA, "box", {-448, 100, -85}, {-432, 120, -65},
                                             INSTS_MOVABLE);
    CEnvInstance* other = queryworld::PlaceBox(*env_, maker_, nullptr, "other", {-418, 100, -85}, {-402, 120, -65},
                                               INSTS_MOVABLE);
    env_->FindInstance("pillarA2")->AddChild(other);
    Finish();
    // Through the doorway: room A to room B.
    EXPECT_EQ(env_->ChangeZoneAfterMove(walker, FVEC3{-50, 20, 0}, FVEC3{50, 20, 0}), 1);
    EXPECT_EQ(walker->parent, rooms_.roomB);
    EXPECT_EQ(env_->ChangeZoneAfterMove(walker, FVEC3{50, 20, 300}, FVEC3{60, 20, 300}), 0);
    // Resting on the table: parented to it; on an owned table: to the table's root.
    env_->RelinkMovedInstance(box, FVEC3{-440, 110, -75}, FVEC3{-440, 110, -75});
    EXPECT_EQ(box->parent, table);
    EXPECT_EQ(box->flags & INSTF_HIDDEN, 0u);
    int ownerDummy = 0;
    table->flags |= INSTF_RUNTIME;
    table->owner = reinterpret_cast<CHLO*>(&ownerDummy);
    env_->RelinkMovedInstance(other, FVEC3{-410, 110, -75}, FVEC3{-410, 110, -75});
    EXPECT_EQ(other->parent, rooms_.roomA);
    table->owner = nullptr;
    table->flags &= ~INSTF_RUNTIME;
}

// ---- The player camera ----

TEST_F(WorldSweepTest, CameraPushKeepsTheViewOutOfWallsAndLiftsItUnderMarkedObjects) {
    CEnvObject* marked = maker_.Box(FVEC3{10, 10, 10});
    marked->objectFlags |= OBJF_TURNED;
    Place(marked, rooms_.roomA, "marked", FVEC3{-320, 60, 300});
    Finish();
    // Towards the back wall 500 away.
    FVEC3 view{-600, 0, 0};
    env_->PushCameraSphere(rooms_.roomA, FVEC3{-500, 200, 0}, view, nullptr);
    EXPECT_LT(view.x, 0.0f);
    EXPECT_LE(-view.x, 0.9f * 500.0f + 0.01f);
    EXPECT_EQ(view.y, 0.0f);
    // Ending just above the marked object: lifted by (120 - 40) = 80; not when it is excluded.
    FVEC3 up{200, 0, 0};
    env_->PushCameraSphere(rooms_.roomA, FVEC3{-500, 100, 300}, up, nullptr);
    EXPECT_NEAR(up.x, 180.0f, 0.01f);
    EXPECT_NEAR(up.y, 80.0f, 0.01f);
    FVEC3 kept{200, 0, 0};
    env_->PushCameraSphere(rooms_.roomA, FVEC3{-500, 100, 300}, kept, env_->FindInstance("marked"));
    EXPECT_EQ(kept.y, 0.0f);
    // The camera sphere sweeps from the target towards the offset and stops short of the wall.
    FVEC3 offset{-600, 0, 0};
    env_->SweepCameraSphere(rooms_.roomA, nullptr, FVEC3{-500, 200, 0}, offset);
    EXPECT_NEAR(offset.x, -1000.0f + 25.0f + 0.1f + 500.0f, 0.05f);
}

// The camera ends inside a figure (a man's height, 30 across) standing between it and the anchor,
// too high above his centre for the lift: it comes towards the point it looks at by as much as
// the view ray from the anchor reaches into his upright cylinder (40 round his centre), so that it
// no longer looks from inside him, and its view keeps its direction. The followed figure itself,
// a hidden one and a camera above his head stay where they are.
TEST_F(WorldSweepTest, TheCameraComesOutOfAFigureItEndsInside) {
    CEnvObject* figure = maker_.Box(FVEC3{15, 90, 15});
    figure->objectFlags |= OBJF_TURNED;
    CEnvInstance* man = Place(figure, rooms_.roomA, "man", FVEC3{-780, 90, -100});
    Finish();
    const FVEC3 wanted{-300, 10, 0};
    const FVEC3 low{-500, 165, -100};
    const FVEC3 high{-500, 200, -100};
    // From the lower anchor the camera ends 20 from his centre, below his top (182); the ray
    // enters his cylinder 240 along x, 60 short of the camera.
    const FVEC3 lowCamera = Vec3Add(low, wanted);
    const FVEC3 inFront = Vec3Add(low, Vec3Scale(wanted, 240.0f / 300.0f));
    const FVEC3 beyond = Vec3Add(low, Vec3Scale(wanted, -0.2f));
    struct Case {
        const char* what;
        FVEC3 anchor;
        CEnvInstance* excluded;
        uint32_t flags;
        FVEC3 expected;
    };
    const Case cases[] = {
        {"inside a man", low, nullptr, 0, inFront},
        {"inside the followed man", low, man, 0, lowCamera},
        {"inside a hidden man", low, nullptr, INSTF_HIDDEN, lowCamera},
        {"above his head", high, nullptr, 0, Vec3Add(high, wanted)},
    };
    for (const Case& c : cases) {
        man->flags = (man->flags & ~INSTF_HIDDEN) | c.flags;
        const FVEC3 camera = env_->CameraClearOfFigures(rooms_.roomA, c.anchor, Vec3Add(c.anchor, wanted), beyond, c.excluded);
        EXPECT_NEAR(camera.x, c.expected.x, 0.1f) << c.what;
        EXPECT_NEAR(camera.y, c.expected.y, 0.1f) << c.what;
        EXPECT_NEAR(camera.z, c.expected.z, 0.1f) << c.what;
    }
    man->flags &= ~INSTF_HIDDEN;
    // Looking at a point off the ray, the camera moves as far (the ray's 60 of 300 along x) along
    // its line of sight.
    const FVEC3 aside{-450, 100, 0};
    const FVEC3 camera = env_->CameraClearOfFigures(rooms_.roomA, low, lowCamera, aside, nullptr);
    const FVEC3 sight = Vec3Normalize(Vec3Sub(aside, lowCamera));
    const FVEC3 expected = Vec3Add(lowCamera, Vec3Scale(sight, Vec3Length(wanted) * 60.0f / 300.0f));
    EXPECT_NEAR(camera.x, expected.x, 0.1f);
    EXPECT_NEAR(camera.y, expected.y, 0.1f);
    EXPECT_NEAR(camera.z, expected.z, 0.1f);
}

// The follow camera names the figures its viewport must not show: a man the ray from the camera
// to the look-at point passes through, nearer the camera than that point by at least 40, and a
// man the camera stands in, a hat's brim and crown included (60 round his centre, up to 40 above
// his sphere). A man beside the line, one at the look-at point (the player holds or faces him),
// the followed man and a hidden one are drawn; another viewport draws them all.
TEST_F(WorldSweepTest, TheFollowCameraScreensTheFiguresInItsWayAndTheOneWhoseHatItIsIn) {
    CEnvObject* figure = maker_.Box(FVEC3{15, 90, 15});
    figure->objectFlags |= OBJF_TURNED;
    CEnvInstance* man = Place(figure, rooms_.roomA, "man", FVEC3{-780, 90, -100});
    Finish();
    struct Case {
        const char* what;
        FVEC3 camera, lookAt;
        CEnvInstance* followed;
        uint32_t flags;
        bool screened;
    };
    const Case cases[] = {
        {"between the camera and the point", {-1000, 150, -100}, {-500, 150, -100}, nullptr, 0, true},
        {"beside the line", {-1000, 150, 0}, {-500, 150, 0}, nullptr, 0, false},
        {"at the point looked at", {-1000, 150, -100}, {-760, 150, -100}, nullptr, 0, false},
        {"the camera in his hat", {-790, 215, -100}, {-500, 150, -60}, nullptr, 0, true},
        {"the camera above his hat", {-790, 240, -100}, {-500, 240, -60}, nullptr, 0, false},
        {"the followed man", {-1000, 150, -100}, {-500, 150, -100}, man, 0, false},
        {"a hidden man", {-1000, 150, -100}, {-500, 150, -100}, nullptr, INSTF_HIDDEN, false},
    };
    for (const Case& c : cases) {
        man->flags = (man->flags & ~INSTF_HIDDEN) | c.flags;
        env_->ScreenFiguresBefore(0, rooms_.roomA, c.camera, c.lookAt, c.followed);
        env_->SetCurrentViewport(0);
        EXPECT_EQ(env_->IsScreened(man), c.screened) << c.what;
        env_->SetCurrentViewport(1);
        EXPECT_FALSE(env_->IsScreened(man)) << c.what << ", in another viewport";
    }
    env_->SetCurrentViewport(0);
    man->flags &= ~INSTF_HIDDEN;
}

}  // namespace spheresweeptest
