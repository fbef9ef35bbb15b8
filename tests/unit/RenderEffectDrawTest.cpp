// Render effects reaching the mesh draws of the world: the grass callback's bend handed to the
// waving draw, an instance's material textures drawn as reflection entries, and on the demo
// world the yard's detail texture, the bump-mapped chimney and the panes' default reflection on
// their draws' second stage, with nothing of them on a device without the capability.
#include <gtest/gtest.h>

#include "WorldTestSupport.h"

#include "Core/Clock.h"
#include "objects/HLODef.h"
#include "platform/gfx/NullGfxObject.h"
#include "platform/os/Os.h"
#include "render/RenderCamera.h"
#include "render/TexturePage.h"
#include "render/VBufferObject.h"
#include "render/VertexBuffer.h"
#include "tools/owenv/LevelWorld.h"
#include "tools/owenv/WorldShot.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "world/GrassEffect.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace rendereffectdrawtest {

// Vertex shaders 1.1 with 96 constants and pixel shaders 1.1 besides the default card's caps.
const char* const kShaderCaps =
    "caps vertexShaderVersion 257\ncaps maxVertexShaderConst 96\ncaps pixelShaderVersion 257\n";

// What the waving draw was handed.
struct WavingSeen {
    int calls = 0;
    const void* waving = nullptr;
    FVEC3 output;
};
// The waving draw is set as a plain function, so what it is handed is kept here at namespace
// scope; SetUp clears it before each test.
WavingSeen s_seen;

// Stands in for the waving draw and issues no device calls of its own. The sway's output is copied
// during the call, so the test can compare it after the render; a null waving pointer still counts
// as a call but leaves the last output as it was.
void RecordWaving(CVertexBuffer& /*buffer*/, CTexturePage* /*overrideTexture*/, const RenderEffect& effect) {
    ++s_seen.calls;
    s_seen.waving = effect.waving;
    if (effect.waving != nullptr) s_seen.output = static_cast<const SwayRecord*>(effect.waving)->output;
}

