// Lights on the screen and on meshes: the volumetric beam of a light as a strip from the ring
// round the light to its range (turned toward the camera when the camera stands in the beam),
// the lens flare of a glowing light that faces the camera, and the projected-light passes (extra
// texture stages for lights that blend in, a pass of its own for each light that adds light).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "render/Lights.h"
#include "render/Primitives.h"
#include "render/ScreenEffects.h"
#include "render/SpriteRender.h"
#include "render/TextureManager.h"
#include "render/TexturePage.h"

namespace {

using scene::SceneTest;

class LightConesTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        device.SetLights(&lights);
        camera->SetView(FVEC3{0, 0, 0}, FVEC3{0, 0, 0});
        camera->UpdateFrustum();
        ClearDebugText();
    }
    void TearDown() override
    {
        device.SetLights(nullptr);
        SceneTest::TearDown();
    }
    // A spot light at the position pointing along the direction, with a beam.
    int AddBeam(const FVEC3& position, const FVEC3& direction, float outerDegrees, float range)
    {
        const int slot = lights.AddSpotLight(position, FVEC3{}, CColour(1, 1, 1, 1), CColour(0, 0, 0, 1),
                                             outerDegrees * 0.5f, outerDegrees, range, nullptr, 255);
        lights.GetLight(slot)->light.direction = plat::Vector3{direction.x, direction.y, direction.z};
        lights.SetCone(slot, 1);
        lights.SetScale(slot, 14.0f);
        return slot;
    }
    static float Distance(const scene::DrawRecord& draw, uint32_t v, const FVEC3& from)
    {
        const FVEC3 p{draw.F(v, 0), draw.F(v, 1), draw.F(v, 2)};
        return Vec3Length(Vec3Sub(p, from));
    }

    CLights lights{16, 0};
};

TEST_F(LightConesTest, BeamIsAStripFromTheRingToTheRange)
{
    // Pointing away from the camera: the camera is outside the beam.
    const FVEC3 position{0, 0, 500};
    const int slot = AddBeam(position, FVEC3{0, 0, 1}, 40.0f, 300.0f);
    const uint32_t lighting = device.GetLighting();
    lights.DrawConesAndFlares();
    ASSERT_EQ(gfx->draws.size(), 1u);
    const scene::DrawRecord& strip = gfx->draws[0];
    EXPECT_EQ(strip.type, plat::PT_TRIANGLESTRIP);
    EXPECT_EQ(strip.primitives, 40u);
    EXPECT_EQ(strip.fvf, 0x142u);
    ASSERT_EQ(strip.VertexCount(), 42u);
    // The beam's alpha is at least a quarter; the far end fades out.
    const uint32_t colour = 0x3FFFFFCCu;
    for (uint32_t v = 0; v < 40; v += 2) {
        EXPECT_NEAR(Distance(strip, v, position), 14.0f, 0.01f) << v;  // the ring first
        EXPECT_EQ(strip.U(v, 3), colour) << v;
        EXPECT_NEAR(Distance(strip, v + 1, position), 300.0f, 0.05f) << v;
        EXPECT_EQ(strip.U(v + 1, 3), colour & 0xFFFFFFu) << v;
        // The far end lies on the cone's edge: 20 degrees off the axis.
        const float along = (strip.F(v + 1, 2) - position.z) / 300.0f;
        EXPECT_NEAR(along, std::cos(20.0f * 0.0174533f), 0.01f) << v;
    }
    for (uint32_t f = 0; f < 6; ++f) {
        EXPECT_EQ(strip.U(40, f), strip.U(0, f));
        EXPECT_EQ(strip.U(41, f), strip.U(1, f));
    }
    EXPECT_STREQ(GetDebugText(), "");
    EXPECT_EQ(device.GetLighting(), lighting);
    EXPECT_EQ(device.GetShaderMode(), 2) << "the mode the device had before";

    // Pointing at the camera, which then stands in the beam: the far end comes first.
    ClearRecords();
    lights.GetLight(slot)->light.direction = plat::Vector3{0, 0, -1};
    lights.DrawConesAndFlares();
    ASSERT_EQ(gfx->draws.size(), 1u);
    EXPECT_NEAR(Distance(gfx->draws[0], 0, position), 300.0f, 0.05f);
    EXPECT_NEAR(Distance(gfx->draws[0], 1, position), 14.0f, 0.01f);
    EXPECT_STREQ(GetDebugText(), "Inside Light Cone\n");

    // Switched off, or without its beam: nothing.
    ClearRecords();
    lights.SetSwitchedOn(slot, 0);
    lights.DrawConesAndFlares();
    lights.SetSwitchedOn(slot, 1);
    lights.SetCone(slot, 0);
    lights.DrawConesAndFlares();
    EXPECT_TRUE(gfx->draws.empty());
}

