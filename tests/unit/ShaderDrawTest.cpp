// The draws that use shaders, on the null device: the dot3 set-up of shader mode 28 (the light
// ranking, the shader chosen for the kinds of the lights, the constant registers of both
// shaders), a bumped mesh part's draw and clean-up, and the constants of the two waving draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ShaderTestSupport.h"
#include "render/Lights.h"
#include "render/PixelShader.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/RenderEffect.h"
#include "render/ShaderDot3Setup.h"
#include "render/TexturePage.h"
#include "render/VertexBuffer.h"
#include "render/VertexShader.h"

using namespace shadertest;

namespace {

// Fills an entry of the light list that holds no light. A list of five such entries counts as no
// light at all, as the test of the missing needs shows.
constexpr uint8_t kNone = 255;
// Small and different on each axis, so that a mixed-up row or axis shows. A light at (10, 20, 30)
// must reach the shaders at (9, 18, 27) in the object's space.
const FVEC3 kWorldOffset{1.0f, 2.0f, 3.0f};

// The shared scene: a device with both sets of shaders loaded, sixteen light slots, and a world
// that is moved but neither turned nor scaled. Tests call SetupDot3Draw directly, or build a part
// with MakePart and draw it through its context.
class ShaderDrawTest : public ShaderFilesTest {
protected:
    void SetUp() override {
        ShaderFilesTest::SetUp();
        MakeDevice();
        // The managers are used right after MakeDevice, so the device has to be made first. A
        // failed load ends SetUp here, before lights exist.
        ASSERT_EQ(g_pVertexShaderManager->LoadShaders(), 1);
        ASSERT_EQ(g_pPixelShaderManager->LoadShaders(), 1);
        MEM_OWNER("ShaderDrawTest", "SetUp");
        lights = std::make_unique<CLights>(16);
        device->SetLights(lights.get());
        _MATRIX matrix;
        matrix.Identity();
        // With view and projection both identity, the combined matrix the shaders receive is just
        // the world translation, which keeps the expected rows easy to read.
        device->SetViewMatrix(matrix);
        device->SetProjectionMatrix(matrix);
        matrix.SetTranslation(kWorldOffset);
        device->SetWorldMatrix(matrix);
        device->SetGlossMapPage(&gloss);
        // Read as alpha, red, green, blue: 0x80, 0xFF, 0x40, 0x20. The pixel constants are
        // expected as red, green, blue, alpha, so the 0x80 ends up in w.
        device->SetTextureFactor(0x80FF4020);
    }
    void TearDown() override {
        // The device is tested for null because SetUp may have stopped before there was one. The
        // gloss page is a member of the fixture, so the device has to drop its pointer to it.
        if (device) device->SetGlossMapPage(nullptr);
        // The buffer was built on the context and the context on the lights, so they go in that
        // order. The device lets go of the lights just before they are destroyed, and the base
        // class takes down the rest last.
        buffer.reset();
        context.reset();
        if (device) device->SetLights(nullptr);
        lights.reset();
        ShaderFilesTest::TearDown();
    }

    // A light of the kind in the slot with a grey diffuse colour and the ambient (0.1, 0.2, 0.3).
    int AddLight(uint32_t type, int slot, float grey, const FVEC3& position = FVEC3{},
                 const FVEC3& direction = FVEC3{0, 0, 1}) {
        const CColour diffuse(grey, grey, grey, 1.0f), ambient(0.1f, 0.2f, 0.3f, 1.0f);
        int made = kNone;
        if (type == plat::LIGHT_POINT) {
            made = lights->AddPointLight(position, diffuse, ambient, 100.0f, nullptr, slot);
        } else if (type == plat::LIGHT_SPOT) {
            made = lights->AddSpotLight(position, FVEC3{}, diffuse, ambient, 20.0f, 40.0f, 100.0f, nullptr, slot);
        } else {
            made = lights->AddDirectionalLight(position, FVEC3{}, diffuse, ambient, nullptr, slot);
        }
        // The slot is asked for by number, and this checks that the light landed there, since the
        // tests go on to address it by that number.
        EXPECT_EQ(made, slot);
        // Written straight into the record after the light is made, so that a direction such as
        // (0, -2, 0) reaches the set-up with its length intact and the tests can see where it is
        // normalised.
        lights->GetLight(slot)->light.direction = plat::Vector3{direction.x, direction.y, direction.z};
        return slot;
    }

