// The demo layout set, loaded as the game loads it (its screen and control factories installed):
// every screen the game makes by id is there and made as its class, and every control the game's
// screens look up is on its screen (a renamed control fails here).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "platform/os/Os.h"
#include "PlayerHUDTestSupport.h"
#include "shell/StageSequencer.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIBaseCtrl.h"
#include "shell/gui/GUIGroupCtrl.h"
#include "shell/gui/GUIPictureCtrl.h"
#include "shell/gui/GUIListCtrl.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUISliderCtrl.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/screens/ConfirmScreen.h"
#include "shell/screens/DedicationScreen.h"
#include "shell/screens/DifficultyScreen.h"
#include "shell/screens/GUIZoomCtrl.h"
#include "shell/screens/GameControlFactory.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDMessageBoxCtrl.h"
#include "shell/screens/HUDMessageCtrl.h"
#include "shell/screens/AlarmLampsCtrl.h"
#include "shell/screens/CompassCtrl.h"
#include "shell/screens/CommandListCtrl.h"
#include "shell/screens/DetectionToggleCtrl.h"
#include "shell/screens/DistractionListCtrl.h"
#include "shell/screens/HUDActionIconCtrl.h"
#include "shell/screens/HUDClockCtrl.h"
#include "shell/screens/HUDStatus.h"
#include "shell/screens/ObjectiveArrowCtrl.h"
#include "shell/screens/ProgressBarCtrl.h"
#include "shell/screens/ProximityBarCtrl.h"
#include "shell/screens/ScreenCtrls.h"
#include "shell/screens/SpritePairCtrl.h"
#include "shell/screens/TargetArrowCtrl.h"
#include "shell/screens/TimerHandCtrl.h"
#include "shell/screens/HUDBarCtrl.h"
#include "shell/screens/HUDItemCountCtrl.h"
#include "shell/screens/HUDItemCtrl.h"
#include "shell/screens/HUDPulseIconCtrl.h"
#include "shell/screens/HUDScreen.h"
#include "shell/screens/HUDTimerCtrl.h"
#include "shell/screens/HUDTimerPanelCtrl.h"
#include "shell/screens/InventoryListCtrl.h"
#include "shell/screens/InventoryScreen.h"
#include "shell/screens/LanguageScreen.h"
#include "shell/screens/LevelChoiceScreen.h"
#include "shell/screens/LevelPromptScreen.h"
#include "shell/screens/LevelSelectScreen.h"
#include "shell/screens/LoadingProgressScreen.h"
#include "shell/screens/MapCtrl.h"
#include "shell/screens/MessageScreen.h"
#include "shell/screens/MissionCompleteScreen.h"
#include "shell/screens/MissionFailedScreen.h"
#include "shell/screens/NotebookListPage.h"
#include "shell/screens/NotebookMapPage.h"
#include "shell/screens/NotebookScreen.h"
#include "shell/screens/NotebookTextPage.h"
#include "shell/screens/PauseScreen.h"
#include "shell/screens/SaveGameListCtrl.h"
#include "shell/screens/SaveListScreen.h"
#include "shell/screens/SaveNameScreen.h"
#include "shell/screens/SoundOptionsScreen.h"
#include "shell/screens/StageListCtrl.h"
#include "shell/screens/VehicleSeatListCtrl.h"
#include "shell/screens/TitleScreen.h"