TEST_F(LightConesTest, GlowingLightFacingTheCameraFlares)
{
    CTextureManager textures;
    CSpriteRender sprites(&device, camera.get(), &textures);
    std::vector<scene::ImgSprite> list(81);
    for (scene::ImgSprite& s : list) s = scene::ImgSprite{0, "", 0, 0, 16, 16, -8, -8};
    const std::vector<uint8_t> sheet = scene::WriteImg(2, {"Effects"}, list);
    ASSERT_EQ(sprites.ReadFromMemory(sheet.data(), sheet.size(), "", 0), 1);
    world.effectSprites = &sprites;
    CScreenEffects effects;
    int count = 0;
    const FlareElement* table = CScreenEffects::StandardFlareElements(&count);
    effects.SetFlareElements(table, count, 1.0f);
    CScreenEffects* previous = g_pScreenEffects;
    g_pScreenEffects = &effects;

    const int slot = AddBeam(FVEC3{0, 0, 500}, FVEC3{0, 0, -1}, 40.0f, 300.0f);
    lights.SetGlow(slot, 1, 100.0f);
    lights.GetLight(slot)->glowLevel[0] = 0.8f;
    lights.DrawConesAndFlares();
    // The beam, then the seven flare elements; facing the camera squarely, the flare's strength
    // is the light's glow level (seen in element 0, whose alpha factor is 1).
    ASSERT_EQ(gfx->draws.size(), 8u);
    const int bright = static_cast<int>(gfx->draws[1].U(0, 4) >> 24);
    ClearRecords();
    lights.GetLight(slot)->glowLevel[0] = 0.4f;
    lights.DrawConesAndFlares();
    ASSERT_EQ(gfx->draws.size(), 8u);
    const int dim = static_cast<int>(gfx->draws[1].U(0, 4) >> 24);
    EXPECT_NEAR(bright - dim, 255.0f * 0.4f, 2.0f);

    // No glow in this viewport, or the light turned from the camera: the beam alone.
    ClearRecords();
    lights.GetLight(slot)->glowLevel[0] = 0.0f;
    lights.DrawConesAndFlares();
    EXPECT_EQ(gfx->draws.size(), 1u);
    ClearRecords();
    lights.GetLight(slot)->glowLevel[0] = 0.8f;
    lights.GetLight(slot)->light.direction = plat::Vector3{0, 0, 1};
    lights.DrawConesAndFlares();
    EXPECT_EQ(gfx->draws.size(), 1u);

    g_pScreenEffects = previous;
    world.effectSprites = nullptr;
}

class ProjectedPassesTest : public LightConesTest {
protected:
    void SetUp() override
    {
        LightConesTest::SetUp();
        plat::GfxDevice* raw = device.GetGfxDevice();
        for (CTexturePage& page : pages) {
            ASSERT_EQ(raw->CreateTexture(8, 8, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &page.texture),
                      plat::GFX_OK);
        }
        device.SetLighting(1);
        device.SetShaderMode(1);  // one stage of its own
    }
    // A projecting spot light; blending lights start switched off as device lights.
    int AddProjector(int page, bool blends)
    {
        const int slot = lights.AddSpotLight(FVEC3{0, 100, 0}, FVEC3{90, 0, 0}, CColour(1, 1, 1, 1),
                                             CColour(0, 0, 0, 1), 30.0f, 60.0f, 500.0f, nullptr, 255);
        lights.SetProjectedTexture(slot, &pages[page]);
        if (blends) lights.GetLight(slot)->flags |= LIGHT_STARTS_OFF;
        return slot;
    }
    std::string Texture(uint32_t stage, int page) const
    {
        char name[16];
        std::snprintf(name, sizeof name, "#%u", pages[page].texture->Serial());
        return "SetTexture " + std::to_string(stage) + " " + name;
    }
    static std::string Stage(uint32_t stage, uint32_t type, uint32_t value)
    {
        return "SetTextureStageState " + std::to_string(stage) + " " + std::to_string(type) + " " +
               std::to_string(value);
    }

