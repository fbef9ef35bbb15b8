// owenv build's writer: one description written at every version is read by the game as the same
// world, less the fields the version lacks; bad descriptions are refused with the line named.
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "WorldTestSupport.h"

#include "tools/owenv/EnvDescription.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/Portal.h"
#include "world/Zone.h"

#include <memory>
#include <string>

namespace envdescriptiontest {

// Two rooms joined by a portal, a crate on a stand in the first (linked with mode 1 from 76),
// a sign with a render-info block and a trailing speed ahead of the lamp (the parse stays aligned),
// and a damageable lamp whose damage block carries its light and sounds from version 59.
const char kRooms[] =
    "# two rooms\n"
    "title \"Two rooms\"\n"
    "total 32\n"
    "flags 2\n"
    "instance roomA Box kind 1 at 0 0 0\n"
    "instance roomB Box kind 1 at 900 0 0 turn 0 180 0\n"
    "instance stand Box kind 2 parent roomA at 10 0 20 scale 2 2 2 texture Wood pair 3 4\n"
    "instance crate Box kind 2 parent stand link 1 at 10 50 20 lights 2 3 5 shrubs 6\n"
    "instance sign Box keyword VAMI trailing 2.5 flags 0x1000000 rinfo 2 0 effect 5\n"
    "instance lamp Box flags 0x400002 render 9 kind 3 at 0 200 0 damage 40 3 \"\" 5 200 2 4 5 effect 7\n"
    "portal door 7 roomA roomB 1 0 0 -300 4 300 0 0 300 100 0 300 100 100 300 0 100 sphere 300 50 50 80 0 "
    "expand 1 pairs 1 1 2\n";

// Each Read goes through CEnvironment's own parser, so a description counts as right when the
// game's reader makes the expected world of it. The environment is also made the global one for as
// long as a test runs.
class EnvDescriptionTest : public worldtest::WorldFileTest {
protected:
    void SetUp() override {
        WorldFileTest::SetUp();
        MEM_OWNER("EnvDescriptionTest", "SetUp");
        env_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
        g_pEnvironment = env_.get();
        // Each model file holds one box node of the file's own name. Every instance line in kRooms
        // names "Box" as its object, so the files have to stand before the first Read.
        for (const char* name : {"Box", "InvisPoly"}) {
            evo::Model m;
            m.nodes.push_back(worldtest::BoxNode(name, OTYPE_ENV));
            worldtest::WriteFile(std::string(name) + ".evo", evo::WriteModel(m));
        }
    }
    void TearDown() override {
        // The environment is destroyed while g_pEnvironment still holds its address, and the
        // pointer is cleared straight after so that it does not dangle into the next test.
        env_.reset();
        g_pEnvironment = nullptr;
        WorldFileTest::TearDown();
    }
    // Loads one written text in place of the last. The text is copied into the fixture because
    // callers pass a temporary, and the cursor needs a buffer that stands still through the whole
    // parse.
    void Read(const std::string& text) {
        text_ = text;
        const char* cursor = text_.c_str();
        // One environment serves a hundred reads in a row, so the instances of the previous
        // version have to go before the same names are read again.
        env_->ResetOnShutDown();
        EXPECT_EQ(env_->Read(&cursor, text_.c_str() + text_.size(), nullptr, nullptr, nullptr, 0), 1);
    }
    CEnvInstance* Find(const char* name) const { return env_->FindInstance(name); }

