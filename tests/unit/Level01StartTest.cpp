// Level01 started through the game's frame on its built least world (the level's catalogue
// stage copied loose into the test's folder): the files its start reads are all there (no
// "Couldn't open": the animation sets it binds are made for it), its map sheet is read into the
// mission and its ladder is registered, switched off by the level's start.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "OsTestSupport.h"
#include "objects/HLO.h"
#include "objects/HLOManager.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "render/SpriteRender.h"
#include "shell/Game.h"
#include "shell/LevelStart.h"
#include "shell/Mission.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"
#include "world/LadderList.h"

namespace level01starttest {

class Level01StartTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void SetUp() override {
        DemoLevelWindowTest::SetUp();
        if (IsSkipped()) return;
        namespace fs = std::filesystem;
        const fs::path stage = fs::path(plat::ProgramDirectory()) / ".." / "data" / "level-Level01-stage";
        if (!fs::exists(stage / "OW_Level01.env") || !fs::exists(demolevelfiles::LevelFolder() + "/Level01.so")) {
            GTEST_SKIP() << "Level01's least world is not built";
        }
        fs::copy(stage, root_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        UseLevelFolder();
        StartGame();
    }

    // Starts Level01 through the frame; the start's reports are kept.
    bool StartLevel01() {
        reports_ = StartNamedLevel("Level01.dll");
        return g_gameState == GS_INGAME;
    }

    std::string reports_;
};

TEST_F(Level01StartTest, ItsFilesMapSheetAndLadderAreThere) {
    ASSERT_TRUE(StartLevel01()) << GetLevelStartFailure() << "\n" << reports_;
    EXPECT_EQ(reports_.find("Couldn't open"), std::string::npos) << reports_;

    ASSERT_NE(g_pMission, nullptr);
    ASSERT_NE(g_pMission->mapImage, nullptr);
    EXPECT_EQ(g_pMission->mapImage->GetSpriteCount(), 1);

    // The level switches its ladder (object 216) off on its first frame; the row found it.
    demolevelfiles::RunSteppedFrames(5, 33);
    const CHLO* ladder = g_pHLOManager ? g_pHLOManager->GetHLO(216) : nullptr;
    ASSERT_NE(ladder, nullptr);
    ASSERT_NE(g_pLadderList, nullptr);
    int owned = -1;
    for (int i = 0; i < g_pLadderList->GetCount(); ++i) {
        if (g_pLadderList->Get(i).owner == ladder) owned = i;
    }
    ASSERT_GE(owned, 0);
    EXPECT_NE(g_pLadderList->Get(owned).flags & LADDER_OFF, 0u);
}

}  // namespace level01starttest
