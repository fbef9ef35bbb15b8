// The save/load prompt: save names made safe, new-save numbering, the two flows one step per
// frame, backing out, and a save whose write failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Core/Locale.h"
#include "FileTestSupport.h"
#include "OsTestSupport.h"
#include "SetupTestSupport.h"
#include "player/SaveLoadPrompt.h"
#include "shell/Cheat.h"
#include "shell/Game.h"
#include "shell/Mission.h"
#include "shell/StageSequencer.h"
#include "shell/screens/PromptScreens.h"

namespace {

// Drives the save/load prompt through its numbered states without a player. Begin enters a flow (1
// saves, 2 loads), each updateSaveLoadPrompts call takes one step, and the tests stand in for the
// player with ChooseNewSave, ChooseListedSave, ConfirmName, Finish or SetState when a state waits.
// The screens asked for are read from g_promptScreensTrace, and a finished save shows in the
// mission's saveCount. The prompt, the trace and the game and mission pointers are globals, which
// the fixture sets and clears around each test.
std::string PromptFileUtf8() {
    std::string out;
    for (const char16_t* c = g_saveLoadPrompt.fileName; *c; ++c) out += static_cast<char>(*c);  // ASCII paths here
    return out;
}

class SaveLoadPromptTest : public filetest::FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        initSaveFolder();
        folder_ = getSaveFolder();
        g_pGame = &game_;
        g_pMission = &mission_;
        g_saveLoadPrompt.Reset();
        g_promptScreensTrace.clear();
        g_cheatFlagA = 0;
    }
    void TearDown() override {
        // The globals point at members of this fixture, so they are cleared before those members
        // are destroyed.
        g_pGame = nullptr;
        g_pMission = nullptr;
        g_saveLoadPrompt.Reset();
        g_promptScreensTrace.clear();
        FileLayerTest::TearDown();
    }

    // Steps until the prompt waits (a state without a step) or is idle; returns the steps taken.
    int StepUntilWaiting() {
        int steps = 0;
        for (;;) {
            const int32_t before = g_saveLoadPrompt.state;
            updateSaveLoadPrompts();
            ++steps;
            // A step that leaves the state as it was means the prompt waits for the player; 0
            // means the flow is over.
            if (g_saveLoadPrompt.state == before || g_saveLoadPrompt.state == 0) return steps;
            // A step taken from one of these states ends the run at once although the state has
            // moved on, so the caller sees the waiting state just reached. A load begun in state
            // 12 thus stops in 14.
            if (before == 2 || before == 5 || before == 8 || before == 13 || before == 16) return steps;
        }
    }

    std::string folder_;
    CGame game_;
    CMission mission_;
};

TEST(SaveBaseNameTest, TypedNamesBecomeFileNamesOnlyWithoutFolderOrBadCharacters) {
    struct Case {
        const char16_t* typed;
        const char* base;  // null: refused
    } const cases[] = {
        {u"base", "base"},          {u"a\\b.sav", "b"},      {u"../b", "b"},        {u"x.y.sav", "x.y"},
        {u"caf\u00e9", "caf\xc3\xa9"}, {u"", nullptr},       {u".", nullptr},       {u"..", nullptr},
        {u"dir/", nullptr},         {u".sav", nullptr},      {u"a\tb", nullptr},    {nullptr, nullptr},
        {u"123456789012345678901234567890", "123456789012345678901234567890"},
        {u"1234567890123456789012345678901", nullptr},
    };
    for (const Case& c : cases) {
        std::string base;
        const bool made = MakeSaveBaseName(c.typed, &base);
        EXPECT_EQ(made, c.base != nullptr) << base;
        // A refused case has a null base, which must not reach the string comparison.
        if (c.base && made) {
            EXPECT_EQ(base, c.base);
        }
    }
}

TEST_F(SaveLoadPromptTest, TheSaveFolderIsMadeBelowTheDocumentsFolder) {
    EXPECT_NE(folder_.find("/Velde/Ostwick"), std::string::npos) << folder_;
    EXPECT_TRUE(std::filesystem::is_directory(folder_));
}

TEST_F(SaveLoadPromptTest, NewSavesAreNumberedPastTheNamesOnDisk) {
    ASSERT_TRUE(g_saveLoadPrompt.ChooseNewSave());
    EXPECT_EQ(PromptFileUtf8(), folder_ + "/Save.sav");
    // WriteFile is given a path below root_, so the absolute save path is made relative first.
    // With "Save" and "Save 1" both taken, the next free name is "Save 2".
    WriteFile(std::filesystem::relative(folder_ + "/Save.sav", root_).string());
    WriteFile(std::filesystem::relative(folder_ + "/Save 1.sav", root_).string());
    ASSERT_TRUE(g_saveLoadPrompt.ChooseNewSave());
    EXPECT_EQ(PromptFileUtf8(), folder_ + "/Save 2.sav");
}