    // The position in the list is what the comments and messages here call the slot, while the
    // value is the light's number in CLights. Both vectors need at least five elements, as they
    // are indexed unchecked. The copies live in the fixture, so the pointers given to the device
    // stay valid through the test.
    void Select(const std::vector<uint8_t>& bySlot, const std::vector<float>& weights) {
        for (int i = 0; i < 5; ++i) {
            ids[i] = bySlot[i];
            this->weights[i] = weights[i];
        }
        device->SetCurrentObjectLights(ids, this->weights);
    }

    // The shader found is dereferenced at once, so the combination must have been loaded. The same
    // holds for the lookup by index below.
    uint32_t Handle(const char* letters) const { return g_pVertexShaderManager->GetLightShader(letters)->GetHandle(); }
    uint32_t Handle(int index) const { return g_pVertexShaderManager->GetShader(index)->GetHandle(); }

    // Compares the value the register holds now, whichever draw put it there. To learn whether a
    // draw wrote it, use ConstantWritten on a cleared trace.
    void ExpectVertex(uint32_t reg, float x, float y, float z, float w, const char* what) const {
        const float expected[4] = {x, y, z, w};
        for (uint32_t i = 0; i < 4; ++i) EXPECT_NEAR(gfx->VertexConstant(reg, i), expected[i], 1e-5f) << what << " c" << reg;
    }
    void ExpectPixel(uint32_t reg, float x, float y, float z, float w, const char* what) const {
        const float expected[4] = {x, y, z, w};
        for (uint32_t i = 0; i < 4; ++i) EXPECT_NEAR(gfx->PixelConstant(reg, i), expected[i], 1e-3f) << what << " c" << reg;
    }
    // Looks in the trace and not at the register's value, so the trace has to be cleared before
    // the draw in question. The space after the number keeps register 1 from matching register 14.
    bool ConstantWritten(uint32_t reg) const {
        for (const std::string& line : Lines("SetVertexShaderConstant " + std::to_string(reg) + " ")) {
            if (!line.empty()) return true;
        }
        return false;
    }

    // A three-vertex part with a page, drawn through the context of this test.
    void MakePart() {
        RenderObjects objects;
        // The context is given plain pointers to things the fixture owns, so they must outlive it.
        objects.device = device.get();
        objects.lights = lights.get();
        objects.camera = &camera;
        MEM_OWNER("ShaderDrawTest", "MakePart");
        context = std::make_unique<CRenderContext>(objects);
        MEM_OWNER("ShaderDrawTest", "MakePart");
        buffer = std::make_unique<CVertexBuffer>(context.get());
        // Gives the corners (0, 0, 5), (1, 1, 5) and (2, 0, 5). The index AddVertex returns goes
        // straight into the index list, which makes one triangle.
        for (int i = 0; i < 3; ++i) {
            MeshVertex v;
            v.position = FVEC3{static_cast<float>(i), static_cast<float>(i % 2), 5.0f};
            v.colour = 0xFFFFFFFF;
            buffer->AddIndex(static_cast<uint16_t>(buffer->AddVertex(v)));
        }
        ASSERT_EQ(buffer->Close(0), 1);
        buffer->texture = &page;
        // The waving draw passes this vector on to its shader, negated and taken into the
        // instance's space.
        camera.forward = FVEC3{0.0f, 0.0f, 1.0f};
    }

    // Members are destroyed from the last to the first, so the buffer goes before the context, and
    // both before the pages, camera and lights they point to.
    std::unique_ptr<CLights> lights;
    CTexturePage gloss, page;
    CRenderCamera camera;
    std::unique_ptr<CRenderContext> context;
    std::unique_ptr<CVertexBuffer> buffer;
    uint8_t ids[5] = {kNone, kNone, kNone, kNone, kNone};
    float weights[5] = {};
};

}  // namespace

