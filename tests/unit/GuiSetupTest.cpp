// The game's side of the GUI: the screen factory keeps the screens the game reaches directly,
// each stage starts on its screen, the input poll answers from the local player's menu controls,
// the pointer follows the current screen and the mission's state picks its screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "RenderDeviceTestSupport.h"
#include "ScreenTestSupport.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundBank.h"
#include "player/LocalPlayer.h"
#include "shell/InterfaceMode.h"
#include "shell/Mission.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIBitmap.h"
#include "shell/gui/GUIFont.h"
#include "shell/gui/GUIPicture.h"
#include "Core/InputState.h"
#include "Core/MemBuffers.h"
#include "Core/ServiceTrace.h"
#include "shell/gui/GUIButtonCtrl.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUISliderCtrl.h"
#include "shell/screens/ControllerOptionsScreen.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/LoadingProgressScreen.h"
#include "shell/screens/ScreenIds.h"
#include "shell/screens/ScreenMessageLog.h"

namespace {

// A screen that does not take the pointer (as the HUD's layout says).
class NoPointerScreen : public CGUIScreen {
public:
    int AcceptsPointer() const override { return 0; }
};

// A screen whose reset starts an in-engine cut-scene, which hides the GUI.
class HidingScreen : public CGUIScreen {
public:
    int OnEvent(int32_t eventId, CGUIObject* argument) override {
        if (eventId == GUI_EVENT_REFRESH) g_guiHidden = 1;
        return CGUIScreen::OnEvent(eventId, argument);
    }
};

class GuiSetupTest : public testing::Test {
protected:
    void SetUp() override {
        g_pGUI = &gui_;
        InstallHooks();
        g_localPlayers[0] = CLocalPlayer{};
        g_interfaceMode = IM_FRONTEND;
        g_guiHidden = 0;
    }
    void TearDown() override {
        g_pGUI = nullptr;
        g_gameScreens = GameScreens{};
        g_localPlayers[0] = CLocalPlayer{};
        g_stageSequencer.EndParts();
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetCampaignComplete(0);
        g_pMission = nullptr;
        g_guiHidden = 0;
        g_softwarePointer = g_pointerShown = 0;
    }

    static void InstallHooks() {
        g_GUIScreenChangeHook = GameGUIScreenChangeHook;
        g_GUIScreenFactoryHook = CreateScreenCallback;
    }

    // A screen made by the game's factory as a layout load would, with its id.
    CGUIScreen* AddScreen(uint32_t id) { return screentest::AddFactoryScreen(gui_, id); }

    void SelectStage(const char* name) {
        ASSERT_TRUE(g_stageSequencer.FindStageByName(name, false)) << name;
    }

    void PressControl(int32_t control) { g_localPlayers[0].controlState[control] = CONTROL_PRESSED | CONTROL_HELD; }

