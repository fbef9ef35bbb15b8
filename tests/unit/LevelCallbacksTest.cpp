// The level start's helpers for other subsystems: the route-following ray along a direction with
// its points turned into world space, the router's link filter, the animated instances' names,
// and the difficulty record.
#include <gtest/gtest.h>

#include "QueryTestSupport.h"

#include "Core/ServiceTrace.h"
#include "objects/HLO.h"
#include "objects/PlayerObject.h"
#include "shell/CastRayAlong.h"
#include "shell/GameLinks.h"
#include "shell/LevelCallbacks.h"
#include "shell/Kelm.h"
#include "render/RenderCamera.h"
#include "shell/ViewportUpdate.h"
#include "player/PlayerCamera.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

#include <string>

namespace levelcallbackstest {

class CastRayAlongTest : public queryworld::QueryWorldTest {
protected:
    void SetUp() override {
        QueryWorldTest::SetUp();
        rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
        Finish();
    }
};

TEST_F(CastRayAlongTest, AHitGivesItsPointInWorldSpaceOnceAndAClearLineGivesNone) {
    _HITINFO hit;
    // 400 along +x from inside room A reaches the pillar's face at x -620.
    ASSERT_EQ(castRayAlong(FVEC3{-900, 100, 200}, FVEC3{1, 0, 0}, hit, rooms_.roomA, 400.0f), 1);
    EXPECT_EQ(hit.instance, rooms_.pillarA);
    EXPECT_NEAR(hit.hitPoint.x, -620.0f, 1e-3f);
    EXPECT_NEAR(hit.hitPoint.y, 100.0f, 1e-3f);
    EXPECT_NEAR(hit.hitPoint.z, 200.0f, 1e-3f);
    // The world point agrees and is not turned a second time.
    EXPECT_NEAR(hit.GetWorldPoint().x, -620.0f, 1e-3f);
    EXPECT_NEAR(hit.distance, 280.0f / 400.0f, 1e-4f);

    // The length scales the direction: 200 stops short of the pillar.
    EXPECT_EQ(castRayAlong(FVEC3{-900, 100, 200}, FVEC3{1, 0, 0}, hit, rooms_.roomA, 200.0f), 0);
    EXPECT_EQ(hit.instance, nullptr);
}

TEST_F(CastRayAlongTest, EachResultFlagTurnsItsOwnPointAndNoOther) {
    // The pillar's space is the world moved by its centre (-600, 150, 200).
    const FVEC3 local{1, 2, 3};
    const FVEC3 world{-599, 152, 203};
    struct Case {
        uint32_t flags;
        bool entry, corner, hitPoint, copy;
    };
    const Case cases[] = {
        {HITF_LIST, true, false, false, false},
        {HITF_BOXCORNER, false, true, false, false},
        {HITF_EXACT, false, false, true, false},
        {HITF_CORNERCOPY, false, false, false, true},
        {HITF_VALID | HITF_POLYGON | HITF_ZONED, false, false, false, false},
        {HITF_LISTBOX | HITF_BOXCORNER | HITF_CORNERCOPY, true, true, true, true},
    };
    auto expectPoint = [&](const FVEC3& p, bool turned, const char* what, uint32_t flags) {
        const FVEC3& want = turned ? world : local;
        EXPECT_NEAR(p.x, want.x, 1e-3f) << what << " flags 0x" << std::hex << flags;
        EXPECT_NEAR(p.y, want.y, 1e-3f) << what << " flags 0x" << std::hex << flags;
        EXPECT_NEAR(p.z, want.z, 1e-3f) << what << " flags 0x" << std::hex << flags;
    };
    for (const Case& c : cases) {
        _HITINFO hit;
        hit.hit = 1;
        hit.flags = c.flags;
        hit.instance = rooms_.pillarA;
        hit.object = rooms_.pillarA->object;
        hit.entryPoint = hit.boxCorner = hit.hitPoint = hit.cornerCopy = local;
        hitPointsToWorld(hit);
        expectPoint(hit.entryPoint, c.entry, "entry point", c.flags);
        expectPoint(hit.boxCorner, c.corner, "box corner", c.flags);
        expectPoint(hit.hitPoint, c.hitPoint, "hit point", c.flags);
        expectPoint(hit.cornerCopy, c.copy, "corner copy", c.flags);
    }
    // Without a hit instance there is nothing to turn the points by.
    _HITINFO orphan;
    orphan.flags = HITF_EXACT;
    orphan.hitPoint = local;
    hitPointsToWorld(orphan);
    EXPECT_FLOAT_EQ(orphan.hitPoint.x, local.x);
}

// An object with a script name and one without.
class NamedObject : public CHLO {
public:
    explicit NamedObject(std::string name) : CHLO(HLOT_FEATURE, 0, 1) { ScriptName = std::move(name); }
};

TEST(LevelCallbacks, AnInstanceIsNamedByItsObjectWhenTheObjectGivesAName) {
    NamedObject guard(std::string(100, 'g')), nameless("");
    CEnvInstance instance;
    instance.nameHash = 0x1234;
    EXPECT_EQ(std::string(instanceNameCallback(&instance)), FormatNameHash(0x1234).c_str());
    instance.owner = &nameless;
    EXPECT_EQ(std::string(instanceNameCallback(&instance)), FormatNameHash(0x1234).c_str());
    instance.owner = &guard;
    EXPECT_EQ(std::string(instanceNameCallback(&instance)), std::string(63, 'g')) << "bounded by its buffer";
    EXPECT_EQ(std::string(instanceNameCallback(nullptr)), "");
    instance.owner = nullptr;
}

}  // namespace levelcallbackstest