namespace {

// Doubles as a presence check: dynamic_cast on a null pointer gives null, so a screen or control
// that was not found yields false just as one of the wrong class does. A class derived from T
// passes too. The tables below store instantiations of it as their Check functions.
template <class T>
bool Is(const CGUIObject* object) {
    // The cast goes from the common base CGUIObject, so one function serves screens and controls
    // alike.
    return dynamic_cast<const T*>(object) != nullptr;
}

// Loads the five layout files afresh into its own CGUI for each test, through the game's
// factories, so a test may select, show or hide controls without affecting the next one. What
// outlives a test is global state, which TearDown puts back.
class DemoLayoutsTest : public testing::Test {
protected:
    // The order matters: the GUI pointer and both factory hooks are set before the first load,
    // because loading is when screens and controls are created and only the hooks can supply the
    // game's own classes, which the tests then check by dynamic_cast.
    void SetUp() override {
        const std::string folder = plat::ProgramDirectory() + "/data/";
        // Only the first of the five files is probed. If it is absent the test body is skipped
        // instead of failing, but TearDown still runs, so everything there has to work when
        // nothing was loaded.
        if (!std::filesystem::exists(folder + "OW_FrontEnd.gui")) GTEST_SKIP() << "the demo data are not built";
        g_pGUI = &gui_;
        g_GUIScreenFactoryHook = CreateScreenCallback;
        g_GUIControlFactoryHook = CreateCtrlCallback;
        for (const char* name : {"OW_FrontEnd.gui", "Notebook.gui", "OW_Ingame.gui", "OW_Loading.gui", "OW_PC.gui"}) {
            // Binary mode keeps the bytes as stored; text mode on Windows would translate line
            // ends and change the size passed to the loader.
            std::ifstream file(folder + name, std::ios::binary);
            // The extra parentheses around the first argument keep this from being parsed as a
            // function declaration. A file that cannot be opened gives an empty vector here, not
            // an error.
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            // A failed load ends SetUp with a fatal failure, so the test body does not run on a
            // partly loaded layout set.
            ASSERT_TRUE(gui_.LoadFromMemory(bytes.data(), bytes.size(), name)) << name;
        }
    }
    // Runs before the members are destroyed, so the globals let go of gui_ and its screens while
    // these still exist. It also undoes what single tests change: the HUD state, the current stage
    // and the two campaign flags.
    void TearDown() override {
        g_pGUI = nullptr;
        // This struct holds pointers to screens owned by the GUI, the pause screen for one, which
        // would dangle once gui_ is gone.
        g_gameScreens = GameScreens{};
        ResetPlayerHUDState();
        // TheStageDecidesTheHealthBarAndTheClock leaves its last row's stage and flags set, here
        // Level01 with a timed run, so they are cleared for whatever test comes next.
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetCampaignComplete(0);
        g_stageSequencer.SetTimedMode(0);
        ClearPublishedGameControls();
    }

