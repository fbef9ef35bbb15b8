// The render-effects files: includes read whole at their place, refused self-includes, blocks
// that consume exactly their tokens whether or not they apply, grass sway set-up, and files
// without their end word; owenv rfx build's writer read back by the game.
#include <gtest/gtest.h>

#include <cctype>

#include "FileTestSupport.h"
#include "WorldTestSupport.h"
#include "platform/window/Window.h"

#include "tools/owenv/RenderEffectsText.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "world/GrassEffect.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds an environment with two objects, Tuft and Rock, and one instance of each, Tuft1 and
// Rock1. Effect blocks name the object, while the tests read the result from the instance. Grass
// sway is the probe throughout: its rate tells which block was applied last.
class RenderEffectsTest : public worldtest::WorldFileTest {
protected:
    void SetUp() override {
        WorldFileTest::SetUp();
        MEM_OWNER("RenderEffectsTest", "SetUp");
        env_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
        g_pEnvironment = env_.get();
        // Each model file is written before its object is loaded by the same name.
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
    // Null both for an unknown instance and for one without effect parameters. The cast is right
    // only while the parameters come from a grass block, which is how these tests use it.
    const GrassSway* Sway(const char* instance) const {
        const CEnvInstance* i = env_->FindInstance(instance);
        return i != nullptr ? static_cast<const GrassSway*>(i->renderInfo.effectParameters) : nullptr;
    }
    // Both bounds of the rate are the same, so the random choice has one outcome: a rate of 5 ends
    // in "RANDOM_RATE 5 5" and the sway's rate must be 5.
    static std::string Grass(const std::string& object, int rate) {
        const std::string r = std::to_string(rate);
        return "REFX_PERTERB_GRASS " + object + " RANDOM_SCALE 1 1 RANDOM_RATE " + r + " " + r + "\n";
    }

    std::unique_ptr<CEnvironment> env_;
};

TEST_F(RenderEffectsTest, IncludesAreReadWholeAtTheirPlace) {
    // The inner file has its own end word, which must end that file alone; otherwise the outer
    // grass block would be lost and the tuft would keep 9.
    Write("Inner.rfx", Grass("Tuft", 9) + Grass("Rock", 3) + "REFX_END\n");
    Write("Outer.rfx", "#INCLUDE Inner.rfx\n" + Grass("TUFT", 5) + "REFX_END\n");
    EXPECT_EQ(env_->LoadRenderEffects("Outer.rfx", nullptr), 1);
    ASSERT_NE(Sway("Tuft1"), nullptr);
    EXPECT_FLOAT_EQ(Sway("Tuft1")->rate, 5.0f);  // the outer block came after the included one
    EXPECT_FLOAT_EQ(Sway("Rock1")->rate, 3.0f);
    EXPECT_EQ(env_->FindInstance("Tuft1")->renderCallback, &GrassEffectCallback);
    // The starting phase is random, so only its range in degrees can be checked.
    EXPECT_GE(Sway("Tuft1")->phase, 0.0f);
    EXPECT_LE(Sway("Tuft1")->phase, 360.0f);

    // With a filter only the filter object is treated.
    Write("Filtered.rfx", Grass("Tuft", 7) + Grass("Rock", 7) + "REFX_END\n");
    env_->LoadRenderEffects("Filtered.rfx", env_->FindEnvObject("Rock"));
    // Still 5 from the earlier load: the filter kept the new 7 away from the tuft.
    EXPECT_FLOAT_EQ(Sway("Tuft1")->rate, 5.0f);
    EXPECT_FLOAT_EQ(Sway("Rock1")->rate, 7.0f);
    EXPECT_EQ(env_->LoadRenderEffects("Missing.rfx", nullptr), 0);
}

// The grass blocks between the others are the markers. The tuft gets 2 and later 6, the rock 4; a
// block that stopped short or read too far would swallow the next keyword, and the tuft would be
// left at 2.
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
    // Picks the first mode and clears the cube map bit in the third capability word, keeping all
    // its other bits. Returning 1 lets the creation succeed.
    auto noCubeMaps = [](CRenderDevice* device, void*, plat::WindowHandle, int) {
        device->SetCurrentMode(0, 0, 0);
        device->MaskCapabilityFlags(0, 0, ~static_cast<uint32_t>(RCAPS_CUBEMAPS));
        return 1;
    };
    ASSERT_EQ(plain.Create(NullAdapterConfig(), noCubeMaps), 1);
    device_.device->SetEffectMask(EFFECT_REFLECTIONS);
    for (CRenderDevice* device : {plain.device.get(), device_.device.get()}) {
        // The expectation is read from the device itself, so one loop body serves both the device
        // with reflections and the one without.
        const bool reflects = (device->GetEffectMask() & EFFECT_REFLECTIONS) != 0;
        SCOPED_TRACE(reflects);
        context_->device = device;
        // Initialised again after the device is switched, so that the glass manager is set up
        // under the device whose default reflection is checked below.
        env_->InitialiseGlassManager(16);
        filetest::ReportCatcher reports;
        EXPECT_EQ(env_->LoadRenderEffects("Blocks.rfx", nullptr), 1);
        EXPECT_FLOAT_EQ(Sway("Rock1")->rate, 4.0f);
        // The file's first grass block sets the tuft to 2 again on each pass, so 6 shows that this
        // pass read on to the last one.
        EXPECT_FLOAT_EQ(Sway("Tuft1")->rate, 6.0f);
        EXPECT_EQ(env_->GetGlassManager()->GetDefaultReflection() != nullptr, reflects);
        EXPECT_FALSE(reports.Contains("REFX_END"));
    }
    context_->device = device_.device.get();
    // Makes sure that the loop really had a device with reflections and did not test the other
    // case twice.
    EXPECT_NE(device_.device->GetEffectMask() & EFFECT_REFLECTIONS, 0u);
}

