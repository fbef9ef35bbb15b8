// The render-effects files: includes read whole at their place, refused self-includes, blocks
// that consume exactly their tokens whether or not they apply, grass sway set-up, and files
// without their end word.
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "WorldTestSupport.h"

#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "world/GrassEffect.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class RenderEffectsTest : public worldtest::WorldFileTest {
protected:
    void SetUp() override {
        WorldFileTest::SetUp();
        MEM_OWNER("RenderEffectsTest", "SetUp");
        env_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
        g_pEnvironment = env_.get();
        for (const char* name : {"Tuft", "Rock"}) {
            evo::Model m;
            m.nodes.push_back(worldtest::BoxNode(name));
            worldtest::WriteFile(std::string(name) + ".evo", evo::WriteModel(m));
            const FVEC3 one{1, 1, 1};
            env_->CreateInstance((std::string(name) + "1").c_str(), env_->LoadObjectByType(0, name), &one, FVEC3{},
                                 FVEC3{}, 0, 0);
        }
    }
    void TearDown() override {
        env_.reset();
        g_pEnvironment = nullptr;
        WorldFileTest::TearDown();
    }
    void Write(const std::string& name, const std::string& text) {
        worldtest::WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    const GrassSway* Sway(const char* instance) const {
        const CEnvInstance* i = env_->FindInstance(instance);
        return i != nullptr ? static_cast<const GrassSway*>(i->renderInfo.effectParameters) : nullptr;
    }
    static std::string Grass(const std::string& object, int rate) {
        const std::string r = std::to_string(rate);
        return "REFX_PERTERB_GRASS " + object + " RANDOM_SCALE 1 1 RANDOM_RATE " + r + " " + r + "\n";
    }

    std::unique_ptr<CEnvironment> env_;
};

TEST_F(RenderEffectsTest, IncludesAreReadWholeAtTheirPlace) {
    Write("Inner.rfx", Grass("Tuft", 9) + Grass("Rock", 3) + "REFX_END\n");
    Write("Outer.rfx", "#INCLUDE Inner.rfx\n" + Grass("TUFT", 5) + "REFX_END\n");
    EXPECT_EQ(env_->LoadRenderEffects("Outer.rfx", nullptr), 1);
    ASSERT_NE(Sway("Tuft1"), nullptr);
    EXPECT_FLOAT_EQ(Sway("Tuft1")->rate, 5.0f);  // the outer block came after the included one
    EXPECT_FLOAT_EQ(Sway("Rock1")->rate, 3.0f);
    EXPECT_EQ(env_->FindInstance("Tuft1")->renderCallback, &GrassEffectCallback);
    EXPECT_GE(Sway("Tuft1")->phase, 0.0f);
    EXPECT_LE(Sway("Tuft1")->phase, 360.0f);

    // With a filter only the filter object is treated.
    Write("Filtered.rfx", Grass("Tuft", 7) + Grass("Rock", 7) + "REFX_END\n");
    env_->LoadRenderEffects("Filtered.rfx", env_->FindEnvObject("Rock"));
    EXPECT_FLOAT_EQ(Sway("Tuft1")->rate, 5.0f);
    EXPECT_FLOAT_EQ(Sway("Rock1")->rate, 7.0f);
    EXPECT_EQ(env_->LoadRenderEffects("Missing.rfx", nullptr), 0);
}

