// The contract's mends: a saved level block that the module refuses sends the load back to the
// front end and leaves the save file alone; nothing of an unloaded module stays reachable (its
// timers, the tables it handed the game); the level's debug text stays within its buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Core/Input.h"
#include "Core/MemBuffers.h"
#include "GameStateTestSupport.h"
#include "GameWindowTestSupport.h"
#include "OsTestSupport.h"
#include "player/LevelTable.h"
#include "player/SaveLoadPrompt.h"
#include "player/script/LevelModule.h"
#include "player/script/LevelTables.h"
#include "player/script/ScriptLevelState.h"
#include "platform/input/InputScripted.h"
#include "platform/os/Os.h"
#include "render/Primitives.h"
#include "shell/Game.h"
#include "shell/LevelStart.h"
#include "shell/Mission.h"
#include "shell/StageSequencer.h"
#include "shell/TimerPool.h"

namespace {

// Drives the game's own save and load, the level module loader and the timer pool to see what is
// left when a level module refuses its data or goes away. The first fixture runs whole game frames
// and steps the save prompt by hand, with a scratch folder of levels where LevelA.so can be
// swapped between the save and the load. The second loads modules directly from the build's test
// folder and puts a small timer pool of its own in place of the global one. Game state, stage
// sequencer and timer manager are globals, so the fixtures reset them or put them back. The last
// tests need no module and feed the debug-text row and the table readers input at and past their
// limits.
std::string ContractTestLevels() { return plat::ProgramDirectory() + "/../tests/level"; }

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as empty, so
// the test asserts that the save exists before it takes its bytes for the later comparison.
std::vector<char> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- A refused block through the game's own load ----

class RefusedLoadTest : public gamewindow::GameWindowTest {
protected:
    // An ASSERT that fails leaves the test before its own gameShutDown, so the level is closed
    // here too, ahead of the base fixture's teardown. The globals below outlive the fixture; left
    // alone, they would start the next test in this process with this stage and its request.
    void TearDown() override {
        levelShutDown();
        GameWindowTest::TearDown();
        g_gameState = GS_IDLE;
        g_stageSequencer.ClearStage();
        g_stageSequencer.EndParts();
        g_stageSequencer.SetRequest(SR_NONE);
    }
    // Captures stderr around the frames so that the test can search what a load printed. The text
    // adds up over the calls until the test clears it. googletest allows one stderr capture at a
    // time, so calls must not be nested inside another capture.
    void RunFrames(int count) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < count; ++i) {
            gameFrame();
            InputAgeStates();
        }
        stderr_ += testing::internal::GetCapturedStderr();
    }
    std::string stderr_;
};

