// Level02 on its built world in the game's frame: a load puts the player's soldier back where the
// save found him, although the level's first-frame set-up places him at his start waypoint before
// the game's own objects are restored.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "DemoLevelWindowTest.h"
#include "OsTestSupport.h"
#include "objects/HLO.h"
#include "objects/HLOManager.h"
#include "player/LocalPlayer.h"
#include "shell/Game.h"
#include "shell/GameSystem.h"
#include "shell/StageFlow.h"

namespace level02saveloadtest {

constexpr int32_t kPlayer = 116;

class Level02SaveLoadTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void SetUp() override {
        DemoLevelWindowTest::SetUp();
        if (IsSkipped()) return;
        namespace fs = std::filesystem;
        const std::string data = demolevelfiles::DemoData();
        if (!fs::exists(data + "/level02.dat") || !fs::exists(demolevelfiles::LevelFolder() + "/Level02.so"))
            GTEST_SKIP() << "Level02's world or module is not built";
        for (const fs::directory_entry& entry : fs::directory_iterator(data)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("OW_Level02", 0) == 0 || name.rfind("Level02", 0) == 0 || name == "level02.dat") {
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
    // The stage start as the game's frame runs it; the level start's wait for a key ends on a
    // pending close.
    static void RunLevelStart() {
        g_gameState = GS_STAGESTART;
        plat::PostMessage(g_hMainWindow, plat::WM_CLOSE, 0, 0);
        testing::internal::CaptureStderr();
        gameFrame();
        testing::internal::GetCapturedStderr();
        plat::Msg msg;
        plat::PeekMessage(msg, true, plat::WM_CLOSE, plat::WM_CLOSE);
    }
    static FVEC3 Position(int32_t id) {
        FVEC3 at{};
        const CHLO* hlo = g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(id) : nullptr;
        if (hlo != nullptr) hlo->GetPosition(&at);
        return at;
    }

    std::unique_ptr<ostest::ScopedEnv> levels_;
};

TEST_F(Level02SaveLoadTest, ALoadPutsThePlayerWhereTheSaveFoundHimNotAtHisStartWaypoint) {
    StartGame();
    ASSERT_TRUE(g_stageSequencer.FindStageByName("Level02.dll", false));
    RunLevelStart();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    RunFrames(5);
    CHLO* player = g_pHLOManager->GetHLO(kPlayer);
    ASSERT_NE(player, nullptr);
    const FVEC3 start = Position(kPlayer);
    // By the generator's lever, where the save-and-load play-through saves.
    const FVEC3 moved{0.0f, start.y, -80.0f};
    player->SetPosition(&moved, 1);
    RunFrames(5);
    const FVEC3 saved = Position(kPlayer);
    ASSERT_GT(std::fabs(saved.z - start.z), 400.0f);
    ASSERT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);

    levelShutDown();
    ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
    RunLevelStart();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    RunFrames(2);
    const FVEC3 loaded = Position(kPlayer);
    EXPECT_NEAR(loaded.x, saved.x, 1.0f);
    EXPECT_NEAR(loaded.z, saved.z, 1.0f);
}

}  // namespace level02saveloadtest
