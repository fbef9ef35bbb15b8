// The demo level's world drawn through the OpenGL backend by the world pass, from inside room A
// through the doorway and from the yard at noon in the rain; the pictures are kept and chosen
// pixels checked. The viewpoints follow the layout in docs/DESIGN.md ("The demo level's world").
#include <gtest/gtest.h>

#include "GlScene.h"
#include "PngWriter.h"

#include "Core/Files.h"
#include "platform/gfx/GfxObject.h"
#include "platform/os/Os.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"
#include "tools/owenv/LevelWorld.h"
#include "tools/owenv/WorldShot.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "world/Sky.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace demoworldscene {

std::string DemoDataFolder() { return plat::ProgramDirectory() + "/data"; }

int Red(uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }
int Green(uint32_t c) { return static_cast<int>(c >> 8 & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
int Sum(uint32_t c) { return Red(c) + Green(c) + Blue(c); }

class DemoWorldScene : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(DemoDataFolder() + "/Demo.env"))
            GTEST_SKIP() << "the demo level is not built (target demo_level)";
        folder_ = std::filesystem::current_path();
        // The level's files are found through the path list, as the game finds them (another
        // scene test may have left the file layer taking names as passed).
        savedSearchMode_ = GetFileSearchMode();
        SetFileSearchMode(1);
        plat::GfxObject* graphics = plat::CreateGfxObject();
        ASSERT_NE(graphics, nullptr);
        plat::AdapterIdentifier identifier;
        graphics->GetAdapterIdentifier(0, 0, identifier);
        if (std::strncmp(identifier.description, "OpenGL ", 7) != 0) {
            graphics->Release();
            FAIL() << "the demo world's pictures need the OpenGL backend; got " << identifier.description;
        }
        world_ = std::make_unique<CLevelWorld>();
        world_->UseGraphics(graphics);
        ASSERT_EQ(world_->Load(DemoDataFolder().c_str(), "Demo"), 1);
        world_->GetTextures()->LoadTextures(nullptr);
        ASSERT_TRUE(worldshot::PrepareZones(world_->GetEnvironment()));
    }
    void TearDown() override {
        worldshot::Finish();
        world_.reset();
        if (!folder_.empty()) std::filesystem::current_path(folder_);
        SetFileSearchMode(savedSearchMode_);
    }

    // Draws the view, keeps the picture as NAME.png in the image folder and the pixels for At.
    void Shoot(const worldshot::View& view, const std::string& name) {
        worldshot::Draw(*world_, view);
        ASSERT_TRUE(worldshot::ReadPicture(*world_, pixels_, width_, height_));
        std::filesystem::path images(SceneImageFolder());
        if (images.is_relative()) images = folder_ / images;
        std::error_code ignored;
        std::filesystem::create_directories(images, ignored);
        EXPECT_TRUE(WritePng((images / (name + ".png")).string(), pixels_, width_, height_));
    }
    // The pixel at the fractions of the picture's width and height.
    uint32_t At(float fx, float fy) const {
        const size_t x = static_cast<size_t>(fx * static_cast<float>(width_));
        const size_t y = static_cast<size_t>(fy * static_cast<float>(height_));
        return pixels_.at(y * width_ + x);
    }

    std::filesystem::path folder_;
    int savedSearchMode_ = 1;
    std::unique_ptr<CLevelWorld> world_;
    std::vector<uint32_t> pixels_;
    uint32_t width_ = 0, height_ = 0;
};

