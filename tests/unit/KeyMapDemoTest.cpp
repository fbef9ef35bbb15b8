// The developer key map in the running demo level, headless, through the game's own frame: the
// mappings come from the file OSTWICK_KEYMAP names when the game starts, and keys typed into the
// window fire them in the in-game frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/EventLog.h"
#include "Core/Input.h"
#include "Core/Locale.h"
#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "GameWindowTestSupport.h"
#include "OsTestSupport.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "platform/window/Window.h"
#include "player/LocalPlayer.h"
#include "player/camera/KeyMap.h"
#include "shell/GameSystem.h"
#include "shell/InGameFrame.h"
#include "shell/LevelStart.h"
#include "shell/Shell.h"
#include "shell/StageFlow.h"
#include "shell/StageSequencer.h"

namespace keymapdemotest {

constexpr int kF10 = 68;
constexpr int kF9 = 67;
constexpr int kF8 = 66;
constexpr int kK = 37;
constexpr int kLeftCtrl = 29;

std::string g_reports;
void Collect(const char* line, void*) { g_reports += std::string(line) + "\n"; }

class KeyMapDemoTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void TearDown() override {
        SetDebugMessageSink(nullptr, nullptr);
        DemoLevelWindowTest::TearDown();
        EventLogReset();
    }
    static void RunFrames(int count) {
        for (int i = 0; i < count; ++i) {
            gameFrame();
            InputAgeStates();
        }
    }
    static void Key(int code, bool down) {
        InputHandleMessage(down ? plat::WM_KEYDOWN : plat::WM_KEYUP, 0, static_cast<plat::LPARAM>(code) << 16 | 1);
    }
    // Down for one frame, then up.
    static void Tap(int code) {
        Key(code, true);
        RunFrames(1);
        Key(code, false);
        RunFrames(1);
    }
    void StartDemo() {
        StartGame();
        StartNamedLevel();
    }
};

TEST_F(KeyMapDemoTest, TheDevelopersKeysStepTheClockAndThrowTheHeldItemInTheRunningGame) {
    const std::string keys = (std::filesystem::path(root_) / "keys.txt").string();
    {
        std::ofstream out(keys);
        out << "faster 1 none " << kF10 << " 1 faster\n"
            << "throw 0 " << kLeftCtrl << " " << kK << " 1 throw\n"
            << "weird 1 none " << kF9 << " 7 slower\n"
            << "broken 1 none 600 1 faster\n"
            << "language 1 none " << kF8 << " 1 language\n";
    }
    const std::string log = (std::filesystem::path(root_) / "events.log").string();
    ostest::ScopedEnv logged("OSTWICK_EVENT_LOG", log);
    ostest::ScopedEnv keymap("OSTWICK_KEYMAP", keys);
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    EventLogReset();
    SetDebugMessageSink(&Collect, nullptr);
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    EXPECT_EQ(g_keyMap.count, 4) << "the key code past 511 is skipped";
    EXPECT_EQ(KeyMapDebugOn(), 1);
    RunFrames(3);

    // F10 on its press frame only: one step of 0.025, however long it is held.
    const float scale = g_pGameClock->GetTimeScale();
    Key(kF10, true);
    RunFrames(4);
    Key(kF10, false);
    RunFrames(1);
    EXPECT_FLOAT_EQ(g_pGameClock->GetTimeScale(), scale + 0.025f);
    // F9's mapping has trigger type 7: it never fires and is reported.
    Tap(kF9);
    EXPECT_FLOAT_EQ(g_pGameClock->GetTimeScale(), scale + 0.025f);
    g_pGameClock->SetTimeScale(scale);

    // F8 goes on to the locale's next language (round to the first after the last); the
    // level's strings are had in it.
    ASSERT_NE(g_pLocale, nullptr);
    const int languages = static_cast<int>(g_pLocale->GetLanguageCount());
    ASSERT_GT(languages, 0);
    Tap(kF8);
    EXPECT_EQ(g_pLocale->GetCurrentLanguage(), 1 % languages);
    EXPECT_GT(g_pLocale->GetStringCount(), 0u);

    // Ctrl+K throws the player's held item: the level is asked (44) and told (4).
    CHLOGrunt* const soldier = AsGrunt(g_localPlayers[0].controlledUnit);
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(soldier->CurrentItem, nullptr) << "the demo soldier holds an item";
    const int32_t item = soldier->CurrentItem->ID;
    Tap(kK);  // without Ctrl: nothing
    EXPECT_NE(soldier->CurrentItem, nullptr);
    Key(kLeftCtrl, true);
    Tap(kK);
    Key(kLeftCtrl, false);
    RunFrames(2);
    EXPECT_TRUE(soldier->CurrentItem == nullptr || soldier->CurrentItem->ID != item);
    SetDebugMessageSink(nullptr, nullptr);
    const std::string& errors = g_reports;
    EXPECT_NE(errors.find("Weirdy action on keymap processing"), std::string::npos);
    EXPECT_NE(errors.find("outside 0..511"), std::string::npos);

    EventLogReset();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    const std::string asked = "event 44 " + std::to_string(soldier->ID) + " " + std::to_string(item);
    const size_t ask = lines.find(asked);
    ASSERT_NE(ask, std::string::npos) << lines.substr(0, 3000);
    const size_t told = lines.find("event 4 " + std::to_string(soldier->ID) + " " + std::to_string(item), ask);
    EXPECT_NE(told, std::string::npos) << lines.substr(ask, 2000);
}

}  // namespace keymapdemotest
