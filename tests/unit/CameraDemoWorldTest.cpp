// Cameras in the demo level's world: a colliding camera's move is swept as a sphere of radius
// 20, so a camera driven into a wall stops short of it, and the stop-at-contact flag lasts only
// until a move ends where it was headed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Core/Clock.h"
#include "Core/Hash.h"
#include "Core/TimeSource.h"
#include "media/camera/CameraManager.h"
#include "world/EnvInstance.h"
#include "platform/os/Os.h"
#include "tools/owenv/LevelWorld.h"
#include "world/Environment.h"

namespace camerademoworldtest {

TEST(CameraDemoWorldTest, ACameraDrivenIntoAWallStopsItsRadiusShort)
{
    const std::string data = plat::ProgramDirectory() + "/data";
    if (!std::filesystem::exists(data + "/Demo.env") || !std::filesystem::exists(data + "/Demo.OCT"))
        GTEST_SKIP() << "the demo level is not built (target demo_level)";
    const std::filesystem::path folder = std::filesystem::current_path();
    auto world = std::make_unique<CLevelWorld>();
    ASSERT_EQ(world->Load(data.c_str(), "Demo"), 1);
    CEnvironment& env = world->GetEnvironment();
    ASSERT_EQ(env.LoadOcTrees(), 1);

    CCameraManager manager(nullptr);
    const int32_t camera = manager.CreateDefaultCamera();
    manager.SetCameraZone(env.FindInstance("RoomB"), camera);
    ASSERT_NE(manager.GetCameraZone(camera), nullptr);
    // Room B's wall below its window stands at z = -1000.
    struct Case {
        uint32_t extraFlags;
        const char* what;
    };
    const Case cases[] = {{0u, "sliding"}, {CAMF_STOP_AT_CONTACT, "stopping at the contact"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.SetCameraPosition(FVEC3{0, 50, -1200}, camera);
        manager.SetCollide(1, camera);
        const CameraRecord* record = manager.GetCamera(camera);
        // No operation sets the stop-at-contact flag (saved games carry it), so the test does.
        const_cast<CameraRecord*>(record)->flags |= c.extraFlags;
        manager.MoveCamera(FVEC3{0, 0, 400}, camera);
        const FVEC3 at = manager.GetCameraPosition(camera);
        EXPECT_NEAR(at.z, -1020.0f, 0.5f);
        EXPECT_NEAR(at.x, 0.0f, 0.5f);
        EXPECT_EQ(record->flags & c.extraFlags, c.extraFlags) << "a move that fell short keeps the flag";
        manager.MoveCamera(FVEC3{0, 0, -100}, camera);
        EXPECT_NEAR(manager.GetCameraPosition(camera).z, -1120.0f, 0.5f);
        EXPECT_EQ(record->flags & CAMF_STOP_AT_CONTACT, 0u) << "a move that ends where it aimed clears it";
    }
    world.reset();
    std::filesystem::current_path(folder);
}

// The demo level's camera section holds every kind: each camera by name with its kind and the
// flags the description gives, and the once-only door camera that the player's entering the
// door's sphere switches in for three seconds, then never again.
TEST(CameraDemoWorldTest, TheDemoLevelCarriesEveryCameraKind)
{
    const std::string data = plat::ProgramDirectory() + "/data";
    if (!std::filesystem::exists(data + "/Demo.env")) GTEST_SKIP() << "the demo level is not built";
    const std::filesystem::path folder = std::filesystem::current_path();
    CHandTimeSource time;
    CClock clock(&time);
    clock.AdvanceMs(1000);
    CCameraManager manager(nullptr);
    manager.SetClock(&clock);
    CCameraManager* const previous = g_pCameraManager;
    g_pCameraManager = &manager;
    auto world = std::make_unique<CLevelWorld>();
    ASSERT_EQ(world->Load(data.c_str(), "Demo"), 1);

    const struct {
        const char* name;
        int32_t kind;
        uint32_t flags;
    } cases[] = {
        {"YardCam", CAMKIND_TARGPOS, 0},
        {"LedgeCam", CAMKIND_FREE, 0},
        {"PLAYERVIEW", CAMKIND_FREE, 0},
        {"PatrolCam", CAMKIND_TARGPOS, CAMF_POSPATH_SPLINE},
        {"RailCam", CAMKIND_TARGOBJ, CAMF_RAIL | CAMF_TARGET_PLAYER},
        {"ChaseCam", CAMKIND_CHASEOBJ, CAMF_CHASE_SMOOTH},
        {"DoorCam", CAMKIND_TARGPOS, CAMF_ONCE_ONLY | CAMF_SCREEN_NOISE | CAMF_RETURN_AFTER_HOLD | CAMF_SWITCH_REGIONS},
        {"ZoomCam", CAMKIND_FREE, CAMF_ZOOM | CAMF_SHAKING},
        {"MAP_CAMERA", CAMKIND_FREE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t camera = manager.FindCamera(CalcHashNoCase(c.name));
        ASSERT_GE(camera, 0);
        const CameraRecord& record = *manager.GetCamera(camera);
        EXPECT_EQ(record.kind, c.kind);
        EXPECT_EQ(record.flags & c.flags, c.flags);
        EXPECT_NE(record.zone, nullptr) << "every camera stands in the yard's zone";
    }
    const CameraRecord& rail = *manager.GetCamera(manager.FindCamera(CalcHashNoCase("RailCam")));
    EXPECT_EQ(rail.rail.size(), 2u);
    EXPECT_NE(manager.GetChaseObject(manager.FindCamera(CalcHashNoCase("ChaseCam"))), nullptr);

    // The player at room C's door: the door camera comes in, holds three seconds and goes back.
    const int32_t door = manager.FindCamera(CalcHashNoCase("DoorCam"));
    CEnvInstance player;
    player.position = FVEC3{0, 100, 1000};
    player.worldMatrix.Identity();
    player.worldMatrix.SetTranslation(player.position);
    manager.SetActiveCamera(0, 0);
    manager.SetPlayerInstance(&player);
    const auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.AdvanceMs(100);
            manager.Update();
        }
    };
    step(1);
    EXPECT_EQ(manager.GetActiveCamera(0), door);
    step(31);
    EXPECT_EQ(manager.GetActiveCamera(0), 0);
    step(5);
    EXPECT_EQ(manager.GetActiveCamera(0), 0) << "once only";
    manager.SetPlayerInstance(nullptr);
    world.reset();
    g_pCameraManager = previous;
    std::filesystem::current_path(folder);
}

}  // namespace camerademoworldtest