// From the middle of room A along +z: the doorway frames the corridor, room B beyond it and room
// B's window pane in the middle of the picture.
TEST_F(DemoWorldScene, RoomADoorway) {
    worldshot::View view;
    view.eye = FVEC3{0.0f, 150.0f, -2500.0f};
    view.frames = 3;
    Shoot(view, "DemoRoomDoorway");
    // The pane's blue-grey tint over the yard behind it.
    const uint32_t pane = At(0.5f, 0.5f);
    EXPECT_GT(Blue(pane), Red(pane) + 15) << std::hex << pane;
    EXPECT_GT(Sum(pane), 300) << std::hex << pane;
    // Room B's far wall under the window, lit by its lamp: warm, not black.
    const uint32_t wall = At(0.5f, 0.58f);
    EXPECT_GT(Sum(wall), 60) << std::hex << wall;
    EXPECT_GT(Red(wall), Blue(wall)) << std::hex << wall;
    // Room A's own wall above the doorway, lit by room A's warm lamp (it came out nearly black
    // while the order table drew every deferred part with the last object's lights).
    const uint32_t wallA = At(0.5f, 0.15f);
    EXPECT_GT(Sum(wallA), 150) << std::hex << wallA;
    EXPECT_GT(Red(wallA), Blue(wallA) + 10) << std::hex << wallA;
    // The pillar nearest the camera on the left is lit from behind it: darker than that wall.
    EXPECT_LT(Sum(At(0.1f, 0.5f)), Sum(wallA));

    // The same view with room B's pane gone (broken, no shards): the window shows the bare yard,
    // so the tint above was the pane's.
    CGlazier* glass = world_->GetEnvironment().GetGlassManager();
    ASSERT_NE(glass, nullptr);
    CPane* first = glass->GetPane(0);
    ASSERT_NE(first, nullptr);
    first->flags = (first->flags & ~PANEF_INTACT) | PANEF_BROKEN;
    Shoot(view, "DemoRoomDoorwayNoPane");
    EXPECT_FALSE(ColourNear(At(0.5f, 0.5f), pane, 4)) << std::hex << pane;
}

// From the yard's south-west at noon, looking down a little towards room C and the crates, in
// rain of 0.6: the clouds above, the fog colour at the horizon, the ground and a crate.
TEST_F(DemoWorldScene, YardAtNoonInTheRain) {
    worldshot::View view;
    view.eye = FVEC3{-200.0f, 250.0f, -900.0f};
    view.angles = FVEC3{10.0f, 30.0f, 0.0f};
    view.hours = 12.0f;
    view.weather = worldshot::Weather::Rain;
    view.intensity = 0.6f;
    view.frames = 6;
    // The clouds scroll with every frame drawn: the second picture below starts them afresh.
    CSky* layers = world_->GetEnvironment().GetSky();
    ASSERT_NE(layers, nullptr);
    const FVEC3 scrolled[2] = {layers->GetLayer(0).scrollOffset, layers->GetLayer(1).scrollOffset};
    Shoot(view, "DemoYardNoon");
    // Above, the cloud domes over the sky; at the horizon the sky's fog colour of the hour, which
    // the frame is cleared to.
    const uint32_t clear = world_->GetDevice().GetClearColour();
    const uint32_t sky = At(0.5f, 0.2f);
    EXPECT_FALSE(ColourNear(sky, clear, 8)) << "no cloud dome over the yard";
    EXPECT_GT(Blue(sky), Red(sky));
    // (Left of the vehicle apron's ramp, which stands against the horizon in the middle, and just
    // above the proving ground east of the yard, whose far part the fog hides.)
    EXPECT_TRUE(ColourNear(At(0.4f, 0.35f), clear, 4));
    // The ground below the horizon is darker than the sky; a crate in the sun is brown.
    EXPECT_LT(Sum(At(0.5f, 0.9f)), Sum(sky));
    const uint32_t crate = At(0.74f, 0.6f);
    EXPECT_GT(Red(crate), Blue(crate) + 10) << std::hex << crate;

    // The rain shows: the picture differs from the same view without it along the streaks.
    const std::vector<uint32_t> rainy = pixels_;
    for (int k = 0; k < 2; ++k) const_cast<CSkyLayer&>(layers->GetLayer(k)).scrollOffset = scrolled[k];
    view.weather = worldshot::Weather::None;
    worldshot::Finish();  // the rain's drops go with it
    Shoot(view, "DemoYardNoonDry");
    ASSERT_EQ(rainy.size(), pixels_.size());
    int streaks = 0;
    for (size_t i = 0; i < rainy.size(); ++i) {
        const uint32_t a = rainy[i], b = pixels_[i];
        if (std::abs(Red(a) - Red(b)) + std::abs(Green(a) - Green(b)) + std::abs(Blue(a) - Blue(b)) > 24) ++streaks;
    }
    EXPECT_GT(streaks, 50) << "no rain";
}

}  // namespace demoworldscene