// The test module plays LevelA, the first level: a save names its stage, which the load finds. The
// save is made in the game, then the module is swapped for one whose LevelLoad refuses the block.
TEST_F(RefusedLoadTest, AModuleThatRefusesItsSavedBlockSendsTheLoadBackToTheFrontEndAndKeepsTheSave) {
    // Each refusing module gets a whole round, from StartGame to gameShutDown, with a new save
    // made by the good module.
    for (const char* refusing : {"LevelTestRefuseLoad.so", "LevelTestLoadPastBlock.so"}) {
        SCOPED_TRACE(refusing);
        const std::string levels = root_ + "/levels";
        std::filesystem::create_directories(levels);
        // The loader looks for a .so under the stage's .dll name, so LevelA.dll is found as
        // LevelA.so. In the second round the folder still holds the first round's refusing module,
        // hence the overwriting copy.
        std::filesystem::copy_file(ContractTestLevels() + "/LevelTest.so", levels + "/LevelA.so",
                                   std::filesystem::copy_options::overwrite_existing);
        filetest::WriteBytes(root_ + "/LEVELA.OCT", {0, 0, 0, 0});
        // Has to last until the end of the round: the module is looked up once for the new level
        // and again for the load of the save.
        ostest::ScopedEnv levelFolder("OSTWICK_LEVELS", levels);
        StartGame();
        g_stageSequencer.ClearStage();
        ASSERT_TRUE(g_stageSequencer.FindStageByName("LevelA.dll", false));
        g_gameState = GS_STAGESTART;
        plat::PostMessage(g_hMainWindow, plat::WM_CLOSE, 0, 0);
        RunFrames(1);
        plat::Msg msg;
        // The range from WM_CLOSE to WM_CLOSE picks out only the message posted before the frame,
        // so that one still waiting does not reach the frames that follow.
        plat::PeekMessage(msg, true, plat::WM_CLOSE, plat::WM_CLOSE);
        ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
        RunFrames(5);

        // Begin(1) leads to a new save here, Begin(2) further down to loading a listed one. The
        // frames between the calls let the prompt act on one step before the next is given.
        g_saveLoadPrompt.Begin(1);
        RunFrames(3);
        ASSERT_TRUE(g_saveLoadPrompt.ChooseNewSave());
        g_saveLoadPrompt.SetState(4);
        RunFrames(3);
        // The confirmed name becomes the file's name: Refused gives Refused.sav in the save
        // folder.
        ASSERT_TRUE(g_saveLoadPrompt.ConfirmName(u"Refused"));
        RunFrames(6);
        const std::string file = std::string(getSaveFolder()) + "/Refused.sav";
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        const std::vector<char> saved = ReadFileBytes(file);

        // The front end must have unloaded the module before its file is replaced. Writing over a
        // library that is still mapped changes code in use, and a module still loaded would keep
        // the old LevelLoad in play.
        g_stageSequencer.GoToFrontEnd();
        RunFrames(5);
        ASSERT_EQ(GetLevelModuleHandle(), nullptr);
        std::filesystem::copy_file(ContractTestLevels() + "/" + refusing, levels + "/LevelA.so",
                                   std::filesystem::copy_options::overwrite_existing);
        g_saveLoadPrompt.Begin(2);
        RunFrames(3);
        ASSERT_TRUE(g_saveLoadPrompt.ChooseListedSave(file.c_str()));
        g_saveLoadPrompt.SetState(15);
        RunFrames(3);
        g_saveLoadPrompt.SetState(18);
        // Drops what the save and the way to the front end printed, so the message searched for
        // below can only come from the load.
        stderr_.clear();
        RunFrames(20);

        EXPECT_NE(g_gameState, GS_INGAME);
        EXPECT_TRUE(g_stageSequencer.IsFrontEnd());
        EXPECT_EQ(g_pLevelTable, nullptr);
        EXPECT_EQ(GetLevelModuleHandle(), nullptr);
        EXPECT_NE(stderr_.find("The saved state of level LevelA.dll is damaged"), std::string::npos) << stderr_;
        // A loadPending left at 1 would make the next level's set-up take itself for a restore.
        // The game object may be gone by now, which counts as nothing pending.
        EXPECT_EQ(g_pGame ? g_pGame->loadPending : 0, 0);
        EXPECT_EQ(ReadFileBytes(file), saved) << "the save file is left as it is";
        // Without this the next round's check that the save exists could pass on the file of this
        // round.
        std::filesystem::remove(file);
        gameShutDown();
    }
}

// ---- Nothing of an unloaded module stays reachable ----

class ModuleUnloadTest : public testing::Test {
protected:
    // The pool gets its clocks and storage before it becomes the global manager, so a module that
    // adds a timer during set-up finds it ready.
    ModuleUnloadTest() : levels_("OSTWICK_LEVELS", ContractTestLevels()), heap_(16 * 1024, "Module Timers") {
        timers_.SetClocks(&clocks_.game, &clocks_.real);
        timers_.allocateStorage(&heap_);
        savedTimers_ = g_pTimerManager;
        g_pTimerManager = &timers_;
    }
    // The unload comes first, while the global still names this fixture's pool, because that is
    // where a module loaded by the test put its timers.
    ~ModuleUnloadTest() override {
        unloadLevelModule();
        g_pTimerManager = savedTimers_;
    }

