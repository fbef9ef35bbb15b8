// owenv switches build and dump: the kinds file written from a readable list is read by the game
// as listed, the game's kinds print back as the same list, and names the file cannot hold are
// refused with their line.
#include <gtest/gtest.h>

#include "tools/owenv/SwitchKindsText.h"
#include "world/SwitchStats.h"

#include <string>
#include <vector>

namespace switchkindstexttest {

// Lever gives every optional part, while Panel leaves out move, turn and seconds, so the expected
// table row shows what stands in for them: zero offsets and a duration of 1.
const char kKinds[] =
    "# the demo's levers\n"
    "switchkind Lever LeverOff LeverOn move 0 10.5 0 turn 0 0 -45 seconds 0.75\n"
    "switchkind Panel NONE PanelLit\n";

class SwitchKindsTextTest : public ::testing::Test {
protected:
    // The kind table is global. Freeing it in the destructor clears it even when a failed ASSERT
    // leaves the test body early.
    ~SwitchKindsTextTest() override { FreeSwitchStats(); }
};

TEST_F(SwitchKindsTextTest, TheGameReadsTheListAndItsKindsPrintBackTheSame) {
    std::vector<envrecords::Record> kinds;
    std::string error;
    ASSERT_TRUE(switchkindstext::Parse(kKinds, kinds, error)) << error;
    const std::string text = switchkindstext::Write(kinds);
    EXPECT_EQ(text, "Lever,LeverOff,LeverOn,0,10.5,0,0,0,-45,0.75\nPanel,NONE,PanelLit,0,0,0,0,0,0,1\n");
    ASSERT_EQ(loadSwitchStats(text.c_str(), text.c_str() + text.size(), 19), 1);
    ASSERT_EQ(GetSwitchStatsCount(), 2);
    const SwitchStats* lever = findSwitchStats("Lever");
    ASSERT_NE(lever, nullptr);
    EXPECT_FLOAT_EQ(lever->positionOffset.y, 10.5f);
    // The file holds seconds and the game whole milliseconds, so 0.75 becomes 750.
    EXPECT_EQ(lever->duration, 750);

    std::vector<envrecords::Record> again;
    // These records come from the loaded table, not from the parsed list, so 750 ms has to print
    // as 0.75 again for the texts to match.
    for (int32_t i = 0; i < GetSwitchStatsCount(); ++i) again.push_back(switchkindstext::FromStats(*GetSwitchStats(i)));
    EXPECT_EQ(switchkindstext::Write(again), text);
    // Parts equal to their defaults are left out of the line, which brings back the short form of
    // Panel.
    EXPECT_EQ(envrecords::RecordLine(again[1]), "switchkind Panel NONE PanelLit\n");
}

TEST(SwitchKindsTextParse, NamesTheFileCannotHoldAreRefused) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"switchkind Lever,Big A B\n", "line 1: name \"Lever,Big\" holds a comma or an apostrophe"},
        {"switchkind Lever A B'\n", "line 1: on \"B'\" holds a comma or an apostrophe"},
        {"\nswitchkind Lever A123456789012345678901234567890123456 B\n",
         "line 2: off model \"A123456789012345678901234567890123456\" is longer than 34"},
        {"switchkind Lever A B seconds x\n", "line 1: seconds \"x\" is no number"},
        {"lever Lever A B\n", "line 1: unknown item \"lever\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<envrecords::Record> kinds;
        std::string error;
        EXPECT_FALSE(switchkindstext::Parse(c.text, kinds, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace switchkindstexttest
