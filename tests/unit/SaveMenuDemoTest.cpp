// Saves that do not hold what a game writes, loaded from the pause menu of the running demo level
// with the keys a player presses: one whose monitor serves a huge count of features a frame is
// loaded with the count put back and plays on; one whose header counts more buildings than it
// holds is refused whole, and the level plays on where the load was asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Core/DebugMessage.h"
#include "Core/Input.h"
#include "platform/window/Window.h"
#include "DemoLevelWindowTest.h"
#include "OwsaveSupport.h"
#include "ai/DetectionMonitor.h"
#include "objects/HLOGrunt.h"
#include "player/LocalPlayer.h"
#include "player/SaveLoadPrompt.h"
#include "shell/Game.h"
#include "shell/InterfaceMode.h"
#include "shell/GamePause.h"
#include "shell/screens/GuiSetup.h"
#include "shell/gui/GUI.h"
#include "shell/SaveState.h"
#include "shell/StageSequencer.h"

namespace savemenudemotest {

// A key: its scan code (0x100 for extended keys) and its virtual key.
struct Key {
    int code;
    plat::WPARAM virtualKey;
};
constexpr Key kEscape{0x01, 0x1B};
constexpr Key kEnter{0x1C, 0x0D};
constexpr Key kLeft{0x14B, 0x25};
constexpr Key kDown{0x150, 0x28};
constexpr Key kSpace{0x39, 0x20};
// Frames between two keys: the menus' own step.
constexpr int kKeyGap = 25;
// The header's building count; the monitor's features-a-frame word.
constexpr size_t kBuildingCountOffset = 16;
constexpr size_t kFeaturesPerFrameWord = 15;

std::string g_reports;
void Collect(const char* line, void*) { g_reports += std::string(line) + "\n"; }

class SaveMenuDemoTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void TearDown() override {
        SetDebugMessageSink(nullptr, nullptr);
        DemoLevelWindowTest::TearDown();
    }
    // Frames a 30th of a second apart, as a player's.
    static void RunFrames(int count) {
        for (int i = 0; i < count; ++i) {
            g_pGameClock->AdvanceMs(33);
            g_pRealClock->AdvanceMs(33);
            gameFrame();
            InputAgeStates();
        }
    }
    // A key down for two frames and up, then the menus' gap.
    static void Press(const Key& key) {
        const plat::LPARAM param =
            static_cast<plat::LPARAM>(key.code & 0xFF) << 16 | (key.code & 0x100 ? 1 << 24 : 0) | 1;
        InputHandleMessage(plat::WM_KEYDOWN, key.virtualKey, param);
        if (key.virtualKey == 0x0D || key.virtualKey == 0x1B) InputHandleMessage(plat::WM_CHAR, key.virtualKey, param);
        RunFrames(2);
        InputHandleMessage(plat::WM_KEYUP, key.virtualKey, param | static_cast<plat::LPARAM>(3u << 30));
        RunFrames(kKeyGap);
    }
    // Escape, Save game, a new save's row, its name, saved, back in the level: the file written.
    static std::string SaveThroughThePauseMenu() {
        const std::filesystem::path folder = getSaveFolder();
        std::vector<std::filesystem::path> before;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) before.push_back(entry.path());
        for (const Key& key : {kEscape, kEnter, kEnter, kEnter, kEscape}) Press(key);
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".sav" &&
                std::find(before.begin(), before.end(), entry.path()) == before.end())
                return entry.path().string();
        return {};
    }
    // From the pause menu's Load game: the newest save, the question, Yes; a loaded level waits
    // for a key.
    static void LoadFromThePauseMenu() {
        for (const Key& key : {kEnter, kEnter, kLeft, kEnter}) Press(key);
        RunFrames(10);
        Press(kSpace);
    }
    static std::vector<uint8_t> Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(SaveMenuDemoTest, SavesNoGameWritesAreBoundedOrRefusedWholeFromThePauseMenu) {
    // The game's own screens: the pause menu, the saved games, the name and the question.
    for (const char* name : {"OW_FrontEnd.gui", "Notebook.gui", "OW_Ingame.gui", "OW_Loading.gui", "OW_PC.gui"})
        std::filesystem::copy_file(demolevelfiles::DemoData() + "/" + name, root_ + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    StartDemoGame();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    // The intro cut-scene plays out first.
    RunFrames(340);
    const std::string path = SaveThroughThePauseMenu();
    ASSERT_FALSE(path.empty()) << "the pause menu wrote no save";
    const std::vector<uint8_t> saved = Read(path);
    ASSERT_EQ(saved.size(), kSaveFileSize);
    ByteReader header(saved.data(), saved.size());
    const SaveHeader counts = ReadSaveHeaderFields(header);
    ASSERT_EQ(counts.hloCounts.perType[HLOT_BUILDING], 1) << "the demo yard's hut";
    // owsave reads it as the game wrote it: the seat table the game holds, the monitor's words.
    int status = -1;
    const std::string dump = owsavetest::Dump(saved, path + ".copy", "--ai", status);
    if (!dump.empty()) {
        EXPECT_EQ(status, 0) << dump;
        EXPECT_EQ(owsavetest::SeatSection(dump), owsavetest::SeatSectionOf(*g_pSeatTable));
        EXPECT_NE(dump.find("  featuresPerFrame         1\n  targetsPerFrame          1\n"), std::string::npos) << dump;
    }
    size_t records = 0;
    ASSERT_TRUE(FindSavedObjectRecords(saved.data(), saved.size(), counts.hloCounts, kSaveChainOffset,
                                       kSaveChainOffset + 4096, &records));
    size_t monitor = records;
    for (int32_t type : kSavedHLOTypes) monitor += size_t{counts.hloCounts.perType[type]} * HLORecordSize(type);
    SetDebugMessageSink(&Collect, nullptr);

    // Twelve buildings counted, one held: refused whole; the level is not started again.
    std::vector<uint8_t> miscounted = saved;
    miscounted[kBuildingCountOffset] = 12;
    Write(path, miscounted);
    CHLO* const player = g_localPlayers[0].controlledUnit;
    ASSERT_NE(player, nullptr);
    g_reports.clear();
    Press(kEscape);
    Press(kDown);
    LoadFromThePauseMenu();
    EXPECT_NE(g_reports.find("its header's object counts do not match its object records"), std::string::npos)
        << g_reports;
    EXPECT_EQ(g_gameState, GS_INGAME);
    EXPECT_EQ(g_localPlayers[0].controlledUnit, player) << "the level plays on, not started again";
    EXPECT_EQ(g_pGame->loadPending, 0);
    EXPECT_EQ(g_stageSequencer.GetRequest(), SR_NONE);
    EXPECT_EQ(Read(path), miscounted) << "the file is left as it is";
    ASSERT_NE(g_pGUI, nullptr);
    EXPECT_EQ(g_pGUI->GetCurrentScreen(), g_gameScreens.pause) << "back in the pause menu it was asked from";
    EXPECT_EQ(isGamePaused(), 1);

    // Two billion features a frame, tried from the same menu: loaded with one, and the frames go on.
    std::vector<uint8_t> hungry = saved;
    const size_t word = monitor + kFeaturesPerFrameWord * 4;
    for (int i = 0; i < 4; ++i) hungry[word + i] = static_cast<uint8_t>(0x7FFFFFFFu >> (8 * i));
    Write(path, hungry);
    g_reports.clear();
    LoadFromThePauseMenu();
    EXPECT_NE(g_reports.find("the monitor's featuresPerFrame 2147483647 is put back to 1"), std::string::npos)
        << g_reports;
    ASSERT_NE(g_pDetectionMonitor, nullptr);
    EXPECT_EQ(g_pDetectionMonitor->perFrame[CDetectionMonitor::FEATURES], 1u);
    EXPECT_EQ(g_gameState, GS_INGAME);
    RunFrames(10);
}

}  // namespace savemenudemotest
