// Resource lists and animation sets in the running game, headless through the game's own frame
// on a copy of the demo data: "Data\Demo.loa" picked in the start-level chooser starts the demo
// world with its two bindings and no level module; a list whose ANIM fails goes back to the front
// end with the report; the demo level binds its sets without a "Bad anim" report, the level
// shut-down empties the slots and a restart of the same level keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "Core/Hash.h"
#include "Core/Input.h"
#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "FileTestSupport.h"
#include "GameWindowTestSupport.h"
#include "OsTestSupport.h"
#include "media/anim/AnimManager.h"
#include "media/anim/TmKeyAnim.h"
#include "media/anim/TmKeyAnimManager.h"
#include "platform/dialog/DialogAutomation.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "player/AnimSlots.h"
#include "player/LevelTable.h"
#include "player/script/ScriptLevelState.h"
#include "shell/LevelStart.h"
#include "shell/Shell.h"
#include "shell/StageFlow.h"
#include "shell/StageSequencer.h"
#include "world/Environment.h"

namespace resourcelistlevelstarttest {

class ResourceListLevelStartTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void SetUp() override {
        DemoLevelWindowTest::SetUp();
        if (IsSkipped()) return;
        UseLevelFolder();
        StartGame();
    }
    // The stage start of the frame with no stage current: the chooser's scripted pick starts it;
    // the wait for a key at the end of the level start ends on a pending close.
    static void StartPicked(const std::string& pick) {
        ASSERT_TRUE(plat::SetDialogScript("103 select 1000 " + pick + "\n103 ok\n"));
        g_stageSequencer.ClearStage();
        StageStartFrame();
    }
    static CAnim* Slot(const char* name) { return GetSlotAnim(FindAnimSlot(name)); }

};

TEST_F(ResourceListLevelStartTest, TheChosenDemoListStartsTheDemoWorldWithItsBindings) {
    const std::vector<std::string> offered = listStartLevels();
    EXPECT_NE(std::find(offered.begin(), offered.end(), "Data\\Demo.loa"), offered.end());
    filetest::ReportCatcher reports;
    StartPicked("Data\\Demo.loa");
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    EXPECT_EQ(g_pLevelTable, nullptr) << "no level module runs";
    ASSERT_NE(g_pEnvironment, nullptr);
    EXPECT_NE(g_pEnvironment->FindInstance("Yard"), nullptr) << "the demo world";
    EXPECT_EQ(CountFilledAnimSlots(), 2);
    ASSERT_NE(Slot("STANDING_PATROL_STANCE_WITH_PISTOL"), nullptr);
    EXPECT_EQ(Slot("STANDING_PATROL_STANCE_WITH_PISTOL")->nameHash, AnimNameHash("Idle.prs"));
    EXPECT_EQ(Slot("STANDING_WALK_WITH_PISTOL")->nameHash, AnimNameHash("Walk.prs"));
    for (const char* face : {"Blink", "Nod", "Talk"})
        EXPECT_NE(g_pTmKeyAnimManager->FindAnim(CalcHashNoCase(face)), nullptr) << face << ", the included list's too";
    EXPECT_FALSE(reports.Contains("Bad anim")) << reports.lines.size();
    demolevelfiles::RunSteppedFrames(30, 20);
    EXPECT_EQ(g_gameState, GS_INGAME);
    levelShutDown();
    EXPECT_EQ(CountFilledAnimSlots(), 0) << "the level shut-down empties the slots";
}

TEST_F(ResourceListLevelStartTest, AListWhoseAnimFailsGoesBackToTheFrontEnd) {
    std::ofstream(root_ + "/Data/Broken.loa") << "BEGIN\nENVIRONMENT Demo.env\nANIM SIT NoSuchFile.prs\nEND\n";
    filetest::ReportCatcher reports;
    StartPicked("Data\\Broken.loa");
    EXPECT_TRUE(reports.Contains("Bad anim: 'NoSuchFile.prs'"));
    EXPECT_TRUE(reports.Contains("its resource list could not be read"));
    EXPECT_EQ(g_gameState, GS_STAGESTART);
    EXPECT_EQ(g_stageSequencer.GetCurrentIndex(), CStageSequencer::kFrontEndRow);
    EXPECT_EQ(Slot("SIT"), nullptr);
}

// The demo level (standing in as LevelA, a stage a restart can go back to) binds its standard and
// dog sets from the demo data's files with no "Bad anim"; a restart from the pause menu keeps
// every slot, another level's start does not.
TEST_F(ResourceListLevelStartTest, TheDemoLevelsSetsBindAndARestartKeepsThem) {
    const std::string levels = root_ + "/levels";
    std::filesystem::create_directories(levels);
    std::filesystem::copy_file(demolevelfiles::LevelFolder() + "/Demo.so", levels + "/LevelA.so");
    ostest::ScopedEnv demoAsLevelA("OSTWICK_LEVELS", levels);
    filetest::ReportCatcher reports;
    ASSERT_TRUE(g_stageSequencer.FindStageByName("LevelA.dll", false));
    StageStartFrame();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    EXPECT_FALSE(reports.Contains("Bad anim")) << "every file of the demo's sets is in the demo data";
    EXPECT_FALSE(reports.Contains("twice"));
    EXPECT_NE(Slot("DOG_BARKING"), nullptr);
    EXPECT_NE(Slot("KNEELING_RELOAD_SMG"), nullptr);
    ASSERT_NE(g_pTmKeyAnimManager->GetAnim(1), nullptr);
    EXPECT_EQ(g_pTmKeyAnimManager->GetAnim(1)->nameHash, CalcHashNoCase("FaceTalkDefault"));
    const int32_t filled = CountFilledAnimSlots();
    CAnim* walk = Slot("STANDING_WALK_WITH_PISTOL");
    demolevelfiles::RunSteppedFrames(5, 20);

    g_stageSequencer.RestartStage(false);
    EXPECT_EQ(LevelAnimsKept(), 1);
    demolevelfiles::RunSteppedFrames(1, 20);
    StageStartFrame();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    EXPECT_EQ(CountFilledAnimSlots(), filled) << "the restart keeps the bindings";
    EXPECT_EQ(Slot("STANDING_WALK_WITH_PISTOL"), walk);
    EXPECT_FALSE(reports.Contains("twice")) << "the rows returned at once";
}

}  // namespace resourcelistlevelstarttest
