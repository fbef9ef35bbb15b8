// A soldier's rag-doll fallen on the floor, drawn as the lines of its eleven collision shapes over
// a grid of the floor: the spheres of the pelvis, chest and head as three rings each, the limbs'
// capsules as their axes with a ring at each end. The picture is kept as RagDollFall.png; the
// shapes' colour must lie where the bodies lie and nowhere else.
#include <gtest/gtest.h>

#include "GlScene.h"
#include "PngWriter.h"
#include "RagDollSoldier.h"

#include "Core/Clock.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/RagDollDynObject.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/JointTable.h"
#include "render/Primitives.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRagDollSceneSize = 256;
constexpr uint32_t kShapeColour = 0xFFFFFF00u;
constexpr uint32_t kFloorColour = 0xFF707070u;

std::string RagDollSceneImageFolder()
{
    // rfind with position 0 matches at the start of the argument alone. The prefix has nine
    // characters, so "--images=out" gives "out"; the first match wins, and without one the folder
    // is "images".
    for (const std::string& arg : testing::internal::GetArgvs()) {
        if (arg.rfind("--images=", 0) == 0) return arg.substr(9);
    }
    return "images";
}

// A ring of radius r (world units) about the centre in the plane of the two unit axes.
void DrawRing(const FVEC3& centre, const FVEC3& u, const FVEC3& v, float r)
{
    constexpr int kSegments = 16;
    // Each segment works out both its ends, so the last one (i = 15) ends at a full turn and
    // closes the ring on its starting point.
    for (int i = 0; i < kSegments; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / kSegments;
        const float b = 6.2831853f * static_cast<float>(i + 1) / kSegments;
        const FVEC3 p = Vec3Add(centre, Vec3Add(Vec3Scale(u, r * std::cos(a)), Vec3Scale(v, r * std::sin(a))));
        const FVEC3 q = Vec3Add(centre, Vec3Add(Vec3Scale(u, r * std::cos(b)), Vec3Scale(v, r * std::sin(b))));
        DrawLine3D(p, q, kShapeColour, kShapeColour, 1);
    }
}

// The body's collision shape in world units: a sphere (no length) or a capsule along its third axis.
void DrawShape(const plat::PhysBody* body, float radius, float length)
{
    float t[16];
    plat::PhysBodyGetTransform(body, t);
    // The transform holds the body's three axes in its first three rows and its position in the
    // fourth (t[12] to t[14]). The axes are unit vectors without scale, so they serve as ring
    // planes as they are.
    const FVEC3 x{t[0], t[1], t[2]}, y{t[4], t[5], t[6]}, z{t[8], t[9], t[10]};
    // The physics side counts in metres and the scene in units of 1 cm, hence the factor 100 for
    // the position and the radius.
    const FVEC3 centre{t[12] * 100.0f, t[13] * 100.0f, t[14] * 100.0f};
    const float r = radius * 100.0f;
    if (length <= 0.0f) {
        DrawRing(centre, x, y, r);
        DrawRing(centre, y, z, r);
        DrawRing(centre, z, x, r);
        return;
    }
    // Half the length, in world units: a limb 0.3 long gives 0.3 * 50 = 15 units to each side of
    // the centre. The ends a and b are thus the centres of the capsule's round caps, and the caps
    // reach a further r beyond them.
    const FVEC3 half = Vec3Scale(z, length * 50.0f);
    const FVEC3 a = Vec3Sub(centre, half), b = Vec3Add(centre, half);
    DrawLine3D(a, b, kShapeColour, kShapeColour, 1);
    DrawRing(a, x, y, r);
    DrawRing(b, x, y, r);
}

