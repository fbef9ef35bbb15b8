// The game's own screens: the title menu and its flags, the difficulty choice, the language list,
// the dedication's timing, the saved-games list's Cancel, the question's answers, the pause menu's
// save refusal and closing, and the mission-end screens.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Core/Clock.h"
#include "Core/Input.h"
#include "Core/Locale.h"
#include "Core/ServiceTrace.h"
#include "PlayerHUDTestSupport.h"
#include "GuiTestSupport.h"
#include "ScreenTestSupport.h"
#include "media/sound/Sound.h"
#include "SoldierKitSupport.h"
#include "objects/ObjectsStandIn.h"
#include "player/LevelTable.h"
#include "player/SaveLoadPrompt.h"
#include "shell/Cheat.h"
#include "shell/GameLinks.h"
#include "shell/GameSystem.h"
#include "shell/Mission.h"
#include "shell/StageSequencer.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIButtonCtrl.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/screens/ConfirmScreen.h"
#include "shell/screens/DedicationScreen.h"
#include "shell/screens/DifficultyScreen.h"
#include "player/LocalPlayer.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDMessageCtrl.h"
#include "shell/screens/HUDMessages.h"
#include "shell/screens/HUDScreen.h"
#include "shell/gui/GUIListCtrl.h"
#include "shell/screens/GUIZoomCtrl.h"
#include "shell/screens/PageTurnCtrl.h"
#include "shell/screens/GameControlFactory.h"
#include "shell/screens/InventoryScreen.h"
#include "shell/screens/LanguageScreen.h"
#include "shell/screens/MissionCompleteScreen.h"
#include "shell/screens/MissionFailedScreen.h"
#include "shell/screens/Notebook.h"
#include "shell/screens/NotebookScreen.h"
#include "shell/GamePause.h"
#include "shell/screens/PauseScreen.h"
#include "shell/screens/PromptScreens.h"
#include "shell/screens/SaveNameScreen.h"
#include "shell/screens/SaveListScreen.h"
#include "shell/screens/ScreenIds.h"
#include "shell/screens/TitleScreen.h"

namespace {

// Stands in for the game's links and keeps only the difficulty. The field is public, so a test can
// read back the level a screen passed to SetDifficulty, without a running game behind it.
class DifficultyLinks : public CGameLinks {
public:
    int32_t GetDifficulty() const override { return difficulty; }
    void SetDifficulty(int32_t level) override { difficulty = level; }
    // The middle level is the starting value, so both of the levels the tests expect a screen to
    // set, 0 and 2, show up as a change.
    int32_t difficulty = 1;
};

// The screens work through globals: the GUI, the links, the sequencer, the save prompt, the pause
// latch and the clock. SetUp points them at this fixture's members or puts them in a known state,
// and TearDown undoes that while the members still exist. A test that sets a further global, such
// as the locale or the sound manager, clears it itself.
class GameScreensTest : public testing::Test {
protected:
    void SetUp() override {
        g_pGUI = &gui_;
        g_GUIScreenFactoryHook = CreateScreenCallback;
        SetGameLinks(&links_);
        // No attract run or stage parts an earlier test left open hold the sequencer.
        g_stageSequencer.EndAttract();
        g_stageSequencer.EndParts();
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetCampaignComplete(0);
        g_stageSequencer.SetTimedMode(0);
        g_stageSequencer.SetRequest(SR_NONE);
        g_saveLoadPrompt.Reset();
        g_guiPauseLatch = 0;
        // The clock moves on before it becomes the game clock, so times read in a test lie past
        // its starting point. This matters where a time of 0 means none, as with a mission's
        // outcomeTime.
        clock_.AdvanceMs(1000);
        g_pGameClock = &clock_;
    }
    // gtest runs this after the test body has returned but before the fixture's members are
    // destroyed. A mission that was a local of the body is already gone here, so its pointer is
    // only cleared, while gui_, links_ and clock_ are still alive.
    void TearDown() override {
        g_pGUI = nullptr;
        g_gameScreens = GameScreens{};
        SetGameLinks(nullptr);
        g_stageSequencer.EndParts();
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetCampaignComplete(0);
        g_stageSequencer.SetTimedMode(0);
        g_stageSequencer.SetRequest(SR_NONE);
        g_saveLoadPrompt.Reset();
        g_guiPauseLatch = 0;
        g_pMission = nullptr;
        // A test that paused the game (the pause screen opened from the HUD) leaves it running
        // again for the next; the real clock is a test's own and may be gone already.
        setGamePaused(0, PAUSE_KEEP_REAL_CLOCK);
        g_pGameClock = nullptr;
        g_promptScreensTrace.clear();
        g_localPlayers[0] = CLocalPlayer{};
    }

    // A screen made by the game's factory, as a layout load makes it.
    template <class Screen = CGUIScreen>
    Screen* AddScreen(uint32_t id) {
        // The cast yields null when the factory made some other class for the id, so a wrong
        // id-to-class mapping reaches the test as a null pointer and not as a mistyped object.
        // With the default template argument the plain base class is enough.
        return dynamic_cast<Screen*>(screentest::AddFactoryScreen(gui_, id));
    }
    // Builds a button and adds it to the screen by hand, since no layout is loaded. The caller
    // keeps a bare pointer for sending events and reading state, and no test deletes the control.
    static CGUIButtonCtrl* AddButton(CGUIScreen* screen, uint32_t id) {
        auto* button = new CGUIButtonCtrl;
        button->SetId(id);
        // A layout's buttons have all three states.
        for (int32_t state = 0; state < kGUIStateCount; ++state) button->SetStateFlags(state, GUI_STATE_PRESENT);
        screen->AddCtrl(button);
        return button;
    }
    // Only state 0 is set up, and it is marked as localised. The tests can therefore compare
    // GetValue(0) with a string id and need no loaded string table.
    static CGUITextCtrl* AddText(CGUIScreen* screen, uint32_t id) {
        auto* text = new CGUITextCtrl;
        text->SetId(id);
        text->SetStateFlags(0, GUI_STATE_PRESENT | GUI_STATE_LOCALISED);
        screen->AddCtrl(text);
        return text;
    }
    static bool Visible(const CGUIBaseCtrl* control) { return (control->GetFlags() & GUI_FLAG_VISIBLE) != 0; }
    // Sends the selected event straight to the screen, without changing which screen is current.
    // Tests call it again after changing a flag or the mission, to check what the screen shows
    // when it is entered in the new state.
    static void Select(CGUIScreen* screen) { screen->OnEvent(GUI_EVENT_SCREEN_SELECTED, nullptr); }