    // Counts active slots whoever added them. Each test has a new pool, so a count of 1 right
    // after a load is the module's own timer.
    int ActiveTimers() const {
        int active = 0;
        for (uint32_t i = 0; i < timers_.Capacity(); ++i) active += timers_.Slot(i)->state == TIMER_ACTIVE ? 1 : 0;
        return active;
    }

    ostest::ScopedEnv levels_;
    // The clocks and the heap are declared before timers_ and so destroyed after it: the pool
    // reads its time from the one and has its storage in the other.
    gamestate::TestClocks clocks_;
    CLinearBuffer heap_;
    CTimerManager timers_{8};
    CTimerManager* savedTimers_ = nullptr;
};

// The hits are an exported function, a function reached through the level table, and the table
// itself as data. The misses are a function of the test program, a stack variable, a null address
// and a null handle.
TEST_F(ModuleUnloadTest, LibraryContainsKnowsTheModulesOwnAddressesOnly) {
    ASSERT_EQ(loadLevelModule("LevelTest.dll"), 1) << GetLevelModuleFailure();
    void* handle = GetLevelModuleHandle();
    EXPECT_TRUE(plat::LibraryContains(handle, plat::GetProcAddress(handle, "LevelSetup")));
    EXPECT_TRUE(plat::LibraryContains(handle, reinterpret_cast<const void*>(g_pLevelTable->LevelUpdate)));
    EXPECT_TRUE(plat::LibraryContains(handle, g_pLevelTable)) << "its data too";
    EXPECT_FALSE(plat::LibraryContains(handle, reinterpret_cast<const void*>(&loadLevelModule)));
    int local = 0;
    EXPECT_FALSE(plat::LibraryContains(handle, &local));
    EXPECT_FALSE(plat::LibraryContains(handle, nullptr));
    EXPECT_FALSE(plat::LibraryContains(nullptr, &local));
}

TEST_F(ModuleUnloadTest, ATimerTheModuleLeftIsRemovedByTheNextLoadAndNeverCallsIntoIt) {
    gamestate::ReportCatcher reports;
    ASSERT_EQ(loadLevelModule("LevelTestTimer.dll"), 1) << GetLevelModuleFailure();
    ASSERT_EQ(ActiveTimers(), 1) << "the module's set-up added a timer through row 111";
    // Points into the pool, so it describes the module's timer only until the second load removes
    // that timer.
    const TimerRecord* timer = nullptr;
    for (uint32_t i = 0; i < timers_.Capacity(); ++i) {
        if (timers_.Slot(i)->state == TIMER_ACTIVE) timer = timers_.Slot(i);
    }
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(plat::LibraryContains(GetLevelModuleHandle(), reinterpret_cast<const void*>(timer->callback)));
    EXPECT_EQ(timer->flags, uint32_t{TF_PROTECTED | TF_ONESHOT | TF_KEYED});

    // A second load without a shut-down between: the first module goes first, its timer with it.
    ASSERT_EQ(loadLevelModule("LevelTest.dll"), 1);
    EXPECT_EQ(ActiveTimers(), 0);
    EXPECT_TRUE(reports.Contains("the level module left 1 timers"));
    // Had the timer stayed, this would call into unmapped code.
    for (int i = 0; i < 5; ++i) {
        clocks_.Step(100);
        timers_.Update();
    }
}

// Both tables lie on this test's stack and not in the module, so the unload has to clear the two
// pointers whatever memory they name.
TEST_F(ModuleUnloadTest, TheTablesAModuleHandedTheGameAreForgottenAtItsUnload) {
    ASSERT_EQ(loadLevelModule("LevelTest.dll"), 1);
    // The words the face-talk and level-information rows set, set here as those rows set them.
    FaceTalkEntry faces[1] = {{-1, nullptr, nullptr}};
    LevelInformation information{};
    g_scriptLevelState.faceTalkTable = faces;
    g_scriptLevelState.levelInformation = &information;
    unloadLevelModule();
    EXPECT_EQ(g_scriptLevelState.faceTalkTable, nullptr);
    EXPECT_EQ(g_scriptLevelState.levelInformation, nullptr);
}

