// Physics objects drawn as the lines of their collision shapes over a grid of the floor (spheres as
// three rings, capsules as their axis with a ring at each end, boxes as their edges): a soldier's
// rag-doll fallen on the floor (RagDollFall.png), and a tank, a train, a helicopter and a plane
// after a run, the aircraft as their axes (VehicleRuns.png). Each shape's colour must lie where
// its object lies.
#include <gtest/gtest.h>

#include "GlScene.h"
#include "PngWriter.h"
#include "RagDollSoldier.h"

#include "Core/Clock.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "dynamics/DynamicDataManager.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/HeliDynObject.h"
#include "dynamics/PlaneDynObject.h"
#include "dynamics/RagDollDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "media/anim/NodeOverrideList.h"
#include "platform/os/Os.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/JointTable.h"
#include "render/Primitives.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace dynamics_scene_test {

// The picture's side in pixels. SetUp requires a back buffer at least this large each way, because
// FinishPicture copies a square of this size out of its first rows and columns.
constexpr uint32_t kDynamicsSceneSize = 256;
// Colours are written with alpha in the top byte. CountColour drops that byte and matches red,
// green and blue exactly, so a colour drawn here must differ from the floor's grey and from the
// clear colour.
constexpr uint32_t kShapeColour = 0xFFFFFF00u;
constexpr uint32_t kFloorColour = 0xFF707070u;

// A ring of radius r (world units) about the centre in the plane of the two unit axes.
void DrawRing(const FVEC3& centre, const FVEC3& u, const FVEC3& v, float r, uint32_t colour)
{
    // The ring is drawn as 16 chords and closes because the last one ends at the full turn. A
    // chord's middle lies at cos(pi/16), about 0.98 of the radius, so the drawn ring stays within
    // r.
    constexpr int kSegments = 16;
    for (int i = 0; i < kSegments; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / kSegments;
        const float b = 6.2831853f * static_cast<float>(i + 1) / kSegments;
        const FVEC3 p = Vec3Add(centre, Vec3Add(Vec3Scale(u, r * std::cos(a)), Vec3Scale(v, r * std::sin(a))));
        const FVEC3 q = Vec3Add(centre, Vec3Add(Vec3Scale(u, r * std::cos(b)), Vec3Scale(v, r * std::sin(b))));
        DrawLine3D(p, q, colour, colour, 1);
    }
}

// A collision model at its world place (world units): sphere, box or capsule along its z axis.
void DrawModel(const CDynCollisionModel& model, uint32_t colour)
{
    // A model that has no physics shape has no transform to read, so nothing is drawn for it.
    if (model.GetModel() == nullptr) return;
    float t[16];
    plat::PhysModelGetTransform(model.GetModel(), t);
    // The transform holds one axis per group of four floats, with the place in elements 12 to 14.
    // The axes are unit vectors and stay unscaled; the place is in metres and is multiplied by 100
    // for world units, so 1.5 m becomes 150.
    const FVEC3 x{t[0], t[1], t[2]}, y{t[4], t[5], t[6]}, z{t[8], t[9], t[10]};
    const FVEC3 centre{t[12] * 100.0f, t[13] * 100.0f, t[14] * 100.0f};
    // What the size means depends on the kind: a sphere has its radius in x, a capsule its radius
    // in x and its length in y, and a box its full edge lengths in x, y and z.
    const FVEC3 size = Vec3Scale(model.GetSize(), 100.0f);
    if (model.GetKind() == CDynCollisionModel::KIND_SPHERE) {
        DrawRing(centre, x, y, size.x, colour);
        DrawRing(centre, y, z, size.x, colour);
        DrawRing(centre, z, x, size.x, colour);
    } else if (model.GetKind() == CDynCollisionModel::KIND_CAPSULE) {
        // The length is split evenly about the centre: a y of 0.4 m becomes 40 units, which puts
        // the two end rings 20 units either way along z.
        const FVEC3 half = Vec3Scale(z, size.y * 0.5f);
        const FVEC3 a = Vec3Sub(centre, half), b = Vec3Add(centre, half);
        DrawLine3D(a, b, colour, colour, 1);
        DrawRing(a, x, y, size.x, colour);
        DrawRing(b, x, y, size.x, colour);
    } else if (model.GetKind() == CDynCollisionModel::KIND_BOX) {
        // Bits 1, 2 and 4 of the corner's number choose the positive side of x, y and z. Corner 5,
        // for example, lies at +x, -y, +z.
        auto corner = [&](int i) {
            return Vec3Add(centre, Vec3Add(Vec3Scale(x, size.x * ((i & 1) ? 0.5f : -0.5f)),
                                           Vec3Add(Vec3Scale(y, size.y * ((i & 2) ? 0.5f : -0.5f)),
                                                   Vec3Scale(z, size.z * ((i & 4) ? 0.5f : -0.5f)))));
        };
        for (int i = 0; i < 8; ++i) {
            for (int bit : {1, 2, 4}) {
                // An edge joins two corners that differ in one bit. Starting just from the corner
                // where that bit is clear draws each edge once: 8 corners times 3 bits gives 24
                // pairs, and half of them, 12, are edges.
                if ((i & bit) == 0) DrawLine3D(corner(i), corner(i | bit), colour, colour, 1);
            }
        }
    }
}