TEST_F(ShaderDrawTest, OneLightOfEachKindPicksItsShader) {
    struct Case {
        uint32_t type;
        const char* letters;
    };
    for (const Case& c : {Case{plat::LIGHT_POINT, "p"}, Case{plat::LIGHT_SPOT, "s"}, Case{plat::LIGHT_DIRECTIONAL, "d"}}) {
        // Empties the slots left by the previous kind, so that slot 3 can be asked for again.
        lights->Reset();
        AddLight(c.type, 3, 0.8f, FVEC3{10, 20, 30}, FVEC3{0, -2, 0});
        // The light's number, 3, differs from its place in the list, 4, so a mix-up of the two
        // would show.
        Select({kNone, kNone, kNone, kNone, 3}, {0, 0, 0, 0, 1});
        gfx->ClearTrace();
        SetupDot3Draw(*device);

        EXPECT_TRUE(Traced("SetVertexShader " + std::to_string(Handle(c.letters)))) << c.letters;
        // The pixel shader is the same one for the three kinds; the kind of the light changes the
        // vertex shader alone.
        EXPECT_TRUE(Traced("SetPixelShader " + std::to_string(g_pPixelShaderManager->GetShader(0)->GetHandle())));
        ExpectVertex(0, 0, 1, 0.5f, 0.25f, c.letters);
        // The world moves by (1, 2, 3); the transposed product's rows carry it in w.
        ExpectVertex(1, 1, 0, 0, 1, c.letters);
        // The third row of the translation: z stays as it is and 3 is added to it through w.
        ExpectVertex(3, 0, 0, 1, 3, c.letters);
        const LightRecord& record = *lights->GetLight(3);
        if (c.type != plat::LIGHT_DIRECTIONAL) {
            ExpectVertex(10, 9, 18, 27, 0, c.letters);  // the position in object space
            ExpectVertex(12, record.light.attenuation0, record.light.attenuation1, record.light.attenuation2,
                         record.light.theta, c.letters);
        }
        if (c.type == plat::LIGHT_SPOT) {
            // From (0, -2, 0): negated to (0, 2, 0), then brought to length 1. The directional
            // light further down stops after the first step.
            ExpectVertex(11, 0, 1, 0, 0, c.letters);  // normalised, towards the light
            ExpectVertex(13, record.cosOuter, record.cosRange, 1, 1, c.letters);
        }
        if (c.type == plat::LIGHT_DIRECTIONAL) ExpectVertex(11, 0, 2, 0, 0, c.letters);  // not normalised
        // The brightest light's colours go to the pixel shader alone.
        EXPECT_FALSE(ConstantWritten(14)) << c.letters;
        // These two registers are where the first light's diffuse and ambient would fall in the
        // layout the other groups use.
        EXPECT_FALSE(ConstantWritten(15)) << c.letters;
        ExpectPixel(0, 0.8f, 0.8f, 0.8f, 1, c.letters);
        ExpectPixel(1, 0.1f, 0.2f, 0.3f, 1, c.letters);  // one light: the bumps show fully
        // The texture factor of SetUp, split into its channels: 0xFF gives 1, 0x40 gives about
        // 0.251, 0x20 about 0.125 and the alpha 0x80 about 0.502.
        ExpectPixel(2, 1.0f, 0x40 / 255.0f, 0x20 / 255.0f, 0x80 / 255.0f, c.letters);
        ExpectPixel(3, 0.5f, 0.5f, 1, 1, c.letters);
    }
}

