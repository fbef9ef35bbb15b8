// The video player on the synthetic video backend and the null graphics device: its states, the
// sound track each language plays, where the frame is drawn (the rectangle set, or fitted to the
// viewport's aspect), the texture or surface it goes through, the callbacks around each frame and
// the device calls of a frame.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "OsTestSupport.h"
#include "SceneTestSupport.h"

#include "Core/MemTrack.h"
#include "media/movie/BinkVideo.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/video/Video.h"
#include "render/RenderDevice.h"

namespace video_player_test {

class VideoPlayerTest : public scene::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        plat::Viewport viewport;
        viewport.width = 640;
        viewport.height = 480;
        device.SetViewport(viewport);
        MEM_OWNER("VideoPlayerTest", "SetUp");
        video_.reset(static_cast<CBinkVideo*>(CVideo::Create()));
        video_->SetRenderDevice(&device);
        video_->SetClock([this] { return ticks_; }, 1000);
    }
    // Opens a synthetic clip of the size and frame count under a name of its own.
    int OpenClip(int width, int height, uint32_t frames) {
        plat::SyntheticClip described;
        described.width = width;
        described.height = height;
        described.frameCount = frames;
        described.frameRate = 10.0;
        const std::string name = "clip" + std::to_string(width) + "x" + std::to_string(height) + ".bik";
        plat::RegisterSyntheticVideo(name, described);
        return video_->Open(("data\\FMV\\" + name).c_str());
    }
    // Lets the clock run one frame (0.1 s) and updates.
    int Step() {
        ticks_ += 100;
        return video_->Update();
    }

    ostest::ScopedEnv synthetic_{"OSTWICK_VIDEO", std::string("synthetic")};
    std::unique_ptr<CBinkVideo> video_;
    int64_t ticks_ = 0;
};

TEST_F(VideoPlayerTest, StatesFromOpenToTheEnd) {
    EXPECT_EQ(video_->state, VIDEO_PAUSED);
    ASSERT_EQ(OpenClip(64, 48, 5), 1);
    EXPECT_EQ(video_->state, VIDEO_PAUSED) << "opening leaves the state";
    EXPECT_EQ(Step(), 0) << "nothing runs before Play";
    video_->Play();
    EXPECT_EQ(video_->state, VIDEO_PLAYING);
    // Five frames: frames 1 to 4 are drawn, and on reaching frame 4 (the count - 1) the video
    // has finished without advancing.
    int drawn = 0;
    for (int i = 0; i < 10 && video_->state == VIDEO_PLAYING; ++i) drawn += Step();
    EXPECT_EQ(video_->state, VIDEO_FINISHED);
    EXPECT_EQ(drawn, 4);
    EXPECT_EQ(video_->bink->CurrentFrame(), 4u);
    EXPECT_EQ(Step(), 0);

    EXPECT_EQ(video_->Stop(), 1);
    EXPECT_EQ(video_->state, VIDEO_STOPPED);
    EXPECT_EQ(video_->Stop(), 0) << "already stopped";
    video_->Pause();
    EXPECT_EQ(video_->state, VIDEO_PAUSED);
    EXPECT_TRUE(video_->bink->IsPaused());

    ASSERT_EQ(OpenClip(64, 48, 5), 1);
    video_->loop = 1;
    video_->Play();
    for (int i = 0; i < 30; ++i) {
        Step();
        ASSERT_EQ(video_->state, VIDEO_PLAYING) << "a looping video never finishes (update " << i << ")";
    }
}

TEST_F(VideoPlayerTest, OpenFailsWithAReportAndKeepsNothing) {
    ostest::ScopedEnv real("OSTWICK_VIDEO", std::nullopt);
    EXPECT_EQ(video_->Open("data\\FMV\\NoSuchFile.bik"), 0);
    EXPECT_FALSE(video_->bink);
    EXPECT_EQ(video_->Update(), 0);
}