// A ".dyn" record of the demo data built beside the program.
std::unique_ptr<CDynDataRecord> DemoRecord(const char* name, int kind)
{
    const std::string path = plat::ProgramDirectory() + "/data/Dynamics/" + name + ".dyn";
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives null, which VehicleRuns turns into a skipped test rather
    // than a failed one.
    if (!in) return nullptr;
    std::stringstream text;
    text << in.rdbuf();
    MEM_OWNER("DynamicsScene", "DemoRecord");
    // The string made by str() lives until this full expression ends, so its pointer is valid for
    // the length of the parse call but not after it.
    return CDynamicDataManager::ParseText(kind, text.str().c_str(), path.c_str());
}

// Holds the device, the hand-driven clock and the dynamics manager that both tests share. A test
// builds its objects and calls Run, then BeginPicture, draws its shapes and calls FinishPicture.
// CountColour reads the pixels FinishPicture stored, and Screen projects through the camera
// BeginPicture placed, so neither has meaning before those calls.
class DynamicsScene : public testing::Test {
protected:
    void SetUp() override
    {
        folder_.Open("ostwick-dynamics-");
        // A fatal assertion inside a helper returns from that helper alone. The wrapper ends SetUp
        // as well, so the lines below don't use a device that was not created.
        ASSERT_NO_FATAL_FAILURE(CreateGlRenderDevice(device_));
        ASSERT_GE(device_->GetWidth(), static_cast<int>(kDynamicsSceneSize));
        ASSERT_GE(device_->GetHeight(), static_cast<int>(kDynamicsSceneSize));
        savedClock_ = g_pGameClock;
        // The global clock points at the fixture's own clock, so Run alone decides how much game
        // time passes. The old pointer is kept because clock_ ends with the fixture.
        g_pGameClock = &clock_;
        MEM_OWNER("DynamicsScene", "SetUp");
        manager_ = std::make_unique<CDynamicsManager>(100);
        g_pDynamicsManager = manager_.get();
        // Switched on before a test creates its instance; RagDollFall asserts that the soldier
        // came out with lookups.
        SetRagDollLookupsEnabled(1);
    }
    void TearDown() override
    {
        DeleteAnimInstance(&soldier_);
        g_JointTableList.Purge();
        g_JointTypeTableList.Purge();
        CRagDollDynObject::FreeLookupMemory();
        // The floor was created in the manager's world, so it is destroyed while that manager
        // still exists. It is null when the test never reached Floor.
        if (floor_ != nullptr) plat::PhysModelDestroy(floor_);
        // Cleared before the manager is destroyed, so the global never points at a dead one.
        g_pDynamicsManager = nullptr;
        manager_.reset();
        g_pGameClock = savedClock_;
        CRenderCamera::ClearCurrent();
        device_.reset();
        folder_.Close();
    }