    // The order of these members matters. scope_ is built with the address of renderer_, so the
    // renderer comes first; destruction runs in reverse, so gui_ and its screens go before the
    // scope, and the scope before the renderer.
    guitest::FakeRenderer renderer_;
    guitest::ScopedGUI scope_{&renderer_};
    CGUI gui_;
    DifficultyLinks links_;
    CClock clock_;
};

// Runs the title twice, before and after the campaign is marked complete. Both times it checks
// what the player sees and what the timed-run button does, since hiding a button does not by
// itself stop an event that names it.
TEST_F(GameScreensTest, TheTitleOffersLevelSelectAndTheTimedRunOnlyAfterTheCampaign) {
    auto* title = AddScreen<CTitleScreen>(screen_id::kTitle);
    auto* difficulty = AddScreen<CDifficultyScreen>(screen_id::kDifficulty);
    CGUIScreen* levels = AddScreen(screen_id::kLevelSelect);
    CGUIButtonCtrl* timed = AddButton(title, CTitleScreen::kTimedRunId);
    CGUIButtonCtrl* select = AddButton(title, CTitleScreen::kLevelSelectId);
    title->OnEvent(GUI_EVENT_REFRESH, nullptr);
    gui_.SetCurrentScreen(title);

    Select(title);
    EXPECT_FALSE(Visible(timed));
    EXPECT_FALSE(Visible(select));
    // The event is sent straight to the screen with the hidden button as its source. The result 0
    // says it was not taken, and the next two checks show that neither the mode nor the current
    // screen moved.
    EXPECT_EQ(title->OnEvent(GUI_EVENT_ACTION, timed), 0) << "the timed run is not offered yet";
    EXPECT_EQ(g_stageSequencer.IsTimedMode(), 0);
    EXPECT_EQ(gui_.GetCurrentScreen(), title);

    g_stageSequencer.MarkCampaignComplete();
    Select(title);
    EXPECT_TRUE(Visible(timed));
    EXPECT_TRUE(Visible(select));
    EXPECT_EQ(title->OnEvent(GUI_EVENT_ACTION, timed), 1);
    EXPECT_EQ(g_stageSequencer.IsTimedMode(), 1);
    // The links start at 1, so a 2 here can only have been set by the timed run. The player is not
    // asked for a difficulty: the level list becomes current directly.
    EXPECT_EQ(links_.difficulty, 2);
    // This flag decides where the difficulty screen leads once a level is chosen: 1 starts the
    // campaign, 0 goes to the level list. The next test follows both ways.
    EXPECT_EQ(difficulty->GetStartCampaign(), 0);
    EXPECT_EQ(gui_.GetCurrentScreen(), levels);

    // New game clears the timed run and leads to the difficulty choice of a new campaign.
    CGUIButtonCtrl* newGame = AddButton(title, CTitleScreen::kNewGameId);
    // The level list is current by now, but the event goes to the title object directly, so the
    // title need not be made current again. Timed mode is still on from the step before, which
    // makes the check that it is cleared meaningful.
    title->OnEvent(GUI_EVENT_ACTION, newGame);
    EXPECT_EQ(g_stageSequencer.IsTimedMode(), 0);
    EXPECT_EQ(difficulty->GetStartCampaign(), 1);
    EXPECT_EQ(gui_.GetCurrentScreen(), difficulty);
}

TEST_F(GameScreensTest, TheDifficultyStartsTheCampaignOrLeadsToTheLevelList) {
    auto* difficulty = AddScreen<CDifficultyScreen>(screen_id::kDifficulty);
    CGUIScreen* levels = AddScreen(screen_id::kLevelSelect);
    CMission mission;
    // A value other than zero serves as a marker: it falls to 0 only if choosing a difficulty
    // really resets the mission.
    mission.saveCount = 3;
    g_pMission = &mission;
    CGUIButtonCtrl* buttons[3];
    // The position in kLevelIds is the difficulty itself, so buttons[0] must give 0 and buttons[2]
    // must give 2.
    for (int i = 0; i < 3; ++i) buttons[i] = AddButton(difficulty, CDifficultyScreen::kLevelIds[i]);

    gui_.SetCurrentScreen(difficulty);
    difficulty->SetStartCampaign(1);
    EXPECT_EQ(difficulty->OnEvent(GUI_EVENT_ACTION, buttons[0]), 1);
    EXPECT_EQ(links_.difficulty, 0);
    EXPECT_EQ(mission.saveCount, 0) << "the mission starts afresh";
    EXPECT_EQ(g_stageSequencer.GetCurrentIndex(), CStageSequencer::kCampaignRow);
    // Starting the campaign leaves no screen current, while the other way, below, leads to another
    // screen.
    EXPECT_EQ(gui_.GetCurrentScreen(), nullptr);

    gui_.SetCurrentScreen(difficulty);
    difficulty->SetStartCampaign(0);
    difficulty->OnEvent(GUI_EVENT_ACTION, buttons[2]);
    EXPECT_EQ(links_.difficulty, 2);
    EXPECT_EQ(gui_.GetCurrentScreen(), levels);
    // Anything but the three choices is left alone.
    EXPECT_EQ(difficulty->OnEvent(GUI_EVENT_ACTION, nullptr), 0);
    // The button is one of the three choices, yet the result is 0: the screen looks at the kind of
    // event as well as at the control it came from.
    EXPECT_EQ(difficulty->OnEvent(GUI_EVENT_CANCEL, buttons[1]), 0);
}

TEST_F(GameScreensTest, TheLanguageListWrapsAndAcceptSetsBothLanguages) {
    auto* language = AddScreen<CLanguageScreen>(screen_id::kLanguage);
    CGUITextCtrl* name = AddText(language, CLanguageScreen::kNameTextId);
    CLocale locale;
    CSoundManager sound;
    // The screen reaches the locale and the sound manager through these globals. Both point at
    // locals, and the fixture's TearDown does not touch them, so the test sets them back to null
    // at its end.
    g_pLocale = &locale;
    g_pSoundManager = &sound;

    Select(language);
    EXPECT_EQ(name->GetValue(0), CLanguageScreen::kNameStrings[0]);
    language->OnEvent(GUI_EVENT_LEFT, nullptr);
    // The index runs from 0 to 4. One step left of 0 gives 4, and one step right of 4 gives 0
    // again.
    EXPECT_EQ(language->GetIndex(), 4) << "Left wraps from the first to the last";
    EXPECT_EQ(name->GetValue(0), CLanguageScreen::kNameStrings[4]);
    language->OnEvent(GUI_EVENT_RIGHT, nullptr);
    EXPECT_EQ(language->GetIndex(), 0) << "Right wraps from the last to the first";
    language->OnEvent(GUI_EVENT_RIGHT, nullptr);
    // These two steps take the index from 0 to 2. The accept below must hand that same 2 to both
    // the text language and the speech language.
    language->OnEvent(GUI_EVENT_RIGHT, nullptr);

    // A multi-part stage an earlier test left current would take the accept as its next part.
    g_stageSequencer.SkipStage();
    ASSERT_TRUE(g_stageSequencer.FindStageByName("FMV02", false));
    // The position is noted before the accept, because accepting also moves the sequencer on. The
    // check asks only that the stage has changed, not which one follows.
    const int32_t before = g_stageSequencer.GetCurrentIndex();
    EXPECT_EQ(language->OnEvent(GUI_EVENT_ACTION, nullptr), 1);
    EXPECT_EQ(locale.GetCurrentLanguage(), 2);
    EXPECT_EQ(sound.GetSpeechLanguage(), 2);
    EXPECT_NE(g_stageSequencer.GetCurrentIndex(), before) << "the next stage follows";

    // Entering again starts from the first language.
    Select(language);
    EXPECT_EQ(language->GetIndex(), 0);
    g_pLocale = nullptr;
    g_pSoundManager = nullptr;
}

TEST_F(GameScreensTest, ADedicationTextStandsByItsLengthAndActionDuringAFadeIsIgnored) {
    auto* dedication = AddScreen<CDedicationScreen>(screen_id::kDedication);
    AddText(dedication, CDedicationScreen::kTextId);
    // Without strings every text is empty: it stands 2000 ms after its fade-in began.
    EXPECT_EQ(CDedicationScreen::EndTimeFor(1000, 0), 5000u);
    // The index just past the last text has nothing to show, so the end time is the start time
    // unchanged: 1000 in, 1000 out. The first text, even when empty, ends 4000 ms after the same
    // start.
    EXPECT_EQ(CDedicationScreen::EndTimeFor(1000, CDedicationScreen::kTextCount), 1000u);

    Select(dedication);
    EXPECT_EQ(dedication->IsFading(), 1);
    EXPECT_EQ(dedication->OnEvent(GUI_EVENT_ACTION, nullptr), 0) << "no skip during the cross-fade";
    // The fade runs 2000 ms of game time in the draws; the text then stands until 2000 ms after
    // its fade-in began.
    for (int frame = 0; frame < 20; ++frame) {
        // Twenty frames of 100 ms add up to exactly the 2000 ms of the fade. Each frame draws,
        // because the fade moves on in Draw; advancing the clock alone would leave the screen
        // fading.
        clock_.AdvanceMs(100);
        dedication->Draw();
    }
    EXPECT_EQ(dedication->IsFading(), 0);
    EXPECT_EQ(dedication->GetCurrent(), 0);
    // Only 2000 ms have passed since the screen was selected, while an empty text's end lies 4000
    // ms after its start. This update must therefore leave the first text in place, so the later
    // change can only come from Action.
    dedication->Update();
    EXPECT_EQ(dedication->GetCurrent(), 0) << "the text still stands";
    EXPECT_EQ(dedication->OnEvent(GUI_EVENT_ACTION, nullptr), 1);
    // Action has been accepted, but the test looks for the new text only after an update. The
    // clock has not moved in between, so it is not the end time that brings the second text.
    dedication->Update();
    EXPECT_EQ(dedication->GetCurrent(), 1) << "Action starts the next cross-fade at once";
    EXPECT_EQ(dedication->IsFading(), 1);
}

// Mode 1 is the save prompt and mode 2 the load prompt. Both use the same list screen, so Cancel
// has to look at the mode to pick the state that ends the right prompt.
TEST_F(GameScreensTest, CancelOnTheSavedGamesListEndsThePrompt) {
    auto* list = AddScreen<CSaveListScreen>(screen_id::kSaveList);
    const struct {
        int32_t mode;
        int32_t state;
    } cases[] = {{1, CSaveListScreen::kSaveCancelledState}, {2, CSaveListScreen::kLoadCancelledState}};
    for (const auto& c : cases) {
        // Begin sets the mode and SetState then puts the prompt in the state under test. In the
        // other order the state could be lost to whatever Begin sets.
        g_saveLoadPrompt.Begin(c.mode);
        g_saveLoadPrompt.SetState(3);
        EXPECT_EQ(list->OnEvent(GUI_EVENT_CANCEL, nullptr), 1);
        EXPECT_EQ(g_saveLoadPrompt.state, c.state) << "mode " << c.mode;
    }
}

// One list serves saving and loading. The prompt's mode is set before each selected event, as the
// title and the count of saves left are checked for the mode in force when the screen is entered.
TEST_F(GameScreensTest, TheSavedGamesTitleAndSavesLeftFollowThePromptMode) {
    auto* list = AddScreen<CSaveListScreen>(screen_id::kSaveList);
    CGUITextCtrl* title = AddText(list, CSaveListScreen::kTitleId);
    CGUITextCtrl* left = AddText(list, CSaveListScreen::kSavesLeftId);
    CMission mission;
    g_pMission = &mission;
    g_saveLoadPrompt.Begin(1);
    Select(list);
    EXPECT_EQ(title->GetValue(0), CSaveListScreen::kSaveTitleString);
    EXPECT_TRUE(Visible(left));
    g_saveLoadPrompt.Begin(2);
    Select(list);
    EXPECT_EQ(title->GetValue(0), CSaveListScreen::kLoadTitleString);
    EXPECT_FALSE(Visible(left));
    // A completed mission counts no saves.
    g_saveLoadPrompt.Begin(1);
    mission.outcome = MO_COMPLETED;
    Select(list);
    EXPECT_FALSE(Visible(left));
}

TEST_F(GameScreensTest, TheQuestionAnswersByItsKind) {
    CGUIScreen* pause = AddScreen(screen_id::kPause);
    auto* question = AddScreen<CConfirmScreen>(screen_id::kConfirm);
    AddScreen(screen_id::kSaveList);
    CGUITextCtrl* title = AddText(question, CConfirmScreen::kTitleId);
    CGUITextCtrl* text = AddText(question, CConfirmScreen::kQuestionId);
    CGUIButtonCtrl* yes = AddButton(question, CConfirmScreen::kYesId);
    CGUIButtonCtrl* no = AddButton(question, CConfirmScreen::kNoId);

    // The game's own questions: No and Cancel go back to the screen that asked.
    for (int32_t event : {GUI_EVENT_ACTION, GUI_EVENT_CANCEL}) {
        // The pause screen is made current first, because No and Cancel return to the screen that
        // was current when the question opened.
        gui_.SetCurrentScreen(pause);
        OpenConfirmScreen(CConfirmScreen::kRestartLevel);
        ASSERT_EQ(gui_.GetCurrentScreen(), question);
        EXPECT_EQ(question->GetSelected(), no) << "No is selected when it opens";
        EXPECT_EQ(title->GetValue(0), 0x53779441u);
        EXPECT_EQ(text->GetValue(0), 0x1A732F54u);
        // Action comes with the button it was given on, while Cancel comes with no control at all.
        // The screen must answer Cancel without looking at a control.
        question->OnEvent(event, event == GUI_EVENT_ACTION ? no : nullptr);
        EXPECT_EQ(gui_.GetCurrentScreen(), pause) << "event " << event;
    }

    OpenConfirmScreen(CConfirmScreen::kQuitGame);
    question->OnEvent(GUI_EVENT_ACTION, yes);
    EXPECT_EQ(g_stageSequencer.GetRequest(), SR_QUIT);

    // The sequencer is put on a level first, so that finding it on a front-end stage after Yes
    // proves a move.
    ASSERT_TRUE(g_stageSequencer.FindStageByName("Level01.dll", false));
    OpenConfirmScreen(CConfirmScreen::kQuitToFrontEnd);
    EXPECT_EQ(text->GetValue(0), 0xDC208D3Du);
    question->OnEvent(GUI_EVENT_ACTION, yes);
    EXPECT_EQ(g_stageSequencer.GetCurrentType(), STAGE_FRONTEND);

    // The save and load prompts' questions hand the answer to the prompt.
    const struct {
        int32_t kind;
        bool yes;
        int32_t state;
    } prompts[] = {{1, true, 18}, {1, false, 13}, {2, true, 7}, {2, false, 2}};
    for (const auto& c : prompts) {
        // The prompt is put in the state in which it waits for the answer: 17 for kind 1, 6 for
        // kind 2. Yes takes it one state on, to 18 or 7; No takes it back, to 13 or 2.
        g_saveLoadPrompt.SetState(c.kind == 1 ? 17 : 6);
        OpenQuestionScreen(c.kind, 0xA25309CAu, 0x9083B631u);
        ASSERT_EQ(gui_.GetCurrentScreen(), question);
        EXPECT_EQ(question->GetKind(), c.kind);
        question->OnEvent(GUI_EVENT_ACTION, c.yes ? yes : no);
        EXPECT_EQ(g_saveLoadPrompt.state, c.state) << "kind " << c.kind << (c.yes ? " yes" : " no");
    }
    // The loop answered No with the button; this does it with Cancel and no control, and state 6
    // must again become 2. Unlike the pause menu's questions, this one is answered through the
    // prompt's state.
    g_saveLoadPrompt.SetState(6);
    OpenQuestionScreen(2, 0x5568AB42u, 0xE2242E1Bu);
    question->OnEvent(GUI_EVENT_CANCEL, nullptr);
    EXPECT_EQ(g_saveLoadPrompt.state, 2) << "Cancel answers no";
}

// Goes through the reasons for refusing a save row by row. In each row three things must agree:
// what IsSavingRefused says, whether the Save button is disabled, and whether its action starts
// the prompt.
TEST_F(GameScreensTest, ThePauseMenuRefusesSavingWhereItMust) {
    auto* pause = AddScreen<CPauseScreen>(screen_id::kPause);
    CGUIButtonCtrl* save = AddButton(pause, CPauseScreen::kSaveId);
    CGUIButtonCtrl* options = AddButton(pause, CPauseScreen::kOptionsId);
    CGUIButtonCtrl* load = AddButton(pause, CPauseScreen::kLoadId);
    CMission mission;
    g_pMission = &mission;
    ASSERT_TRUE(g_stageSequencer.FindStageByName("Level01.dll", false));

    // A level runs, so the allowance counts: two saves at the current difficulty.
    LevelFuncs level{};
    // The table put in place is a local of this test, so the former pointer is kept and put back
    // at the end.
    LevelFuncs* const savedLevel = g_pLevelTable;
    g_pLevelTable = &level;
    // The allowance is kept per difficulty. The links still hold their starting level 1 here, so
    // entry 1 is the one that counts, and it must be set for the level in force.
    mission.saveAllowance[links_.difficulty] = 2;

    // The player's soldier: its life and its movement state.
    soldierkit::SoldierKit kit;
    CHLOGrunt* soldier = kit.Soldier(0);
    LocalPlayerUnitState playerUnit;
    playerUnit.unit = soldier;
    playerUnit.active = 1;
    g_objectsStandIn.localPlayerUnits = {playerUnit};
    struct Unit {
        float life;
        int32_t movementState;
    };
    const Unit alive{100.0f, 0};

    // The rows lie on both sides of each limit. With an allowance of 2, one save made still
    // permits another and two do not, unless cheat A lifts the count. The cheat does not help a
    // dead or helpless unit: life -5 is refused with it on. Movement state 139 is refused while
    // 140 and 141 are not, so the helpless states are no single open-ended range; 300 is refused
    // again.
    const struct {
        const char* what;
        int32_t outcome;
        bool timed;
        uint8_t savesMade;
        int32_t cheatA;
        Unit unit;
        bool refused;
    } cases[] = {
        {"a running mission", MO_RUNNING, false, 1, 0, alive, false},
        {"a failed mission", MO_FAILED, false, 0, 0, alive, true},
        {"a timed run", MO_RUNNING, true, 0, 0, alive, true},
        {"no saves left", MO_RUNNING, false, 2, 0, alive, true},
        {"no saves left with cheat A", MO_RUNNING, false, 2, 1, alive, false},
        {"the unit dead", MO_RUNNING, false, 0, 0, {0.0f, 31}, true},
        {"the unit's life below nothing", MO_RUNNING, false, 0, 1, {-5.0f, 0}, true},
        {"the unit surrendering", MO_RUNNING, false, 0, 0, {100.0f, 136}, true},
        {"the unit arrested and down", MO_RUNNING, false, 0, 0, {100.0f, 139}, true},
        {"the unit prone and helpless", MO_RUNNING, false, 0, 1, {100.0f, 300}, true},
        {"the unit strangled, not helpless", MO_RUNNING, false, 0, 0, {40.0f, 141}, false},
        {"the unit just past the helpless states", MO_RUNNING, false, 0, 0, {100.0f, 140}, false},
    };
    for (const auto& c : cases) {
        soldier->Life = c.unit.life;
        soldier->MovementState = c.unit.movementState;
        mission.outcome = c.outcome;
        mission.saveCount = c.savesMade;
        g_cheatFlagA = c.cheatA;
        // Both flags are set for each row, so nothing is left over from the row before. They go
        // together because the timed run is offered only once the campaign is complete.
        g_stageSequencer.SetCampaignComplete(c.timed ? 1 : 0);
        g_stageSequencer.SetTimedMode(c.timed ? 1 : 0);
        // Save is selected before the screen is entered. Only then does finding Options selected
        // afterwards show that the screen moved the selection off a disabled button.
        pause->SelectCtrl(save);
        Select(pause);
        EXPECT_EQ(IsSavingRefused(), c.refused) << c.what;
        EXPECT_EQ(save->GetState() == GUI_STATE_DISABLED, c.refused) << c.what;
        // Load follows a narrower rule than Save: only the timed run disables it. After a failed
        // mission, or with no saves left, the player can still load.
        EXPECT_EQ(load->GetState() == GUI_STATE_DISABLED, c.timed) << c.what;
        if (c.refused) {
            EXPECT_EQ(pause->GetSelected(), options) << c.what << ": the selection leaves Save";
        }
        // A refused save entry never starts the save prompt.
        g_saveLoadPrompt.Reset();
        // The action goes directly to the screen, past the button's disabled state, so the screen
        // itself has to turn it down. The reset just before makes any state other than 0 the work
        // of this event.
        pause->OnEvent(GUI_EVENT_ACTION, save);
        EXPECT_EQ(g_saveLoadPrompt.state != 0, !c.refused) << c.what;
    }
    // Without a unit of the local player (between levels) only the mission's own rules count.
    g_objectsStandIn.localPlayerUnits.clear();
    // These are values that were refused in the table above: no life left, and a helpless movement
    // state. Saving is allowed all the same, which shows that the rule goes by the registered
    // units and not by the soldier.
    soldier->Life = 0.0f;
    soldier->MovementState = 136;
    mission.outcome = MO_RUNNING;
    mission.saveCount = 0;
    EXPECT_FALSE(IsSavingRefused());
    g_objectsStandIn = ObjectsStandInAnswers{};
    g_cheatFlagA = 0;
    g_pLevelTable = savedLevel;
}

TEST_F(GameScreensTest, ThePauseMenuClosesOnCancelOnlyWithoutAPrompt) {
    auto* pause = AddScreen<CPauseScreen>(screen_id::kPause);
    CGUIScreen* hud = AddScreen(screen_id::kHUD);
    gui_.SetCurrentScreen(pause);
    // The latch is set as the HUD leaves it when it opens the pause menu. As long as it stays set
    // the HUD will not open the menu again, so closing has to clear it.
    g_guiPauseLatch = 1;
    // Any state but 0 means that a prompt is under way. Cancel is then not taken, and both the
    // latch and the current screen must stay as they are.
    g_saveLoadPrompt.SetState(3);
    EXPECT_EQ(pause->OnEvent(GUI_EVENT_CANCEL, nullptr), 0);
    EXPECT_EQ(g_guiPauseLatch, 1);
    EXPECT_EQ(gui_.GetCurrentScreen(), pause);

    g_saveLoadPrompt.SetState(0);
    // Start closes the menu just as Cancel would. With the prompt back at 0 the latch is cleared
    // and the HUD becomes current in the same event.
    EXPECT_EQ(pause->OnEvent(GUI_EVENT_START, nullptr), 1);
    EXPECT_EQ(g_guiPauseLatch, 0);
    EXPECT_EQ(gui_.GetCurrentScreen(), hud);
}

TEST_F(GameScreensTest, MissionCompleteIsSkippedOnAResultsStageAndShowsTheTimedRunsTime) {
    auto* complete = AddScreen<CMissionCompleteScreen>(screen_id::kMissionComplete);
    CGUITextCtrl* time = AddText(complete, CMissionCompleteScreen::kTimeTextId);
    CGUIButtonCtrl* save = AddButton(complete, CMissionCompleteScreen::kSaveId);
    CGUIButtonCtrl* quit = AddButton(complete, CMissionCompleteScreen::kQuitId);
    CMission mission;
    g_pMission = &mission;

    // LevelA shows its results elsewhere: completing it moves on at once.
    ASSERT_TRUE(g_stageSequencer.FindStageByName("LevelA.dll", false));
    // No button is pressed here. The selected event alone must carry the sequencer past this
    // stage, so the index is compared before and after it.
    const int32_t levelA = g_stageSequencer.GetCurrentIndex();
    Select(complete);
    EXPECT_GT(g_stageSequencer.GetCurrentIndex(), levelA);

    ASSERT_TRUE(g_stageSequencer.FindStageByName("Level01.dll", false));
    Select(complete);
    EXPECT_FALSE(Visible(time));
    EXPECT_EQ(complete->GetSelected(), save);
    EXPECT_NE(save->GetState(), GUI_STATE_DISABLED);

    g_stageSequencer.SetCampaignComplete(1);
    g_stageSequencer.SetTimedMode(1);
    Select(complete);
    EXPECT_TRUE(Visible(time));
    // A timed run cannot be saved. Save is disabled, so the selection that stood on it in the
    // campaign case starts on Quit.
    EXPECT_EQ(complete->GetSelected(), quit);
    EXPECT_EQ(save->GetState(), GUI_STATE_DISABLED);

    char16_t line[16];
    // The time is given in seconds: 125 is 2 times 60 plus 5, written as 02:05 with two digits
    // each. The whole line takes 10 characters and its terminator, so it fits in 16.
    CMissionCompleteScreen::FormatTimeUsed(u"Time", 125, line, 16);
    EXPECT_EQ(guitest::Narrow(line), "Time 02:05");
    // The size counts the terminator too. With 8 there is room for 7 characters, so the line ends
    // after the minutes.
    CMissionCompleteScreen::FormatTimeUsed(u"Time", 125, line, 8);
    EXPECT_EQ(guitest::Narrow(line), "Time 02") << "cut to the buffer";
}

TEST_F(GameScreensTest, MissionCompleteContinuesToTheNextStageOrFromATimedRunToTheFrontEnd) {
    auto* complete = AddScreen<CMissionCompleteScreen>(screen_id::kMissionComplete);
    CGUIButtonCtrl* next = AddButton(complete, CMissionCompleteScreen::kContinueId);
    CMission mission;
    g_pMission = &mission;
    for (const bool timed : {false, true}) {
        // The stage is looked up again in each round, because continuing in the round before has
        // moved the sequencer away from it.
        ASSERT_TRUE(g_stageSequencer.FindStageByName("Level01.dll", false));
        g_stageSequencer.SetCampaignComplete(timed ? 1 : 0);
        g_stageSequencer.SetTimedMode(timed ? 1 : 0);
        const int32_t level = g_stageSequencer.GetCurrentIndex();
        Select(complete);
        // The test pauses the game itself, so that finding it running after Continue shows that
        // the screen released the pause.
        setGamePaused(1, PAUSE_KEEP_REAL_CLOCK);
        EXPECT_EQ(complete->OnEvent(GUI_EVENT_ACTION, next), 1);
        EXPECT_EQ(isGamePaused(), 0) << "the game resumes";
        if (timed) {
            EXPECT_TRUE(g_stageSequencer.IsFrontEnd()) << "a timed run returns to the front end";
        } else {
            EXPECT_EQ(g_stageSequencer.GetCurrentIndex(), level + 1) << "the campaign goes on";
        }
    }
}

TEST_F(GameScreensTest, TheHudOpensThePauseMenuOnlyWhileTheLatchIsClear) {
    auto* hud = AddScreen<CHUDScreen>(screen_id::kHUD);
    CGUIScreen* pause = AddScreen(screen_id::kPause);
    gui_.SetCurrentScreen(hud);
    // The control's state is written directly, with no device or key binding involved. It is not
    // changed again, so PAUSE counts as pressed in both updates and only the latch makes the
    // difference.
    g_localPlayers[0].controlState[CONTROL_PAUSE] = CONTROL_PRESSED | CONTROL_HELD;
    g_localPlayers[0].timedAction.running = 1;   // an action under way
    ServiceTraceStart();

    g_guiPauseLatch = 1;
    hud->Update();
    EXPECT_EQ(gui_.GetCurrentScreen(), hud) << "PAUSE does nothing until the pause screen clears the latch";
    EXPECT_EQ(g_localPlayers[0].timedAction.running, 1);

    // A timed action under way is cancelled as the game pauses.
    g_localPlayers[0].timedAction.running = 1;
    g_guiPauseLatch = 0;
    ServiceTraceStart();
    hud->Update();
    ServiceTraceStop();
    // Opening the menu sets the latch in the same update. A PAUSE still pressed in the next frame
    // then does nothing until the pause screen has cleared it.
    EXPECT_EQ(g_guiPauseLatch, 1);
    EXPECT_EQ(gui_.GetCurrentScreen(), pause);
    EXPECT_EQ(g_localPlayers[0].timedAction.running, 0) << "the action is cancelled";
    ResetPlayerHUDState();
}

TEST_F(GameScreensTest, TheHudOpensTheInventoryOnlyWhenItIsAllowed) {
    auto* hud = AddScreen<CHUDScreen>(screen_id::kHUD);
    CGUIScreen* inventory = AddScreen(screen_id::kInventory);
    CMission mission;
    g_pMission = &mission;
    g_localPlayers[0].controlState[CHUDScreen::kInventoryControl] = CONTROL_PRESSED | CONTROL_HELD;
    const struct {
        const char* what;
        int32_t allowed;
        uint32_t outcomeTime;  // relative to now; 0 none
        bool opens;
    } cases[] = {
        {"allowed", 1, 0, true},
        {"not allowed", 0, 0, false},
        {"an outcome still pending", 1, 5000, false},
    };
    for (const auto& c : cases) {
        // The first row really opens the inventory, so the HUD is made current again for each row.
        gui_.SetCurrentScreen(hud);
        hud->SetInventoryAllowed(c.allowed);
        // The mission stores a point in game time, with 0 for no outcome. The table's offset is
        // therefore added to the present time, and a 0 is passed on as it is.
        mission.outcomeTime = c.outcomeTime ? GameMilliseconds() + c.outcomeTime : 0;
        hud->Update();
        EXPECT_EQ(gui_.GetCurrentScreen() == inventory, c.opens) << c.what;
    }
}

TEST_F(GameScreensTest, HudMessagesShowOnlyWhileTheHudIsCurrent) {
    auto* hud = AddScreen<CHUDScreen>(screen_id::kHUD);
    CGUIScreen* pause = AddScreen(screen_id::kPause);
    auto* strip = new CHUDMessageCtrl;
    strip->SetId(CHUDScreen::kMessageStripId);
    strip->SetStateFlags(0, GUI_STATE_PRESENT);
    hud->AddCtrl(strip);

    gui_.SetCurrentScreen(pause);
    // A message sent while another screen is current is dropped, not kept for later. The count of
    // 1 at the end confirms it, since a message held back would have made it 2.
    ShowHUDMessage(0x1234u, 0.0f);
    EXPECT_EQ(strip->GetQueue().Count(), 0) << "another screen is current";
    gui_.SetCurrentScreen(hud);
    ShowHUDMessage(0x1234u, 0.0f);
    EXPECT_EQ(strip->GetQueue().Count(), 1);
}

}  // namespace