TEST_F(RenderEffectsTest, SelfIncludesDeepChainsAndMissingEndsAreReported) {
    filetest::ReportCatcher reports;
    // The include is spelled in another case than the file, so the check for a self-include must
    // ignore case. Only the include is refused; the grass after it still applies.
    Write("Self.rfx", "#INCLUDE self.RFX\n" + Grass("Tuft", 8) + "REFX_END\n");
    EXPECT_EQ(env_->LoadRenderEffects("Self.rfx", nullptr), 1);
    EXPECT_TRUE(reports.Contains("includes itself"));
    EXPECT_FLOAT_EQ(Sway("Tuft1")->rate, 8.0f);

    // Chain0 to Chain9 each include the next, and Chain10 is not written. The depth limit has to
    // stop the reading before that gap is reached.
    for (int i = 0; i < 10; ++i)
        Write("Chain" + std::to_string(i) + ".rfx", "#INCLUDE Chain" + std::to_string(i + 1) + ".rfx\nREFX_END\n");
    EXPECT_EQ(env_->LoadRenderEffects("Chain0.rfx", nullptr), 1);
    EXPECT_TRUE(reports.Contains("deeper than 8 files"));

    // The text breaks off inside the second block. The load still returns 1, and the rock's
    // complete block before it stays applied.
    Write("Open.rfx", Grass("Rock", 1) + "REFX_PERTERB_GRASS Tuft RANDOM_SCALE");
    EXPECT_EQ(env_->LoadRenderEffects("Open.rfx", nullptr), 1);
    EXPECT_TRUE(reports.Contains("ends without \"REFX_END\""));
    EXPECT_FLOAT_EQ(Sway("Rock1")->rate, 1.0f);
}

// ---- owenv rfx build ----

const char kOwenvEffectsList[] =
    "include Inner.rfx\n"
    "grass Tuft scale 1 1 rate 2 2\n"
    "reserved\n"
    "grass Tuft rate 3 3\n"
    "bump Rock texture Bumps\n"
    "bump Rock\n"
    "material Stone texture Bumps\n"
    "material Wood texture Grain\n"
    "grass Tuft rate 4 4\n"
    "reflect Rock factor 0.5 map ENV_MAP texture Chrome\n"
    "reflect Rock\n"
    "material Stone factor 0.3 texture Shine\n"
    "grass Tuft rate 5 5\n"
    "detail Tuft mode SHADERMODE_DETAILBLEND blend 0.7 start 10 range 20 uv 4 texture Grain\n"
    "detail Rock\n"
    "material Stone mode SHADERMODE_DETAILADD start 1 range 2 u 2 v 3 texture Grain2\n"
    "material Wood start 1 range 2 texture Grain3\n"
    "grass Tuft rate 6 6\n"
    "glazier factor 0.4 map CUBE_MAP texture Chrome\n"
    "grass Rock rate 7 7\n";