    // The floor's top at y 0, 4 m a side either way of the origin.
    void Floor()
    {
        floor_ = plat::PhysModelCreateBox(manager_->GetWorld(), nullptr, CDynamicsManager::kWorldMaterial,
                                          plat::PhysVec3{100.0f, 1.0f, 100.0f});
        // The box is 1 m thick and placed by its centre, so a centre at y -0.5 puts the top at 0.
        // The place sits in elements 12 to 14, the layout DrawModel reads.
        const float down[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
        plat::PhysModelSetStaticTransform(floor_, down);
        plat::PhysSpaceInsert(floor_);
    }
    void Run(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            // The clock moves before the step, so each step finds 20 ms of new game time. 150
            // steps make 3 s.
            clock_.AdvanceMs(20);
            manager_->Step();
        }
    }
    // Starts the picture: the camera at the eye turned by the angles, the floor's grid drawn
    // (cells of `cell` units, `cells` either way).
    void BeginPicture(const FVEC3& eye, const FVEC3& angles, float cell, int cells)
    {
        viewport_.width = kDynamicsSceneSize;
        viewport_.height = kDynamicsSceneSize;
        device_->BeginScene();
        device_->SetViewport(viewport_);
        device_->SetClearColour(0xFF203040);
        device_->Clear(1);
        // The camera is given the viewport's address, so the viewport is a member that lasts as
        // long as the camera and not a local.
        camera_.SetViewport(&viewport_);
        camera_.SetProjection(60.0f, 8.0f, 8000.0f);
        camera_.SetFarDistance(8000.0f);
        camera_.SetView(eye, angles);
        camera_.UpdateFrustum();
        camera_.ResetWorldMatrix();
        camera_.ApplyMatrices();
        camera_.MakeCurrent();
        // With lighting and blending off, lines reach the buffer in the exact colour they were
        // given, which CountColour's exact match depends on.
        device_->SetLighting(0);
        device_->SetAlphaBlend(0);
        // With 10 cells of 20 units the grid reaches 200 units either way and has 21 lines in each
        // direction, since both ends are included.
        const float reach = cell * static_cast<float>(cells);
        for (int i = -cells; i <= cells; ++i) {
            const float at = static_cast<float>(i) * cell;
            DrawLine3D(FVEC3{at, 0, -reach}, FVEC3{at, 0, reach}, kFloorColour, kFloorColour, 1);
            DrawLine3D(FVEC3{-reach, 0, at}, FVEC3{reach, 0, at}, kFloorColour, kFloorColour, 1);
        }
    }
    // Ends the picture and keeps it as <name>.png.
    void FinishPicture(const char* name)
    {
        device_->EndScene();
        std::vector<uint32_t> back;
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(device_->GetGfxDevice()->ReadBackBuffer(back, width, height));
        pixels_.assign(kDynamicsSceneSize * kDynamicsSceneSize, 0);
        for (uint32_t y = 0; y < kDynamicsSceneSize; ++y) {
            // The back buffer may be wider than the picture, so its own width is the step between
            // source rows while the kept rows are packed. With a width of 640, row 2 is read from
            // index 1280 and stored at 512.
            std::copy_n(&back[static_cast<size_t>(y) * width], kDynamicsSceneSize, &pixels_[y * kDynamicsSceneSize]);
        }
        const std::filesystem::path images = std::filesystem::absolute(folder_.Previous() / SceneImageFolder());
        std::error_code ignored;
        // An error here is ignored because a folder that could not be made shows up as a failed
        // WritePng below.
        std::filesystem::create_directories(images, ignored);
        EXPECT_TRUE(WritePng((images / (std::string(name) + ".png")).string(), pixels_, kDynamicsSceneSize,
                             kDynamicsSceneSize));
    }
    // The pixels of the colour, and their mean place on the screen.
    int CountColour(uint32_t colour, FVEC3* mean = nullptr) const
    {
        int n = 0;
        float sx = 0, sy = 0;
        for (uint32_t y = 0; y < kDynamicsSceneSize; ++y) {
            for (uint32_t x = 0; x < kDynamicsSceneSize; ++x) {
                if ((pixels_[y * kDynamicsSceneSize + x] & 0x00FFFFFFu) != (colour & 0x00FFFFFFu)) continue;
                ++n;
                // The sums stay exact in a float: even 65536 pixels at coordinate 255 give
                // 16711680, below the 2^24 up to which a float holds every whole number.
                sx += static_cast<float>(x);
                sy += static_cast<float>(y);
            }
        }
        // With no pixel of the colour the mean is left as the caller had it, which also avoids a
        // division by zero.
        if (mean != nullptr && n > 0) *mean = FVEC3{sx / static_cast<float>(n), sy / static_cast<float>(n), 0};
        return n;
    }
    FVEC3 Screen(const FVEC3& world) const
    {
        FVEC3 screen;
        camera_.ProjectToScreen(world, screen);
        return screen;
    }