TEST_F(SaveLoadPromptTest, ANewSaveIsNamedAfterTheLevelOrAfterACompletedMissionTheNextOne) {
    // The first two level rows of the campaign, playable, with display names.
    ResetStageTable(g_stageTable);
    int32_t first = -1;
    // Marks the level rows playable and keeps the index of the first. The table's last row is left
    // out, and the reset at the end of the test undoes the marks.
    for (int32_t i = 0; i + 1 < kStageTableRows; ++i) {
        if (g_stageTable[i].type != STAGE_LEVEL) continue;
        g_stageTable[i].availability |= 1;
        if (first < 0) first = i;
    }
    ASSERT_GE(first, 0);
    g_stageSequencer.SetStage(first, false);
    ASSERT_EQ(g_stageSequencer.GetCurrentIndex(), first);
    const uint32_t here = g_stageSequencer.GetCurrentNameHash();
    const int32_t next = g_stageSequencer.GetNextLevelHash(here);
    // -1 means that no level follows. Any other value is the next level's name hash, which is why
    // it is cast to unsigned below.
    ASSERT_NE(next, -1);
    CLocale locale;
    filetest::WriteBytes(root_ + "/Names.loc",
                         setuptest::LocFileImage({{g_stageSequencer.GetDisplayNameId(here), u"Harbour"},
                                                  {g_stageSequencer.GetDisplayNameId(static_cast<uint32_t>(next)), u"Bridge"}}));
    locale.SetCurrentLanguage(0);
    ASSERT_EQ(locale.SetLocaleFile("Names.loc", 0), 1);
    g_pLocale = &locale;

    ASSERT_TRUE(g_saveLoadPrompt.ChooseNewSave());
    EXPECT_EQ(PromptFileUtf8(), folder_ + "/Harbour.sav");
    // The stage itself does not change here; the completed outcome alone moves the name from
    // "Harbour" to "Bridge".
    mission_.SetOutcome(MO_COMPLETED, 1);
    ASSERT_EQ(mission_.GetOutcome(), MO_COMPLETED);
    ASSERT_TRUE(g_saveLoadPrompt.ChooseNewSave());
    EXPECT_EQ(PromptFileUtf8(), folder_ + "/Bridge.sav");

    // A locale without the level's name: the save takes the stage's own name, not the locale's
    // "*no string*".
    CLocale bare;
    filetest::WriteBytes(root_ + "/Other.loc", setuptest::LocFileImage({{1u, u"Unrelated"}}));
    bare.SetCurrentLanguage(0);
    ASSERT_EQ(bare.SetLocaleFile("Other.loc", 0), 1);
    g_pLocale = &bare;
    ASSERT_TRUE(g_saveLoadPrompt.ChooseNewSave());
    const std::string stem =
        g_stageTable[g_stageSequencer.FindStageIndexByHash(static_cast<uint32_t>(next))].name;  // completed: the next
    // The stage name loses what follows its last dot. Without a dot rfind gives npos, and substr
    // then keeps the whole name.
    EXPECT_EQ(PromptFileUtf8(), folder_ + "/" + stem.substr(0, stem.rfind('.')) + ".sav");

    // Both locales are locals of this test, so the global pointer must be cleared before they go
    // out of scope.
    g_pLocale = nullptr;
    g_stageSequencer.ClearStage();
    ResetStageTable(g_stageTable);
}

