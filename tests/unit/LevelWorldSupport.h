// A built level started headless on its least world through the game's own frame, on its row of
// the campaign (a save names the row it was made on), with the game's save chain and the game's
// load (the restart the load asks for, run by the frames that follow).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "OsTestSupport.h"
#include "objects/HLO.h"
#include "objects/HLOManager.h"
#include "shell/Game.h"
#include "shell/GameSystem.h"
#include "shell/Mission.h"
#include "shell/StageFlow.h"

namespace levelworld {

struct ObjectiveRecord {
    uint8_t key;
    uint32_t textId;
    uint8_t flags;
    bool operator==(const ObjectiveRecord&) const = default;
};

class LevelWorldTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void TearDown() override {
        levels_.reset();
        DemoLevelWindowTest::TearDown();
    }

    // Copies the level's own files (catalogue, world, texts, cache, banks) beside the demo's;
    // false, copying nothing, when its world or module is not built.
    bool CopyLevelFiles(const std::string& level) {
        namespace fs = std::filesystem;
        const std::string data = demolevelfiles::DemoData();
        std::string lower = level;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!fs::exists(data + "/" + lower + ".dat") || !fs::exists(data + "/OW_" + level + ".OCT") ||
            !fs::exists(demolevelfiles::LevelFolder() + "/" + level + ".so")) {
            return false;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(data)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() &&
                (name.rfind("OW_" + level + ".", 0) == 0 || name.rfind(level, 0) == 0 || name == lower + ".dat")) {
                fs::copy_file(entry.path(), fs::path(root_) / name, fs::copy_options::overwrite_existing);
            }
        }
        levels_ = std::make_unique<ostest::ScopedEnv>("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
        return true;
    }

    // A new game, then the level's campaign row started through the frame.
    void StartLevel(const std::string& level) {
        StartGame();
        ASSERT_TRUE(g_stageSequencer.FindStageByName((level + ".dll").c_str(), false));
        StageStartFrame();
        ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    }
    static void RunFrames(int count) { demolevelfiles::RunSteppedFrames(count, 33); }

    // The mission's objectives in key order.
    static std::vector<ObjectiveRecord> Objectives() {
        std::vector<ObjectiveRecord> list;
        for (const MissionObjective* o = g_pMission->objectives; o != nullptr; o = o->next)
            list.push_back({o->key, o->textId, o->flags});
        std::sort(list.begin(), list.end(), [](const ObjectiveRecord& a, const ObjectiveRecord& b) { return a.key < b.key; });
        return list;
    }
    static FVEC3 Position(int32_t id) {
        FVEC3 at{};
        const CHLO* hlo = g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(id) : nullptr;
        if (hlo != nullptr) hlo->GetPosition(&at);
        return at;
    }

    // The game's save into its buffer, and a copy of it.
    static std::vector<uint8_t> Save() {
        EXPECT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
        return std::vector<uint8_t>(g_pGame->saveBuffer, g_pGame->saveBuffer + g_pGame->saveBufferSize);
    }
    // The game's load of the save in its buffer: the level is restarted from it by the frames that
    // follow, as after a load from the front end.
    static void Load() {
        ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
        for (int i = 0; i < 4 && !(i > 0 && g_gameState == GS_INGAME); ++i) FrameEndingTheWait();
        ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    }

private:
    std::unique_ptr<ostest::ScopedEnv> levels_;
};

}  // namespace levelworld