    plat::Viewport viewport_;
    CRenderCamera camera_;
    std::vector<uint32_t> pixels_;
    SceneFolder folder_;
    std::unique_ptr<CRenderDevice> device_;
    // Declared before clock_, which keeps its address, so it is built first and destroyed last.
    CHandTimeSource time_;
    CClock clock_{&time_};
    CClock* savedClock_ = nullptr;
    std::unique_ptr<CDynamicsManager> manager_;
    // The soldier's instance is created over this skeleton's root. TearDown deletes the instance,
    // and the skeleton goes later with the fixture.
    owdyn_soldier::SkeletonObject skeleton_{owdyn_soldier::SoldierNodes()};
    CAnimInstance* soldier_ = nullptr;
    plat::PhysModel* floor_ = nullptr;
};

TEST_F(DynamicsScene, RagDollFall)
{
    // The soldier taken over 1 m above the floor with 1 m/s forward, 3 s later.
    Floor();
    soldier_ = NewAnimInstance(nullptr, 0);
    soldier_->Create(0, skeleton_.Root(), nullptr, nullptr, FVEC3{0, 100, 0}, FVEC3{}, "Soldier");
    ASSERT_NE(soldier_->ragDollLookups, nullptr);
    int index = -1;
    CRagDollDynObject* doll = manager_->TakeFreeRagDoll(&index, soldier_);
    ASSERT_NE(doll, nullptr);
    doll->TakeOver(soldier_);
    doll->SetCollisionMask(113);
    doll->SetLinearVelocity(FVEC3{0, 0, 100});
    Run(150);
    ASSERT_EQ(doll->IsOnGround(), 1);

    // Looking 45 degrees down from a height of 150, the view's centre meets the floor at z = -120
    // + 150 = 30, a little ahead of where the soldier started and on the side he is pushed
    // towards.
    BeginPicture(FVEC3{0, 150, -120}, FVEC3{45.0f, 0, 0}, 20.0f, 10);
    // Starts inside out, so the first projected corner sets both ends.
    FVEC3 low{1e9f, 1e9f, 0}, high{-1e9f, -1e9f, 0};
    for (int b = 0; b < kRagDollBodyCount; ++b) {
        DrawModel(doll->GetModel(b), kShapeColour);
        // The shapes' extent on the screen, with their reach (radius and half length).
        const plat::PhysVec3 p = plat::PhysBodyGetPosition(doll->GetBody(b));
        const FVEC3& size = doll->GetModel(b).GetSize();
        // Radius plus half the length covers a capsule whichever way it is turned. A radius of 0.1
        // m and a length of 0.3 m give 0.25 m, or 25 units.
        const float reach = (size.x + size.y * 0.5f) * 100.0f;
        // The eight corners of a cube around the body are projected. What lies inside the cube
        // also lands within their extent on the screen, as long as the cube is in front of the
        // camera.
        for (int corner = 0; corner < 8; ++corner) {
            const FVEC3 c = Screen(FVEC3{p.x * 100.0f + ((corner & 1) ? reach : -reach),
                                         p.y * 100.0f + ((corner & 2) ? reach : -reach),
                                         p.z * 100.0f + ((corner & 4) ? reach : -reach)});
            low = FVEC3{std::min(low.x, c.x), std::min(low.y, c.y), 0};
            high = FVEC3{std::max(high.x, c.x), std::max(high.y, c.y), 0};
        }
    }
    ASSERT_NO_FATAL_FAILURE(FinishPicture("RagDollFall"));

    int stray = 0;
    for (uint32_t y = 0; y < kDynamicsSceneSize; ++y) {
        for (uint32_t x = 0; x < kDynamicsSceneSize; ++x) {
            if ((pixels_[y * kDynamicsSceneSize + x] & 0x00FFFFFFu) != (kShapeColour & 0x00FFFFFFu)) continue;
            // Two pixels of slack allow for the rounding of lines to whole pixels at the edge of
            // the extent.
            const bool inside = static_cast<float>(x) >= low.x - 2 && static_cast<float>(x) <= high.x + 2 &&
                                static_cast<float>(y) >= low.y - 2 && static_cast<float>(y) <= high.y + 2;
            stray += inside ? 0 : 1;
        }
    }
    EXPECT_GT(CountColour(kShapeColour), 200) << "the eleven shapes are drawn";
    EXPECT_EQ(stray, 0) << "and only where the bodies lie";
    EXPECT_GT(CountColour(kFloorColour), 500) << "over the floor's grid";
}