TEST(VideoLanguageTest, EachLanguagePlaysItsTrack) {
    const int expected[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 2}, {4, 4}, {5, 5}, {6, 0}, {-1, 0}, {99, 0}};
    for (const auto& e : expected) EXPECT_EQ(VideoTrackForLanguage(e[0]), e[1]) << "language " << e[0];
}

TEST_F(VideoPlayerTest, QuadFitsTheRectangleOrTheViewportsAspect) {
    struct Case {
        int videoWidth, videoHeight;
        float viewportWidth, viewportHeight;
        VideoScreenRect expected;
    };
    const Case fitted[] = {
        // Height-limited: 320 / 800 is not above 240 / 400.
        {320, 240, 800.0f, 400.0f, {400.0f - 800.0f / 3.0f + 1.0f, 1.0f, 400.0f + 800.0f / 3.0f - 1.0f, 399.0f}},
        // Width-limited: 320 / 640 is above 120 / 480.
        {320, 120, 640.0f, 480.0f, {1.0f, 121.0f, 639.0f, 359.0f}},
        // The same aspect: the whole viewport less the inset.
        {320, 240, 640.0f, 480.0f, {1.0f, 1.0f, 639.0f, 479.0f}},
    };
    for (const Case& c : fitted) {
        ASSERT_EQ(OpenClip(c.videoWidth, c.videoHeight, 3), 1);
        const VideoScreenRect r = video_->QuadRect(c.viewportWidth, c.viewportHeight);
        EXPECT_NEAR(r.left, c.expected.left, 1e-3) << c.videoWidth << "x" << c.videoHeight;
        EXPECT_NEAR(r.top, c.expected.top, 1e-3);
        EXPECT_NEAR(r.right, c.expected.right, 1e-3);
        EXPECT_NEAR(r.bottom, c.expected.bottom, 1e-3);
    }
    video_->SetRect(0.25f, 0.5f, 0.5f, 0.25f);
    const VideoScreenRect r = video_->QuadRect(640.0f, 480.0f);
    EXPECT_FLOAT_EQ(r.left, 160.0f);
    EXPECT_FLOAT_EQ(r.top, 240.0f);
    EXPECT_FLOAT_EQ(r.right, 480.0f);
    EXPECT_FLOAT_EQ(r.bottom, 360.0f);
    ASSERT_EQ(OpenClip(320, 240, 3), 1);
    EXPECT_EQ(video_->useRect, 0) << "opening clears the rectangle";
}

TEST_F(VideoPlayerTest, TextureSizesAndTheSurfaceForVideosWiderThanATexture) {
    const int sides[][2] = {{1, 256}, {256, 256}, {257, 512}, {640, 1024}, {1024, 1024}, {2048, 2048}, {2049, 0}};
    for (const auto& s : sides) EXPECT_EQ(CBinkVideo::TextureSide(s[0]), s[1]) << s[0];
    ASSERT_EQ(OpenClip(640, 100, 3), 1);
    ASSERT_NE(video_->texture, nullptr);
    EXPECT_EQ(video_->textureWidth, 1024);
    EXPECT_EQ(video_->textureHeight, 256);
    EXPECT_EQ(video_->surface, nullptr);

    ASSERT_EQ(OpenClip(2100, 16, 3), 1);
    EXPECT_EQ(video_->texture, nullptr);
    ASSERT_NE(video_->surface, nullptr);
    EXPECT_EQ(video_->surfaceWidth, 2100u);
    // The surface path: the middle 640 columns, and the 16 rows centred in the 480 of the viewport.
    video_->Play();
    ClearRecords();
    ASSERT_EQ(Step(), 1);
    EXPECT_EQ(Lines("CopyRect "), std::vector<std::string>{"CopyRect 730 0 1370 16 to 0 232"});
    EXPECT_TRUE(gfx->draws.empty());
}

