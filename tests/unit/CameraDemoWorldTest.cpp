// Cameras in the demo level's world: a colliding camera's move is swept as a sphere of radius
// 20, so a camera driven into a wall stops short of it, and the stop-at-contact flag lasts only
// until a move ends where it was headed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "media/camera/CameraManager.h"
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

}  // namespace camerademoworldtest
