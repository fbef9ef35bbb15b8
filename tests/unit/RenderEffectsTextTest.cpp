// owenv rfx build: every block kind written from the readable list is read by the game to its
// end (a grass block after each one still applies), and bad lists are refused with their line.
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "WorldTestSupport.h"

#include "tools/owenv/RenderEffectsText.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "world/GrassEffect.h"

#include <memory>
#include <string>
#include <vector>

namespace rendereffectstexttest {

// A grass line follows each of the other kinds of block, with a rate one higher each time, from 2
// to 7. A wrong rate in the test therefore tells after which block the reading went astray. A
// bump, reflect or detail line without its own texture opens a block that the material lines below
// it fill.
const char kEffects[] =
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

// Sets up a tuft and a rock, each as an object with one instance, so that a written effects file
// can be loaded and its outcome read from the instances' sway rates.
class RenderEffectsTextTest : public worldtest::WorldFileTest {
protected:
    void SetUp() override {
        WorldFileTest::SetUp();
        MEM_OWNER("RenderEffectsTextTest", "SetUp");
        env_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
        // The global is set before the objects are loaded and cleared again in TearDown once the
        // environment is gone.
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
    // Returns -1 when the instance or its sway is missing. No list here uses a negative rate, so
    // the comparison fails with a readable value and no null pointer is followed.
    float Rate(const char* instance) const {
        const CEnvInstance* i = env_->FindInstance(instance);
        const auto* sway = i != nullptr ? static_cast<const GrassSway*>(i->renderInfo.effectParameters) : nullptr;
        return sway != nullptr ? sway->rate : -1.0f;
    }

    std::unique_ptr<CEnvironment> env_;
};

// Goes the whole way round: the readable list is parsed into records, the records are written as
// an effects file, and the game's loader reads that file.
TEST_F(RenderEffectsTextTest, EveryBlockIsReadToItsEnd) {
    std::vector<envrecords::Record> effects;
    std::string error;
    ASSERT_TRUE(rendereffectstext::Parse(kEffects, effects, error)) << error;
    const std::string text = rendereffectstext::Write(effects);
    // Checks one material entry word for word, with the order of its keywords; u 2 and v 3 must
    // come out as separate scales.
    EXPECT_NE(text.find("REFX_DETAIL Rock {\n    MATERIAL Stone DETAIL_MODE SHADERMODE_DETAILADD BLEND_START 1 "
                        "BLEND_RANGE 2 U_SCALE 2 V_SCALE 3 DETAIL_MAP Grain2\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.substr(text.size() - 9), "REFX_END\n");
    std::vector<envrecords::Record> inner;
    ASSERT_TRUE(rendereffectstext::Parse("grass Rock rate 9 9\n", inner, error)) << error;
    // The include has to exist under the name the list gives, or the loader would have nothing to
    // read at that place.
    Write("Inner.rfx", rendereffectstext::Write(inner));
    Write("Level.rfx", text);

    device_.device->SetEffectMask(EFFECT_REFLECTIONS);
    // The glass manager must be there before the load, because the glazier line's texture ends up
    // as its default reflection.
    env_->InitialiseGlassManager(16);
    filetest::ReportCatcher reports;
    ASSERT_EQ(env_->LoadRenderEffects("Level.rfx", nullptr), 1);
    EXPECT_FLOAT_EQ(Rate("Tuft1"), 6.0f);  // the last grass block on the tuft came after the glass
    EXPECT_FLOAT_EQ(Rate("Rock1"), 7.0f);  // and the rock's after the default glass reflection
    EXPECT_NE(env_->GetGlassManager()->GetDefaultReflection(), nullptr);
    // Any report at all fails the test, and the first one is shown; gtest builds that message only
    // on failure, when the list has an entry.
    EXPECT_TRUE(reports.lines.empty()) << reports.lines.front();
}

// Needs no environment, since parsing works on text alone.
TEST(RenderEffectsTextParse, BadListsAreRefusedWithTheirLine) {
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
        // Parse must both return false and fill in the exact message with the line at fault.
        EXPECT_FALSE(rendereffectstext::Parse(c.text, records, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace rendereffectstexttest
