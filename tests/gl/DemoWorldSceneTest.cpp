// The demo level's world drawn through the OpenGL backend by the world pass: from inside room A
// through the doorway, the yard at noon in the rain, its shrubs and tufts swaying, the chimney's
// smoke, a lamp's glow, snow, the night and the sun; the pictures are kept and chosen pixels or
// regions checked against the same view without the thing shown. The viewpoints follow the layout in docs/DESIGN.md ("The demo level's world").
#include <gtest/gtest.h>

#include "GlScene.h"
#include "PngWriter.h"

#include "Core/Angles.h"
#include "Core/Files.h"
#include "platform/gfx/GfxObject.h"
#include "platform/os/Os.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"
#include "tools/owenv/LevelWorld.h"
#include "tools/owenv/WorldShot.h"
#include "render/Lights.h"
#include "render/RenderCamera.h"
#include "world/EmitterManager.h"
#include "world/EnvInstance.h"
#include "world/GrassEffect.h"
#include "world/ScratchWorldManagers.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "world/Shrubbery.h"
#include "world/Sky.h"

#include <algorithm>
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
        const CSky* sky = world_->GetEnvironment().GetSky();
        ASSERT_NE(sky, nullptr);
        for (int k = 0; k < 2; ++k) clouds_[k] = sky->GetLayer(k).scrollOffset;
        for (int k = 0; k < kSwayMotions; ++k) motions_[k] = CShrubbery::GetSwayMotion(k);
        for (int k = 0; k < kTufts; ++k) {
            tufts_[k] = world_->GetEnvironment().FindInstance(("Tuft_" + std::to_string(k)).c_str());
            ASSERT_NE(tufts_[k], nullptr) << k;
            ASSERT_NE(tufts_[k]->renderInfo.effectParameters, nullptr) << k;
            tuftSways_[k] = *static_cast<GrassSway*>(tufts_[k]->renderInfo.effectParameters);
        }
    }
    // The clouds scroll and the plants sway with every frame drawn: each picture starts them where
    // the level left them, so that pictures of one view differ only in what their test changes.
    void ResetMotion() {
        CSky* sky = world_->GetEnvironment().GetSky();
        for (int k = 0; k < 2; ++k) const_cast<CSkyLayer&>(sky->GetLayer(k)).scrollOffset = clouds_[k];
        for (int k = 0; k < kSwayMotions; ++k) const_cast<SwayMotion&>(CShrubbery::GetSwayMotion(k)) = motions_[k];
        for (int k = 0; k < kTufts; ++k) *static_cast<GrassSway*>(tufts_[k]->renderInfo.effectParameters) = tuftSways_[k];
    }
    void TearDown() override {
        worldshot::Finish();
        world_.reset();
        if (!folder_.empty()) std::filesystem::current_path(folder_);
        SetFileSearchMode(savedSearchMode_);
    }

    // Draws the view, keeps the picture as NAME.png in the image folder and the pixels for At.
    void Shoot(const worldshot::View& view, const std::string& name) {
        ResetMotion();
        worldshot::Draw(*world_, view);
        ASSERT_TRUE(worldshot::ReadPicture(*world_, pixels_, width_, height_));
        std::filesystem::path images(SceneImageFolder());
        if (images.is_relative()) images = folder_ / images;
        std::error_code ignored;
        std::filesystem::create_directories(images, ignored);
        EXPECT_TRUE(WritePng((images / (name + ".png")).string(), pixels_, width_, height_));
    }
    // Draws the view and keeps the pictures of two of its frames as NAME0.png and NAME1.png.
    void ShootTwoFrames(const worldshot::View& view, int first, int second, const std::string& name,
                        std::vector<uint32_t> (&pictures)[2]) {
        struct Capture {
            DemoWorldScene* scene;
            int frames[2];
            std::vector<uint32_t>* pictures;
        } capture{this, {first, second}, pictures};
        ResetMotion();
        worldshot::Draw(
            *world_, view,
            [](int frame, void* user) {
                auto& c = *static_cast<Capture*>(user);
                for (int k = 0; k < 2; ++k) {
                    if (frame == c.frames[k])
                        worldshot::ReadPicture(*c.scene->world_, c.pictures[k], c.scene->width_, c.scene->height_);
                }
            },
            &capture);
        for (int k = 0; k < 2; ++k) {
            ASSERT_FALSE(pictures[k].empty()) << name << k;
            Keep(pictures[k], name + std::to_string(k));
        }
    }
    void Keep(const std::vector<uint32_t>& pixels, const std::string& name) {
        std::filesystem::path images(SceneImageFolder());
        if (images.is_relative()) images = folder_ / images;
        std::error_code ignored;
        std::filesystem::create_directories(images, ignored);
        EXPECT_TRUE(WritePng((images / (name + ".png")).string(), pixels, width_, height_));
    }
    // The pixels of two pictures whose colours differ by more than tolerance (the channels' sum)
    // in the box between the fractions (x0, y0) and (x1, y1) of the picture.
    int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance, float x0 = 0.0f,
                  float y0 = 0.0f, float x1 = 1.0f, float y1 = 1.0f) const {
        int count = 0;
        for (uint32_t y = static_cast<uint32_t>(y0 * static_cast<float>(height_));
             y < static_cast<uint32_t>(y1 * static_cast<float>(height_)); ++y) {
            for (uint32_t x = static_cast<uint32_t>(x0 * static_cast<float>(width_));
                 x < static_cast<uint32_t>(x1 * static_cast<float>(width_)); ++x) {
                const uint32_t p = a.at(y * width_ + x), q = b.at(y * width_ + x);
                if (std::abs(Red(p) - Red(q)) + std::abs(Green(p) - Green(q)) + std::abs(Blue(p) - Blue(q)) > tolerance)
                    ++count;
            }
        }
        return count;
    }
    // The mean of the channels' sums over the whole picture.
    static double MeanSum(const std::vector<uint32_t>& pixels) {
        double total = 0.0;
        for (uint32_t p : pixels) total += Sum(p);
        return pixels.empty() ? 0.0 : total / static_cast<double>(pixels.size());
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
    static constexpr int kTufts = 12;  // the grass tuft instances "Tuft_0" to "Tuft_11"
    FVEC3 clouds_[2];
    SwayMotion motions_[kSwayMotions];
    CEnvInstance* tufts_[kTufts] = {};
    GrassSway tuftSways_[kTufts];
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

// From the yard's south-west edge at noon, low, towards the ledge: the yard's shrubs and the grass
// at the ledge's foot (the gardens) and the grass tufts among them (instances swayed by the level's
// render effects) stand on the ground, and sway: two frames 0.28 s apart differ along them.
TEST_F(DemoWorldScene, YardShrubsAndTuftsStandAndSway) {
    worldshot::View view;
    view.eye = FVEC3{-450.0f, 120.0f, -1000.0f};
    view.angles = FVEC3{12.0f, -30.0f, 0.0f};
    view.hours = 12.0f;
    view.frames = 10;
    std::vector<uint32_t> frames[2];
    ShootTwoFrames(view, 2, 9, "DemoYardShrubs", frames);
    // The plants are in the lower half of the picture, over the ground and the terrace.
    EXPECT_GT(Differing(frames[0], frames[1], 30, 0.0f, 0.4f, 1.0f, 0.7f), 1000) << "nothing sways";
    EXPECT_LT(Differing(frames[0], frames[1], 30, 0.0f, 0.0f, 1.0f, 0.4f), 200) << "more than the plants moved";

    // The same frame without the gardens, and then without the tufts: each takes pixels away.
    CShrubbery* gardens = world_->GetEnvironment().GetGardens();
    ASSERT_NE(gardens, nullptr);
    ASSERT_EQ(gardens->GetKindCount(), 2);
    float distances[2];
    for (int k = 0; k < 2; ++k) {
        auto* kind = const_cast<ShrubKind*>(gardens->GetKind(k));
        distances[k] = kind->drawDistance;
        kind->drawDistance = 0.0f;  // a kind without a draw distance draws nothing
    }
    std::vector<uint32_t> bare[2];
    ShootTwoFrames(view, 2, 9, "DemoYardWithoutGardens", bare);
    EXPECT_GT(Differing(frames[0], bare[0], 30), 3000) << "no shrub shows";
    for (int k = 0; k < 2; ++k) const_cast<ShrubKind*>(gardens->GetKind(k))->drawDistance = distances[k];
    for (CEnvInstance* tuft : tufts_) tuft->flags |= INSTF_DISABLED;  // a disabled instance is not drawn
    std::vector<uint32_t> noTufts[2];
    ShootTwoFrames(view, 2, 9, "DemoYardWithoutTufts", noTufts);
    EXPECT_GT(Differing(frames[0], noTufts[0], 30), 300) << "no tuft shows";
    // The shrubs stand where they stood: only the tufts' pixels changed.
    EXPECT_LT(Differing(frames[0], noTufts[0], 30), Differing(frames[0], bare[0], 30));
}

// Room C's chimney from the yard, its smoke emitter run for 3 s: puffs of smoke over its top,
// where the same view without the run shows the sky.
TEST_F(DemoWorldScene, ChimneySmokesAfterThreeSeconds) {
    worldshot::View view;
    view.eye = FVEC3{0.0f, 420.0f, 950.0f};
    view.angles = FVEC3{-10.0f, 18.0f, 0.0f};
    view.hours = 12.0f;
    view.seconds = 3.0f;
    // The same frames with the emitter stopped, then running.
    CEmitterManager& emitters = world_->GetManagers().emitters;
    ASSERT_EQ(emitters.Stop(0, 1), 1);  // the chimney's, the level's one emitter
    Shoot(view, "DemoChimneyClear");
    const std::vector<uint32_t> clear = pixels_;
    emitters.Start(0);
    Shoot(view, "DemoChimneySmoke");
    // Above the chimney's top (the middle of the picture, at 0.51 of its height): greyer than the
    // blue sky it covers.
    int smoky = 0;
    for (float fy = 0.33f; fy < 0.5f; fy += 0.01f) {
        for (float fx = 0.46f; fx < 0.56f; fx += 0.005f) {
            const uint32_t sky = clear.at(static_cast<size_t>(fy * static_cast<float>(height_)) * width_ +
                                          static_cast<size_t>(fx * static_cast<float>(width_)));
            const uint32_t smoke = At(fx, fy);
            if (Red(smoke) > Red(sky) + 8 && Blue(smoke) - Red(smoke) < Blue(sky) - Red(sky)) ++smoky;
        }
    }
    EXPECT_GT(smoky, 40) << "no smoke over the chimney";
    EXPECT_LT(Differing(clear, pixels_, 30, 0.0f, 0.6f, 1.0f, 1.0f), 100) << "more than the smoke changed";
}

// Looking up at room A's lamp: its glow lights the picture round it; with the glow switched off
// the same place is darker.
TEST_F(DemoWorldScene, ALitLampGlows) {
    worldshot::View view;
    view.eye = FVEC3{0.0f, 150.0f, -2300.0f};
    view.angles = FVEC3{-20.0f, 180.0f, 0.0f};
    view.hours = 12.0f;
    view.frames = 12;  // the glow fades in over a quarter of a second
    Shoot(view, "DemoLampGlow");
    const std::vector<uint32_t> glowing = pixels_;
    CLights* lights = world_->GetEnvironment().GetLights();
    ASSERT_NE(lights, nullptr);
    ASSERT_EQ(lights->EnableGlow(1, 0), 1);  // LampA
    Shoot(view, "DemoLampNoGlow");
    // The lamp's place, and a ring round it.
    const uint32_t lamp = glowing.at(static_cast<size_t>(0.39f * static_cast<float>(height_)) * width_ + width_ / 2);
    EXPECT_GT(Sum(lamp), Sum(At(0.5f, 0.39f)) + 150) << std::hex << lamp;
    EXPECT_GT(Red(lamp), Blue(lamp)) << std::hex << lamp;  // the lamp's warm colour
    EXPECT_GT(Differing(glowing, pixels_, 30, 0.4f, 0.25f, 0.6f, 0.55f), 5000);
}

// Snow at 9:00 over the yard: white flakes against the sky and the buildings, each drawn with the
// sheet's snowflake (translucent, no hard white triangles).
TEST_F(DemoWorldScene, SnowFallsInWhiteFlakesAtNine) {
    worldshot::View view;
    view.eye = FVEC3{-200.0f, 250.0f, -900.0f};
    view.angles = FVEC3{10.0f, 30.0f, 0.0f};
    view.hours = 9.0f;
    view.frames = 50;
    Shoot(view, "DemoYardDry");
    const std::vector<uint32_t> dry = pixels_;
    view.weather = worldshot::Weather::Snow;
    view.intensity = 1.0f;
    Shoot(view, "DemoYardSnow");
    worldshot::Finish();
    int whiter = 0, coloured = 0;
    for (size_t i = 0; i < dry.size(); ++i) {
        const uint32_t a = dry[i], b = pixels_[i];
        if (Sum(b) > Sum(a) + 45) {
            ++whiter;
            // Whitened, not tinted: the channels come closer together.
            const int spread = std::max({Red(b), Green(b), Blue(b)}) - std::min({Red(b), Green(b), Blue(b)});
            const int before = std::max({Red(a), Green(a), Blue(a)}) - std::min({Red(a), Green(a), Blue(a)});
            if (spread > before + 10) ++coloured;
        }
    }
    EXPECT_GT(whiter, 300) << "no flakes";
    EXPECT_LT(coloured, whiter / 10) << "flakes that are not white";
}

// The yard at 23:00 is much darker than at noon; by day the sun's sprite stands where the sun
// light comes from.
TEST_F(DemoWorldScene, NightIsDarkAndTheSunShinesByDay) {
    worldshot::View view;
    view.eye = FVEC3{-200.0f, 180.0f, -950.0f};
    view.angles = FVEC3{15.0f, -58.0f, 0.0f};
    view.frames = 3;
    view.hours = 12.0f;
    Shoot(view, "DemoYardNoonShrubs");
    const double noon = MeanSum(pixels_);
    view.hours = 23.0f;
    Shoot(view, "DemoYardNight");
    const double night = MeanSum(pixels_);
    EXPECT_LT(night, noon * 0.4) << noon << " " << night;

    // 9:00, looking up and away from the sun light's yaw.
    view.eye = FVEC3{0.0f, 200.0f, 0.0f};
    view.angles = FVEC3{-30.0f, 210.0f, 0.0f};
    view.hours = 9.0f;
    Shoot(view, "DemoSunByDay");
    CLights* lights = world_->GetEnvironment().GetLights();
    ASSERT_NE(lights, nullptr);
    FVEC3 direction;
    AnglesToDirection(lights->GetDirectionAngles(lights->GetSunSlot()), direction);
    FVEC3 screen;
    world_->GetCamera().ProjectToScreen(Vec3Sub(view.eye, Vec3Scale(direction, 10000.0f)), screen);
    ASSERT_GT(screen.x, 0.1f * static_cast<float>(width_));
    ASSERT_LT(screen.x, 0.9f * static_cast<float>(width_));
    ASSERT_GT(screen.y, 0.05f * static_cast<float>(height_));
    ASSERT_LT(screen.y, 0.9f * static_cast<float>(height_));
    const uint32_t sun = pixels_.at(static_cast<size_t>(screen.y) * width_ + static_cast<size_t>(screen.x));
    EXPECT_GT(Sum(sun), 700) << std::hex << sun;
    // Beside it, the sky.
    const uint32_t beside = pixels_.at(static_cast<size_t>(screen.y) * width_ + static_cast<size_t>(screen.x) +
                                       width_ / 8);
    EXPECT_LT(Sum(beside), Sum(sun) - 100) << std::hex << beside;
}

}  // namespace demoworldscene