    guitest::FakeRenderer renderer_;
    guitest::ScopedGUI scope_{&renderer_};
    CGUI gui_;
};

TEST_F(GuiSetupTest, TheFactoryKeepsTheScreensTheGameReaches) {
    struct Case {
        uint32_t id;
        CGUIScreen* GameScreens::*slot;
    };
    const Case cases[] = {
        {screen_id::kTitle, &GameScreens::title},
        {screen_id::kDifficulty, &GameScreens::difficulty},
        {screen_id::kLevelSelect, &GameScreens::levelSelect},
        {screen_id::kSaveList, &GameScreens::saveList},
        {screen_id::kHUD, &GameScreens::hud},
        {screen_id::kPause, &GameScreens::pause},
        {screen_id::kConfirm, &GameScreens::confirm},
        {screen_id::kMissionFailed, &GameScreens::missionFailed},
        {screen_id::kMissionComplete, &GameScreens::missionComplete},
        {screen_id::kNotebook, &GameScreens::notebook},
        {screen_id::kLoadingBar, &GameScreens::loadingBar},
    };
    for (const Case& c : cases) {
        CGUIScreen* screen = AddScreen(c.id);
        EXPECT_EQ(g_gameScreens.*(c.slot), screen) << std::hex << c.id;
    }
    // Game screens that are not kept are still the game's; the PC option screens come from the
    // PC factory; any other id is left to the GUI.
    for (uint32_t id : {screen_id::kLanguage, screen_id::kInventory, 0x05A4A915u, 0xC368415Cu}) {
        std::unique_ptr<CGUIScreen> screen(CreateScreenCallback(id));
        EXPECT_NE(screen, nullptr) << std::hex << id;
    }
    std::unique_ptr<CGUIScreen> controller(CreateScreenCallback(0xA56EDA53u));
    EXPECT_NE(dynamic_cast<CControllerOptionsScreen*>(controller.get()), nullptr);
    EXPECT_EQ(CreateScreenCallback(0x12345678u), nullptr);
}

TEST_F(GuiSetupTest, EachStageStartsOnItsScreen) {
    CGUIScreen* title = AddScreen(screen_id::kTitle);
    CGUIScreen* hud = AddScreen(screen_id::kHUD);
    CGUIScreen* language = AddScreen(screen_id::kLanguage);
    CGUIScreen* dedication = AddScreen(screen_id::kDedication);
    struct Case {
        const char* stage;   // null: no stage
        CGUIScreen* screen;
        int32_t mode;
    };
    const Case cases[] = {
        {"FE", title, IM_NOTEBOOK},       {"Att", nullptr, IM_NOTEBOOK},    {"Legal", nullptr, IM_NOTEBOOK},
        {"Logo", nullptr, IM_NOTEBOOK},   {"LevelA.dll", hud, IM_PLAY},     {nullptr, hud, IM_PLAY},
        {"Dedication", dedication, IM_NOTEBOOK},
    };
    for (const Case& c : cases) {
        if (c.stage) {
            SelectStage(c.stage);
        } else {
            g_stageSequencer.ClearStage();
        }
        // Only the stages that show the HUD set the mode.
        g_interfaceMode = IM_NOTEBOOK;
        gui_.SetCurrentScreen(language);
        StartStageGUI();
        EXPECT_EQ(gui_.GetCurrentScreen(), c.screen) << (c.stage ? c.stage : "no stage");
        EXPECT_EQ(g_interfaceMode, c.mode) << (c.stage ? c.stage : "no stage");
    }
    // Both language stages wait for the language screen (the front-end row stands in for them,
    // as the table's own language rows are not entered from a walk).
    SelectStage("FE");
    StageRecord& row = g_stageTable[g_stageSequencer.GetCurrentIndex()];
    const int32_t frontEndType = row.type;
    for (int32_t type : {STAGE_LANGPAGE, STAGE_LANGSELECT}) {
        row.type = type;
        gui_.SetCurrentScreen(title);
        StartStageGUI();
        EXPECT_EQ(gui_.GetCurrentScreen(), language) << "type " << type;
    }
    row.type = frontEndType;
    // A front-end stage forgets the history Back would walk.
    SelectStage("FE");
    gui_.SetCurrentScreen(hud);
    gui_.SetCurrentScreen(dedication);
    StartStageGUI();
    EXPECT_EQ(gui_.Screens().GetHistoryDepth(), 1);
}

TEST_F(GuiSetupTest, AHiddenGuiKeepsTheModeAndStillPicksTheHud) {
    CGUIScreen* hud = AddScreen(screen_id::kHUD);
    gui_.Screens().AddScreen(new HidingScreen);
    SelectStage("LevelA.dll");
    g_interfaceMode = IM_NOTEBOOK;
    StartStageGUI();
    EXPECT_EQ(g_guiHidden, 1) << "the reset started a cut-scene";
    EXPECT_EQ(g_interfaceMode, IM_NOTEBOOK);
    EXPECT_EQ(gui_.GetCurrentScreen(), hud);

    // Without a GUI root the stage start still clears the hidden flag and the pause latch.
    g_pGUI = nullptr;
    g_guiPauseLatch = 1;
    StartStageGUI();
    EXPECT_EQ(g_guiHidden, 0);
    EXPECT_EQ(g_guiPauseLatch, 0);
}

TEST_F(GuiSetupTest, TheInputPollAnswersFromTheMenuControls) {
    struct Case {
        int32_t input;
        int32_t control;   // -1: no control answers it
    };
    const Case cases[] = {
        {GUI_INPUT_LEFT, CONTROL_MENU_LEFT},     {GUI_INPUT_RIGHT, CONTROL_MENU_RIGHT},
        {GUI_INPUT_UP, CONTROL_MENU_UP},         {GUI_INPUT_DOWN, CONTROL_MENU_DOWN},
        {GUI_INPUT_ACTION, CONTROL_MENU_FORWARD}, {GUI_INPUT_CANCEL, CONTROL_MENU_BACK},
        {GUI_INPUT_DELETE, CONTROL_DELETE_FILE}, {GUI_INPUT_SELECT, CONTROL_MENU_SELECT},
        {GUI_INPUT_SELECT, CONTROL_OBJECTIVES},  {GUI_INPUT_START, CONTROL_PAUSE},
    };
    for (const Case& c : cases) {
        g_localPlayers[0] = CLocalPlayer{};
        EXPECT_EQ(GUIInputPoll(c.input), 0) << "input " << c.input << " idle";
        PressControl(c.control);
        EXPECT_EQ(GUIInputPoll(c.input), 1) << "input " << c.input;
        g_localPlayers[0].controlState[c.control] = CONTROL_HELD;
        EXPECT_EQ(GUIInputPoll(c.input), 0) << "input " << c.input << " only on the press";
    }
    // Buttons 1-9 stay silent whatever is pressed.
    for (int32_t control = 0; control < static_cast<int32_t>(kControlCount); ++control) PressControl(control);
    for (int32_t input = GUI_INPUT_BUTTON1; input <= GUI_INPUT_BUTTON9; ++input) EXPECT_EQ(GUIInputPoll(input), 0);
    EXPECT_EQ(GUIInputPoll(-1), 0);
    EXPECT_EQ(GUIInputPoll(kGUIInputCount), 0);
}

// A click is Action only over a control; the keypad's Enter always is.
TEST_F(GuiSetupTest, ActionComesFromAClickOnAControlOrKeypadEnter) {
    CGUIScreen* menu = AddScreen(screen_id::kPause);
    auto* button = new CGUIButtonCtrl;
    button->SetPosition(100, 100);
    button->SetWidth(100);
    button->SetHeight(30);
    menu->AddCtrl(button);
    gui_.SetCurrentScreen(menu);
    g_GUIPointerHook = GameGUIPointerHook;
    const InputState saved = g_Input;

    g_Input.mouseButtonStates[0] = KEYSTATE_PRESSED;
    g_Input.mouseX = 20;
    g_Input.mouseY = 20;
    gui_.Screens().TrackPointer();
    EXPECT_EQ(GUIInputPoll(GUI_INPUT_ACTION), 0) << "a click beside the controls";
    g_Input.mouseX = 150;
    g_Input.mouseY = 110;
    gui_.Screens().TrackPointer();
    EXPECT_EQ(GUIInputPoll(GUI_INPUT_ACTION), 1) << "a click on the button";
    g_Input.mouseButtonStates[0] = 0;
    EXPECT_EQ(GUIInputPoll(GUI_INPUT_ACTION), 0) << "over the button without a click";

    g_Input.mouseX = 20;
    gui_.Screens().TrackPointer();
    g_Input.keyStates[284] = KEYSTATE_PRESSED;
    EXPECT_EQ(GUIInputPoll(GUI_INPUT_ACTION), 1) << "keypad Enter anywhere";
    g_Input = saved;
}

// Interface events are answered (and sounded) only in event-delivery mode 1: Action, Cancel and
// Delete with the button sound, a slider step with the selection sound; a selection sounds only
// when the GUI took the frame's input, which no update has done here.
TEST_F(GuiSetupTest, TheNotifyHookAnswersInterfaceEventsInDeliveryModeOne) {
    CSoundManager sound;
    CSoundBank bank;
    sound.interfaceBank = &bank;
    g_pSoundManager = &sound;
    struct Case {
        int32_t eventId;
        int answer;
        int sound;
    };
    const Case cases[] = {{GUI_EVENT_ACTION, 1, 2324},    {GUI_EVENT_CANCEL, 1, 2324},    {6, 1, 2324},
                          {GUI_EVENT_CTRL_SELECTED, 1, 0}, {GUI_EVENT_INCREMENT, 1, 1621}, {GUI_EVENT_DECREMENT, 1, 1621},
                          {GUI_EVENT_UP, 0, 0},            {GUI_EVENT_REFRESH, 0, 0}};
    const auto sounded = [](int32_t eventId) {
        ServiceTraceStart();
        const int answer = GameGUINotifyHook(eventId, nullptr);
        ServiceTraceStop();
        const char* const prefix = "SoundManager::PlaySound2D ";
        const int line = ServiceTraceFind(prefix);
        const int played = line < 0 ? 0 : std::atoi(ServiceTraceLines()[static_cast<size_t>(line)].c_str() + std::strlen(prefix));
        return std::make_pair(answer, played);
    };
    for (const Case& c : cases) {
        SetGUIEventMode(1);
        EXPECT_EQ(sounded(c.eventId), std::make_pair(c.answer, c.sound)) << "event " << c.eventId;
        SetGUIEventMode(0);
        EXPECT_EQ(sounded(c.eventId), std::make_pair(0, 0)) << "event " << c.eventId << " in mode 0";
    }
    SetGUIEventMode(1);
    g_pSoundManager = nullptr;
}

TEST_F(GuiSetupTest, ThePointerFollowsTheCurrentScreen) {
    CGUIScreen* menu = AddScreen(screen_id::kPause);
    auto* hud = new NoPointerScreen;
    hud->SetId(screen_id::kHUD);
    gui_.Screens().AddScreen(hud);
    gui_.SetCurrentScreen(menu);
    EXPECT_EQ(g_softwarePointer, 1);
    EXPECT_EQ(g_pointerShown, 1);
    gui_.SetCurrentScreen(hud);
    EXPECT_EQ(g_softwarePointer, 0);
    EXPECT_EQ(g_pointerShown, 0);
    gui_.SetCurrentScreen(menu);
    gui_.SetCurrentScreen(nullptr);
    EXPECT_EQ(g_pointerShown, 0);
}

// A background picture is read while its screen is current and freed when another screen (or
// none) takes its place; a loading screen's picture is left to the loading screen's own drawing.
TEST_F(GuiSetupTest, ABackgroundPictureIsReadOnlyWhileItsScreenIsCurrent) {
    CGUIBitmap titlePicture, loadingPicture;
    titlePicture.SetPath("Pictures\\Title.png");
    loadingPicture.SetPath("Load01.png");
    CGUIScreen* title = AddScreen(screen_id::kTitle);
    CGUIScreen* pause = AddScreen(screen_id::kPause);
    CGUIScreen* loading = AddScreen(0x05A4A915u);
    title->SetBitmap(&titlePicture);
    loading->SetBitmap(&loadingPicture);

    gui_.SetCurrentScreen(title);
    ASSERT_NE(titlePicture.GetPicture(), nullptr);
    title->Draw();
    EXPECT_NE(std::find(renderer_.log.begin(), renderer_.log.end(), "picture Title.png alpha 255"), renderer_.log.end());
    gui_.SetCurrentScreen(title);
    gui_.SetCurrentScreen(pause);
    EXPECT_EQ(titlePicture.GetPicture(), nullptr);
    gui_.SetCurrentScreen(title);
    EXPECT_NE(titlePicture.GetPicture(), nullptr);
    gui_.SetCurrentScreen(loading);
    EXPECT_EQ(titlePicture.GetPicture(), nullptr);
    EXPECT_EQ(loadingPicture.GetPicture(), nullptr);
    gui_.SetCurrentScreen(title);
    gui_.SetCurrentScreen(nullptr);
    EXPECT_EQ(titlePicture.GetPicture(), nullptr);

    title->SetBitmap(nullptr);
    loading->SetBitmap(nullptr);
}

// The log is drawn after the GUI's pass, which ends with blending off: the lines must be drawn
// blended, or each glyph's transparent texels cover what lies behind as a solid block.
TEST_F(GuiSetupTest, TheMessageLogIsDrawnBlendedAfterTheGuiPass) {
    renderer_.fonts["hudfontgvmllry"] = 1;  // a name of the HUD font's id
    gui_.ResetScreenSizeAndScreen();
    auto* font = new CGUIFont;
    font->LoadFont("hudfontgvmllry");
    ASSERT_GE(gui_.Fonts().Add(font), 0);
    ASSERT_EQ(gui_.Fonts().FindById(0x0ED0C512u), font);
    gui_.SetCurrentScreen(AddScreen(screen_id::kHUD));
    AddScreenMessage(u"Picked up: wire cutters");
    renderer_.log.clear();
    RenderGUIFrame();
    int blend = -1;
    bool drawn = false;
    for (const std::string& entry : renderer_.log) {
        if (entry.rfind("blend ", 0) == 0) blend = entry[6] - '0';
        if (entry.find("'Picked up: wire cutters'") != std::string::npos) {
            drawn = true;
            EXPECT_EQ(blend, 1) << entry;
        }
    }
    EXPECT_TRUE(drawn) << testing::PrintToString(renderer_.log);
    EXPECT_EQ(blend, 0) << "blending is off again afterwards";
    g_screenMessageLog.Clear();
}

TEST_F(GuiSetupTest, TheMenuQueryLeavesTheHudToPlay) {
    CGUIScreen* pause = AddScreen(screen_id::kPause);
    CGUIScreen* hud = AddScreen(screen_id::kHUD);
    gui_.SetCurrentScreen(pause);
    EXPECT_EQ(GUITopScreenTakesMenuInput(), 1);
    g_guiHidden = 1;
    EXPECT_EQ(GUITopScreenTakesMenuInput(), 0);
    g_guiHidden = 0;
    gui_.SetCurrentScreen(hud);
    EXPECT_EQ(GUITopScreenTakesMenuInput(), 0);
    gui_.SetCurrentScreen(nullptr);
    EXPECT_EQ(GUITopScreenTakesMenuInput(), 0);
}

TEST_F(GuiSetupTest, TheMissionStatePicksItsScreen) {
    CGUIScreen* hud = AddScreen(screen_id::kHUD);
    CGUIScreen* failed = AddScreen(screen_id::kMissionFailed);
    CGUIScreen* complete = AddScreen(screen_id::kMissionComplete);
    CMission mission;
    gui_.SetCurrentScreen(nullptr);
    ShowMissionStateScreen();
    EXPECT_EQ(gui_.GetCurrentScreen(), nullptr) << "nothing without a mission";
    g_pMission = &mission;

    mission.state = 0;
    ShowMissionStateScreen();
    EXPECT_EQ(gui_.GetCurrentScreen(), hud);
    mission.state = 1;
    ShowMissionStateScreen();
    EXPECT_EQ(gui_.GetCurrentScreen(), failed);

    // Completing a level that is not the last leaves the campaign open; the last completes it.
    mission.state = 2;
    SelectStage("LevelA.dll");
    ShowMissionStateScreen();
    EXPECT_EQ(gui_.GetCurrentScreen(), complete);
    EXPECT_EQ(g_stageSequencer.IsCampaignComplete(), 0);
    SelectStage("Level22.dll");
    ShowMissionStateScreen();
    EXPECT_EQ(g_stageSequencer.IsCampaignComplete(), 1);
}

}  // namespace