// ---- The level's debug text ----

TEST(DebugTextRowTest, TheLevelsTextIsBoundedAndAddsNothingPastTheLimit) {
    const GameFuncs& rows = *GetGameFuncs();
    // 1022 characters are the most that is added. A text of 1023 is not cut to fit but dropped
    // whole, and the buffer is cleared before each case so that the lengths do not add up.
    struct Case {
        size_t length;
        size_t added;
    } const cases[] = {{1022, 1022}, {1023, 0}, {2000, 0}, {10, 10}};
    for (const Case& c : cases) {
        ClearDebugText();
        const std::string text(c.length, 'x');
        rows.AppendDebugText("%s", text.c_str());
        EXPECT_EQ(std::strlen(GetDebugText()), c.added) << c.length;
    }
    ClearDebugText();
    rows.AppendDebugText("%d units at %.1f", 3, 2.5);
    // A null format adds nothing and leaves the text before it as it was.
    rows.AppendDebugText(nullptr);
    EXPECT_STREQ(GetDebugText(), "3 units at 2.5");
    ClearDebugText();
}

}  // namespace

namespace {

// ---- The tables a module hands the game are read within their bounds ----

TEST(LevelTablesTest, TablesAreReadToTheirEndOrTheirBoundAndBadEntriesAreSkipped) {
    gamestate::ReportCatcher reports;
    // Length and usability are separate questions. The entry for speech 13 has no file name but
    // still counts, so reading goes on to the end mark of -1 and gives 2; the usability check then
    // turns it down with a report.
    FaceTalkEntry faces[3] = {{12, "FaceA", nullptr}, {13, nullptr, nullptr}, {-1, nullptr, nullptr}};
    EXPECT_EQ(FaceTalkTableLength(faces), 2);
    EXPECT_TRUE(FaceTalkEntryUsable(faces[0]));
    EXPECT_FALSE(FaceTalkEntryUsable(faces[1]));
    EXPECT_TRUE(reports.Contains("speech 13 names no file"));
    EXPECT_EQ(FaceTalkTableLength(nullptr), 0);
    // 266 entries without an end mark: the count stops at 256, so the last 10 are not reached.
    std::vector<FaceTalkEntry> endless(kFaceTalkTableMost + 10, FaceTalkEntry{1, "Face", nullptr});
    EXPECT_EQ(FaceTalkTableLength(endless.data()), kFaceTalkTableMost);
    EXPECT_TRUE(reports.Contains("face-talk table has no end within 256 entries"));

    // The fourth entry stays empty and ends the table, which makes the length 3 although two of
    // the entries before it are unusable.
    std::vector<AnimTableEntry> anims(4, AnimTableEntry{});
    std::strcpy(anims[0].slotName, "SIT");
    anims[0].fileName = "Sat_Down.prs";
    std::memset(anims[1].slotName, 'A', kAnimSlotNameSize);  // no end inside the field
    anims[1].fileName = "Long.prs";
    std::strcpy(anims[2].slotName, "STAND");                  // no file
    EXPECT_EQ(AnimTableLength(anims.data()), 3);
    EXPECT_STREQ(AnimTableEntrySlot(anims[0]), "SIT");
    // A name that fills its field has no terminating zero, and reading it as a string would run on
    // into the next member. It is refused instead, so the longest usable slot name has 51
    // characters.
    EXPECT_EQ(AnimTableEntrySlot(anims[1]), nullptr);
    EXPECT_EQ(AnimTableEntrySlot(anims[2]), nullptr);
    EXPECT_TRUE(reports.Contains("52 characters or more is skipped"));
    EXPECT_TRUE(reports.Contains("slot STAND names no file"));
    std::vector<AnimTableEntry> endlessAnims(kAnimTableMost + 3, anims[0]);
    EXPECT_EQ(AnimTableLength(endlessAnims.data()), kAnimTableMost);
    EXPECT_TRUE(reports.Contains("animation table has no end within 491 entries"));
}

}  // namespace