TEST_F(RenderEffectsTest, EveryBlockOwenvWritesIsReadToItsEnd) {
    std::vector<envrecords::Record> effects;
    std::string error;
    ASSERT_TRUE(rendereffectstext::Parse(kOwenvEffectsList, effects, error)) << error;
    const std::string text = rendereffectstext::Write(effects);
    EXPECT_NE(text.find("REFX_DETAIL Rock {\n    MATERIAL Stone DETAIL_MODE SHADERMODE_DETAILADD BLEND_START 1 "
                        "BLEND_RANGE 2 U_SCALE 2 V_SCALE 3 DETAIL_MAP Grain2\n"),
              std::string::npos)
        << text;
    // Nine characters are the eight of REFX_END and its line break, so nothing follows the end
    // word.
    EXPECT_EQ(text.substr(text.size() - 9), "REFX_END\n");
    std::vector<envrecords::Record> inner;
    ASSERT_TRUE(rendereffectstext::Parse("grass Rock rate 9 9\n", inner, error)) << error;
    // The included file sets the rock to 9 at the start, and the list's last line must bring it to
    // 7.
    Write("Inner.rfx", rendereffectstext::Write(inner));
    Write("Level.rfx", text);

    device_.device->SetEffectMask(EFFECT_REFLECTIONS);
    // Effects and glass manager are set up before the load, since the glazier block's reflection
    // is checked in the manager afterwards.
    env_->InitialiseGlassManager(16);
    filetest::ReportCatcher reports;
    ASSERT_EQ(env_->LoadRenderEffects("Level.rfx", nullptr), 1);
    EXPECT_FLOAT_EQ(Sway("Tuft1")->rate, 6.0f);  // the last grass block on the tuft came after the glass
    EXPECT_FLOAT_EQ(Sway("Rock1")->rate, 7.0f);  // and the rock's after the default glass reflection
    EXPECT_NE(env_->GetGlassManager()->GetDefaultReflection(), nullptr);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(reports.lines.empty()) << reports.lines.front();
}

// What the game's reader reads of the file, collected through its read hook, is the list that
// built it (in the upper case the reader gives every word): its build gives the same file. The
// included file is named, not read into the list.
TEST_F(RenderEffectsTest, TheReaderGivesBackTheListThatBuiltTheFile) {
    std::vector<envrecords::Record> effects;
    std::string error;
    ASSERT_TRUE(rendereffectstext::Parse(kOwenvEffectsList, effects, error)) << error;
    std::string text = rendereffectstext::Write(effects);
    Write("Inner.rfx", "REFX_PERTERB_GRASS Rock RANDOM_SCALE 1 1 RANDOM_RATE 9 9\nREFX_END\n");
    Write("Level.rfx", text);
    rendereffectstext::ReadCollector collector;
    // The collector goes in as the hook's second argument and gathers the records while the game
    // reads the file.
    SetRenderEffectsReadHook(&rendereffectstext::ReadCollector::Take, &collector);
    ASSERT_EQ(env_->LoadRenderEffects("Level.rfx", nullptr), 1);
    SetRenderEffectsReadHook(nullptr, nullptr);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(rendereffectstext::Write(collector.Records()), text);
    ASSERT_FALSE(collector.Records().empty());
    // The first record is the include itself; had the inner file been read into the list, its
    // grass block on the rock would show up.
    EXPECT_EQ(envrecords::RecordLine(collector.Records().front()), "include INNER.RFX\n");
}

TEST(RenderEffectsListParse, BadListsAreRefusedWithTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"grass\n", "line 1: object is missing"},
        {"grass Tuft rate 1\n", "line 1: rate is missing"},
        {"grass Tuft\nmaterial Stone texture T\n", "line 2: a material entry follows no bump, reflect or detail block"},
        {"detail Rock blend x\n", "line 1: blend \"x\" is no number"},
        {"sway Tuft\n", "line 1: unknown item \"sway\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<envrecords::Record> records;
        std::string error;
        EXPECT_FALSE(rendereffectstext::Parse(c.text, records, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