// Holds two devices: shaderDevice_ with the shader caps, current while the world is built, and the
// base fixture's device_, used for the draw without vertex shaders. One grass tuft is drawn on
// either through DrawOn, and RecordWaving catches what reaches the waving draw.
class RenderEffectDrawTest : public worldtest::WorldFileTest {
protected:
    void SetUp() override {
        WorldFileTest::SetUp();
        // The shader device becomes the context's device before the environment and the tuft are
        // made, so both are built against it.
        ASSERT_EQ(shaderDevice_.Create(NullAdapterConfig(kShaderCaps)), 1);
        context_->device = shaderDevice_.device.get();
        MEM_OWNER("RenderEffectDrawTest", "SetUp");
        env_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
        g_pEnvironment = env_.get();
        evo::Model m;
        m.nodes.push_back(worldtest::BoxNode("Tuft"));
        // The material test names this texture as "BLADES", so the match it expects does not
        // depend on case.
        m.nodes.back().textures = {"Blades"};
        worldtest::WriteFile("Tuft.evo", evo::WriteModel(m));
        const FVEC3 one{1, 1, 1};
        // The object is loaded by name from the Tuft.evo written just above, so the file has to be
        // on disk first.
        tuft_ = env_->CreateInstance("Tuft1", env_->LoadObjectByType(0, "Tuft"), &one, FVEC3{0, 0, 100}, FVEC3{}, 0, 0);
        ASSERT_NE(tuft_, nullptr);
        ASSERT_NE(tuft_->object->mesh, nullptr);
        s_seen = WavingSeen{};
        SetWavingDraw(&RecordWaving);
    }
    // The recorder is taken out first. The environment then goes while shaderDevice_ is still the
    // context's device, and the base fixture gets its own device back before it tears down.
    void TearDown() override {
        SetWavingDraw(nullptr);
        env_.reset();
        g_pEnvironment = nullptr;
        context_->device = device_.device.get();
        WorldFileTest::TearDown();
    }
    void Write(const std::string& name, const std::string& text) {
        worldtest::WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // Draws the tuft once on the device and keeps the device's trace of it.
    std::vector<std::string> DrawOn(NullRenderDevice& device) {
        context_->device = device.device.get();
        device.ClearTrace();
        // Each draw gets a frame number of its own, so a second draw in the same test is not the
        // same frame to the instance.
        ++CEnvInstance::s_renderFrame;
        tuft_->Render(nullptr, 0);
        // The shader device is put back whatever device was drawn on. The trace is returned as a
        // copy, so a later ClearTrace does not change what the caller holds.
        context_->device = shaderDevice_.device.get();
        return device.Trace();
    }
    // Compares whole lines, so the state, the stage and the value must all agree; callers build
    // the line with StageLine or RenderStateLine.
    static bool Has(const std::vector<std::string>& trace, const std::string& line) {
        for (const std::string& l : trace)
            if (l == line) return true;
        return false;
    }

    NullRenderDevice shaderDevice_;
    std::unique_ptr<CEnvironment> env_;
    // Not deleted here; the pointer is of no use once TearDown has reset env_.
    CEnvInstance* tuft_ = nullptr;
};

TEST_F(RenderEffectDrawTest, TheGrassCallbacksBendReachesTheWavingDraw) {
    // Equal lower and upper bounds take the chance out of both ranges: the scale is 2 and the rate
    // 90.
    Write("Grass.rfx", "REFX_PERTERB_GRASS Tuft RANDOM_SCALE 2 2 RANDOM_RATE 90 90\nREFX_END\n");
    ASSERT_EQ(env_->LoadRenderEffects("Grass.rfx", nullptr), 1);
    auto* sway = static_cast<SwayRecord*>(tuft_->renderInfo.effectParameters);
    ASSERT_NE(sway, nullptr);
    sway->phase = 30.0f;  // a = pi sin 30 = pi / 2: the full bend
    const FVEC3 axis = sway->axis;
    DrawOn(shaderDevice_);
    ASSERT_EQ(s_seen.calls, 1);
    EXPECT_EQ(s_seen.waving, sway);
    // At the full bend the output is axis times scale times 0.1, so an axis x of 1 would give 0.2.
    EXPECT_NEAR(s_seen.output.x, axis.x * 2.0f * 0.1f, 1e-3f);
    EXPECT_NEAR(s_seen.output.z, axis.z * 2.0f * 0.1f, 1e-3f);
    // One render moves the phase on by one frame's time from 30. The check stands before the
    // second draw, which renders the same instance again.
    EXPECT_FLOAT_EQ(sway->phase, AdvanceSwayPhase(30.0f, 90.0f, GameFrameTime()));

    // Without vertex shaders the part is drawn as it stands, once, and the waving draw never runs.
    const std::vector<std::string> plain = DrawOn(device_);
    // Still the one call of the first draw, because the counter is not cleared in between.
    EXPECT_EQ(s_seen.calls, 1);
    int draws = 0;
    // rfind with position 0 tests only the start of the line, so this counts the lines that begin
    // with the draw call's name.
    for (const std::string& line : plain) draws += line.rfind("DrawIndexedPrimitive ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(draws, 1);
}

TEST_F(RenderEffectDrawTest, MaterialTexturesAreDrawnAsReflectionEntries) {
    // The generated reflection vector is combined with coordinate set 1, the form in which the
    // trace has to show it.
    const std::string reflection = StageLine(1, plat::TSS_TEXCOORDINDEX, plat::TCI_CAMERASPACEREFLECTIONVECTOR | 1);
    EXPECT_FALSE(Has(DrawOn(shaderDevice_), reflection)) << "no render info: no second stage";
    EXPECT_EQ(s_seen.calls, 0);

    _RENDERINFOBLOCK block;
    block.blockFlags = 0x1;
    block.count = 1;
    std::snprintf(block.entries[0].usedName, sizeof block.entries[0].usedName, "%s", "BLADES");
    std::snprintf(block.entries[0].replacementName, sizeof block.entries[0].replacementName, "%s", "Chrome");
    block.entries[0].value = 0.25f;
    // The first draw above ran without render info and serves as the comparison; from here the
    // same tuft carries one texture entry.
    ASSERT_EQ(tuft_->InitRenderInfo(block), 1);
    const std::vector<std::string> trace = DrawOn(shaderDevice_);
    EXPECT_TRUE(Has(trace, reflection));
    // 0.25 of 255 is 63.75, and the expected factor holds 63, 0x3F, in its top byte, the alpha,
    // with the three colour bytes at FF.
    EXPECT_TRUE(Has(trace, RenderStateLine(plat::RS_TEXTUREFACTOR, 0x3FFFFFFFu))) << "amount 0.25";
}

// ---- The demo world ----

// The second stage as one draw found it: its texture and the stage states set so far.
struct SecondStage {
    std::string texture = "null";
    std::map<uint32_t, uint32_t> states;
    // A state that the replayed trace has not set reads as 0xFFFFFFFF, which differs from every
    // value the tests expect.
    uint32_t State(uint32_t type) const {
        const auto found = states.find(type);
        return found != states.end() ? found->second : 0xFFFFFFFFu;
    }
};

// Replays the trace's stage-1 calls and notes them at every draw.
std::vector<SecondStage> SecondStagesOfDraws(const std::vector<std::string>& trace) {
    std::vector<SecondStage> draws;
    // Carried from line to line without a reset, as the device keeps its state between draws:
    // after one SetTexture on stage 1, two draws in a row both note that texture.
    SecondStage now;
    for (const std::string& line : trace) {
        unsigned type = 0, value = 0;
        char name[32] = {};
        // A call for stage 0 fails on the literal 1 and yields no numbers, so it falls through and
        // is ignored. Both numbers must be read for the state to count.
        if (std::sscanf(line.c_str(), "SetTextureStageState 1 %u %u", &type, &value) == 2) {
            now.states[type] = value;
        } else if (std::sscanf(line.c_str(), "SetTexture 1 %31s", name) == 1) {
            now.texture = name;
        } else if (line.rfind("DrawIndexedPrimitive ", 0) == 0 || line.rfind("DrawPrimitive ", 0) == 0) {
            draws.push_back(now);
        }
    }
    return draws;
}

// Gives a page's texture the name it has in the trace, "#" and its serial number. The text for a
// missing page contains a space, which a name read with %31s cannot, so a missing page matches no
// draw.
std::string PageName(const CTexturePage* page) {
    if (page == nullptr || page->texture == nullptr) return "(no page)";
    return "#" + std::to_string(page->texture->Serial());
}

class DemoEffectsDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = plat::ProgramDirectory() + "/data";
        // A skip leaves SetUp at once, so folder_ stays empty and TearDown knows there is no
        // directory to go back to.
        if (!std::filesystem::exists(data_ + "/Demo.env") || !std::filesystem::exists(data_ + "/Demo.OCT"))
            GTEST_SKIP() << "the demo level is not built (target demo_level)";
        folder_ = std::filesystem::current_path();
        verticalZoneMode_ = CEnvironment::GetVerticalZoneMode();
    }
    void TearDown() override {
        // The shot sequence is finished while the world it drew still exists.
        worldshot::Finish();
        world_.reset();
        // The shot sequence turns the vertical zone walk on for the whole program.
        CEnvironment::SetVerticalZoneMode(verticalZoneMode_);
        if (!folder_.empty()) std::filesystem::current_path(folder_);
    }
    // Loads the demo world on a null device of the configuration and draws the yard towards
    // room C (the chimney, the yard's ground) and towards room B's window; the second stages of
    // all the draws.
    std::vector<SecondStage> DrawYard(const std::string& config) {
        plat::NullGfxConfig parsed;
        std::string error;
        EXPECT_TRUE(plat::ParseNullGfxConfig(config, parsed, error)) << error;
        MEM_OWNER("DemoEffectsDrawTest", "DrawYard");
        world_ = std::make_unique<CLevelWorld>();
        // The graphics object is handed over before Load, so the level is loaded against the
        // capabilities of this configuration.
        world_->UseGraphics(new plat::NullGfxObject(parsed, nullptr));
        EXPECT_EQ(world_->Load(data_.c_str(), "Demo"), 1);
        if (!world_->HasEnvironment()) return {};
        // Textures and zones are prepared before the trace is cleared, which keeps their device
        // calls out of the replay.
        world_->GetTextures()->LoadTextures(nullptr);
        worldshot::PrepareZones(world_->GetEnvironment());
        auto* gfx = static_cast<plat::NullGfxDevice*>(world_->GetDevice().GetGfxDevice());
        gfx->ClearTrace();
        std::vector<SecondStage> all;
        for (const float yaw : {0.0f, 180.0f}) {
            worldshot::View view;
            view.eye = FVEC3{0.0f, 200.0f, 0.0f};
            view.angles = FVEC3{10.0f, yaw, 0.0f};
            worldshot::Draw(*world_, view);
            const std::vector<SecondStage> draws = SecondStagesOfDraws(gfx->TraceLines());
            all.insert(all.end(), draws.begin(), draws.end());
            // Cleared after each view, or the second replay would count the first view's draws
            // again. Each replay therefore starts with no stage state known.
            gfx->ClearTrace();
        }
        return all;
    }
    CVertexBuffer* FirstPart(const char* object) const {
        CEnvObject* o = world_->GetEnvironment().FindEnvObject(object);
        return o != nullptr && o->mesh != nullptr ? o->mesh->First() : nullptr;
    }