TEST_F(ShaderDrawTest, FiveMixedLightsPickTheExamplesCombination) {
    // Slot order from slot 4 down: the brightest point light, then point, directional, point, spot.
    AddLight(plat::LIGHT_POINT, 0, 1.0f);
    AddLight(plat::LIGHT_POINT, 1, 0.5f, FVEC3{1, 2, 8});
    AddLight(plat::LIGHT_DIRECTIONAL, 2, 0.4f, FVEC3{}, FVEC3{0, 0, -1});
    AddLight(plat::LIGHT_POINT, 3, 0.3f, FVEC3{1, 2, 9});
    AddLight(plat::LIGHT_SPOT, 4, 0.2f, FVEC3{}, FVEC3{3, 0, 0});
    // Reversed on purpose: light 0 sits at list position 4 and light 4 at position 0, so numbers
    // and positions agree for light 2 alone.
    Select({4, 3, 2, 1, 0}, {1, 1, 1, 1, 1});

    Dot3Lights chosen;
    ASSERT_EQ(ChooseDot3Lights(ids, weights, *lights, chosen), 5);
    // The brightest light leads whatever its kind. The rest follow by kind: the directional light,
    // the spot light, then the two point lights.
    EXPECT_STREQ(chosen.letters, "pdspp");
    // These are light numbers and not list positions: group 3 is light 1 at 0.5, group 4 is light
    // 3 at 0.3.
    const uint8_t groups[5] = {0, 2, 4, 1, 3};
    for (int g = 0; g < 5; ++g) EXPECT_EQ(chosen.byGroup[g], groups[g]) << g;
    // The second light is half as bright as the first, which gives the sine of 45 degrees, about
    // 0.707. A lone light gives 1 and two equal ones give 0.
    EXPECT_NEAR(chosen.fade, std::sin(0.25f * 3.14159265f), 2e-3f);

    gfx->ClearTrace();
    SetupDot3Draw(*device);
    EXPECT_TRUE(Traced("SetVertexShader " + std::to_string(Handle("pdspp"))));
    // A group takes six registers, starting at 10 + 6 * group: position at +0, direction at +1,
    // diffuse at +4, ambient at +5. Group 1 therefore starts at 16 and has its direction in 17 and
    // its diffuse in 20.
    ExpectVertex(17, 0, 0, 1, 0, "directional, group 1");
    ExpectVertex(20, 0.4f, 0.4f, 0.4f, 1, "directional diffuse");
    ExpectVertex(21, 0.1f, 0.2f, 0.3f, 1, "directional ambient");
    ExpectVertex(23, -1, 0, 0, 0, "spot, group 2");
    ExpectVertex(26, 0.2f, 0.2f, 0.2f, 1, "spot diffuse");
    // The world position (1, 2, 8) less the offset (1, 2, 3). The slot named in the message is the
    // place in the list; the light there is number 1.
    ExpectVertex(28, 0, 0, 5, 0, "point of slot 3, group 3");
    ExpectVertex(32, 0.5f, 0.5f, 0.5f, 1, "its diffuse");
    ExpectVertex(34, 0, 0, 6, 0, "point of slot 1, group 4");
    ExpectVertex(38, 0.3f, 0.3f, 0.3f, 1, "its diffuse");
    ExpectPixel(0, 1, 1, 1, 1, "the brightest");
    ExpectPixel(1, 0.1f, 0.2f, 0.3f, chosen.fade, "the fade");
}

TEST_F(ShaderDrawTest, EqualBrightnessGoesToTheLowerSlotAndHidesTheBumps) {
    AddLight(plat::LIGHT_POINT, 5, 0.6f);
    AddLight(plat::LIGHT_SPOT, 6, 0.6f);
    Select({kNone, kNone, kNone, 6, 5}, {0, 0, 0, 1, 1});
    Dot3Lights chosen;
    ASSERT_EQ(ChooseDot3Lights(ids, weights, *lights, chosen), 2);
    // Light 6 stands at list position 3 and light 5 at position 4. The lower position wins the
    // tie, although its light has the higher number.
    EXPECT_EQ(chosen.byPosition[0], 6);
    EXPECT_STREQ(chosen.letters, "sp");
    EXPECT_EQ(chosen.fade, 0.0f);
    SetupDot3Draw(*device);
    EXPECT_EQ(gfx->PixelConstant(1, 3), 0.0f);

    // The weight counts: half of a brighter light is less.
    lights->GetLight(6)->light.diffuse = plat::ColorValue{1, 1, 1, 1};
    // Light 6 now counts 1.0 * 0.5 = 0.5 against 0.6 * 1 for light 5, so the order turns round.
    Select({kNone, kNone, kNone, 6, 5}, {0, 0, 0, 0.5f, 1});
    ASSERT_EQ(ChooseDot3Lights(ids, weights, *lights, chosen), 2);
    EXPECT_EQ(chosen.byPosition[0], 5);

    // Two black lights: no division by zero, the bumps hidden.
    lights->GetLight(5)->light.diffuse = plat::ColorValue{};
    lights->GetLight(6)->light.diffuse = plat::ColorValue{};
    ASSERT_EQ(ChooseDot3Lights(ids, weights, *lights, chosen), 2);
    EXPECT_EQ(chosen.fade, 0.0f);
}