namespace {

// The notebook over a mission's objectives: which pages are used, how Left, Right and Cancel
// move, and that nothing acts while a page turns or the book closes.
class NotebookTest : public GameScreensTest {
protected:
    void SetUp() override {
        GameScreensTest::SetUp();
        hud_ = AddScreen(screen_id::kHUD);
        screen_ = AddScreen<CNotebookScreen>(screen_id::kNotebook);
        g_pNotebook = &book_;
        g_pMission = &mission_;
        // The HUD is made current before the book is used, so that closing the book has a screen
        // to return to.
        gui_.SetCurrentScreen(hud_);
    }
    void TearDown() override {
        g_pNotebook = nullptr;
        // The pause is released before the base class's TearDown runs, because that one sets the
        // game clock pointer to null.
        setGamePaused(0, 0);
        GameScreensTest::TearDown();
    }
    // Objectives in list order: shown or not, completed or not.
    void AddObjectives(int count, uint8_t flags) {
        for (int i = 0; i < count; ++i) {
            const uint8_t key = mission_.AddObjective(0x100u + static_cast<uint32_t>(i), nullptr, nullptr, nullptr, 0, 0);
            // A fatal gtest assertion returns from the function it stands in, so this helper must
            // return void. A failure here ends only the helper, and the calling test goes on.
            ASSERT_NE(key, CMission::kNoKey);
            mission_.FindObjective(key)->flags = flags;
        }
    }
    // Counts only the pages in use. Pages exist whether or not anything stands on them, so the
    // kind alone would not tell how much of the book is filled.
    int UsedPages(int kind) const {
        int used = 0;
        for (int i = 0; i < book_.PageCount(); ++i) {
            if (book_.GetPage(i)->inUse && book_.GetPage(i)->kind == kind) ++used;
        }
        return used;
    }