    std::string data_;
    std::filesystem::path folder_;
    int verticalZoneMode_ = 0;
    std::unique_ptr<CLevelWorld> world_;
};

TEST_F(DemoEffectsDrawTest, DetailBumpAndPaneReflectionReachTheirDraws) {
    const std::vector<SecondStage> draws = DrawYard(NullAdapterConfig(kShaderCaps));
    ASSERT_FALSE(draws.empty());
    CVertexBuffer* yard = FirstPart("Yard");
    CVertexBuffer* chimney = FirstPart("Chimney");
    ASSERT_NE(yard, nullptr);
    ASSERT_NE(chimney, nullptr);
    const std::string detail = PageName(yard->detailTexture);
    const std::string bumps = PageName(chimney->bumpTexture);
    const std::string glass = PageName(world_->GetEnvironment().GetGlassManager()->GetDefaultReflection());
    EXPECT_EQ(yard->detailShaderMode, CRenderDevice::SHADERMODE_DETAILMODULATE);
    // The detail page fades its far mip levels to white from level 1 over 3.
    EXPECT_EQ(yard->detailTexture->fadeFirstLevel, 1);
    EXPECT_EQ(yard->detailTexture->fadeLevels, 3);
    EXPECT_NE(yard->detailTexture->flags & 0x100u, 0u);

    // The checks in the loop would pass if no draw matched, so the set records which effects were
    // met and is compared as a whole at the end.
    std::set<std::string> seen;
    for (const SecondStage& d : draws) {
        if (d.texture == detail) {
            seen.insert("detail");
            EXPECT_EQ(d.State(plat::TSS_COLOROP), static_cast<uint32_t>(plat::TOP_MODULATE));
            EXPECT_EQ(d.State(plat::TSS_TEXCOORDINDEX), 0u);
            // The detail texture reuses coordinate set 0, and its two coordinates pass through the
            // stage's texture transform.
            EXPECT_EQ(d.State(plat::TSS_TEXTURETRANSFORMFLAGS), static_cast<uint32_t>(plat::TTFF_COUNT2));
        } else if (d.texture == glass) {
            seen.insert("reflection");
            EXPECT_EQ(d.State(plat::TSS_COLOROP), static_cast<uint32_t>(plat::TOP_BLENDFACTORALPHA));
            EXPECT_EQ(d.State(plat::TSS_TEXCOORDINDEX), plat::TCI_CAMERASPACEREFLECTIONVECTOR | 1u);
        } else if (d.texture == bumps) {
            seen.insert("dot3");
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"detail", "dot3", "reflection"}));
}

TEST_F(DemoEffectsDrawTest, ADeviceWithoutASecondTextureStageDrawsNoneOfThem) {
    const size_t withEffects = DrawYard(NullAdapterConfig(kShaderCaps)).size();
    worldshot::Finish();
    // Released before DrawYard runs again, because its assignment builds the new world before it
    // would drop the old one.
    world_.reset();
    const std::vector<SecondStage> draws = DrawYard(NullAdapterConfig("caps maxSimultaneousTextures 1\n"));
    // Equal counts show that the effects ride on the second stage of draws made anyway and add no
    // passes.
    EXPECT_EQ(draws.size(), withEffects) << "the same draws, none added or lost";
    EXPECT_EQ(FirstPart("Yard")->detailTexture, nullptr);
    EXPECT_EQ(FirstPart("Chimney")->bumpTexture, nullptr);
    EXPECT_EQ(world_->GetEnvironment().GetGlassManager()->GetDefaultReflection(), nullptr);
    for (const SecondStage& d : draws) EXPECT_EQ(d.texture, "null");
}

}  // namespace rendereffectdrawtest