    std::unique_ptr<CEnvironment> env_;
    std::string text_;
};

// The description is parsed once and written at every version. Each conditional below names the
// first version that carries a field, and after the colon the value an instance has when the field
// is not in the text.
TEST_F(EnvDescriptionTest, EveryVersionReadsBackAsTheDescribedWorld) {
    envdesc::Description rooms;
    std::string error;
    ASSERT_TRUE(envdesc::Parse(kRooms, rooms, error)) << error;
    for (int v = 0; v <= 99; ++v) {
        SCOPED_TRACE(v);
        Read(envdesc::Write(rooms, v));
        EXPECT_EQ(env_->GetFileVersion(), v);
        CEnvInstance* roomA = Find("roomA");
        CEnvInstance* stand = Find("stand");
        CEnvInstance* crate = Find("crate");
        CEnvInstance* lamp = Find("lamp");
        // An assert, because the pointers are dereferenced below. A missing instance ends the
        // whole test, not just this version.
        ASSERT_TRUE(roomA != nullptr && Find("roomB") != nullptr && stand != nullptr && crate != nullptr &&
                    lamp != nullptr);
        EXPECT_EQ(stand->kind, v >= 1 ? 2 : 0);
        EXPECT_EQ(stand->parent, roomA);
        EXPECT_EQ(crate->parent, stand);
        // The parent is kept at every version but the link mode only from 76, so an older text
        // leaves the crate under the stand with an absolute placement.
        EXPECT_EQ(crate->linkMode, v >= 76 ? 1 : TRANSFORMMODE_ABSOLUTE);
        EXPECT_FLOAT_EQ(stand->scale.x, v >= 37 ? 2.0f : 1.0f);
        EXPECT_EQ(stand->renderInfo.bucketBias, v >= 67 ? 3 : 0);
        // "lights 2 3 5" is a count and then two ids, so the count is 2.
        EXPECT_EQ(crate->activeLightCount, 2);
        EXPECT_EQ(crate->shrubList, v >= 52 ? 6 : -1);
        // The lamp's flags are 0x400002; only the 0x2 bit is compared here.
        EXPECT_EQ(lamp->flags & 0x2u, v >= 10 ? 0x2u : 0u);
        const CEnvInstance* sign = Find("sign");
        ASSERT_NE(sign, nullptr);
        // The effect stands behind the trailing speed and the render-info block in the sign's
        // line, so a 5 here also shows that both were stepped over by the right amount.
        EXPECT_EQ(sign->renderInfo.effectIndex, v >= 10 ? 5u : 0xFFFFFFFFu);
        EXPECT_EQ(lamp->renderFlags, v >= 89 ? 9u : 0u);
        // Comparing two truth values checks both sides: the block must exist from 51 on and must
        // be absent before.
        ASSERT_EQ(lamp->damage != nullptr, v >= 51);
        if (lamp->damage != nullptr) {
            EXPECT_FLOAT_EQ(lamp->damage->health, 40.0f);
            // Versions 51 to 58 have a damage block without light and sounds, so there the
            // reader's "none" values, 255 and -1, have to stand.
            EXPECT_EQ(lamp->damage->light, v >= 59 ? 2 : 255);
            EXPECT_EQ(lamp->damage->soundOn, v >= 59 ? 5 : -1);
        }
        ASSERT_NE(roomA->zone, nullptr);
        // The portal line names roomA first, so the portal hangs in roomA's zone with roomB as its
        // target.
        ASSERT_EQ(roomA->zone->portalCount, 1);
        const CPortal* door = roomA->zone->portalList;
        EXPECT_EQ(door->target, Find("roomB"));
        if (v >= 42) {
            EXPECT_EQ(door->id, 7);
        }
        // "pairs 1 1 2" is one pair, 1 and 2. The first slot takes the 1; 255 marks an empty slot.
        EXPECT_EQ(door->lightPairs[0], v >= 77 ? 1 : 255);
    }
}

TEST_F(EnvDescriptionTest, TheSectionsAfterThePortalsAreWrittenAsTheyStand) {
    envdesc::Description d;
    std::string error;
    ASSERT_TRUE(envdesc::Parse("instance a Box\nsections\nENDL\n# kept\nENDENVS\n", d, error)) << error;
    const std::string text = envdesc::Write(d, 99);
    // The tail is 5 + 5 + 7 + 8 = 25 characters. The "# kept" line is in it: behind "sections" a
    // hash line is text to carry over, not a comment to drop.
    EXPECT_EQ(text.substr(text.size() - 25), "ENDP\nENDL\n# kept\nENDENVS\n");
    // At version 0 the whole text is compared. An instance given no parent is written under Root,
    // and a placement left out becomes zeros.
    EXPECT_EQ(envdesc::Write(d, 0), "Version 0\nINST a Root 0 Box 0 0 0 0 0 0 0\nENDI\nHLOX\nENDP\nENDL\n# kept\nENDENVS\n");
}

TEST(EnvDescriptionParse, BadDescriptionsAreRefusedWithTheirLine) {
    // Each text has one fault and the whole message is compared, line number included. Counts are
    // checked against what follows: "points 2 0 0 0" promises two points and gives the numbers of
    // one, so the points are reported missing.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"title x\nwidth 3\n", "line 2: unknown item \"width\""},
        {"instance a\n", "line 1: object name is missing"},
        {"instance a Box at 1 2\n", "line 1: position is missing"},
        {"instance a Box at 1 two 3\n", "line 1: position \"two\" is no number"},
        {"instance a Box colour 3\n", "line 1: unknown instance key \"colour\""},
        {"instance a Box lights 99999 1\n", "line 1: lights count 99999 is out of range"},
        {"instance a Box lights 2 1 2.5\n", "line 1: lights \"2.5\" is no number"},
        {"instance a Box parent b link x\n", "line 1: link mode \"x\" is no number"},
        {"portal door 1 a b 1 0 0 0 2 0 0 0\n", "line 1: portal points is missing"},
        {"total 3 4\n", "line 1: \"4\" follows total"},
        // The records after the portals.
        {"waypoint a at 1 2\n", "line 1: at is missing"},
        {"region Yard box\n", "line 1: kind \"box\" is no number"},
        {"emitter smoke 3 colour 1 1 x 1\n", "line 1: colour \"x\" is no number"},
        {"shrub 1 2 3 sway 1\n", "line 1: unknown shrub key \"sway\""},
        {"pane points 2 0 0 0\n", "line 1: points is missing"},
        {"tracer 1 2 3\nsections\nENDL\n", "line 2: a verbatim sections block follows a tracer record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        envdesc::Description d;
        std::string error;
        EXPECT_FALSE(envdesc::Parse(c.text, d, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace envdescriptiontest