    CGUIScreen* hud_ = nullptr;
    CNotebookScreen* screen_ = nullptr;
    CNotebook book_;
    CMission mission_;
};

TEST_F(NotebookTest, ABookWithoutObjectivesOpensOnItsFirstPageWithNoNeighbours) {
    // The real clock is an object of its own, apart from the fixture's game clock. Only with two
    // clocks can the test see that opening stops one and leaves the other running.
    CClock realClock;
    g_pRealClock = &realClock;
    ToggleNotebook();
    EXPECT_EQ(book_.open, 1);
    EXPECT_EQ(book_.current, book_.first);
    EXPECT_EQ(gui_.GetCurrentScreen(), screen_);
    EXPECT_EQ(isGamePaused(), 1) << "opening pauses the game";
    EXPECT_EQ(clock_.IsRunning(), 0) << "the game clock stops";
    EXPECT_EQ(realClock.IsRunning(), 1) << "the real clock runs on for the page turns";
    EXPECT_EQ(UsedPages(CNotebookPage::kObjectivePage) + UsedPages(CNotebookPage::kDetailPage), 0);
    // With no objectives there is no page in use on either side, so both calls must leave the
    // current page alone and must not start a turn.
    book_.NextPage();
    book_.PreviousPage();
    EXPECT_EQ(book_.current, book_.first);
    EXPECT_EQ(book_.turning, 0);
    ToggleNotebook();
    EXPECT_EQ(book_.open, 0);
    EXPECT_EQ(gui_.GetCurrentScreen(), hud_);
    EXPECT_EQ(isGamePaused(), 0) << "closing resumes it";
    EXPECT_EQ(clock_.IsRunning(), 1);
    g_pRealClock = nullptr;
}

TEST_F(NotebookTest, TwoObjectivePagesTakeFourteenShownObjectives) {
    // The hidden objectives come first in the list. If they were placed by mistake they would take
    // the first slots and the counts below would no longer hold.
    AddObjectives(2, OBJ_EXISTS);  // not shown: never placed
    AddObjectives(15, OBJ_EXISTS | OBJ_SHOWN);
    book_.BuildPages();
    // Each objective page holds 7, so the two pages take 14 of the 15 shown objectives. The
    // fifteenth is on neither page and gets no detail page either, hence the 14 detail pages
    // below.
    EXPECT_EQ(book_.GetPage(0)->objectiveCount, CNotebookPage::kObjectivesPerPage);
    EXPECT_EQ(book_.GetPage(1)->objectiveCount, CNotebookPage::kObjectivesPerPage);
    EXPECT_EQ(UsedPages(CNotebookPage::kDetailPage), 14) << "one detail page each for a short text";
    EXPECT_EQ(book_.current, book_.GetPage(0)) << "the first open objective's page";
    EXPECT_EQ(book_.GetPage(0)->firstOpen, book_.GetPage(0)->objectives[0]);
}

TEST_F(NotebookTest, PagesTurnWithinTheirKindAndCancelGoesBackToTheObjectivePage) {
    // Eight objectives are one more than a page holds, so exactly one spills over and puts the
    // second objective page in use.
    AddObjectives(8, OBJ_EXISTS | OBJ_SHOWN | OBJ_COMPLETED);
    book_.BuildPages();
    ASSERT_EQ(book_.current, book_.GetPage(0)) << "all completed: the first page";
    screen_->OnEvent(GUI_EVENT_RIGHT, nullptr);
    EXPECT_EQ(book_.current, book_.GetPage(1));
    EXPECT_EQ(book_.previous, book_.GetPage(0));
    EXPECT_EQ(book_.turning, 1);
    screen_->OnEvent(GUI_EVENT_RIGHT, nullptr);
    EXPECT_EQ(book_.current, book_.GetPage(1)) << "no objective page beyond the second";

    // A detail page's neighbours are its own objective's detail pages only.
    book_.current = book_.GetPage(CNotebook::kObjectivePages);
    // The page at index kObjectivePages is the first detail page, right behind the objective
    // pages. Its objective's text fits on one page, so there is no next page and the call changes
    // nothing.
    book_.NextPage();
    EXPECT_EQ(book_.current, book_.GetPage(CNotebook::kObjectivePages));
    screen_->OnEvent(GUI_EVENT_CANCEL, nullptr);
    EXPECT_EQ(book_.current, book_.GetPage(0)) << "Cancel on a detail page goes to its objective page";
    EXPECT_EQ(screen_->IsClosing(), 0);
    screen_->OnEvent(GUI_EVENT_CANCEL, nullptr);
    EXPECT_EQ(screen_->IsClosing(), 1) << "Cancel on an objective page closes";
}

// The save-name screen, as the game's factory makes it: the box starts with the prompt's name and
// takes typed text; Enter on an empty box starts the entry again, a typed name goes to the prompt
// (which writes next), and Cancel shows the saved games again.
TEST_F(GameScreensTest, TheSaveNameScreenHandsATypedNameToThePrompt) {
    auto* screen = AddScreen<CSaveNameScreen>(kSaveNameScreenId);
    // The helper's cast gives null for a wrong class, so this check stops the test before the
    // screen is used.
    ASSERT_NE(screen, nullptr);
    CGUITextCtrl* name = AddText(screen, CSaveNameScreen::kNameId);
    // As the layout's box: three literal states of 30 characters.
    for (int32_t state = 0; state < kGUIStateCount; ++state) {
        name->SetStateFlags(state, GUI_STATE_PRESENT);
        name->SetMaxStringLength(kSaveNameMaxChars, state);
    }
    // Feeds the text in as window character messages, the way typing arrives, and then updates the
    // screen once. That single update has to work through all the waiting characters, including
    // Enter.
    auto type = [&](const std::u16string& text) {
        // One character a message (repeat count 1).
        for (const char16_t c : text) InputHandleMessage(plat::WM_CHAR, c, 1);
        screen->Update();
    };
    // The name the box starts with, Demo Level, has 10 characters, so 12 backspaces empty it with
    // two to spare. Backspace on an empty box must do no harm.
    const std::u16string backspaces(12, u'\b');
    initSaveFolder();
    for (const bool cancel : {false, true}) {
        g_saveLoadPrompt.Begin(1);
        // State 9 is the one in which the prompt waits for a name. An empty entry must leave it at
        // 9, and an accepted name moves it to 10.
        g_saveLoadPrompt.SetState(9);
        const std::u16string chosen = u"saves/Demo Level.sav";
        std::copy(chosen.begin(), chosen.end() + 1, g_saveLoadPrompt.fileName);
        gui_.SetCurrentScreen(screen);
        EXPECT_EQ(std::u16string(name->GetText(name->GetState())), u"Demo Level") << "the chosen name, without folder and extension";
        EXPECT_TRUE(name->IsEditing());
        if (cancel) {
            EXPECT_EQ(screen->OnEvent(GUI_EVENT_CANCEL, nullptr), 1);
            EXPECT_EQ(g_saveLoadPrompt.state, CSaveNameScreen::kSavedGamesState);
            EXPECT_FALSE(name->IsEditing());
            continue;
        }
        type(backspaces + u"\r");
        EXPECT_TRUE(name->IsEditing()) << "an empty name is typed again";
        EXPECT_EQ(g_saveLoadPrompt.state, 9);
        type(u"Walk 1\r");
        EXPECT_FALSE(name->IsEditing());
        EXPECT_EQ(g_saveLoadPrompt.state, 10) << "a new file: written next";
        const std::u16string file(g_saveLoadPrompt.fileName);
        // The typed name comes back as a full file name. The tail compared is 11 characters long:
        // the slash, the 6 of the name and the 4 of the extension. The folder before it is left
        // open.
        EXPECT_EQ(file.substr(file.size() - 11), u"/Walk 1.sav");
    }
    g_saveLoadPrompt.Reset();
}

// The page-turn and zoom controls are never the notebook's selected control: its own update runs
// them, so a page turn ends and input is taken again, and the zoomed close returns to the HUD.
TEST_F(NotebookTest, ThePageTurnAndTheZoomRunInTheNotebooksUpdate) {
    CPageTurnCtrl turn;
    // No model is loaded here, so the number of frames the page turn runs through is set by hand.
    turn.SetModelFrameCount(20);
    CGUIZoomCtrl zoom;
    CClock clock;
    // The notebook finds both controls and the real clock through globals. They point at locals of
    // this test, so they are set back to null before it ends.
    g_pPageTurnCtrl = &turn;
    g_pGUIZoomCtrl = &zoom;
    g_pRealClock = &clock;
    AddObjectives(8, OBJ_EXISTS | OBJ_SHOWN | OBJ_COMPLETED);
    book_.Toggle();
    ASSERT_EQ(gui_.GetCurrentScreen(), screen_);
    auto runFrames = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            // The division is in whole numbers, so a frame is 16 ms and 60 frames make 960 ms. The
            // zoom and the page turn must each finish within that time.
            clock.AdvanceMs(1000 / 60);
            screen_->Update();
        }
    };
    runFrames(60);
    EXPECT_FALSE(zoom.IsActive()) << "the zoom-in has ended";
    screen_->OnEvent(GUI_EVENT_RIGHT, nullptr);
    // The Right event only asks for the turn. One update of the screen is needed before the
    // animation is seen to run, with book_.animating set and the control moving.
    runFrames(1);
    EXPECT_EQ(book_.animating, 1);
    EXPECT_TRUE(turn.IsMoving());
    runFrames(60);
    EXPECT_EQ(book_.animating, 0) << "the turn has ended";
    EXPECT_FALSE(turn.IsMoving());
    screen_->OnEvent(GUI_EVENT_SELECT, nullptr);
    runFrames(60);
    EXPECT_EQ(book_.open, 0);
    EXPECT_EQ(gui_.GetCurrentScreen(), hud_);
    g_pPageTurnCtrl = nullptr;
    g_pGUIZoomCtrl = nullptr;
    g_pRealClock = nullptr;
}