TEST_F(ShaderDrawTest, NothingIsBoundWithoutWhatTheSetUpNeeds) {
    AddLight(plat::LIGHT_POINT, 0, 1.0f);
    // Runs the set-up on a fresh trace and tells whether it got as far as binding a pixel shader.
    auto bindsShaders = [&] {
        gfx->ClearTrace();
        SetupDot3Draw(*device);
        return !Lines("SetPixelShader").empty();
    };
    Select({kNone, kNone, kNone, kNone, 0}, {0, 0, 0, 0, 1});
    // The control case: with everything in place the shaders are bound, so a refusal further down
    // comes from the one thing taken away there.
    ASSERT_TRUE(bindsShaders());

    Select({kNone, kNone, kNone, kNone, kNone}, {0, 0, 0, 0, 0});
    EXPECT_FALSE(bindsShaders()) << "no light listed";
    device->SetCurrentObjectLights(nullptr, nullptr);
    EXPECT_FALSE(bindsShaders()) << "no selection";
    Select({kNone, kNone, kNone, kNone, 0}, {0, 0, 0, 0, 1});
    device->SetGlossMapPage(nullptr);
    EXPECT_FALSE(bindsShaders()) << "no gloss normalisation page";
    // Put back so that the last case lacks nothing but the shader.
    device->SetGlossMapPage(&gloss);
    // The program for a lone point light, which is what the selection still asks for. Programs
    // come in through LoadShaders, so the manager is built anew for the removal to count.
    RemoveProgram("vsDot3_p.vso");
    MEM_OWNER("ShaderDrawTest", "Reload");
    delete g_pVertexShaderManager;
    MEM_OWNER("ShaderDrawTest", "Reload");
    g_pVertexShaderManager = new CVertexShaderManager(device.get(), 128);
    g_pVertexShaderManager->LoadShaders();
    EXPECT_FALSE(bindsShaders()) << "no light-combination shaders";
}

TEST_F(ShaderDrawTest, ModeTwentyEightDrawsThroughBothStreamsAndReleasesAfter) {
    AddLight(plat::LIGHT_POINT, 0, 1.0f);
    Select({kNone, kNone, kNone, kNone, 0}, {0, 0, 0, 0, 1});
    plat::GfxDevice* raw = device->GetGfxDevice();
    plat::GfxBuffer *vertices = nullptr, *basis = nullptr, *indices = nullptr;
    // Three vertices of 36 bytes, matching the stride given to both streams below. The index
    // buffer's 6 bytes are three 16-bit indices.
    ASSERT_EQ(raw->CreateVertexBuffer(3 * 36, 0, CRenderDevice::kMeshFvf, plat::POOL_MANAGED, &vertices), plat::GFX_OK);
    ASSERT_EQ(raw->CreateVertexBuffer(3 * 36, 0, 0, plat::POOL_MANAGED, &basis), plat::GFX_OK);
    ASSERT_EQ(raw->CreateIndexBuffer(6, 0, plat::FMT_INDEX16, plat::POOL_MANAGED, &indices), plat::GFX_OK);
    uint8_t* data = nullptr;
    indices->Lock(0, 0, &data, 0);
    const uint16_t triangle[3] = {0, 1, 2};
    std::memcpy(data, triangle, sizeof triangle);
    indices->Unlock();

    gfx->ClearTrace();
    const uint64_t drawn = gfx->DrawCount();
    device->SetShaderMode(CRenderDevice::SHADERMODE_DOT3);
    device->SetVertexShader(CRenderDevice::kMeshFvf);
    device->SetStream0(vertices, 36);
    device->SetStream1(basis, 36);
    device->SetIndexBuffer(indices);
    device->DrawIndexedTriangles(1, 3);
    EXPECT_EQ(gfx->DrawCount(), drawn + 1);
    EXPECT_TRUE(Traced("SetVertexShader " + std::to_string(Handle("p"))));
    EXPECT_EQ(Lines("SetStreamSource 1").size(), 1u);

    gfx->ClearTrace();
    // Leaving the dot3 mode must put the plain mesh format back and unbind the pixel shader, or
    // later draws would still run through the light shader.
    device->SetShaderMode(1);
    EXPECT_TRUE(Traced("SetVertexShader " + std::to_string(CRenderDevice::kMeshFvf)));
    EXPECT_TRUE(Traced("SetPixelShader 0"));
    // The device drops its streams and indices before the test gives up its own references to the
    // buffers.
    device->ReleaseBindings();
    vertices->Release();
    basis->Release();
    indices->Release();
}

