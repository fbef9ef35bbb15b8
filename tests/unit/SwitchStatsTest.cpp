// The switch-kind table "Switches.txt". Texts are written here from the table's columns.
#include <gtest/gtest.h>

#include "GameStateTestSupport.h"

#include "world/SwitchStats.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The end pointer bounds the text, so the loader is given its length and need not rely on a
// terminator.
int LoadSwitchText(const std::string& text)
{
    return loadSwitchStats(text.c_str(), text.c_str() + text.size(), 19);
}

class SwitchStatsTest : public ::testing::Test {
protected:
    ~SwitchStatsTest() override { FreeSwitchStats(); }
};

}  // namespace

TEST_F(SwitchStatsTest, ReadsEveryColumn)
{
    gamestate::ReportCatcher reports;
    // The rows mix a CRLF ending, a plain line feed, an empty line that adds no kind, and a last
    // row without any line ending.
    EXPECT_EQ(LoadSwitchText("Lever,LeverOff,LeverOn,0,10.5,0,0,0,-45,0.75\r\n"
                             "Panel,NONE,PanelLit,1,2,3,4,5,6,0\n"
                             "\n"
                             "lever,A,B,0,0,0,0,0,0,2"),
              1);
    EXPECT_TRUE(reports.lines.empty());
    ASSERT_EQ(GetSwitchStatsCount(), 3) << "a last line without its line feed is read too";
    const SwitchStats* lever = findSwitchStats("Lever");
    ASSERT_NE(lever, nullptr);
    // The type number passed to the loader is stored with each kind.
    EXPECT_EQ(lever->statsType, 19);
    EXPECT_STREQ(lever->offModel, "LeverOff");
    EXPECT_STREQ(lever->onModel, "LeverOn");
    EXPECT_FLOAT_EQ(lever->positionOffset.y, 10.5f);
    EXPECT_FLOAT_EQ(lever->rotationOffset.z, -45.0f);
    EXPECT_EQ(lever->duration, 750);
    const SwitchStats* panel = findSwitchStats("Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(panel->offModel, "NONE");
    EXPECT_EQ(panel->duration, 0);
    // "Lever" and "lever" are separate kinds with 750 and 2000 ms.
    EXPECT_EQ(findSwitchStats("lever")->duration, 2000) << "kind names keep their case";
    EXPECT_EQ(findSwitchStats("Door"), nullptr);
    EXPECT_EQ(GetSwitchStats(3), nullptr);

    // A new file replaces the kinds.
    LoadSwitchText("Button,B0,B1,0,0,0,0,0,0,1\n");
    EXPECT_EQ(GetSwitchStatsCount(), 1);
    EXPECT_EQ(findSwitchStats("Lever"), nullptr);
}

TEST_F(SwitchStatsTest, LongNamesShortLinesAndBadDurations)
{
    gamestate::ReportCatcher reports;
    // Both names exceed their limits, 40 characters against 34 and 50 against 44. They are cut to
    // fit and reported, and the row is kept.
    const std::string longOff(40, 'x');
    const std::string longOn(50, 'y');
    LoadSwitchText("Big," + longOff + "," + longOn + ",0,0,0,0,0,0,1\n"
                   "Short,A,B,1\n"
                   "Huge,A,B,0,0,0,0,0,0,1e30\n"
                   "Quote,It's,B,0,0,0,0,0,0,1\n");
    ASSERT_EQ(GetSwitchStatsCount(), 4);
    const SwitchStats* big = findSwitchStats("Big");
    EXPECT_EQ(std::strlen(big->offModel), 34u);
    EXPECT_EQ(std::strlen(big->onModel), 44u);
    EXPECT_EQ(big->duration, 1000);
    EXPECT_FLOAT_EQ(findSwitchStats("Short")->positionOffset.x, 1.0f);
    // The row ends after the x offset, so the missing values read as 0, the duration included.
    EXPECT_EQ(findSwitchStats("Short")->duration, 0);
    // 1e30 seconds cannot be held as milliseconds in an integer, so the duration falls back to 0
    // and is reported.
    EXPECT_EQ(findSwitchStats("Huge")->duration, 0);
    // An apostrophe ends the name, but the columns after it still load.
    EXPECT_STREQ(findSwitchStats("Quote")->offModel, "It");
    EXPECT_TRUE(reports.Contains("off model"));
    EXPECT_TRUE(reports.Contains("on model"));
    EXPECT_TRUE(reports.Contains("4 of 10 values"));
    EXPECT_TRUE(reports.Contains("duration"));

    // Cut after every character: nothing is read past the end.
    const std::string whole = "Lever,LeverOff,LeverOn,0,10.5,0,0,0,-45,0.75\nPanel,NONE,P,1,2,3,4,5,6,0\n";
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        // The vector holds exactly the cut characters with no terminator after them, so a read
        // past the end would leave its storage, where a memory checker can notice it. A
        // std::string would hide that behind its closing zero.
        std::vector<char> text(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(loadSwitchStats(text.data(), text.data() + cut, 19), 1);
        // A cut row may still count as a kind, but two lines can never give more than two.
        EXPECT_LE(GetSwitchStatsCount(), 2);
    }
}