// Gives the test a GL device, a dynamics manager with its own physics world and a clock moved by
// hand, and puts the clock and the manager into the globals that the engine code reads. The test
// fills soldier_ and floor_; they are members so that TearDown can free them even when an ASSERT
// has ended the test early.
class RagDollScene : public testing::Test {
protected:
    void SetUp() override
    {
        folder_.Open("ostwick-ragdoll-");
        ASSERT_NO_FATAL_FAILURE(CreateGlRenderDevice(device_));
        ASSERT_GE(device_->GetWidth(), static_cast<int>(kRagDollSceneSize));
        ASSERT_GE(device_->GetHeight(), static_cast<int>(kRagDollSceneSize));
        // The former clock is kept so that TearDown can put it back; clock_ dies with the fixture
        // and must not stay in the global.
        savedClock_ = g_pGameClock;
        g_pGameClock = &clock_;
        MEM_OWNER("RagDollScene", "SetUp");
        manager_ = std::make_unique<CDynamicsManager>(100);
        g_pDynamicsManager = manager_.get();
        SetRagDollLookupsEnabled(1);
    }
    void TearDown() override
    {
        DeleteAnimInstance(&soldier_);
        g_JointTableList.Purge();
        g_JointTypeTableList.Purge();
        CRagDollDynObject::FreeLookupMemory();
        // The floor was made in the manager's world, so it goes before the manager is reset. It is
        // still null if the test stopped before making it.
        if (floor_ != nullptr) plat::PhysModelDestroy(floor_);
        g_pDynamicsManager = nullptr;
        manager_.reset();
        g_pGameClock = savedClock_;
        CRenderCamera::ClearCurrent();
        device_.reset();
        folder_.Close();
    }

    SceneFolder folder_;
    std::unique_ptr<CRenderDevice> device_;
    CHandTimeSource time_;
    // clock_ takes the address of time_, so time_ must stay declared before it: members are
    // constructed in the order of their declaration.
    CClock clock_{&time_};
    CClock* savedClock_ = nullptr;
    std::unique_ptr<CDynamicsManager> manager_;
    owdyn_soldier::SkeletonObject skeleton_{owdyn_soldier::SoldierNodes()};
    CAnimInstance* soldier_ = nullptr;
    plat::PhysModel* floor_ = nullptr;
};