TEST_F(SaveLoadPromptTest, ASaveTakesOneStepPerFrameAndIsCountedWhenWritten) {
    g_saveLoadPrompt.Begin(1);
    EXPECT_EQ(g_saveLoadPrompt.state, 1);
    updateSaveLoadPrompts();
    EXPECT_TRUE(g_promptScreensTrace.empty());
    updateSaveLoadPrompts();  // the saved-games screen shows on the second call
    ASSERT_EQ(g_promptScreensTrace.size(), 1u);
    EXPECT_EQ(g_promptScreensTrace[0].id, kSavedGamesScreenId);

    // The player picks the new-save entry, then types a name with a folder in it.
    ASSERT_TRUE(g_saveLoadPrompt.ChooseNewSave());
    // Stands in for picking a row in the list, whose Action sets state 4 in save mode.
    g_saveLoadPrompt.SetState(4);
    StepUntilWaiting();
    EXPECT_EQ(g_saveLoadPrompt.state, 9);
    EXPECT_EQ(g_promptScreensTrace.back().id, kSaveNameScreenId);
    ASSERT_TRUE(g_saveLoadPrompt.ConfirmName(u"a\\b.sav"));
    // No b.sav exists yet, so the name goes straight to the writing state 10. The same name
    // further down finds the file and goes to the question in state 5 instead.
    EXPECT_EQ(g_saveLoadPrompt.state, 10);
    updateSaveLoadPrompts();
    EXPECT_EQ(g_saveLoadPrompt.state, 11);
    EXPECT_EQ(g_saveLoadPrompt.savedFlag, 1);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/b.sav"));
    // Writing and counting are separate steps: state 10 writes the file and sets savedFlag, and
    // the step from 11 counts the save and ends the flow.
    updateSaveLoadPrompts();
    EXPECT_EQ(g_saveLoadPrompt.state, 0);
    EXPECT_EQ(mission_.saveCount, 1);
    EXPECT_EQ(g_promptScreensTrace.back().operation, 2);

    // The same name again asks before writing over it; no goes back to the saved-games screen.
    g_saveLoadPrompt.Begin(1);
    ASSERT_TRUE(g_saveLoadPrompt.ConfirmName(u"../b"));
    EXPECT_EQ(g_saveLoadPrompt.state, 5);
    updateSaveLoadPrompts();
    EXPECT_EQ(g_promptScreensTrace.back().operation, 1);
    EXPECT_EQ(g_promptScreensTrace.back().id, 2u);
    EXPECT_EQ(g_saveLoadPrompt.state, 6);
}

TEST_F(SaveLoadPromptTest, BackingOutOrAFailedWriteCountsNoSave) {
    g_saveLoadPrompt.Begin(1);
    StepUntilWaiting();
    // Backing out also passes through state 11, but with nothing written, so the closing step must
    // not count a save.
    g_saveLoadPrompt.Finish();
    EXPECT_EQ(g_saveLoadPrompt.state, 11);
    updateSaveLoadPrompts();
    EXPECT_EQ(g_saveLoadPrompt.state, 0);
    EXPECT_EQ(mission_.saveCount, 0);

    // The target name is taken by a folder: the write fails, is reported and not counted.
    std::filesystem::create_directories(folder_ + "/taken.sav");
    g_saveLoadPrompt.Begin(1);
    ASSERT_TRUE(g_saveLoadPrompt.ConfirmName(u"taken"));
    // Sets the writing state by hand, so that the write is tried whatever ConfirmName made of a
    // name that is already taken.
    g_saveLoadPrompt.SetState(10);
    updateSaveLoadPrompts();
    EXPECT_EQ(g_saveLoadPrompt.savedFlag, 0);
    updateSaveLoadPrompts();
    EXPECT_EQ(mission_.saveCount, 0);

    // A refused name leaves the prompt where it was.
    g_saveLoadPrompt.SetState(9);
    EXPECT_FALSE(g_saveLoadPrompt.ConfirmName(u".."));
    EXPECT_EQ(g_saveLoadPrompt.state, 9);
}

TEST_F(SaveLoadPromptTest, ALoadAsksAndThenReads) {
    g_saveLoadPrompt.Begin(2);
    EXPECT_EQ(g_saveLoadPrompt.state, 12);
    StepUntilWaiting();
    EXPECT_EQ(g_saveLoadPrompt.state, 14);
    EXPECT_EQ(g_promptScreensTrace.back().id, kSavedGamesScreenId);
    // Stands in for the list's Action in load mode, which sets 15. The steps from there show the
    // question and wait in 17 for its answer.
    g_saveLoadPrompt.SetState(15);
    StepUntilWaiting();
    EXPECT_EQ(g_saveLoadPrompt.state, 17);
    EXPECT_EQ(g_promptScreensTrace.back().id, 1u);
    EXPECT_EQ(g_promptScreensTrace.back().firstText, 0xA25309CAu);
    // Choosing takes the path without asking whether the file exists; that only comes out when
    // state 18 reads it. The flow still passes through 19 to idle and counts no save.
    ASSERT_TRUE(g_saveLoadPrompt.ChooseListedSave((folder_ + "/missing.sav").c_str()));
    g_saveLoadPrompt.SetState(18);
    updateSaveLoadPrompts();  // the reader reports the missing file
    EXPECT_EQ(g_saveLoadPrompt.state, 19);
    updateSaveLoadPrompts();
    EXPECT_EQ(g_saveLoadPrompt.state, 0);
    EXPECT_EQ(mission_.saveCount, 0);
}

}  // namespace