TEST_F(NotebookTest, InputIsSwallowedWhileAPageTurnsAndWhileTheBookCloses) {
    AddObjectives(8, OBJ_EXISTS | OBJ_SHOWN);
    book_.BuildPages();
    gui_.SetCurrentScreen(screen_);
    CNotebookPage* page = book_.current;
    // There is no page-turn control in this test, so the flag is set by hand to stand for a turn
    // under way. The input goes through FireEvent, where it has to be stopped before it becomes an
    // event for the page.
    book_.animating = 1;
    EXPECT_EQ(screen_->FireEvent(GUI_INPUT_RIGHT), nullptr);
    EXPECT_EQ(book_.current, page) << "a page turn runs";
    book_.animating = 0;
    screen_->OnEvent(GUI_EVENT_SELECT, nullptr);
    ASSERT_EQ(screen_->IsClosing(), 1);
    EXPECT_EQ(screen_->FireEvent(GUI_INPUT_RIGHT), nullptr);
    EXPECT_EQ(book_.current, page) << "the book closes";
    // Without a zoom running the close ends at the next update.
    screen_->Update();
    EXPECT_EQ(book_.open, 0);
    EXPECT_EQ(gui_.GetCurrentScreen(), hud_);
}

}  // namespace

namespace {

// The inventory's own moves (its lists are filled from the unit's items elsewhere): Left and
// Right between non-empty lists, input swallowed during the zoom, and INVENTORY again closes.
class InventoryScreenTest : public GameScreensTest {
protected:
    void SetUp() override {
        GameScreensTest::SetUp();
        hud_ = AddScreen(screen_id::kHUD);
        inventory_ = AddScreen<CInventoryScreen>(screen_id::kInventory);
        first_ = AddList(CInventoryScreen::kFirstListId);
        second_ = AddList(CInventoryScreen::kSecondListId);
        g_pGUIZoomCtrl = &zoom_;
        // One clock serves as both the game clock and the real clock here. The zoom goes on by the
        // real clock while the inventory holds the game paused, so advancing clock_ is enough to
        // drive it.
        g_pRealClock = &clock_;
        // The HUD is current before the inventory, as in play, so closing the inventory has a
        // screen to go back to.
        gui_.SetCurrentScreen(hud_);
        gui_.SetCurrentScreen(inventory_);
    }
    void TearDown() override {
        g_pGUIZoomCtrl = nullptr;
        g_pRealClock = nullptr;
        setGamePaused(0, 0);
        GameScreensTest::TearDown();
    }
    CGUIListCtrl* AddList(uint32_t id) {
        auto* list = new CGUIListCtrl;
        list->SetId(id);
        inventory_->AddCtrl(list);
        return list;
    }
    // Runs the zoom to its end through the screen's own update, as the GUI does each frame: the
    // zoom control is not the screen's selected control.
    void FinishZoom() {
        // The limit of 200 steps of 20 ms gives the zoom 4000 ms. A zoom that never ends then
        // fails the assertion below and does not hang the test.
        for (int i = 0; i < 200 && zoom_.IsActive(); ++i) {
            clock_.AdvanceMs(20);
            inventory_->Update();
        }
        ASSERT_FALSE(zoom_.IsActive());
    }