namespace levelcallbackstest {

TEST(ViewportUpdate, TheFreeLookTurnsOnlyAnUnplacedFreeCameraAndEveryModeProcessesUnderItsOwnFlags) {
    CEnvironment environment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    CEnvironment* const previous = g_pEnvironment;
    g_pEnvironment = &environment;
    environment.SetRenderFlags(129);
    ServiceTraceStart();

    updateViewport(1, MouseMovement{10.0f, 5.0f});
    EXPECT_EQ(ServiceTraceFind("FreeLook"), -1) << "no camera, no free look";
    EXPECT_EQ(ServiceTraceFind("CRouter::SetPlayerInstance 1 none"), 0);
    EXPECT_EQ(ServiceTraceFind("PlayerCamera::Process 1"), 1);
    EXPECT_EQ(environment.GetRenderFlags(), 129u) << "the flags are put back";

    ServiceTraceStart();
    CPlayerCamera freeLook(0);
    freeLook.mode = kFreeLookCameraMode;
    g_pViewportCameras[0] = &freeLook;
    updateViewport(0, MouseMovement{10.0f, 5.0f});
    // Without a render camera the field of view, and so the look offset, is 0.
    EXPECT_EQ(ServiceTraceFind("FreeLook 0 0.000 -0.000"), 0);
    // A field of view of 60 degrees scales the mouse by 1: x right, y inverted.
    CRenderCamera camera;
    camera.fovDegrees = 60.0f;
    CRenderCamera* const previousCamera = g_pRenderCamera;
    g_pRenderCamera = &camera;
    ServiceTraceStart();
    updateViewport(0, MouseMovement{10.0f, 5.0f});
    EXPECT_EQ(ServiceTraceFind("FreeLook 0 2.000 -1.000"), 0) << (ServiceTraceLines().empty() ? "" : ServiceTraceLines()[0]);
    EXPECT_LT(ServiceTraceFind("FreeLook 0"), ServiceTraceFind("PlayerCamera::Process 0"));
    // A camera a script placed keeps its view.
    freeLook.placedByScript = 1;
    ServiceTraceStart();
    updateViewport(0, MouseMovement{10.0f, 5.0f});
    EXPECT_EQ(ServiceTraceFind("FreeLook"), -1);
    g_pRenderCamera = previousCamera;
    EXPECT_EQ(environment.GetRenderFlags(), 129u);

    ServiceTraceStop();
    g_pViewportCameras[0] = nullptr;
    g_pEnvironment = previous;
}

}  // namespace levelcallbackstest