TEST_F(ShaderDrawTest, WavingDrawConstants) {
    MakePart();
    const int sun = AddLight(plat::LIGHT_DIRECTIONAL, 2, 0.7f, FVEC3{}, FVEC3{0, -2, 0});
    // Adding a light is not enough here: the waving draw finds its directional light among those
    // enabled for the object.
    lights->EnableObjectLight(sun);
    _MATRIX inverseWorld;
    inverseWorld.Identity();
    // Three different scales, so the expected result shows which axis was used: the camera's (0,
    // 0, 1) is scaled by 4 on z and negated to (0, 0, -4).
    inverseWorld.ScaleDiagonal(2, 3, 4);
    SwayRecord sway;
    sway.output = FVEC3{0.25f, 0.0f, -0.5f};
    // A pointer to a local, so the matrix has to live until the last draw of the test.
    sway.inverseWorld = &inverseWorld;
    RenderEffect effect;
    effect.waving = &sway;

    gfx->ClearTrace();
    buffer->DrawNow(nullptr, &effect);
    EXPECT_TRUE(Traced("SetVertexShader " + std::to_string(Handle(CVertexShaderManager::SHADER_PERTERB))));
    EXPECT_EQ(Lines("DrawIndexedPrimitive").size(), 1u);
    // The prefix also matches the SetVertexShaderConstant lines, so this shows that the mesh
    // format comes back after the last constant has been sent.
    EXPECT_EQ(gfx->TraceLinesStartingWith("SetVertexShader").back(),
              "SetVertexShader " + std::to_string(CRenderDevice::kMeshFvf));
    ExpectVertex(0, 0, 1, 0.5f, 0.25f, "c0");
    // The matrix starts at register 2 here, one later than in the dot3 set-up.
    ExpectVertex(2, 1, 0, 0, 1, "world x view x projection");
    ExpectVertex(4, 0, 0, 1, 3, "world x view x projection");
    ExpectVertex(8, 0.25f, 0, -0.5f, 0, "the sway");
    ExpectVertex(9, 0, 1, 0, 0, "towards the light, normalised");
    ExpectVertex(10, 0.7f, 0.7f, 0.7f, 1, "its diffuse");
    ExpectVertex(11, 0.1f, 0.2f, 0.3f, 1, "its ambient");
    ExpectVertex(13, 0, 0, -4, 0, "the camera's forward vector, negated, in the instance's space");

    // A directional light without a direction keeps none.
    lights->GetLight(sun)->light.direction = plat::Vector3{};
    buffer->DrawNow(nullptr, &effect);
    // A zero vector has no length to divide by, so it has to come through as zero.
    ExpectVertex(9, 0, 0, 0, 0, "no direction");

    // Without a directional light the grass is lit by the scene's ambient colour alone.
    lights->DisableObjectLights();
    buffer->DrawNow(nullptr, &effect);
    ExpectVertex(10, 0, 0, 0, 0, "no diffuse");
    ExpectVertex(11, 1, 1, 1, 1, "the scene's ambient colour");
}

TEST_F(ShaderDrawTest, WavingFadeDrawConstants) {
    MakePart();
    SwayRecord sway;
    RenderEffect effect;
    effect.kind = 24;
    effect.colour = 0x80FF4020;
    effect.waving = &sway;
    const float r = 1.0f, g = 0x40 / 255.0f, b = 0x20 / 255.0f, a = 0x80 / 255.0f;

    gfx->ClearTrace();
    buffer->DrawNow(nullptr, &effect);
    EXPECT_TRUE(Traced("SetVertexShader " + std::to_string(Handle(CVertexShaderManager::SHADER_PERTERB_FADE))));
    // The scene's ambient colour is white here, so the product equals the fade colour. The lit
    // variant below is therefore expected to hold the same numbers.
    ExpectVertex(13, r, g, b, a, "the fade colour times the scene's ambient colour");
    // With no directional light enabled, the shader without one is chosen and no direction is
    // sent.
    EXPECT_FALSE(ConstantWritten(9));

    const int sun = AddLight(plat::LIGHT_DIRECTIONAL, 1, 0.5f, FVEC3{}, FVEC3{1, 0, 0});
    lights->EnableObjectLight(sun);
    gfx->ClearTrace();
    buffer->DrawNow(nullptr, &effect);
    EXPECT_TRUE(Traced("SetVertexShader " + std::to_string(Handle(CVertexShaderManager::SHADER_PERTERB_FADE_D))));
    ExpectVertex(9, -1, 0, 0, 0, "towards the light");
    ExpectVertex(13, r, g, b, a, "the fade colour");

    // With lighting off the directional light is not looked for.
    device->SetLighting(0);
    gfx->ClearTrace();
    buffer->DrawNow(nullptr, &effect);
    // The light is still enabled, so the change back to the unlit variant is due to the lighting
    // switch alone.
    EXPECT_TRUE(Traced("SetVertexShader " + std::to_string(Handle(CVertexShaderManager::SHADER_PERTERB_FADE))));
}