    CGUIScreen* hud_ = nullptr;
    CInventoryScreen* inventory_ = nullptr;
    CGUIListCtrl* first_ = nullptr;
    CGUIListCtrl* second_ = nullptr;
    CGUIZoomCtrl zoom_;
};

TEST_F(InventoryScreenTest, LeftAndRightMoveBetweenNonEmptyListsAfterTheZoom) {
    Select(inventory_);
    EXPECT_TRUE(zoom_.IsActive()) << "opening zooms in";
    EXPECT_EQ(isGamePaused(), 1);
    // The counts are set directly, with no items behind them, because moving between the lists
    // depends only on whether a list is empty.
    first_->SetItemCount(3);
    second_->SetItemCount(0);
    inventory_->SelectCtrl(first_);
    first_->Select(2);
    // The result 1 says the input was taken although nothing moved. After the zoom the same input
    // returns 0 when there is nowhere to go, so the result tells swallowed input from input not
    // used.
    EXPECT_EQ(inventory_->OnEvent(GUI_EVENT_RIGHT, nullptr), 1) << "swallowed during the zoom";
    EXPECT_EQ(inventory_->GetSelected(), first_);

    FinishZoom();
    EXPECT_EQ(inventory_->OnEvent(GUI_EVENT_RIGHT, nullptr), 0) << "the second list is empty";
    second_->SetItemCount(4);
    EXPECT_EQ(inventory_->OnEvent(GUI_EVENT_RIGHT, nullptr), 1);
    EXPECT_EQ(inventory_->GetSelected(), second_);
    // Row 2 of the first list becomes row 2 of the second, which has 4 rows and so can hold it.
    // The list left behind drops its selection to -1, so only one row is marked at a time.
    EXPECT_EQ(second_->GetSelection(), 2) << "the row carries over";
    EXPECT_EQ(first_->GetSelection(), -1);
    EXPECT_EQ(inventory_->OnEvent(GUI_EVENT_RIGHT, nullptr), 0) << "already on the second list";
}

TEST_F(InventoryScreenTest, ChoosingAndInventoryAgainCloseAfterTheZoomOut) {
    for (bool byControl : {false, true}) {
        // Each round goes back to the HUD and opens the inventory anew, because the round before
        // has closed it.
        gui_.SetCurrentScreen(hud_);
        gui_.SetCurrentScreen(inventory_);
        Select(inventory_);
        FinishZoom();
        EXPECT_EQ(g_localPlayers[0].hudMenu, 1) << "the inventory has the player's input";
        g_localPlayers[0] = CLocalPlayer{};
        // The reset above clears every control but also the menu flag, so the flag is set again.
        // Otherwise the check that closing clears it would pass without the screen doing anything.
        g_localPlayers[0].hudMenu = 1;
        if (byControl) {
            g_localPlayers[0].controlState[CHUDScreen::kInventoryControl] = CONTROL_PRESSED | CONTROL_HELD;
            inventory_->Update();
            // The control is released after the one update that should see it, so the updates that
            // run the zoom-out do not meet the same press again.
            g_localPlayers[0].controlState[CHUDScreen::kInventoryControl] = CONTROL_IDLE;
        } else {
            EXPECT_EQ(inventory_->OnEvent(GUI_EVENT_ACTION, first_), 1);
        }
        EXPECT_EQ(inventory_->IsClosing(), 1);
        EXPECT_EQ(gui_.GetCurrentScreen(), inventory_) << "the zoom-out runs first";
        FinishZoom();
        EXPECT_EQ(gui_.GetCurrentScreen(), hud_) << (byControl ? "INVENTORY" : "Action");
        EXPECT_EQ(isGamePaused(), 0);
        EXPECT_EQ(g_localPlayers[0].hudMenu, 0) << "the menu gives the input back";
    }
}

}  // namespace