TEST_F(RagDollScene, RagDollFall)
{
    // The floor (its top at y 0) and the soldier taken over 1 m above it with 1 m/s forward.
    floor_ = plat::PhysModelCreateBox(manager_->GetWorld(), nullptr, CDynamicsManager::kWorldMaterial,
                                      plat::PhysVec3{100.0f, 1.0f, 100.0f});
    // The translation stands in the last row. The box is 1 m high and its centre is put at -0.5 m,
    // which brings its top to y 0, the height at which the grid is drawn later.
    const float down[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
    plat::PhysModelSetStaticTransform(floor_, down);
    plat::PhysSpaceInsert(floor_);
    soldier_ = NewAnimInstance(nullptr, 0);
    soldier_->Create(0, skeleton_.Root(), nullptr, nullptr, FVEC3{0, 100, 0}, FVEC3{}, "Soldier");
    ASSERT_NE(soldier_->ragDollLookups, nullptr);
    int index = -1;
    CRagDollDynObject* doll = manager_->TakeFreeRagDoll(&index, soldier_);
    ASSERT_NE(doll, nullptr);
    doll->TakeOver(soldier_);
    doll->SetCollisionMask(113);
    doll->SetLinearVelocity(FVEC3{0, 0, 100});
    // 150 steps of 20 ms make 3 seconds of simulated time for the fall. The clock moves by hand
    // before each step, so the result does not hang on how fast the machine runs.
    for (int step = 0; step < 150; ++step) {
        clock_.AdvanceMs(20);
        manager_->Step();
    }
    // The doll must have come down before it is drawn; a picture of a body still in the air would
    // not be the scene that the pixel checks below mean.
    ASSERT_EQ(doll->IsOnGround(), 1);

    plat::Viewport viewport;
    viewport.width = kRagDollSceneSize;
    viewport.height = kRagDollSceneSize;
    device_->BeginScene();
    device_->SetViewport(viewport);
    device_->SetClearColour(0xFF203040);
    device_->Clear(1);
    CRenderCamera camera;
    camera.SetViewport(&viewport);
    camera.SetProjection(60.0f, 8.0f, 2000.0f);
    camera.SetFarDistance(2000.0f);
    // From 180 up and 160 back, a view pitched 45 degrees down meets the floor 180 units ahead, at
    // z = 20, close to where the soldier was dropped.
    camera.SetView(FVEC3{0, 180, -160}, FVEC3{45.0f, 0, 0});
    camera.UpdateFrustum();
    camera.ResetWorldMatrix();
    camera.ApplyMatrices();
    camera.MakeCurrent();
    // With lighting and blending off the lines reach the picture in their exact colours, which the
    // pixel count below compares for equality.
    device_->SetLighting(0);
    device_->SetAlphaBlend(0);
    // 21 lines each way, 20 units apart, from -200 to 200.
    for (int i = -10; i <= 10; ++i) {
        const float at = static_cast<float>(i) * 20.0f;
        DrawLine3D(FVEC3{at, 0, -200}, FVEC3{at, 0, 200}, kFloorColour, kFloorColour, 1);
        DrawLine3D(FVEC3{-200, 0, at}, FVEC3{200, 0, at}, kFloorColour, kFloorColour, 1);
    }
    // The corners start inside out, so the first projected point replaces both of them.
    FVEC3 lowCorner{1e9f, 1e9f, 1e9f}, highCorner{-1e9f, -1e9f, -1e9f};
    // Radii in metres, one for each body and in the order of GetBody; a change in that order must
    // be followed here, or the shapes and their reach no longer fit the bodies.
    const float radii[kRagDollBodyCount] = {0.12f, 0.1f, 0.07f, 0.1f, 0.07f, 0.1f, 0.1f, 0.07f, 0.07f, 0.07f, 0.07f};
    for (int b = 0; b < kRagDollBodyCount; ++b) {
        DrawShape(doll->GetBody(b), radii[b], doll->GetLimbLength(b));
        // The shapes' extent on the screen, with their reach (radius and half length).
        const plat::PhysVec3 p = plat::PhysBodyGetPosition(doll->GetBody(b));
        // The farthest any point of the shape can be from its centre, whichever way the body is
        // turned. A radius of 0.07 with a length of 0.3 gives (0.07 + 0.15) * 100 = 22 units.
        const float reach = (radii[b] + doll->GetLimbLength(b) * 0.5f) * 100.0f;
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of corner choose the signs of x, y and z: corner 5 (binary 101) is
            // +x, -y, +z. Projecting the eight corners of this cube gives a screen rectangle that
            // encloses the shape.
            const FVEC3 c{p.x * 100.0f + ((corner & 1) ? reach : -reach), p.y * 100.0f + ((corner & 2) ? reach : -reach),
                          p.z * 100.0f + ((corner & 4) ? reach : -reach)};
            FVEC3 screen;
            camera.ProjectToScreen(c, screen);
            lowCorner = FVEC3{std::min(lowCorner.x, screen.x), std::min(lowCorner.y, screen.y), 0};
            highCorner = FVEC3{std::max(highCorner.x, screen.x), std::max(highCorner.y, screen.y), 0};
        }
    }
    device_->EndScene();

    std::vector<uint32_t> back;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(device_->GetGfxDevice()->ReadBackBuffer(back, width, height));
    std::vector<uint32_t> pixels(kRagDollSceneSize * kRagDollSceneSize);
    for (uint32_t y = 0; y < kRagDollSceneSize; ++y) {
        // The back buffer is as wide as the window, so its rows are stepped by width, while 256
        // pixels are kept of each.
        std::copy_n(&back[static_cast<size_t>(y) * width], kRagDollSceneSize, &pixels[y * kRagDollSceneSize]);
    }
    // A relative folder is taken from folder_.Previous(); an absolute one given by --images=
    // replaces that base, as the path operator / does.
    const std::filesystem::path images = std::filesystem::absolute(folder_.Previous() / RagDollSceneImageFolder());
    std::error_code ignored;
    // The error is not looked at here, because a folder that could not be made shows up as
    // WritePng returning false.
    std::filesystem::create_directories(images, ignored);
    EXPECT_TRUE(WritePng((images / "RagDollFall.png").string(), pixels, kRagDollSceneSize, kRagDollSceneSize));

    int shapes = 0, stray = 0, floor = 0;
    for (uint32_t y = 0; y < kRagDollSceneSize; ++y) {
        for (uint32_t x = 0; x < kRagDollSceneSize; ++x) {
            const uint32_t c = pixels[y * kRagDollSceneSize + x] & 0x00FFFFFFu;
            floor += c == (kFloorColour & 0x00FFFFFFu) ? 1 : 0;
            if (c != (kShapeColour & 0x00FFFFFFu)) continue;
            ++shapes;
            // Two pixels of slack at each side allow for the rounding of the projected corners and
            // of the drawn lines.
            const bool inside = static_cast<float>(x) >= lowCorner.x - 2 && static_cast<float>(x) <= highCorner.x + 2 &&
                                static_cast<float>(y) >= lowCorner.y - 2 && static_cast<float>(y) <= highCorner.y + 2;
            stray += inside ? 0 : 1;
        }
    }
    EXPECT_GT(shapes, 200) << "the eleven shapes are drawn";
    EXPECT_EQ(stray, 0) << "and only where the bodies lie";
    EXPECT_GT(floor, 500) << "over the floor's grid";
}

}  // namespace