namespace {

std::u16string LineText(const CScreenMessageLog& log, int line) {
    return log.IsUsed(line) ? std::u16string(log.GetText(line)) : std::u16string(u"-");
}

TEST(ScreenMessageLogTest, LinesLeaveAfterTheirTimeAndTheLinesBelowMoveUp) {
    CScreenMessageLog log;
    log.Add(u"one", 1000);
    log.Add(u"two", 2000);
    log.Add(u"three", 2500);
    log.Add(u"four", 2600);   // the oldest goes at once
    EXPECT_EQ(LineText(log, 0), u"two");
    EXPECT_EQ(LineText(log, 2), u"four");

    log.Expire(4500);   // "two" is exactly 2500 ms old: it stays
    EXPECT_EQ(LineText(log, 0), u"two");
    log.Expire(4501);
    EXPECT_EQ(LineText(log, 0), u"three");
    EXPECT_EQ(LineText(log, 1), u"four");
    EXPECT_EQ(LineText(log, 2), u"-");
    EXPECT_EQ(log.GetTime(1), 2600u) << "a line keeps its time when it moves up";
    log.Expire(5101);
    EXPECT_EQ(LineText(log, 0), u"-");
}

TEST(ScreenMessageLogTest, ALongTextIsCutToTheLine) {
    CScreenMessageLog log;
    const std::u16string longText(400, u'x');
    log.Add(longText.c_str(), 0);
    EXPECT_EQ(LineText(log, 0), longText.substr(0, CScreenMessageLog::kTextSize - 1));
    log.Add(nullptr, 0);
    EXPECT_EQ(LineText(log, 1), u"");
}

// A line slides up into place in its first 250 ms, stands, and fades from 850 ms to 2500 ms.
TEST(ScreenMessageLogTest, ALineSlidesInAndFadesOut) {
    struct Case {
        uint32_t ageMs;
        int alpha;
        float rise;
    };
    const Case cases[] = {{0, 255, 72.0f}, {100, 255, 43.2f}, {850, 255, 0.0f}, {1700, 123, 0.0f}, {2500, 0, 0.0f}};
    for (const Case& c : cases) {
        const CScreenMessageLog::LineLook look = CScreenMessageLog::Look(c.ageMs, 480.0f);
        EXPECT_NEAR(look.alpha, c.alpha, 1) << c.ageMs;
        EXPECT_NEAR(look.rise, c.rise, 0.01f) << c.ageMs;
    }
}

}  // namespace