struct CallbackLog {
    std::vector<int> phases;
    std::vector<size_t> traceAt;  // trace length at each call
    scene::RecordingNullDevice* gfx = nullptr;
};
CallbackLog* g_videoCallbackLog = nullptr;
void RecordVideoPhase(uint32_t user, int phase) {
    EXPECT_EQ(user, 0xC0FFEEu);
    g_videoCallbackLog->phases.push_back(phase);
    g_videoCallbackLog->traceAt.push_back(g_videoCallbackLog->gfx->TraceLines().size());
}

TEST_F(VideoPlayerTest, AFrameIsDrawnBetweenItsCallbacksAsAWhiteQuadOverTheClearedTarget) {
    ASSERT_EQ(OpenClip(320, 120, 4), 1);
    CallbackLog log;
    log.gfx = gfx;
    g_videoCallbackLog = &log;
    video_->frameCallback = RecordVideoPhase;
    video_->callbackUser = 0xC0FFEE;
    video_->clearColour = 0xFF102030;
    device.SetAlphaBlend(1);
    video_->Play();
    ClearRecords();
    const int presents = gfx->PresentCount();
    ASSERT_EQ(Step(), 1);
    g_videoCallbackLog = nullptr;
    ASSERT_EQ(log.phases, (std::vector<int>{0, 1}));

    // Between the callbacks: the scene, the clear in the video's colour, alpha blending off, the
    // draw; after them the present.
    const std::vector<std::string>& trace = gfx->TraceLines();
    auto indexOf = [&](const std::string& prefix) {
        for (size_t i = 0; i < trace.size(); ++i)
            if (trace[i].rfind(prefix, 0) == 0) return i;
        return trace.size();
    };
    const size_t clear = indexOf("Clear 0 flags");
    const size_t draw = indexOf("DrawPrimitiveUP 6 2 28");
    ASSERT_LT(clear, trace.size());
    ASSERT_LT(draw, trace.size());
    EXPECT_NE(trace[clear].find("colour FF102030"), std::string::npos) << trace[clear];
    EXPECT_GT(clear, log.traceAt[0]);
    EXPECT_LT(draw, log.traceAt[1]);
    EXPECT_LT(indexOf("BeginScene"), clear);
    EXPECT_GE(indexOf("EndScene"), log.traceAt[1]);
    EXPECT_EQ(gfx->PresentCount(), presents + 1);
    EXPECT_EQ(device.GetState(plat::RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(device.GetShaderMode(), 1);

    // The quad: 320 x 120 fitted into 640 x 480 is 640 x 240 at row 120, inset by 1; the texture
    // is 512 x 256, so the picture reaches u 0.625 and v 0.46875.
    ASSERT_EQ(gfx->draws.size(), 1u);
    const scene::DrawRecord& quad = gfx->draws[0];
    ASSERT_EQ(quad.VertexCount(), 4u);
    const float expected[4][7] = {{1, 121, 0.5f, 0.5f, 0, 0, 0},
                                  {639, 121, 0.5f, 0.5f, 0, 0.625f, 0},
                                  {639, 359, 0.5f, 0.5f, 0, 0.625f, 0.46875f},
                                  {1, 359, 0.5f, 0.5f, 0, 0, 0.46875f}};
    for (uint32_t v = 0; v < 4; ++v) {
        for (uint32_t f : {0u, 1u, 2u, 3u, 5u, 6u}) EXPECT_FLOAT_EQ(quad.F(v, f), expected[v][f]) << v << "," << f;
        EXPECT_EQ(quad.U(v, 4), 0xFFFFFFFFu) << "white";
    }
    // The texture holds frame 1's picture.
    plat::LockedRect locked;
    ASSERT_EQ(video_->texture->LockRect(0, locked, nullptr, plat::LOCK_READONLY), plat::GFX_OK);
    uint32_t texel = 0;
    std::memcpy(&texel, static_cast<const uint8_t*>(locked.bits) + 100 * locked.pitch + 300 * 4, 4);
    video_->texture->UnlockRect(0);
    EXPECT_EQ(texel, plat::SyntheticVideoColour(1));
}

}  // namespace video_player_test
