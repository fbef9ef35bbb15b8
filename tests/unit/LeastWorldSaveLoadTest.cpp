// Three levels started headless on their least worlds through the game's own frame: a save made
// through the game's save chain, loaded, saved and loaded again, keeps the mission's objectives
// (count, keys, texts and states), Level07's single distraction record, and the level's own block
// saves back the same bytes each time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoLevelFiles.h"
#include "GameWindowTestSupport.h"
#include "OsTestSupport.h"

#include "Core/Input.h"
#include "objects/HLO.h"
#include "objects/HLOManager.h"
#include "platform/os/Os.h"
#include "shell/Game.h"
#include "shell/GameSystem.h"
#include "shell/InGameFrame.h"
#include "shell/LevelStart.h"
#include "shell/Mission.h"
#include "shell/Shell.h"
#include "shell/StageFlow.h"
#include "shell/StageSequencer.h"
#include "world/RegionManager.h"

namespace least_world_save_load_test {

struct LevelCase {
    const char* name;
    int32_t player;
    int32_t region;  // a region the player stands in at the save, so that the level moves on
    int32_t objectives;
    int32_t distractions;
    size_t block;  // the level's state block, first in the save's chain
};

struct ObjectiveState {
    uint8_t key;
    uint32_t textId;
    uint8_t flags;
    bool operator==(const ObjectiveState&) const = default;
};

std::vector<ObjectiveState> Objectives() {
    std::vector<ObjectiveState> states;
    if (g_pMission == nullptr) return states;
    for (int32_t key = 0; key < 32; ++key) {
        if (const MissionObjective* o = g_pMission->FindObjective(key)) states.push_back({o->key, o->textId, o->flags});
    }
    return states;
}

class LeastWorldSaveLoadTest : public gamewindow::GameWindowTest, public testing::WithParamInterface<LevelCase> {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        namespace fs = std::filesystem;
        const std::string level = GetParam().name;
        if (!fs::exists(demolevelfiles::DemoData() + "/OW_" + level + ".OCT") ||
            !fs::exists(demolevelfiles::LevelFolder() + "/" + level + ".so") ||
            !demolevelfiles::CopyDemoLevelFiles(root_)) {
            GTEST_SKIP() << level << "'s least world or module is not built";
        }
        // The level's own loose files (its strings, height map and map files among them).
        for (const fs::directory_entry& entry : fs::directory_iterator(demolevelfiles::DemoData())) {
            const std::string file = entry.path().filename().string();
            if ((file.rfind("OW_" + level + ".", 0) == 0 || file.rfind(level, 0) == 0) && entry.is_regular_file())
                fs::copy_file(entry.path(), fs::path(root_) / file, fs::copy_options::overwrite_existing);
        }
        g_gameState = GS_IDLE;
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetRequest(SR_NONE);
        levels_ = std::make_unique<ostest::ScopedEnv>("OSTWICK_LEVELS",
                                                      std::optional<std::string>(demolevelfiles::LevelFolder()));
        StartGame();
        g_stageSequencer.ClearStage();
        // The level's campaign row, which a load restarts.
        ASSERT_TRUE(g_stageSequencer.FindStageByName((level + ".dll").c_str(), false));
        g_gameState = GS_STAGESTART;
        StartFrame();
        ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    }
    void TearDown() override {
        levelShutDown();
        GameWindowTest::TearDown();
        levels_.reset();
        g_gameState = GS_IDLE;
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetRequest(SR_NONE);
    }
    static std::vector<uint8_t> Save() {
        EXPECT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
        return std::vector<uint8_t>(g_pGame->saveBuffer, g_pGame->saveBuffer + g_pGame->saveBufferSize);
    }
    // A frame of the level start: the close ends its wait for a key.
    static void StartFrame() {
        plat::PostMessage(g_hMainWindow, plat::WM_CLOSE, 0, 0);
        testing::internal::CaptureStderr();
        gameFrame();
        InputAgeStates();
        testing::internal::GetCapturedStderr();
        plat::Msg msg;
        plat::PeekMessage(msg, true, plat::WM_CLOSE, plat::WM_CLOSE);
    }
    // The game's load: the save read back, the level restarted from it by the frames that follow.
    static void Load(const std::vector<uint8_t>& bytes) {
        ASSERT_LE(bytes.size(), static_cast<size_t>(g_pGame->saveBufferSize));
        std::copy(bytes.begin(), bytes.end(), g_pGame->saveBuffer);
        ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
        for (int i = 0; i < 4 && !(i > 0 && g_gameState == GS_INGAME); ++i) StartFrame();
        ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    }

    std::unique_ptr<ostest::ScopedEnv> levels_;
};

TEST_P(LeastWorldSaveLoadTest, ASaveLoadSaveLoadKeepsTheObjectivesAndTheLevelsState) {
    const LevelCase& c = GetParam();
    // Past the level's opening (Level05's briefing) and its first-frame set-up.
    demolevelfiles::RunSteppedFrames(120, 33);
    // The player stands in the region the level reacts to, and the level moves on a few frames.
    CHLO* player = g_pHLOManager != nullptr ? g_pHLOManager->FindHLO(c.player) : nullptr;
    const _REGION* region = g_pRegionManager != nullptr ? g_pRegionManager->GetRegion(c.region) : nullptr;
    ASSERT_NE(player, nullptr);
    ASSERT_NE(region, nullptr);
    FVEC3 inside = region->sphere.centre;
    inside.y = 0.0f;
    player->SetPosition(&inside, 1);
    demolevelfiles::RunSteppedFrames(10, 33);
    ASSERT_NE(g_pMission, nullptr);
    const std::vector<ObjectiveState> before = Objectives();
    EXPECT_EQ(static_cast<int32_t>(before.size()), c.objectives);
    EXPECT_EQ(g_pMission->distractionCount, c.distractions);

    const std::vector<uint8_t> first = Save();
    demolevelfiles::RunSteppedFrames(5, 33);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Load(first);
        EXPECT_EQ(Objectives(), before);
        EXPECT_EQ(g_pMission->objectiveCount, c.objectives);
        EXPECT_EQ(g_pMission->distractionCount, c.distractions);
        const std::vector<uint8_t> again = Save();
        ASSERT_EQ(again.size(), first.size());
        ASSERT_GE(first.size(), kSaveChainOffset + c.block);
        const auto from = first.begin() + kSaveChainOffset;
        EXPECT_TRUE(std::equal(from, from + static_cast<std::ptrdiff_t>(c.block), again.begin() + kSaveChainOffset));
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LeastWorldSaveLoadTest,
                         testing::Values(LevelCase{"Level05", 60, 23, 4, 0, 144}, LevelCase{"Level07", 151, 22, 9, 1, 180},
                                         LevelCase{"Level08", 184, 4, 5, 0, 240}),
                         [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

}  // namespace least_world_save_load_test