namespace {

TEST_F(GameScreensTest, MissionFailedFadesTheSoundAndRetryRestartsTheLevel) {
    auto* failed = AddScreen<CMissionFailedScreen>(screen_id::kMissionFailed);
    CGUITextCtrl* timeUp = AddText(failed, CMissionFailedScreen::kTimeUpTextId);
    CGUIButtonCtrl* retry = AddButton(failed, CMissionFailedScreen::kRetryId);
    CMission mission;
    g_pMission = &mission;
    CSoundManager sound;
    g_pSoundManager = &sound;
    ASSERT_TRUE(g_stageSequencer.FindStageByName("Level01.dll", false));
    // Clears the request, so that the restart request found at the end must come from Retry.
    g_stageSequencer.SetRequest(SR_NONE);

    Select(failed);
    EXPECT_EQ(g_outcomeTimer, GameMilliseconds() + 6000u);
    EXPECT_EQ(sound.GetMasterFadeMode(), 1) << "the sound fades away";
    // The fade rate is the full volume over 6, which brings the sound to silence in six seconds.
    // This matches the outcome timer, set 6000 ms ahead.
    EXPECT_FLOAT_EQ(sound.GetMasterFadeRate(), -sound.GetMasterVolume() / 6.0f);
    EXPECT_FALSE(Visible(timeUp)) << "not a timed run";
    EXPECT_FLOAT_EQ(failed->GetFade(), 0.0f);
    // A freshly entered screen starts its fade at 0. Coming back from a question must not play
    // that fade again, so the value goes straight to 1.
    failed->OnEvent(GUI_EVENT_BACK_RETURN, nullptr);
    EXPECT_FLOAT_EQ(failed->GetFade(), 1.0f) << "back from a question, the screen stands at once";

    ServiceTraceStart();
    EXPECT_EQ(failed->OnEvent(GUI_EVENT_ACTION, retry), 1);
    ServiceTraceStop();
    // The search gives the place of an entry in the trace, or -1 when there is none. Comparing two
    // places proves the order of the calls, which the state left afterwards could not show.
    const int stopped = ServiceTraceFind("SoundManager::StopAllSounds");
    EXPECT_GE(stopped, 0);
    EXPECT_GT(ServiceTraceFind("StageSequencer::RestartStage 0"), stopped) << "every sound stops first";
    // The fade begun when the screen was entered would leave the restarted level silent. Retry
    // must therefore end it, with the rate back at 0.
    EXPECT_EQ(sound.GetMasterFadeMode(), 5) << "the volume is back";
    EXPECT_FLOAT_EQ(sound.GetMasterFadeRate(), 0.0f);
    EXPECT_EQ(g_stageSequencer.GetRequest(), SR_RESTART);
    EXPECT_EQ(mission.levelRestarted, 1) << "the same level again";

    g_pSoundManager = nullptr;
    g_outcomeTimer = kOutcomeTimerNone;
}

// The restart question's yes stops every sound before the stage restarts, so nothing of the old
// run plays into the new one; its no restarts nothing and leaves the sounds alone.
TEST_F(GameScreensTest, TheRestartQuestionStopsEverySoundBeforeTheStageRestarts) {
    CGUIScreen* pause = AddScreen(screen_id::kPause);
    auto* confirm = AddScreen<CConfirmScreen>(screen_id::kConfirm);
    CGUIButtonCtrl* yes = AddButton(confirm, CConfirmScreen::kYesId);
    CGUIButtonCtrl* no = AddButton(confirm, CConfirmScreen::kNoId);
    CMission mission;
    g_pMission = &mission;
    CSoundManager sound;
    g_pSoundManager = &sound;
    ASSERT_TRUE(g_stageSequencer.FindStageByName("Level01.dll", false));

    for (const bool answer : {true, false}) {
        gui_.SetCurrentScreen(pause);
        OpenConfirmScreen(CConfirmScreen::kRestartLevel);
        ASSERT_EQ(gui_.GetCurrentScreen(), confirm);
        // Cleared in each round, since the first round leaves a restart request that would
        // otherwise look like the result of answering No.
        g_stageSequencer.SetRequest(SR_NONE);
        ServiceTraceStart();
        EXPECT_EQ(confirm->OnEvent(GUI_EVENT_ACTION, answer ? yes : no), 1);
        ServiceTraceStop();
        const int stopped = ServiceTraceFind("SoundManager::StopAllSounds");
        const int restarted = ServiceTraceFind("StageSequencer::RestartStage 0");
        if (answer) {
            EXPECT_GE(stopped, 0);
            EXPECT_GT(restarted, stopped);
            EXPECT_EQ(g_stageSequencer.GetRequest(), SR_RESTART);
        } else {
            // A result of -1 means the call is not in the trace. Answering No must neither stop
            // the sounds nor restart the stage, even for a moment, so the trace is checked as well
            // as the request.
            EXPECT_EQ(stopped, -1);
            EXPECT_EQ(restarted, -1);
            EXPECT_EQ(g_stageSequencer.GetRequest(), SR_NONE);
            EXPECT_EQ(gui_.GetCurrentScreen(), pause) << "no goes back";
        }
    }
    g_pSoundManager = nullptr;
}

}  // namespace