TEST_F(RenderEffectsTest, BlocksConsumeTheirTokensWhetherOrNotTheyApply) {
    env_->InitialiseGlassManager(16);
    // Every block is read to its end whether it applies or not, so the next keyword is found.
    Write("Blocks.rfx",
          "REFX_DOT3_BUMP_REFLECT\n" + Grass("Tuft", 2) +
              "REFX_REFLECT Rock BLEND_FACTOR 0.5 CUBE_MAP Chrome\n" + Grass("Rock", 4) +
              "REFX_REFLECT Rock { MATERIAL Stone BLEND_FACTOR 0.3 ENV_MAP Shine MATERIAL Wood BLEND_FACTOR 0.2 "
              "CUBE_MAP Sky }\n"
              "REFX_DETAIL Rock { MATERIAL Stone DETAIL_MODE SHADERMODE_DETAILBLEND BLEND_FACTOR 0.7 BLEND_START 10 "
              "BLEND_RANGE 20 UV_SCALE 4 DETAIL_MAP Grain MATERIAL Wood DETAIL_MODE SHADERMODE_DETAILADD "
              "BLEND_START 1 BLEND_RANGE 2 DETAIL_MAP Grain2 }\n"
              "REFX_DETAIL Tuft MODE SHADERMODE_DETAILMODULATE BLEND_START 1 BLEND_RANGE 2 U_SCALE 2 DETAIL_MAP G\n"
              "REFX_DOT3_BUMP Rock { MATERIAL Stone NORMAL_MAP Bumps }\n"
              "REFX_DOT3_BUMP NoSuchObject NORMAL_MAP Bumps\n"
              "REFX_DEFAULT_GLAZIER_REFLECT BLEND_FACTOR 0.4 CUBE_MAP Chrome\n" +
              Grass("Tuft", 6) + "REFX_END\n");
    // A device without cube maps has no reflections.
    NullRenderDevice plain;
    auto noCubeMaps = [](CRenderDevice* device, void*, plat::WindowHandle, int) {
        device->SetCurrentMode(0, 0, 0);
        device->MaskCapabilityFlags(0, 0, ~static_cast<uint32_t>(RCAPS_CUBEMAPS));
        return 1;
    };
    ASSERT_EQ(plain.Create(NullAdapterConfig(), noCubeMaps), 1);
    device_.device->SetEffectMask(EFFECT_REFLECTIONS);
    for (CRenderDevice* device : {plain.device.get(), device_.device.get()}) {
        const bool reflects = (device->GetEffectMask() & EFFECT_REFLECTIONS) != 0;
        SCOPED_TRACE(reflects);
        context_->device = device;
        env_->InitialiseGlassManager(16);
        filetest::ReportCatcher reports;
        EXPECT_EQ(env_->LoadRenderEffects("Blocks.rfx", nullptr), 1);
        EXPECT_FLOAT_EQ(Sway("Rock1")->rate, 4.0f);
        EXPECT_FLOAT_EQ(Sway("Tuft1")->rate, 6.0f);
        EXPECT_EQ(env_->GetGlassManager()->GetDefaultReflection() != nullptr, reflects);
        EXPECT_FALSE(reports.Contains("REFX_END"));
    }
    context_->device = device_.device.get();
    EXPECT_NE(device_.device->GetEffectMask() & EFFECT_REFLECTIONS, 0u);
}

TEST_F(RenderEffectsTest, SelfIncludesDeepChainsAndMissingEndsAreReported) {
    filetest::ReportCatcher reports;
    Write("Self.rfx", "#INCLUDE self.RFX\n" + Grass("Tuft", 8) + "REFX_END\n");
    EXPECT_EQ(env_->LoadRenderEffects("Self.rfx", nullptr), 1);
    EXPECT_TRUE(reports.Contains("includes itself"));
    EXPECT_FLOAT_EQ(Sway("Tuft1")->rate, 8.0f);

    for (int i = 0; i < 10; ++i)
        Write("Chain" + std::to_string(i) + ".rfx", "#INCLUDE Chain" + std::to_string(i + 1) + ".rfx\nREFX_END\n");
    EXPECT_EQ(env_->LoadRenderEffects("Chain0.rfx", nullptr), 1);
    EXPECT_TRUE(reports.Contains("deeper than 8 files"));

    Write("Open.rfx", Grass("Rock", 1) + "REFX_PERTERB_GRASS Tuft RANDOM_SCALE");
    EXPECT_EQ(env_->LoadRenderEffects("Open.rfx", nullptr), 1);
    EXPECT_TRUE(reports.Contains("ends without \"REFX_END\""));
    EXPECT_FLOAT_EQ(Sway("Rock1")->rate, 1.0f);
}

}  // namespace