TEST_F(ShaderDrawTest, WavingWithoutItsShaderDrawsThePartStill) {
    MakePart();
    MEM_OWNER("ShaderDrawTest", "Empty");
    delete g_pVertexShaderManager;
    MEM_OWNER("ShaderDrawTest", "Empty");
    // LoadShaders is left out on purpose, so the new manager has no program to offer. The part
    // must still be drawn once, with no vertex constants sent.
    g_pVertexShaderManager = new CVertexShaderManager(device.get(), 128);
    SwayRecord sway;
    RenderEffect effect;
    effect.waving = &sway;
    gfx->ClearTrace();
    buffer->DrawNow(nullptr, &effect);
    EXPECT_EQ(Lines("DrawIndexedPrimitive").size(), 1u);
    EXPECT_TRUE(Lines("SetVertexShaderConstant").empty());
}

namespace {

// A mesh part with dot3 bump: the basis vectors go to stream 1 through the light shader, the bump
// page to stage 1, and the device's record of the vertex shader follows every change.
TEST_F(ShaderDrawTest, BumpedPartDrawsThroughTheBasisStreamAndCleansUp) {
    AddLight(plat::LIGHT_POINT, 0, 1.0f);
    Select({kNone, kNone, kNone, kNone, 0}, {0, 0, 0, 0, 1});
    MakePart();
    CTexturePage bump;
    ASSERT_EQ(device->GetGfxDevice()->CreateTexture(4, 4, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &bump.texture),
              plat::GFX_OK);
    // Comes after MakePart because the part must already have its vertices and be closed. The
    // basis vectors are kept in a buffer of their own, checked below.
    buffer->EnableBump(&bump);
    ASSERT_EQ(buffer->bumpEnabled, 1);
    ASSERT_NE(buffer->basisBuffer, nullptr);
    ASSERT_TRUE(g_dot3BumpOn) << "the null device offers no dot3 bump";

    gfx->ClearTrace();
    buffer->DrawNow(nullptr, nullptr);
    // A copy of the whole trace, so that the places of its lines can be compared to prove the
    // order of the calls.
    const std::vector<std::string> trace = gfx->TraceLines();
    auto at = [&](const std::string& line) {
        return static_cast<int>(std::find(trace.begin(), trace.end(), line) - trace.begin());
    };
    const int draw = static_cast<int>(
        std::find_if(trace.begin(), trace.end(), [](const std::string& l) { return l.rfind("DrawIndexedPrimitive", 0) == 0; }) -
        trace.begin());
    // find_if gives the end when nothing matches, so this makes sure there was a draw before other
    // lines are placed around it.
    ASSERT_LT(draw, static_cast<int>(trace.size()));
    char bumpName[16];
    // The trace names a texture by its serial number, written as # and the number.
    std::snprintf(bumpName, sizeof bumpName, "#%u", bump.texture->Serial());
    EXPECT_LT(at(std::string("SetTexture 1 ") + bumpName), draw);
    EXPECT_LT(at("SetVertexShader " + std::to_string(Handle("p"))), draw);
    EXPECT_EQ(Lines("SetStreamSource 1").size(), 1u);
    // After the draw: stage 1 empty, its coordinates back to set 0 and untransformed.
    EXPECT_GT(at("SetTexture 1 null"), draw);
    EXPECT_GT(at("SetTextureStageState 1 " + std::to_string(plat::TSS_TEXCOORDINDEX) + " 0"), draw);
    EXPECT_GT(at("SetTextureStageState 1 " + std::to_string(plat::TSS_TEXTURETRANSFORMFLAGS) + " 0"), draw);
    // The shader stays bound until the next mode, and the device's record says so.
    EXPECT_EQ(device->GetVertexShader(), Handle("p"));
    device->SetShaderMode(1);
    EXPECT_EQ(device->GetVertexShader(), CRenderDevice::kMeshFvf);

    // The bump page is a local of this test and the buffer points to it, so the buffer goes first
    // instead of waiting for TearDown.
    buffer.reset();
}

}  // namespace
