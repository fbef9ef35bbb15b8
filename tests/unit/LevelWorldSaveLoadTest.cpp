// The station, the airfield and the town on their built worlds in the game's frame: each level's
// mission (its objectives, their keys, texts and states, the current one) and its own flag words
// come back unchanged through a save, a load, a second save and a second load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoLevelWindowTest.h"
#include "OsTestSupport.h"
#include "player/script/LevelModule.h"
#include "shell/Game.h"
#include "shell/GameSystem.h"
#include "shell/Mission.h"
#include "shell/StageFlow.h"

namespace levelworldsaveloadtest {

// A level, its objective count and the byte offsets in its state block of the words the test
// follows (flag words; the town's also its crowd stage and control flags).
struct LevelCase {
    const char* name;
    int objectives;
    std::vector<size_t> flagWordOffsets;
};

const LevelCase kLevels[] = {
    {"Level16", 5, {128, 132, 136, 140, 184}},
    {"Level20", 8, {88, 92, 96, 112}},
    {"Level17", 3, {256, 548, 572, 576}},
};

struct ObjectiveRecord {
    uint8_t key;
    uint32_t textId;
    uint8_t flags;
    bool operator==(const ObjectiveRecord&) const = default;
};

class LevelWorldSaveLoadTest : public demolevelfiles::DemoLevelWindowTest,
                               public testing::WithParamInterface<LevelCase> {
protected:
    void SetUp() override {
        DemoLevelWindowTest::SetUp();
        if (IsSkipped()) return;
        namespace fs = std::filesystem;
        const std::string data = demolevelfiles::DemoData();
        const std::string level = GetParam().name;
        std::string lower = level;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!fs::exists(data + "/" + lower + ".dat") || !fs::exists(demolevelfiles::LevelFolder() + "/" + level + ".so"))
            GTEST_SKIP() << level << "'s world or module is not built";
        // The level's own files beside the demo's: its catalogue, world, texts, cache and banks.
        for (const fs::directory_entry& entry : fs::directory_iterator(data)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("OW_" + level, 0) == 0 || name.rfind(level, 0) == 0 || name == lower + ".dat") {
                fs::copy_file(entry.path(), fs::path(root_) / name, fs::copy_options::overwrite_existing);
            }
        }
        levels_ = std::make_unique<ostest::ScopedEnv>("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    }
    void TearDown() override {
        levels_.reset();
        DemoLevelWindowTest::TearDown();
    }
    static void RunFrames(int count) { demolevelfiles::RunSteppedFrames(count, 33); }
    // The stage start the current stage asks for, as the game's frame runs it; the level start's
    // wait for a key ends on a pending close.
    static void RunLevelStart() {
        g_gameState = GS_STAGESTART;
        plat::PostMessage(g_hMainWindow, plat::WM_CLOSE, 0, 0);
        testing::internal::CaptureStderr();
        gameFrame();
        testing::internal::GetCapturedStderr();
        plat::Msg msg;
        plat::PeekMessage(msg, true, plat::WM_CLOSE, plat::WM_CLOSE);
    }
    static std::vector<ObjectiveRecord> Objectives() {
        std::vector<ObjectiveRecord> list;
        for (const MissionObjective* o = g_pMission->objectives; o != nullptr; o = o->next)
            list.push_back({o->key, o->textId, o->flags});
        std::sort(list.begin(), list.end(), [](const ObjectiveRecord& a, const ObjectiveRecord& b) { return a.key < b.key; });
        return list;
    }
    static std::vector<uint8_t> Save() {
        EXPECT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
        return std::vector<uint8_t>(g_pGame->saveBuffer, g_pGame->saveBuffer + g_pGame->saveBufferSize);
    }
    static std::vector<int32_t> FlagWords(const std::vector<uint8_t>& save) {
        std::vector<int32_t> words;
        for (size_t offset : GetParam().flagWordOffsets) {
            int32_t word = 0;
            std::memcpy(&word, save.data() + kSaveChainOffset + offset, sizeof word);
            words.push_back(word);
        }
        return words;
    }
    static void Load() {
        levelShutDown();
        ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
        RunLevelStart();
        ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
        RunFrames(2);
    }

    std::unique_ptr<ostest::ScopedEnv> levels_;
};

TEST_P(LevelWorldSaveLoadTest, TheMissionAndTheLevelsStateSurviveTwoSavesAndLoads) {
    const LevelCase& level = GetParam();
    StartGame();
    // The level's row of the campaign, as the game plays it: a save names the row it was made on.
    ASSERT_TRUE(g_stageSequencer.FindStageByName((std::string(level.name) + ".dll").c_str(), false));
    RunLevelStart();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    RunFrames(5);
    ASSERT_NE(g_pMission, nullptr);
    ASSERT_EQ(g_pMission->objectiveCount, level.objectives);
    // The first objective done and the second shown: states that differ from a fresh start's.
    GetGameFuncs()->MissionCompleteObjective(0);
    GetGameFuncs()->MissionShowObjective(1, 1);
    RunFrames(2);
    const std::vector<ObjectiveRecord> before = Objectives();
    ASSERT_EQ(before.size(), static_cast<size_t>(level.objectives));
    const uint32_t current = g_pMission->currentObjective != nullptr ? g_pMission->currentObjective->textId : 0;
    const std::vector<uint8_t> first = Save();
    const std::vector<int32_t> flags = FlagWords(first);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 2) {
            const std::vector<uint8_t> second = Save();
            // The mission block: stage, outcome, name and the objectives' states the same; only
            // the count of saves made goes up by the second save.
            constexpr size_t kSavesCount = kMissionBlockOffset + 8;
            EXPECT_TRUE(std::equal(first.begin() + kMissionBlockOffset, first.begin() + kSavesCount,
                                   second.begin() + kMissionBlockOffset));
            EXPECT_EQ(second[kSavesCount], first[kSavesCount] + 1);
            EXPECT_TRUE(std::equal(first.begin() + kSavesCount + 1, first.begin() + kSaveChainOffset,
                                   second.begin() + kSavesCount + 1));
            EXPECT_EQ(FlagWords(second), flags);
        }
        Load();
        EXPECT_EQ(g_pMission->objectiveCount, level.objectives);
        EXPECT_EQ(Objectives(), before);
        ASSERT_NE(g_pMission->currentObjective, nullptr);
        EXPECT_EQ(g_pMission->currentObjective->textId, current);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelWorldSaveLoadTest, testing::ValuesIn(kLevels),
                         [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

}  // namespace levelworldsaveloadtest