namespace {

// The loading-bar screen with its bar, and a stage's progress screen.
class LoadingScreenTest : public GuiSetupTest {
protected:
    void SetUp() override {
        GuiSetupTest::SetUp();
        CGUIScreen* barScreen = AddScreen(screen_id::kLoadingBar);
        bar_ = new CGUISliderCtrl;
        bar_->SetId(0x0990C9C4u);
        barScreen->AddCtrl(bar_);
        bar_->SetValuePointer(&barValue_);
        progress_ = dynamic_cast<CLoadingProgressScreen*>(AddScreen(0x05A4A915u));
        ASSERT_NE(progress_, nullptr);
        progress_->PrepareLoading();
    }
    void TearDown() override {
        g_pCurrentLoadingScreen = nullptr;
        GuiSetupTest::TearDown();
    }

    // The bar's value after each report, for the given first total.
    std::vector<float> Reports(int32_t total, int count) {
        progress_->PrepareLoading();
        std::vector<float> values;
        for (int i = 0; i < count; ++i) {
            progress_->ReportProgress(i == 0 ? total : 99, 0);
            values.push_back(barValue_);
        }
        return values;
    }

    float barValue_ = 0.5f;
    CGUISliderCtrl* bar_ = nullptr;
    CLoadingProgressScreen* progress_ = nullptr;
};

TEST_F(LoadingScreenTest, TheFirstReportsTotalFillsTheBar) {
    const std::vector<float> values = Reports(10, 12);
    EXPECT_FLOAT_EQ(values[0], 0.0f);
    EXPECT_FLOAT_EQ(values[9], 0.9f);
    EXPECT_FLOAT_EQ(values[10], 1.0f);
    EXPECT_FLOAT_EQ(values[11], 1.0f);
}

TEST_F(LoadingScreenTest, WithoutATotalTheBarPulses) {
    for (int32_t total : {0, -1}) {
        const std::vector<float> values = Reports(total, 302);
        EXPECT_FLOAT_EQ(values[0], 0.0f) << total;
        EXPECT_NEAR(values[75], 0.5f, 1e-5f) << total;
        EXPECT_NEAR(values[150], 1.0f, 1e-5f) << total;
        EXPECT_NEAR(values[225], 0.5f, 1e-4f) << total;
        EXPECT_NEAR(values[300], 0.0f, 1e-5f) << total;
    }
}

TEST_F(LoadingScreenTest, AReportWithAStatusOnlyCounts) {
    progress_->ReportProgress(10, 0);
    progress_->ReportProgress(10, 1);
    progress_->ReportProgress(10, 1);
    EXPECT_EQ(progress_->GetReportCount(), 3);
    EXPECT_FLOAT_EQ(barValue_, 0.0f) << "the two counted reports drew nothing";
    progress_->ReportProgress(10, 0);
    EXPECT_FLOAT_EQ(barValue_, 0.3f);
}

TEST_F(LoadingScreenTest, ARestartedLevelLeavesTheBarAlone) {
    CMission mission;
    mission.levelRestarted = 1;
    g_pMission = &mission;
    barValue_ = 0.25f;
    progress_->ReportProgress(10, 0);
    progress_->ReportProgress(10, 0);
    EXPECT_FLOAT_EQ(barValue_, 0.25f);
}

TEST_F(LoadingScreenTest, OnlyAScreenMadeAsALoadingScreenBecomesCurrent) {
    AddScreen(screen_id::kPause);
    SelectStage("LevelA.dll");   // names the progress screen 0x05A4A915
    ShowStageLoadingScreen();
    EXPECT_EQ(g_pCurrentLoadingScreen, progress_);
    EXPECT_EQ(progress_->IsDrawn(), 0) << "ready again for the loading that follows";

    // A row naming a plain screen, or no screen: nothing is current, reports only count.
    StageRecord& levelRow = g_stageTable[g_stageSequencer.GetCurrentIndex()];
    const uint32_t screenId = levelRow.screenId;
    for (uint32_t id : {screen_id::kPause, 0u, 0x12345678u}) {
        levelRow.screenId = id;
        ShowStageLoadingScreen();
        EXPECT_EQ(g_pCurrentLoadingScreen, nullptr) << std::hex << id;
        ReportLoadingProgress(10, 0);
    }
    levelRow.screenId = screenId;

    // A level started by a name that no row holds shows the loading screen of the first rows,
    // not the previous stage's and not none.
    auto* first = dynamic_cast<CLoadingProgressScreen*>(AddScreen(g_stageSequencer.GetRow(0)->screenId));
    ASSERT_NE(first, nullptr);
    g_stageSequencer.ClearStage();
    g_stageSequencer.SetCustomName("Demo.dll");
    ASSERT_EQ(g_stageSequencer.GetCurrentRow(), nullptr);
    g_pCurrentLoadingScreen = progress_;
    ShowStageLoadingScreen();
    EXPECT_EQ(g_pCurrentLoadingScreen, first);
}

// On a device: the stage's picture fills both buffers of the swap chain and is freed again; a
// stage with flag 0x0040 reads no picture and clears both buffers to black only.
TEST_F(LoadingScreenTest, ThePictureFillsBothBuffersUnlessTheStageIsBlank) {
    NullRenderDevice null;
    ASSERT_EQ(null.Create(NullAdapterConfig()), 1);
    CRenderDevice* savedDevice = g_pRenderDevice;
    g_pRenderDevice = null.device.get();
    CGUIBitmap picture;
    picture.SetPath("Load01.png");
    progress_->SetBitmap(&picture);
    SelectStage("LevelA.dll");
    StageRecord& row = g_stageTable[g_stageSequencer.GetCurrentIndex()];
    const int32_t flags = row.flags;
    const auto pictureDraws = [this]() {
        return std::count(renderer_.log.begin(), renderer_.log.end(), std::string("picture Load01.png alpha 255"));
    };

    for (const bool blank : {false, true}) {
        row.flags = blank ? (flags | SF_NOBACKDROP) : (flags & ~SF_NOBACKDROP);
        renderer_.log.clear();
        null.ClearTrace();
        progress_->PrepareLoading();
        progress_->Draw();
        EXPECT_EQ(pictureDraws(), blank ? 0 : 2) << blank;
        EXPECT_EQ(picture.GetPicture(), nullptr) << "the picture is freed after drawing";
        EXPECT_EQ(null.Lines("Clear").size(), 2u) << blank;
        // The bar's frame presents once more after the picture's two frames and the extra one.
        EXPECT_EQ(null.Lines("Present").size(), 4u) << blank;
    }

    row.flags = flags;
    progress_->SetBitmap(nullptr);
    g_pRenderDevice = savedDevice;
}

// A picture loader that reads the file into the game's heap, as a loader working on the level's
// memory does; it counts its loads.
class HeapReadingPictureRenderer : public guitest::FakeRenderer {
public:
    static constexpr size_t kFileBytes = 48 * 1024;
    CGUIPicture* LoadPicture(const char* file) override {
        ++loads;
        if (g_pGlobalHeap) g_pGlobalHeap->Allocate(kFileBytes, 16);
        return FakeRenderer::LoadPicture(file);
    }
    int loads = 0;
};

// Whatever the picture took from the global heap is given back when the picture has been drawn;
// what the heap held before stays, and no mark is left behind.
TEST_F(LoadingScreenTest, ThePictureLeavesTheGlobalHeapAtItsMark) {
    CLinearBuffer heap(256 * 1024, "Global Heap");
    CLinearBuffer* savedHeap = g_pGlobalHeap;
    g_pGlobalHeap = &heap;
    ASSERT_NE(heap.Allocate(1000, 16), nullptr) << "held by the game before the stage starts";
    const size_t used = heap.Used();
    HeapReadingPictureRenderer loader;
    g_pGUIRenderer = &loader;
    CGUIBitmap picture;
    picture.SetPath("Load01.png");
    progress_->SetBitmap(&picture);

    for (int showing = 1; showing <= 2; ++showing) {
        progress_->PrepareLoading();
        progress_->Draw();
        progress_->Draw();
        EXPECT_EQ(loader.loads, showing) << "the picture is read once per showing";
        EXPECT_EQ(heap.Used(), used) << "showing " << showing;
        EXPECT_EQ(heap.MarkCount(), 0) << "showing " << showing;
    }

    progress_->SetBitmap(nullptr);
    g_pGUIRenderer = &renderer_;
    g_pGlobalHeap = savedHeap;
}

TEST_F(LoadingScreenTest, ThePictureIsDrawnOncePerShowing) {
    progress_->Draw();
    EXPECT_EQ(progress_->IsDrawn(), 1);
    barValue_ = 0.5f;
    progress_->Draw();
    EXPECT_FLOAT_EQ(barValue_, 0.0f) << "the second Draw still draws the empty bar";
    progress_->PrepareLoading();
    EXPECT_EQ(progress_->IsDrawn(), 0);
}

}  // namespace