    CTexturePage pages[5];
};

TEST_F(ProjectedPassesTest, BlendingLightsAreStagesAndAddingLightsTakeAPassEach)
{
    const int blend = AddProjector(0, true);
    const int add = AddProjector(1, false);
    const int plain = lights.AddPointLight(FVEC3{0, 50, 0}, CColour(1, 1, 1, 1), CColour(0, 0, 0, 1), 200.0f,
                                           nullptr, 255);
    for (int slot : {blend, add, plain}) lights.EnableObjectLight(slot);
    ASSERT_EQ(lights.GetObjectLightCount(), 3);

    ClearRecords();
    lights.BeginProjectedPasses();
    // The blending light joins the object's own draw as stage 1, projected from camera space.
    EXPECT_TRUE(Traced(Texture(1, 0)));
    EXPECT_TRUE(Traced(Stage(1, plat::TSS_TEXTURETRANSFORMFLAGS, plat::TTFF_COUNT3 | plat::TTFF_PROJECTED)));
    EXPECT_TRUE(Traced(Stage(1, plat::TSS_TEXCOORDINDEX, plat::TCI_CAMERASPACEPOSITION)));
    EXPECT_TRUE(Traced(Stage(1, plat::TSS_COLOROP, plat::TOP_MODULATE)));
    EXPECT_FALSE(Traced(Texture(0, 1))) << "the adding light waits for its own pass";

    // The adding light's pass: its texture on stage 0, added to the picture, and only it lit.
    ClearRecords();
    ASSERT_EQ(lights.NextProjectedPass(), 1);
    EXPECT_TRUE(Traced(Texture(0, 1)));
    EXPECT_TRUE(Traced(Stage(0, plat::TSS_TEXTURETRANSFORMFLAGS, plat::TTFF_COUNT3 | plat::TTFF_PROJECTED)));
    EXPECT_EQ(device.GetState(plat::RS_DESTBLEND), plat::BLEND_ONE);
    EXPECT_TRUE(Traced("LightEnable " + std::to_string(add) + " 1"));
    EXPECT_TRUE(Traced("LightEnable " + std::to_string(plain) + " 0"));
    // The plain light projects nothing: no further pass.
    EXPECT_EQ(lights.NextProjectedPass(), 0);
}

TEST_F(ProjectedPassesTest, StagesRunOutAndSwitchesStopThePasses)
{
    // Four blending lights for three free stages (four simultaneous textures, one used by the
    // mode): the fourth gets a blended pass of its own.
    int slots[4];
    for (int i = 0; i < 4; ++i) {
        slots[i] = AddProjector(i, true);
        lights.EnableObjectLight(slots[i]);
    }
    ClearRecords();
    lights.BeginProjectedPasses();
    for (uint32_t stage = 1; stage <= 3; ++stage) EXPECT_TRUE(Traced(Texture(stage, static_cast<int>(stage) - 1)));
    EXPECT_TRUE(Lines("SetTexture 4").empty());
    ClearRecords();
    ASSERT_EQ(lights.NextProjectedPass(), 1);
    EXPECT_TRUE(Traced(Texture(0, 3)));
    EXPECT_EQ(device.GetState(plat::RS_SRCBLEND), plat::BLEND_SRCALPHA);
    EXPECT_EQ(device.GetState(plat::RS_DESTBLEND), plat::BLEND_INVSRCALPHA);
    EXPECT_TRUE(Lines("LightEnable").empty()) << "a blending light is never a device light";
    EXPECT_EQ(lights.NextProjectedPass(), 0);

    // With the projection switch off, or lighting off, there are no passes.
    lights.SetProjectionSwitch(0);
    ClearRecords();
    lights.BeginProjectedPasses();
    EXPECT_TRUE(Lines("SetTexture").empty());
    EXPECT_EQ(lights.NextProjectedPass(), 0);
    lights.SetProjectionSwitch(1);
    lights.BeginProjectedPasses();
    device.SetLighting(0);
    EXPECT_EQ(lights.NextProjectedPass(), 0);
}

}  // namespace
