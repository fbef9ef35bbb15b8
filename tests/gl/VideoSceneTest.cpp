// A video frame drawn by the video player through the OpenGL backend: into a rectangle of the
// viewport, and fitted to the viewport with the clip's aspect. The clip is made by owvideo at
// test time (colour bars across its top two thirds); the pictures are read between the frame's
// drawing and its presentation, kept as PNG files and checked at the bars' centres.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GlScene.h"
#include "PngWriter.h"

#include "Core/MemTrack.h"
#include "media/movie/BinkVideo.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/os/Os.h"
#include "render/RenderDevice.h"

namespace video_scene_test {

// The bar colours of owvideo's pictures, left to right.
constexpr uint32_t kVideoSceneBars[8] = {0xFFFFFFFF, 0xFFFFFF00, 0xFF00FFFF, 0xFF00FF00,
                                         0xFFFF00FF, 0xFFFF0000, 0xFF0000FF, 0xFF000000};
constexpr uint32_t kVideoSceneClear = 0xFF000000;
// The viewport the video is drawn in: wider than the clip's 4:3, at the back buffer's top left.
constexpr uint32_t kVideoSceneWidth = 256;
constexpr uint32_t kVideoSceneHeight = 128;
// Lossy pictures and bilinear filtering: the bars' centres stay within this of their colour.
constexpr int kVideoSceneTolerance = 40;

// What the frame callback read back after the frame was drawn.
struct VideoSceneCapture {
    CRenderDevice* device = nullptr;
    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
};
VideoSceneCapture g_videoSceneCapture;

void VideoSceneReadBack(uint32_t, int phase) {
    if (phase != 1 || !g_videoSceneCapture.device) return;
    g_videoSceneCapture.device->GetGfxDevice()->ReadBackBuffer(g_videoSceneCapture.pixels, g_videoSceneCapture.width,
                                                               g_videoSceneCapture.height);
}

class VideoScene : public testing::Test {
protected:
    void SetUp() override {
        const std::string tool = plat::ProgramDirectory() + "/owvideo";
        if (!std::filesystem::exists(tool)) GTEST_SKIP() << "owvideo is not built";
        folder_.Open("ostwick-video-scene-");
        ASSERT_NO_FATAL_FAILURE(CreateGlRenderDevice(device_));
        std::filesystem::create_directories("data/FMV");
        std::ofstream("bars.txt") << "size 320 240\nrate 25\nframes 4\n";
        const std::string command = tool + " make bars.txt -o data/FMV/Bars.bik >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

        MEM_OWNER("VideoScene", "SetUp");
        video_.reset(static_cast<CBinkVideo*>(CVideo::Create()));
        video_->SetRenderDevice(device_.get());
        video_->SetClock([this] { return ticks_ += 1000; }, 1000);
        g_videoSceneCapture = VideoSceneCapture{};
        g_videoSceneCapture.device = device_.get();
        plat::Viewport viewport;
        viewport.width = kVideoSceneWidth;
        viewport.height = kVideoSceneHeight;
        device_->SetViewport(viewport);
    }
    void TearDown() override {
        g_videoSceneCapture = VideoSceneCapture{};
        video_.reset();
        device_.reset();
        folder_.Close();
    }

    // Opens the clip, lets `place` set where it goes, draws its first frame and keeps the picture.
    template <typename Place>
    void DrawFirstFrame(const char* image, Place place) {
        ASSERT_EQ(video_->Open("data\\FMV\\Bars.bik"), 1);
        ASSERT_NE(video_->texture, nullptr) << "a 320 x 240 clip goes through a texture";
        place(*video_);
        video_->clearColour = kVideoSceneClear;
        video_->frameCallback = VideoSceneReadBack;
        video_->Play();
        ASSERT_EQ(video_->Update(), 1);
        ASSERT_GE(g_videoSceneCapture.width, kVideoSceneWidth);
        ASSERT_GE(g_videoSceneCapture.height, kVideoSceneHeight);
        // The viewport's part of the back buffer is the picture kept.
        std::vector<uint32_t> kept;
        for (uint32_t y = 0; y < kVideoSceneHeight; ++y) {
            const auto row = g_videoSceneCapture.pixels.begin() + static_cast<long>(y * g_videoSceneCapture.width);
            kept.insert(kept.end(), row, row + kVideoSceneWidth);
        }
        const std::string path = SceneImageFolder() + "/" + image + ".png";
        std::error_code ignored;
        std::filesystem::create_directories(SceneImageFolder(), ignored);
        EXPECT_TRUE(WritePng(path, kept, kVideoSceneWidth, kVideoSceneHeight)) << path;
    }

    uint32_t Pixel(float x, float y) const {
        return g_videoSceneCapture.pixels.at(static_cast<size_t>(y) * g_videoSceneCapture.width + static_cast<size_t>(x));
    }

    // Each bar's centre on the row, for a picture spanning left to right.
    void ExpectBars(float left, float right, float row) const {
        const float bar = (right - left) / 8.0f;
        for (int b = 0; b < 8; ++b) {
            const float x = left + bar * (static_cast<float>(b) + 0.5f);
            EXPECT_TRUE(ColourNear(Pixel(x, row), kVideoSceneBars[b], kVideoSceneTolerance))
                << "bar " << b << " at (" << x << ", " << row << "): " << std::hex << Pixel(x, row);
        }
    }

    SceneFolder folder_;
    std::unique_ptr<CRenderDevice> device_;
    std::unique_ptr<CBinkVideo> video_;
    int64_t ticks_ = 0;
};

TEST_F(VideoScene, AFrameFillsTheRectangleSet) {
    // Half the viewport's width from x = 64, from y = 32 down to 96 (256 x 128).
    DrawFirstFrame("VideoFrameInRectangle", [](CVideo& video) { video.SetRect(0.25f, 0.25f, 0.5f, 0.5f); });
    // The bars fill the top two thirds of the picture: rows 32 to about 74.
    ExpectBars(64.0f, 192.0f, 36.0f);
    ExpectBars(64.0f, 192.0f, 70.0f);
    EXPECT_TRUE(ColourNear(Pixel(40.0f, 50.0f), kVideoSceneClear, 0)) << "left of the rectangle";
    EXPECT_TRUE(ColourNear(Pixel(220.0f, 50.0f), kVideoSceneClear, 0)) << "right of it";
    EXPECT_TRUE(ColourNear(Pixel(128.0f, 16.0f), kVideoSceneClear, 0)) << "above it";
    EXPECT_TRUE(ColourNear(Pixel(128.0f, 110.0f), kVideoSceneClear, 0)) << "below it";
}

TEST_F(VideoScene, AFrameIsFittedToTheViewportWithItsAspect) {
    DrawFirstFrame("VideoFrameFitted", [](CVideo&) {});
    // 320 x 240 in 256 x 128, limited by the height: 170.7 x 128 centred, inset by 1 on every
    // side, so about 43.7..212.3 across and 1..127 down, the bars down to about row 85.
    const float left = (256.0f - 320.0f * 128.0f / 240.0f) * 0.5f + 1.0f;
    const float right = 256.0f - left;
    ExpectBars(left, right, 8.0f);
    ExpectBars(left, right, 80.0f);
    EXPECT_TRUE(ColourNear(Pixel(20.0f, 64.0f), kVideoSceneClear, 0)) << "the band on the left";
    EXPECT_TRUE(ColourNear(Pixel(236.0f, 64.0f), kVideoSceneClear, 0)) << "the band on the right";
}

}  // namespace video_scene_test