    // Declaration order is a rule here: scope_ takes the address of renderer_, and gui_ is built
    // last. Destruction goes the other way, so the CGUI is torn down while the scope and the
    // renderer are still alive.
    guitest::FakeRenderer renderer_;
    guitest::ScopedGUI scope_{&renderer_};
    CGUI gui_;
};

// Works in two passes: a fixed table of screen ids with their classes, then the loading screens,
// whose ids and expected captions are derived from the stage table.
TEST_F(DemoLayoutsTest, EveryGameScreenIsThereAsItsClass) {
    using Check = std::function<bool(const CGUIObject*)>;
    // For screens where presence is enough: no class is demanded, only that the id is found.
    const Check plain = [](const CGUIObject* o) { return o != nullptr; };
    // A new screen class needs a row here with its layout id; the rows are independent and their
    // order does not matter.
    const struct {
        uint32_t id;
        Check made;
    } screens[] = {
        {0xABD02060u, Is<CTitleScreen>},         {0xB95D446Cu, Is<CDifficultyScreen>},
        {0x1A5DDBE9u, Is<CLevelSelectScreen>},   {0x6E03BBE5u, Is<CLanguageScreen>},
        {0x4DABFDFDu, Is<CDedicationScreen>},    {0xD23113D6u, Is<CSaveListScreen>},
        {0xD4026971u, Is<CConfirmScreen>},       {0x000128A8u, Is<CMessageScreen>},
        {0x0919FC72u, Is<CLevelPromptScreen>},   {0xEE1A0D13u, Is<CLevelChoiceScreen>},
        {0x0556F2D1u, Is<CPauseScreen>},         {0xB2FD3116u, Is<CMissionFailedScreen>},
        {0xB88E7198u, Is<CMissionCompleteScreen>}, {0x82B9E96Bu, Is<CHUDScreen>},
        {0x9E42F089u, plain},                    {0xFEC51087u, Is<CInventoryScreen>},
        {0x8C949DE9u, Is<CNotebookScreen>},      {0x8AA50D92u, Is<CNotebookListPage>},
        {0x28CACBAFu, Is<CNotebookTextPage>},    {0x325A0D37u, Is<CNotebookMapPage>},
        {0xB27F759Bu, plain},                    {0xAEB3C1B5u, Is<CSoundOptionsScreen>},
        {0x0DE6C6F9u, plain},                    {0xA56EDA53u, plain},
        {0xE2D63675u, plain},                    {0x603B17F9u, Is<CSaveNameScreen>},
    };
    // EXPECT rather than ASSERT, so one run reports every missing or wrongly made screen. The id
    // is printed in hex to match the table.
    for (const auto& s : screens) {
        const CGUIScreen* screen = gui_.Screens().FindScreen(s.id);
        EXPECT_TRUE(s.made(screen)) << std::hex << "screen 0x" << s.id;
    }
    // Every loading screen the stage table names is a progress screen, and a level's shows that
    // level's name ("Level16.dll" -> "Level 16", the training level "Training").
    for (int row = 0; kStageTableDefaults[row].type != STAGE_END; ++row) {
        // The table has no count; the row of type STAGE_END closes it and is not itself checked.
        const StageRecord& stage = kStageTableDefaults[row];
        // An id of 0 means the stage names no loading screen.
        if (stage.screenId == 0) continue;
        const CGUIScreen* screen = gui_.Screens().FindScreen(stage.screenId);
        EXPECT_TRUE(Is<CLoadingProgressScreen>(screen)) << std::hex << "loading 0x" << stage.screenId;
        // Other kinds of stage are checked for the class only. A null screen has already failed
        // the line above, and leaving here keeps the caption search from dereferencing it.
        if (stage.type != STAGE_LEVEL || screen == nullptr) continue;
        std::string name = stage.name;
        // Cuts the extension: "Level16.dll" becomes "Level16". A name without a dot would stay
        // whole, since substr accepts npos as its length.
        name = name.substr(0, name.find('.'));
        std::u16string expected;
        // Has to come before the number is parsed: std::stoi throws on "A", which would end the
        // test with an exception.
        if (name == "LevelA") {
            expected = u"Training";
        } else {
            // Drops the five letters of "Level" and goes through an int to lose leading zeros:
            // "Level01" gives "01", then 1, then "1", so the caption expected is "Level 1". A
            // further level without digits after those letters needs a case of its own like the
            // one above.
            const std::string number = std::to_string(std::stoi(name.substr(5)));
            // Digits are plain ASCII, so copying them char by char into UTF-16 is exact.
            expected = u"Level " + std::u16string(number.begin(), number.end());
        }
        std::u16string shown;
        // No control id is used: each text control with a text overwrites the last, so the caption
        // compared is that of the final one in control order. Adding another text after the
        // level's name on a loading screen would fail this test.
        for (uint32_t i = 0; i < screen->CtrlCount(); ++i) {
            if (const auto* label = dynamic_cast<const CGUITextCtrl*>(screen->GetCtrl(i))) {
                if (const char16_t* text = label->GetText(0)) shown = text;
            }
        }
        // EXPECT_TRUE reports only that the strings differ, so the stage name is streamed to tell
        // which row it was.
        EXPECT_TRUE(shown == expected) << stage.name << "'s loading screen";
    }
    // The pause screen is reached by its layout name.
    EXPECT_EQ(gui_.Screens().FindScreen(0x0556F2D1u), g_gameScreens.pause);
}

// Goes through pairs of screen and control, then checks the default selection of six of those
// screens. The second part relies on the first having found them.
TEST_F(DemoLayoutsTest, EveryControlTheScreensLookUpIsOnItsScreen) {
    using Check = std::function<bool(const CGUIObject*)>;
    // Used where the row asks only for presence; rows with a class would catch a control that kept
    // its id but was made as something else.
    const Check any = [](const CGUIObject* o) { return o != nullptr; };
    const Check text = Is<CGUITextCtrl>;
    // Each row reads screen id, control id, check. The control is looked up on that screen alone,
    // so the same id on another screen does not satisfy the row.
    const struct {
        uint32_t screen;
        uint32_t control;
        Check made;
    } controls[] = {
        // title
        {0xABD02060u, 0x194A20FFu, any}, {0xABD02060u, 0x1B3E1801u, any}, {0xABD02060u, 0x2FE288CCu, any},
        {0xABD02060u, 0x3B197CD6u, any}, {0xABD02060u, 0x70A19841u, any}, {0xABD02060u, 0xBA80F1C0u, any},
        // difficulty, language, dedication
        {0xB95D446Cu, 0xC2A4F0ACu, any}, {0xB95D446Cu, 0xE7503BB6u, any}, {0xB95D446Cu, 0xEE57B73Du, any},
        {0x6E03BBE5u, 0x493B37E4u, text}, {0x4DABFDFDu, 0x216CD363u, text},
        // saved games, question, message, level prompt and choice
        {0xD23113D6u, 0xED13BCE2u, Is<CSaveGameListCtrl>}, {0xD23113D6u, 0x7D4CFF5Cu, text},
        {0xD23113D6u, 0x8E352B47u, text},
        {0xD4026971u, 0x179473C6u, text}, {0xD4026971u, 0xA073B07Du, text}, {0xD4026971u, 0x67CA040Au, any},
        {0xD4026971u, 0x5C6747C4u, any}, {0x000128A8u, 0x5C679C9Fu, any},
        {0x0919FC72u, 0x1A705CD7u, any}, {0x0919FC72u, 0x78B3CE00u, any}, {0x0919FC72u, 0x53E370F5u, any},
        {0xEE1A0D13u, 0xFF175834u, any}, {0xEE1A0D13u, 0x44E40C01u, any},
        // pause
        {0x0556F2D1u, 0xCE1DEF1Eu, any}, {0x0556F2D1u, 0x26847D54u, any}, {0x0556F2D1u, 0xBDCDE6CFu, any},
        {0x0556F2D1u, 0x827C834Cu, any}, {0x0556F2D1u, 0xDD92BF09u, any}, {0x0556F2D1u, 0xE8836E05u, any},
        {0x0556F2D1u, 0xF4492011u, any},
        // mission failed and complete
        {0xB2FD3116u, 0x0AD7485Au, any}, {0xB2FD3116u, 0x57479617u, any}, {0xB2FD3116u, 0x475D6371u, any},
        {0xB2FD3116u, 0xE173DA9Cu, any}, {0xB2FD3116u, 0x94B483B5u, text}, {0xB2FD3116u, 0x9187A238u, any},
        {0xB88E7198u, 0x8DD69A13u, text}, {0xB88E7198u, 0xB84CF26Cu, text}, {0xB88E7198u, 0xFF77E328u, any},
        {0xB88E7198u, 0x455DE37Cu, any}, {0xB88E7198u, 0x27F88CC7u, any}, {0xB88E7198u, 0xE28823B8u, any},
        {0xB88E7198u, 0x9B693712u, any}, {0xB88E7198u, 0x9B6937A4u, any},
        // HUD and inventory
        {0x82B9E96Bu, 0xBF8FAA6Fu, Is<CHUDMessageCtrl>}, {0x82B9E96Bu, 0x21F64387u, Is<CHUDMessageBoxCtrl>},
        {0xFEC51087u, 0xDA7ABE30u, Is<CInventoryListCtrl>}, {0xFEC51087u, 0x7ABE304Bu, Is<CInventoryListCtrl>},
        {0xFEC51087u, 0x824BE3CEu, text}, {0xFEC51087u, 0x5D6989DAu, Is<CGUIZoomCtrl>},
        // loading bar
        {0xB27F759Bu, 0xC6240592u, any}, {0xB27F759Bu, 0x0990C9C4u, Is<CGUISliderCtrl>},
        {0xB27F759Bu, 0x1AE4E2B6u, any}, {0xB27F759Bu, 0xB03F03F2u, any},
        // PC sound options
        {0xAEB3C1B5u, CSoundOptionsScreen::kSoundSliderId, Is<CGUISliderCtrl>},
        {0xAEB3C1B5u, CSoundOptionsScreen::kMusicSliderId, Is<CGUISliderCtrl>},
    };
    for (const auto& c : controls) {
        const CGUIScreen* screen = gui_.Screens().FindScreen(c.screen);
        // Fatal, because the next line calls FindCtrl through the pointer. A missing control needs
        // no such guard: FindCtrl's null goes into the check, which returns false.
        ASSERT_NE(screen, nullptr) << std::hex << "screen 0x" << c.screen;
        EXPECT_TRUE(c.made(screen->FindCtrl(c.control))) << std::hex << "screen 0x" << c.screen << " control 0x"
                                                         << c.control;
    }
    // Each screen the player moves through has a control selected when it opens.
    for (uint32_t id : {0xABD02060u, 0xB95D446Cu, 0xD4026971u, 0x0556F2D1u, 0xB2FD3116u, 0xB88E7198u}) {
        // FindScreen's result is used without a test because all six ids also occur in the table
        // above, where a missing screen would have ended this function. An id added here should
        // have a row there too.
        EXPECT_NE(gui_.Screens().FindScreen(id)->GetDefault(), nullptr) << std::hex << "screen 0x" << id;
    }
}

// Looks one level deeper than the previous test: a row's control is searched for inside its list,
// not on the screen.
TEST_F(DemoLayoutsTest, TheGameListsHaveTheRowControlsTheyFillIn) {
    using Check = std::function<bool(const CGUIObject*)>;
    const Check text = Is<CGUITextCtrl>;
    const Check picture = Is<CGUIPictureCtrl>;
    const Check count = Is<CHUDItemCountCtrl>;
    // Columns are screen, list, child and check. The two inventory lists have the same four kinds
    // of child, but under different ids.
    const struct {
        uint32_t screen;
        uint32_t list;
        uint32_t child;
        Check made;
    } rows[] = {
        {0xD23113D6u, 0xED13BCE2u, 0xFBC89C4Du, text}, {0xD23113D6u, 0xED13BCE2u, 0x80BE461Cu, text},
        {0xD23113D6u, 0xED13BCE2u, 0xF665E708u, text},
        {0x1A5DDBE9u, 0x4B039501u, CStageListCtrl::kIconChildId, picture},
        {0x1A5DDBE9u, 0x4B039501u, CStageListCtrl::kNameChildId, text},
        {0xFEC51087u, 0xDA7ABE30u, 0xC6A7319Cu, picture}, {0xFEC51087u, 0xDA7ABE30u, 0xDA9B59FBu, text},
        {0xFEC51087u, 0xDA7ABE30u, 0x057D21E6u, count},   {0xFEC51087u, 0xDA7ABE30u, 0xA65B14A4u, text},
        {0xFEC51087u, 0x7ABE304Bu, 0xA7319C1Eu, picture}, {0xFEC51087u, 0x7ABE304Bu, 0x9B59FBF9u, text},
        {0xFEC51087u, 0x7ABE304Bu, 0x7D21E627u, count},   {0xFEC51087u, 0x7ABE304Bu, 0x5B14A4DEu, text},
        {0xFEC51087u, 0xAE7520CDu, CVehicleSeatListCtrl::kPictureChildId, picture},
        {0xFEC51087u, 0xAE7520CDu, CVehicleSeatListCtrl::kNameChildId, text},
        {0xFEC51087u, 0xAE7520CDu, CVehicleSeatListCtrl::kCountChildId, count},
    };
    for (const auto& r : rows) {
        const CGUIScreen* screen = gui_.Screens().FindScreen(r.screen);
        ASSERT_NE(screen, nullptr) << std::hex << "screen 0x" << r.screen;
        // Cast to the group base because FindChild is all that is needed, which lets one loop
        // serve lists of different classes.
        const auto* list = dynamic_cast<const CGUIGroupCtrl*>(screen->FindCtrl(r.list));
        ASSERT_NE(list, nullptr) << std::hex << "list 0x" << r.list;
        EXPECT_TRUE(r.made(list->FindChild(r.child))) << std::hex << "list 0x" << r.list << " child 0x" << r.child;
    }
    // The loop proved only that these two lists are groups; here their exact classes are checked.
    // Both screens had rows above, so the lookups cannot be null by now.
    EXPECT_TRUE(Is<CVehicleSeatListCtrl>(gui_.Screens().FindScreen(0xFEC51087u)->FindCtrl(0xAE7520CDu)));
    EXPECT_TRUE(Is<CStageListCtrl>(gui_.Screens().FindScreen(0x1A5DDBE9u)->FindCtrl(0x4B039501u)));
    // The notebook's map page: the map with its label (a text) and its two markers.
    const CGUIScreen* mapPage = gui_.Screens().FindScreen(0x325A0D37u);
    ASSERT_NE(mapPage, nullptr);
    // The label and markers are found through the page, not through the map control, so they have
    // to be reachable by the page's own FindCtrl.
    EXPECT_TRUE(Is<CMapCtrl>(mapPage->FindCtrl(CMapCtrl::kId)));
    EXPECT_TRUE(text(mapPage->FindCtrl(CMapCtrl::kLabelId)));
    EXPECT_NE(mapPage->FindCtrl(CMapCtrl::kPlayerMarkerId), nullptr);
    EXPECT_NE(mapPage->FindCtrl(CMapCtrl::kObjectiveMarkerId), nullptr);
}

// Down and Up move through the rows of the inventory's lists (Left and Right go between the
// lists), so any item the screen offers can be chosen, not only the first row's.
TEST_F(DemoLayoutsTest, TheInventoryListsMoveTheirRowsWithDownAndUp) {
    CGUIScreen* screen = gui_.Screens().FindScreen(0xFEC51087u);
    ASSERT_NE(screen, nullptr);
    for (const uint32_t id : {0xDA7ABE30u, 0x7ABE304Bu}) {
        auto* list = dynamic_cast<CGUIListCtrl*>(screen->FindCtrl(id));
        ASSERT_NE(list, nullptr) << std::hex << id;
        // Three rows, 0 to 2, are the fewest that show a middle row as well as both ends.
        list->SetItemCount(3);
        list->Select(0);
        // Events are fired at the screen, so the list has to be its selected control to receive
        // them.
        screen->SelectCtrl(list);
        // From row 0, Down gives 1 and then 2; the third Down stays on 2, so the list stops at its
        // end and does not wrap; Up then gives 1.
        const struct {
            int32_t input, row;
        } steps[] = {{GUI_INPUT_DOWN, 1}, {GUI_INPUT_DOWN, 2}, {GUI_INPUT_DOWN, 2}, {GUI_INPUT_UP, 1}};
        for (const auto& step : steps) {
            screen->FireEvent(step.input);
            EXPECT_EQ(list->GetSelection(), step.row) << std::hex << id << std::dec << " input " << step.input;
        }
        // The Down that found no further row must not have passed the selection to a neighbouring
        // control.
        EXPECT_EQ(screen->GetSelected(), list);
    }
}

// The demo HUD carries every control the in-game screen and its controls look up, each made as
// its class, with the children the controls look up inside them, shown or hidden once a level
// has started (the refresh every control receives, then the HUD entered).
TEST_F(DemoLayoutsTest, TheHudHasItsControlsShownOrHiddenAtALevelStart) {
    using Check = std::function<bool(const CGUIObject*)>;
    const Check picture = Is<CGUIPictureCtrl>;
    CGUIScreen* hud = gui_.Screens().FindScreen(0x82B9E96Bu);
    ASSERT_NE(hud, nullptr);
    // Clears HUD state before the refresh, so the start flags below describe a new level and not
    // something left over.
    ResetPlayerHUDState();
    // Refresh first, then entering the HUD: the shown flags in the table are those that hold after
    // both steps in this order.
    gui_.BroadcastEvent(GUI_EVENT_REFRESH, nullptr);
    gui_.SetCurrentScreen(hud);
    ASSERT_EQ(gui_.GetCurrentScreen(), hud);
    const uint32_t statusPanel = 0x2D709F51u;
    const uint32_t detection = 0xF2B6B0DBu;
    // The last column counts ancestors: a child is expected hidden whenever its parent is, as with
    // the orders list and its icon, whatever its own flag says.
    const struct {
        uint32_t parent;  // 0: on the screen
        uint32_t control;
        Check made;
        bool shownAtStart;
    } controls[] = {
        {0, CHUDScreen::kHUDBarId, Is<CHUDBarCtrl>, true},
        {0, CHUDScreen::kTrainingHiddenId, Is<CGUITextCtrl>, true},
        {0, CHUDScreen::kHoldBarId, Is<CHUDBarCtrl>, false},
        {0, CHUDScreen::kProgressBarId, Is<CProgressBarCtrl>, false},
        {0, CHUDScreen::kAlarmLampsId, Is<CAlarmLampsCtrl>, true},
        {CHUDScreen::kAlarmLampsId, CAlarmLampsCtrl::kLampIds[0], picture, true},
        {CHUDScreen::kAlarmLampsId, CAlarmLampsCtrl::kLampIds[1], picture, true},
        {CHUDScreen::kAlarmLampsId, CAlarmLampsCtrl::kLampIds[2], picture, true},
        {CHUDScreen::kAlarmLampsId, CAlarmLampsCtrl::kLampIds[3], picture, true},
        {0, CHUDScreen::kTimerPanelId, Is<CHUDTimerPanelCtrl>, true},
        {CHUDScreen::kTimerPanelId, CHUDScreen::kCompassId, Is<CCompassCtrl>, true},
        {CHUDScreen::kTimerPanelId, 0xAC5962E1u, Is<CHUDTimerCtrl>, true},
        {CHUDScreen::kTimerPanelId, 0xEC599557u, Is<CTimerHandCtrl>, true},
        // The tick's marker is looked up on the screen, hidden until the countdown ticks.
        {0, kHUDTickMarkerId, picture, false},
        {0, 0x28908413u, Is<CProximityBarCtrl>, true},
        {0, 0xC100AF69u, Is<CTargetArrowCtrl>, true},
        {0, 0xDF8A8161u, Is<CObjectiveArrowCtrl>, true},
        {0, CHUDScreen::kItemPanelId, Is<CHUDItemCtrl>, true},
        {CHUDScreen::kItemPanelId, CHUDItemCtrl::kPictureChildId, picture, true},
        {CHUDScreen::kItemPanelId, CHUDItemCtrl::kCountChildId, Is<CHUDItemCountCtrl>, true},
        {0, CHUDScreen::kPulseIconId, Is<CHUDPulseIconCtrl>, true},
        {0, CHUDScreen::kActionIconId, Is<CHUDActionIconCtrl>, true},
        {CHUDScreen::kActionIconId, CHUDActionIconCtrl::kIconChildId, picture, true},
        {0, CHUDScreen::kOrdersListId, Is<CCommandListCtrl>, false},
        {CHUDScreen::kOrdersListId, CCommandListCtrl::kIconChildId, picture, false},
        {0, CHUDScreen::kDistractionListId, Is<CDistractionListCtrl>, true},
        {CHUDScreen::kDistractionListId, CDistractionListCtrl::kIconChildId, picture, true},
        {0, CHUDScreen::kHiddenOnSelectId, picture, false},
        {0, CHUDScreen::kHiddenEachFrameIds[0], picture, false},
        {0, CHUDScreen::kHiddenEachFrameIds[1], picture, false},
        {0, CHUDScreen::kHiddenEachFrameIds[2], picture, false},
        {0, CHUDScreen::kHiddenEachFrameIds[3], picture, false},
        {0, CHUDScreen::kMessageStripId, Is<CHUDMessageCtrl>, false},
        {0, CHUDScreen::kMessageBoxId, Is<CHUDMessageBoxCtrl>, false},
        {0, CHUDScreen::kClockId, Is<CHUDClockCtrl>, false},
        {CHUDScreen::kClockId, CHUDClockCtrl::kTextChildId, Is<CGUITextCtrl>, false},
        {0, statusPanel, Is<CGUIGroupCtrl>, false},
        {statusPanel, 0xBF4DF0F3u, Is<CSpritePairCtrl>, false},
        {statusPanel, detection, Is<CDetectionToggleCtrl>, false},
    };
    // Resolves a row's control. Parent 0 searches the screen; otherwise the parent must be a group
    // on the screen and the child is sought inside it. A parent that is missing or no group gives
    // null, which the row's check then reports.
    const auto find = [hud](uint32_t parent, uint32_t id) -> CGUIBaseCtrl* {
        if (parent == 0) return hud->FindCtrl(id);
        const auto* group = dynamic_cast<const CGUIGroupCtrl*>(hud->FindCtrl(parent));
        return group ? group->FindChild(id) : nullptr;
    };
    for (const auto& c : controls) {
        const CGUIBaseCtrl* control = find(c.parent, c.control);
        // Fatal, so that the visibility test below gets a control that exists and has its class.
        ASSERT_TRUE(c.made(control)) << std::hex << "control 0x" << c.control;
        EXPECT_EQ(IsCtrlVisibleWithAncestors(control), c.shownAtStart) << std::hex << "control 0x" << c.control;
    }
    // The cast cannot give null here: this control's row in the table had to pass the same class
    // check to get this far.
    const auto* toggle = dynamic_cast<const CDetectionToggleCtrl*>(find(statusPanel, detection));
    EXPECT_TRUE(Is<CGUITextCtrl>(toggle->FindChild(CDetectionToggleCtrl::kCaptionId)));

    // The level scripts' panel shows with the sprite pair; the progress bar follows a timed
    // action; the arrows the HUD hides each frame stay hidden.
    ShowHUDStatusPanel(hud, 1);
    // Hidden at the start, visible now: with ancestors counted, both the panel and the pair inside
    // it must be shown.
    EXPECT_TRUE(IsCtrlVisibleWithAncestors(find(statusPanel, 0xBF4DF0F3u)));
    // Shown by force first. It was hidden already, so without this the check after Update would
    // pass even if Update did nothing to it.
    ShowScreenCtrl(hud->FindCtrl(CHUDScreen::kHiddenEachFrameIds[2]));
    // The expression comes to 0, the value with which the next Update shows the progress bar;
    // further down it comes to 1 and the bar goes away again.
    g_localPlayers[0].actionCompleteShown = (1) ? 0 : 1;
    hud->Update();
    EXPECT_NE(hud->FindCtrl(CHUDScreen::kProgressBarId)->IsDisplayed(), 0);
    EXPECT_EQ(hud->FindCtrl(CHUDScreen::kHiddenEachFrameIds[2])->IsDisplayed(), 0);
    g_localPlayers[0].actionCompleteShown = (0) ? 0 : 1;
    hud->Update();
    EXPECT_EQ(hud->FindCtrl(CHUDScreen::kProgressBarId)->IsDisplayed(), 0);
    gui_.SetCurrentScreen(nullptr);
}

// The stage decides two of the HUD's controls as the level starts: the training level hides the
// health bar with its label, and a timed run shows the clock.
TEST_F(DemoLayoutsTest, TheStageDecidesTheHealthBarAndTheClock) {
    // Enters the HUD three times on one loaded layout, so each start must set the controls both
    // ways and cannot lean on how the layout left them.
    CGUIScreen* hud = gui_.Screens().FindScreen(0x82B9E96Bu);
    ASSERT_NE(hud, nullptr);
    // The first and third rows differ only in the timed column, which ties the clock to it. The
    // training row between them hides the bar, so the third also proves that the bar comes back.
    const struct {
        const char* stage;
        int32_t timed;
        bool barShown;
        bool clockShown;
    } starts[] = {
        {"Level01.dll", 0, true, false},
        {"LevelA.dll", 0, false, false},
        {"Level01.dll", 1, true, true},
    };
    for (const auto& start : starts) {
        ASSERT_TRUE(g_stageSequencer.FindStageByName(start.stage, false)) << start.stage;
        // Both flags take the same column, so the timed row is a timed run with the campaign
        // complete. They are set before the refresh and the entry, as the HUD's state is checked
        // right after these.
        g_stageSequencer.SetCampaignComplete(start.timed);
        g_stageSequencer.SetTimedMode(start.timed);
        gui_.BroadcastEvent(GUI_EVENT_REFRESH, nullptr);
        gui_.SetCurrentScreen(hud);
        EXPECT_EQ(IsCtrlVisibleWithAncestors(hud->FindCtrl(CHUDScreen::kHUDBarId)), start.barShown) << start.stage;
        // The bar and its label share one expectation, since the training level hides them
        // together.
        EXPECT_EQ(IsCtrlVisibleWithAncestors(hud->FindCtrl(CHUDScreen::kTrainingHiddenId)), start.barShown)
            << start.stage;
        // The text is tested rather than the clock itself: with ancestors counted it is visible
        // only if the clock around it is shown too.
        const auto* clock = dynamic_cast<const CGUIGroupCtrl*>(hud->FindCtrl(CHUDScreen::kClockId));
        ASSERT_NE(clock, nullptr);
        EXPECT_EQ(IsCtrlVisibleWithAncestors(clock->FindChild(CHUDClockCtrl::kTextChildId)), start.clockShown)
            << start.stage << " timed " << start.timed;
        // Leaves the HUD so that the next row enters it anew, and so that it is not current when
        // the GUI is torn down.
        gui_.SetCurrentScreen(nullptr);
    }
}

}  // namespace
