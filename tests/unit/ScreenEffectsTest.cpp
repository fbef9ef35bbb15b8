// Screen effects on a hand-moved clock: fades, flashes, the letterbox, night vision, lens flares,
// dust motes, captions and the primitives they draw with; and the frame text buffer and pies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SceneTestSupport.h"
#include "Core/RandomTables.h"
#include "render/Lights.h"
#include "render/Primitives.h"
#include "render/ScreenEffects.h"
#include "render/SpriteRender.h"
#include "render/TextureManager.h"

namespace {

using scene::SceneTest;

class ScreenEffectsTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        viewport.width = 640;
        viewport.height = 480;
        effects.SetViewport(&viewport);
    }
    // Alpha of the first vertex of the last draw.
    uint32_t LastAlpha() const { return gfx->draws.back().U(0, 4) >> 24; }
    uint32_t LastColour() const { return gfx->draws.back().U(0, 4); }

    plat::Viewport viewport;
    CScreenEffects effects;
};

TEST_F(ScreenEffectsTest, FadeOutWithoutDurationHoldsFullColour)
{
    effects.FadeOut(0, 0, -1, -1);
    effects.Draw();
    ASSERT_EQ(gfx->draws.size(), 1u);
    EXPECT_EQ(LastColour(), 0xFF000000u);
    clocks.Step(5000);
    ClearRecords();
    effects.Draw();
    ASSERT_EQ(gfx->draws.size(), 1u);
    EXPECT_EQ(LastAlpha(), 255u);
    EXPECT_EQ(effects.IsFadeActive(), 1);
    // A fade-in without duration ends at once.
    effects.FadeIn(0, 10, 20, 30);
    ClearRecords();
    effects.Draw();
    EXPECT_EQ(LastAlpha(), 0u);
    EXPECT_EQ(effects.IsFadeActive(), 0);
    ClearRecords();
    effects.Draw();
    EXPECT_TRUE(gfx->draws.empty());
}

TEST_F(ScreenEffectsTest, FadeInRunsOnTheRealClockAndIsNotRestartedBySameColour)
{
    effects.FadeIn(1000, 0, 0, 0);
    const uint32_t start = effects.GetFadeStart();
    clocks.Step(500);
    effects.FadeIn(1000, 0, 0, 0);
    EXPECT_EQ(effects.GetFadeStart(), start);
    effects.Draw();
    EXPECT_NEAR(static_cast<float>(LastAlpha()), 255.0f * std::cos(0.25f * 3.14159265f), 1.5f);
    effects.FadeIn(1000, 255, 0, 0);
    EXPECT_NE(effects.GetFadeStart(), start);
    clocks.Step(1000);
    effects.Draw();
    EXPECT_EQ(effects.IsFadeActive(), 0);
}

TEST_F(ScreenEffectsTest, FlashPeaksHalfWayAndEndsOnTime)
{
    effects.Flash(1000, 200, 100, 50);
    effects.Flash(1000, 1, 1, 1);  // ignored while the first runs
    clocks.Step(500);
    effects.Update();
    effects.Draw();
    ASSERT_EQ(gfx->draws.size(), 1u);
    EXPECT_EQ(LastColour(), 0xFFC86432u);
    EXPECT_TRUE(Traced(scene::RenderStateLineFor(plat::RS_DESTBLEND, plat::BLEND_ONE)));  // additive
    clocks.Step(500);
    effects.Update();
    EXPECT_EQ(effects.IsFlashActive(), 0);
    ClearRecords();
    effects.Draw();
    EXPECT_TRUE(gfx->draws.empty());
}