// The demo tank driven straight for 3 s, the demo train run along x, the demo helicopter climbing
// and the demo plane flying ahead; each drawn in its own colour where it stands after the run.
TEST_F(DynamicsScene, VehicleRuns)
{
    CTankDynObject::CreateMaterials();
    CTrainDynObject::CreateMaterials();
    Floor();
    auto tankRecord = DemoRecord("DemoTank", DYN_TANK);
    auto trainRecord = DemoRecord("DemoTrain", DYN_TRAIN);
    auto heliRecord = DemoRecord("DemoHeli", DYN_HELI);
    auto planeRecord = DemoRecord("DemoPlane", DYN_PLANE);
    if (tankRecord == nullptr || trainRecord == nullptr || heliRecord == nullptr || planeRecord == nullptr) {
        GTEST_SKIP() << "the demo data is not built beside the program";
    }
    // The creators' instances: the main one and one per record slot.
    std::vector<std::unique_ptr<CEnvInstance>> instances;
    // Gives every slot cell of the record its own instance, then adds one more and returns it as
    // the vehicle's main instance. The vector owns them through pointers, so the addresses handed
    // out stay good as it grows, and it is declared before the vehicles so that it outlives them.
    auto fill = [&](CDynDataRecord& record, const FVEC3& at) {
        for (int cell = 0; cell < record.CellCount(); ++cell) {
            if (record.Type(cell) != CDynDataRecord::CELL_SLOT) continue;
            instances.push_back(std::make_unique<CEnvInstance>());
            instances.back()->SetPosition(at, 0);
            record.SetInstance(cell, instances.back().get());
        }
        instances.push_back(std::make_unique<CEnvInstance>());
        instances.back()->SetPosition(at, 0);
        return instances.back().get();
    };
    const FVEC3 tankAt{-600, 0, -600}, trainAt{-600, 0, 600}, heliAt{600, 100, -600}, planeAt{600, 600, -200};
    CTankDynObject tank;
    // The call to fill is an argument, so the record's slots are filled before SetUp begins to
    // read the record.
    ASSERT_TRUE(tank.SetUp(tankAt, FVEC3{}, fill(*tankRecord, tankAt), *tankRecord));
    manager_->AddObject(&tank);
    CTrainDynObject train;
    // A heading of 90 degrees turns the train from z to x, so it runs along the floor's far side.
    ASSERT_TRUE(train.SetUp(trainAt, FVEC3{0, 90, 0}, fill(*trainRecord, trainAt), *trainRecord, 1));
    manager_->AddObject(&train);
    CNodeOverrideList heliNodes, planeNodes;
    const int rotor = heliNodes.Add();
    // The second node's index is not kept; SetUp below is given rotor + 1 for it, which relies on
    // Add handing out consecutive indices.
    heliNodes.Add();
    CHeliDynObject heli;
    heli.SetUp(heliAt, FVEC3{}, fill(*heliRecord, heliAt), *heliRecord, &heliNodes, rotor, rotor + 1);
    manager_->AddObject(&heli);
    CPlaneDynObject plane;
    plane.SetUp(planeAt, FVEC3{}, fill(*planeRecord, planeAt), *planeRecord, &planeNodes, planeNodes.Add());
    manager_->AddObject(&plane);
    // Equal demands on both tracks keep the tank straight, so its progress can be checked along z
    // alone.
    tank.SetTrackDemand(1.0f, 1.0f);
    train.SetThrottle(1.0f);
    // Demands are shares of the largest speed and climb.
    heli.SetClimb(0.5f, 0);
    plane.SetSpeed(0.1f, 1);
    Run(150);

    // The four colours differ from each other, from the grid and from the background, so each
    // object's pixels can be counted apart in one picture.
    constexpr uint32_t kTankColour = 0xFFFF6040u, kTrainColour = 0xFF40FF60u, kHeliColour = 0xFF60A0FFu,
                       kPlaneColour = 0xFFFF60FFu;
    // At 50 degrees down from 2600 up, the view's centre meets the floor about 2180 ahead of the
    // eye, near the origin, with the four starting places spread around it.
    BeginPicture(FVEC3{0, 2600, -2200}, FVEC3{50.0f, 0, 0}, 200.0f, 10);
    DrawModel(tank.GetHullModel(), kTankColour);
    for (int i = 0; i < tank.WheelCount(); ++i) DrawModel(tank.GetWheel(i).model, kTankColour);
    for (int i = 0; i < 3; ++i) DrawModel(train.GetHullModel(i), kTrainColour);
    for (int i = 0; i < train.WheelCount(); ++i) DrawModel(train.GetWheel(i).model, kTrainColour);
    // The aircraft: their three axes, 2 m long, turned by their heading.
    auto axes = [](const FVEC3& at, const FVEC3& angles, uint32_t colour) {
        const float yaw = angles.y * 0.01745329f;
        // A heading of 0 gives forward +z and side +x; a heading of 90 gives forward +x and side
        // -z. Pitch and roll are left out, so the third axis stays upright.
        const FVEC3 forward{std::sin(yaw), 0, std::cos(yaw)}, side{std::cos(yaw), 0, -std::sin(yaw)};
        DrawLine3D(at, Vec3Add(at, Vec3Scale(forward, 200.0f)), colour, colour, 1);
        DrawLine3D(at, Vec3Add(at, Vec3Scale(side, 200.0f)), colour, colour, 1);
        DrawLine3D(at, Vec3Add(at, FVEC3{0, 200, 0}), colour, colour, 1);
    };
    axes(heli.GetPosition(), heli.GetAngles(), kHeliColour);
    axes(plane.GetPosition(), plane.GetAngles(), kPlaneColour);
    ASSERT_NO_FATAL_FAILURE(FinishPicture("VehicleRuns"));

    // Each object's colour gathers about where it stands now.
    const plat::PhysVec3 tankBody = plat::PhysBodyGetPosition(tank.GetBody());
    const plat::PhysVec3 trainBody = plat::PhysBodyGetPosition(train.GetBody());
    // Body places come from the physics in metres and are multiplied by 100, while the aircraft's
    // positions are already in world units. At heading 0, three axes of 200 units average about 33
    // units along each direction, close enough to the 50 used here to differ by a pixel or two on
    // the screen.
    const struct {
        const char* what;
        uint32_t colour;
        FVEC3 at;
        int least;
    } objects[] = {
        {"tank", kTankColour, FVEC3{tankBody.x * 100, tankBody.y * 100, tankBody.z * 100}, 100},
        {"train", kTrainColour, FVEC3{trainBody.x * 100, trainBody.y * 100, trainBody.z * 100}, 100},
        {"helicopter", kHeliColour, Vec3Add(heli.GetPosition(), FVEC3{50, 50, 50}), 10},
        {"plane", kPlaneColour, Vec3Add(plane.GetPosition(), FVEC3{50, 50, 50}), 10},
    };
    for (const auto& o : objects) {
        FVEC3 mean;
        EXPECT_GE(CountColour(o.colour, &mean), o.least) << o.what;
        const FVEC3 expected = Screen(o.at);
        // The tolerance is in pixels. From this eye, 25 pixels are roughly 385 units near the
        // origin, which leaves room for shapes that are not centred on their body and for lines
        // that hide each other.
        EXPECT_LT(std::hypot(mean.x - expected.x, mean.y - expected.y), 25.0f) << o.what;
    }
    // The tank started at z -600, so its body must have passed -500, at least 1 m of travel.
    EXPECT_GT(tankBody.z * 100.0f, tankAt.z + 100.0f) << "the tank drove forward";
    // The vehicles are locals of this test, while the manager lives on until TearDown, so they are
    // taken out of it before they are destroyed.
    manager_->RemoveObject(&plane);
    manager_->RemoveObject(&heli);
    manager_->RemoveObject(&train);
    manager_->RemoveObject(&tank);
}

}  // namespace dynamics_scene_test
