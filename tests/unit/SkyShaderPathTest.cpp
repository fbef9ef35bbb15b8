// The sky on the vertex-shader path: with the device's effect bit 0x20 and a usable "vsSky" the
// domes are 8 x 8 grids drawn by the shader with the fog range, the scroll offset, the height
// term and the horizon and top dome colours of the hour in its constants; without the shader
// they stay 32 x 32 on the fixed path.
#include "ShaderTestSupport.h"

#include "render/Lights.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/TexturePage.h"
#include "render/VertexShader.h"
#include "world/Sky.h"

namespace skyshaderpathtest {

class SkyShaderPathTest : public shadertest::ShaderFilesTest {
protected:
    void SetUp() override {
        ShaderFilesTest::SetUp();
        MakeDevice();
        ASSERT_EQ(g_pVertexShaderManager->LoadShaders(), 1);
        lights_.CreateStandardLights();
        device->SetLights(&lights_);
        RenderObjects objects;
        objects.device = device.get();
        objects.camera = &camera_;
        objects.lights = &lights_;
        MEM_OWNER("SkyShaderPathTest", "SetUp");
        context_ = std::make_unique<CRenderContext>(objects);
        saved_ = GetWorldRenderContext();
        SetWorldRenderContext(context_.get());
        camera_.SetProjection(60.0f, 8.0f, 10000.0f);
        camera_.SetView(FVEC3{0, 100, 0}, FVEC3{});
        camera_.MakeCurrent();
        ASSERT_EQ(device->GetGfxDevice()->CreateTexture(4, 4, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &page_.texture),
                  plat::GFX_OK);
        setup_.fogNear = 100.0f;
        setup_.fogFar = 1000.0f;
        setup_.layers[0].texture = &page_;
        setup_.layers[0].repeat = 4.0f;
        setup_.layers[0].height = 250.0f;
        setup_.layers[0].curvature = 1.0f;
        setup_.layers[0].scrollVelocity = FVEC3{0.5f, 0.0f, 0.25f};
        for (int k = 0; k < kSkyColourKeys; ++k) {
            setup_.colours[4][k] = CColour(0.2f, 0.4f, 0.6f, 1.0f);  // horizon
            setup_.colours[5][k] = CColour(0.5f, 0.5f, 0.5f, 1.0f);
            setup_.colours[6][k] = CColour(0.1f, 0.2f, 0.9f, 1.0f);  // top
        }
    }
    void TearDown() override {
        CRenderCamera::ClearCurrent();
        SetWorldRenderContext(saved_);
        if (device) device->SetLights(nullptr);
        ShaderFilesTest::TearDown();
    }
    void ExpectConstant(uint32_t reg, float x, float y, float z, float w, const char* what) const {
        EXPECT_NEAR(gfx->VertexConstant(reg, 0), x, 1e-4f) << what;
        EXPECT_NEAR(gfx->VertexConstant(reg, 1), y, 1e-4f) << what;
        EXPECT_NEAR(gfx->VertexConstant(reg, 2), z, 1e-4f) << what;
        EXPECT_NEAR(gfx->VertexConstant(reg, 3), w, 1e-4f) << what;
    }

    CLights lights_{8, 0};
    CRenderCamera camera_;
    std::unique_ptr<CRenderContext> context_;
    CRenderContext* saved_ = nullptr;
    CTexturePage page_;
    SkySetup setup_;
};

TEST_F(SkyShaderPathTest, TheDomesDrawThroughTheSkyShaderWithItsConstants) {
    CSky sky(nullptr);
    sky.Apply(setup_);
    ASSERT_EQ(sky.IsShaderPath(), 1);
    EXPECT_EQ(sky.GetLayer(0).vertices.size(), 64u);
    EXPECT_EQ(static_cast<int>(sky.GetLayer(0).indices.size()), CSky::DomeIndexCount(8));

    sky.SetTimeOfDay(12.0f);
    sky.UpdateLights(FVEC3{});
    gfx->ClearTrace();
    sky.Render(FVEC3{0, 100, 0}, 0);
    const uint32_t handle = g_pVertexShaderManager->GetShader(CVertexShaderManager::SHADER_SKY)->GetHandle();
    EXPECT_TRUE(Traced("SetVertexShader " + std::to_string(handle)));
    EXPECT_EQ(Lines("DrawIndexedPrimitiveUP").size(), 1u);
    const float size = 8.0f * 2000.0f;  // the dome's side: 8 x the radius, twice the fog's far
    ExpectConstant(5, 0.3f * size, 0.6f * size, 1.0f / (0.3f * size), 0.0f, "the fog range");
    ExpectConstant(7, 1.0f / 250.0f, 0.0f, 0.0f, 0.0f, "1 / the dome's height");
    ExpectConstant(8, 0.2f, 0.4f, 0.6f, 1.0f, "the horizon colour");
    ExpectConstant(9, 0.1f, 0.2f, 0.9f, 1.0f, "the top colour");
    // The scroll offset moves in the constant; the vertices keep their coordinates.
    const float u = sky.GetLayer(0).vertices[1].u;
    sky.Render(FVEC3{0, 100, 0}, 0);
    EXPECT_FLOAT_EQ(sky.GetLayer(0).vertices[1].u, u);
    EXPECT_FLOAT_EQ(gfx->VertexConstant(6, 0), sky.GetLayer(0).scrollOffset.x);
    EXPECT_FLOAT_EQ(gfx->VertexConstant(6, 1), sky.GetLayer(0).scrollOffset.z);

    // Without a usable sky shader the sky keeps the fixed path's 32 x 32 domes.
    CVertexShaderManager* shaders = g_pVertexShaderManager;
    g_pVertexShaderManager = nullptr;
    CSky plain(nullptr);
    plain.Apply(setup_);
    g_pVertexShaderManager = shaders;
    EXPECT_EQ(plain.IsShaderPath(), 0);
    EXPECT_EQ(plain.GetLayer(0).vertices.size(), 32u * 32u);
}

}  // namespace skyshaderpathtest