TEST_F(ScreenEffectsTest, LetterboxRampsOverHalfASecondAndReversesSmoothly)
{
    effects.SetLetterbox(1);
    clocks.Step(250);
    effects.Update();
    EXPECT_NEAR(effects.GetLetterboxAmount(), 0.075f, 1e-4f);
    effects.SetLetterbox(0);  // reversed half-way: the amount carries on from where it stands
    effects.Update();
    EXPECT_NEAR(effects.GetLetterboxAmount(), 0.075f, 1e-4f);
    EXPECT_EQ(effects.GetLetterboxState(), CScreenEffects::LETTERBOX_CLOSING);
    clocks.Step(300);
    effects.Update();
    EXPECT_EQ(effects.GetLetterboxState(), CScreenEffects::LETTERBOX_CLOSED);
    effects.ToggleLetterbox();
    clocks.Step(600);
    effects.Update();
    EXPECT_EQ(effects.GetLetterboxState(), CScreenEffects::LETTERBOX_OPEN);
    EXPECT_FLOAT_EQ(effects.GetLetterboxAmount(), 0.15f);
    // The bars cover the whole 800 x 600 screen, not the instance's viewport (here the
    // lower right quarter of a split screen).
    viewport = plat::Viewport{400, 300, 400, 300, 0.0f, 1.0f};
    effects.Draw();
    ASSERT_EQ(gfx->draws.size(), 2u);
    const scene::DrawRecord& top = gfx->draws[0];
    const scene::DrawRecord& bottom = gfx->draws[1];
    EXPECT_FLOAT_EQ(top.F(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(top.F(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(top.F(2, 0), 800.0f);
    EXPECT_FLOAT_EQ(top.F(2, 1), 600.0f * 0.15f);
    EXPECT_FLOAT_EQ(bottom.F(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(bottom.F(0, 1), 600.0f * 0.85f);
    EXPECT_FLOAT_EQ(bottom.F(2, 0), 800.0f);
    EXPECT_FLOAT_EQ(bottom.F(2, 1), 600.0f);
    EXPECT_EQ(top.U(0, 4), 0xFF010101u);
}

TEST_F(ScreenEffectsTest, NoiseRampsOverHalfASecondTurnsBackWhereItStandsAndDrawsByItsLevel)
{
    effects.SetNoise(0);  // off at rest: nothing starts
    EXPECT_FLOAT_EQ(effects.GetNoiseLevel(), 0.0f);
    effects.Draw();
    EXPECT_TRUE(gfx->draws.empty());
    effects.SetNoise(1);
    clocks.Step(200);
    EXPECT_NEAR(effects.GetNoiseLevel(), 0.4f, 1e-3f);
    effects.SetNoise(1);  // asked again: the ramp runs on
    EXPECT_NEAR(effects.GetNoiseLevel(), 0.4f, 1e-3f);
    effects.SetNoise(0);
    EXPECT_NEAR(effects.GetNoiseLevel(), 0.4f, 1e-3f);
    clocks.Step(100);
    EXPECT_NEAR(effects.GetNoiseLevel(), 0.2f, 1e-3f);
    effects.Draw();
    ASSERT_FALSE(gfx->draws.empty());
    EXPECT_EQ(LastAlpha(), 51u);
    clocks.Step(150);
    EXPECT_FLOAT_EQ(effects.GetNoiseLevel(), 0.0f);
    effects.SetNoise(1);
    clocks.Step(900);
    EXPECT_FLOAT_EQ(effects.GetNoiseLevel(), 1.0f);
    effects.Reset();
    EXPECT_FLOAT_EQ(effects.GetNoiseLevel(), 0.0f);
}

// The screen-noise overlay is drawn while cut-scenes and level scripts raise it: its tiles must not
// take draws from the game's random table, or a shown overlay (and the screen's size) would move the
// guards' shots and every later random choice. The grey overlay's noise reads the table.
TEST_F(ScreenEffectsTest, NoiseOverlayLeavesTheGameRandomTableWhereItStands)
{
    const auto nextDrawAfter = [&](auto&& draw) {
        SeedRandomTables(7);
        draw();
        return RandFloat(1.0f);
    };
    const float untouched = nextDrawAfter([] {});
    effects.SetNoise(1);
    clocks.Step(600);
    EXPECT_FLOAT_EQ(nextDrawAfter([&] { effects.Draw(); }), untouched);
    ASSERT_FALSE(gfx->draws.empty());
    EXPECT_EQ(LastAlpha(), 255u);
    effects.Reset();
    effects.SetGreyOverlay(1);
    SeedRandomTables(7);
    const float firstFromTable = RandFloat(0.5f);
    SeedRandomTables(7);
    gfx->draws.clear();
    effects.Draw();
    ASSERT_FALSE(gfx->draws.empty());
    EXPECT_FLOAT_EQ(gfx->draws.front().F(0, 5), firstFromTable);
}

TEST_F(ScreenEffectsTest, NightVisionGreensTheLightsAndTheView)
{
    CLights lights(8, 0);
    device.SetLights(&lights);
    lights.CreateStandardLights();
    const int slot = lights.AddPointLight(FVEC3{}, CColour(0.3f, 0.6f, 0.9f, 1), CColour(), 10.0f, nullptr, 6);
    effects.NightVisionOn();  // nothing while the flag is off
    EXPECT_FLOAT_EQ(lights.GetDiffuse(slot).red, 0.3f);
    effects.SetNightVision(1);
    effects.NightVisionOn();
    EXPECT_FLOAT_EQ(lights.GetDiffuse(slot).red, 0.0f);
    EXPECT_FLOAT_EQ(lights.GetDiffuse(slot).green, 0.6f);
    EXPECT_FLOAT_EQ(lights.GetDiffuse(lights.GetNightVisionSlot()).green, 1.0f);
    world.timeOfDay = 12.0f;
    effects.DrawNightVision();
    // Noise tiles (5 x 4 over 640 x 480), then the additive quad (g, l, g) at c = 0.5.
    ASSERT_EQ(gfx->draws.size(), 21u);
    EXPECT_EQ(LastColour(), 0x807FFF7Fu);  // alpha 64 + 128 x 0.5
    effects.NightVisionOff();
    EXPECT_FLOAT_EQ(lights.GetDiffuse(slot).red, 0.3f);
    EXPECT_FLOAT_EQ(lights.GetDiffuse(lights.GetNightVisionSlot()).green, 0.0f);
    device.SetLights(nullptr);
}

TEST_F(ScreenEffectsTest, FlaresFollowTheRayEvenWithoutElements)
{
    camera->SetView(FVEC3{0, 0, 0}, FVEC3{0, 0, 0});
    camera->UpdateFrustum();
    clocks.Step(100);
    world.rayClear = 1;
    const float raised = effects.DrawFlareFor(FVEC3{0, 0, 500}, 0.0f, 1.0f, 0);
    EXPECT_NEAR(raised, 0.2f, 1e-4f);  // 0.1 s x fade speed 1 x 2
    EXPECT_TRUE(gfx->draws.empty());   // no element table before the first level start
    world.rayClear = 0;
    EXPECT_NEAR(effects.DrawFlareFor(FVEC3{0, 0, 500}, raised, 1.0f, 0), 0.1f, 1e-4f);
    // Behind the camera: not projected, not drawn.
    EXPECT_EQ(effects.DrawFlareFor(FVEC3{0, 0, -500}, 0.0f, 1.0f, 0), 0.0f);
    // The sun flares only by day.
    world.timeOfDay = 23.0f;
    EXPECT_EQ(effects.DrawFlareFor(FVEC3{0, 0, 500}, 0.5f, 1.0f, 1), 0.0f);
}

TEST_F(ScreenEffectsTest, FlareElementsLieOnTheLineThroughTheCentre)
{
    CTextureManager textures;
    CSpriteRender sprites(&device, camera.get(), &textures);
    std::vector<scene::ImgSprite> list(81);
    for (scene::ImgSprite& s : list) s = scene::ImgSprite{0, "", 0, 0, 16, 16, -8, -8};
    const std::vector<uint8_t> sheet = scene::WriteImg(2, {"Effects"}, list);
    ASSERT_EQ(sprites.ReadFromMemory(sheet.data(), sheet.size(), "", 0), 1);
    world.effectSprites = &sprites;
    int count = 0;
    const FlareElement* table = CScreenEffects::StandardFlareElements(&count);
    effects.SetFlareElements(table, count, 1.0f);
    camera->SetView(FVEC3{0, 0, 0}, FVEC3{0, 0, 0});
    camera->SetReferenceFov(70.0f);
    clocks.Step(100);
    // A light up and to the left of the centre.
    const FVEC3 light{-100, 50, 500};
    FVEC3 screen;
    ASSERT_EQ(CScreenEffects::ProjectToScreenPoint(light, screen, nullptr), 1);
    effects.DrawFlareFor(light, 0.5f, 1.0f, 0);
    ASSERT_EQ(gfx->draws.size(), 7u);
    // Element 3 sits at t = 0.5: the centre of the viewport.
    const scene::DrawRecord& centre = gfx->draws[3];
    const float cx = (centre.F(0, 0) + centre.F(2, 0)) * 0.5f;
    const float cy = (centre.F(0, 1) + centre.F(2, 1)) * 0.5f;
    EXPECT_NEAR(cx, 320.0f, 1.0f);
    EXPECT_NEAR(cy, 240.0f, 1.0f);
    // Element 1 (t = 0) at the light, 2 x stretched.
    const scene::DrawRecord& atLight = gfx->draws[1];
    EXPECT_NEAR((atLight.F(0, 0) + atLight.F(2, 0)) * 0.5f, screen.x, 1.0f);
    EXPECT_NEAR(atLight.F(2, 0) - atLight.F(0, 0), 32.0f, 1.0f);
    world.effectSprites = nullptr;
}

TEST_F(ScreenEffectsTest, MotesFadeOutWhenTheCameraTargetAsksAndBackIn)
{
    effects.InitMotes(33);
    EXPECT_EQ(effects.GetMoteFade(), 1.0f);
    world.targetFlags = 0x200;
    clocks.Step(400);
    effects.DrawMotes();
    EXPECT_NEAR(effects.GetMoteFade(), 0.6f, 1e-4f);
    clocks.Step(400);
    effects.DrawMotes();
    clocks.Step(400);
    effects.DrawMotes();
    EXPECT_EQ(effects.GetMoteFade(), 0.0f);
    world.targetFlags = 0;
    clocks.Step(300);
    effects.DrawMotes();
    EXPECT_NEAR(effects.GetMoteFade(), 0.3f, 1e-4f);
}

TEST_F(ScreenEffectsTest, QuadsAndLines)
{
    EXPECT_EQ(CScreenEffects::DrawQuad(10, 10, 0, 20, 255, 255, 255, 255, 1, 0), 0);
    EXPECT_TRUE(gfx->draws.empty());
    EXPECT_EQ(CScreenEffects::DrawQuad(10, 20, 30, 40, 1, 2, 3, 4, 1, 0), 1);
    ASSERT_EQ(gfx->draws.size(), 1u);
    EXPECT_EQ(gfx->draws[0].type, plat::PT_TRIANGLEFAN);
    EXPECT_EQ(gfx->draws[0].primitives, 2u);
    EXPECT_EQ(gfx->draws[0].U(0, 4), 0x04010203u);
    EXPECT_FLOAT_EQ(gfx->draws[0].F(2, 0), 40.0f);
    EXPECT_FLOAT_EQ(gfx->draws[0].F(2, 1), 60.0f);
    CScreenEffects::DrawQuad(10, 20, 30, 40, 1, 2, 3, 4, 0, 0);
    EXPECT_EQ(gfx->draws[1].type, plat::PT_LINESTRIP);
    EXPECT_EQ(gfx->draws[1].primitives, 4u);
    EXPECT_EQ(device.GetState(plat::RS_LIGHTING), 1u);  // lighting is put back
    CScreenEffects::DrawLine(0, 0, 5, 5, 255, 0, 0, 128);
    EXPECT_EQ(gfx->draws[2].type, plat::PT_LINELIST);
}

TEST(FrameTextTest, TextThatWouldOverfillTheBufferIsDropped)
{
    ClearDebugText();
    const std::string first(1000, 'a');
    AppendDebugText("%s", first.c_str());
    AppendDebugText("%s", std::string(23, 'b').c_str());  // 1023 characters: too many
    EXPECT_EQ(std::string(GetDebugText()).size(), 1000u);
    AppendDebugText("%s", std::string(22, 'c').c_str());  // 1022 fits
    EXPECT_EQ(std::string(GetDebugText()).size(), 1022u);
    ClearDebugText();
    EXPECT_STREQ(GetDebugText(), "");
}

TEST(FrameTextTest, QuarterPieFromTheTopClockwise)
{
    ScreenVertex2D fan[kMaxPieSegments + 2];
    ASSERT_EQ(BuildPie2D(100, 100, 0, 0, 90, 10, 3, 0xFFFFFFFF, fan), 5);
    EXPECT_FLOAT_EQ(fan[0].x, 100.0f);
    EXPECT_NEAR(fan[1].x, 100.0f, 1e-3f);
    EXPECT_NEAR(fan[1].y, 90.0f, 1e-3f);   // the top
    EXPECT_NEAR(fan[4].x, 110.0f, 1e-3f);  // the right
    EXPECT_NEAR(fan[4].y, 100.0f, 1e-3f);
    EXPECT_GT(fan[2].x, 100.0f);  // clockwise on the screen
    EXPECT_LT(fan[2].y, 100.0f);
    EXPECT_EQ(BuildPie2D(0, 0, 0, 0, 90, 10, 0, 0, fan), 0);
}

}  // namespace
