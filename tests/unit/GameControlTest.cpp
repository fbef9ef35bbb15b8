// The game's control factory (every catalogue id makes its class, the PC hook only after the
// game's, unknown ids fall back to the standard control), the option toggles bound to game
// settings, the page-turn driver and the GUI zoom.
#include <gtest/gtest.h>

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "GameStateTestSupport.h"
#include "GuiTestSupport.h"
#include "ai/DetectionMonitor.h"
#include "player/LocalPlayer.h"
#include "render/RenderDevice.h"
#include "shell/Cheat.h"
#include "shell/GameLinks.h"
#include "shell/StageSequencer.h"
#include "shell/gui/GUIButtonCtrl.h"
#include "shell/gui/GUIFactory.h"
#include "shell/gui/GUIListCtrl.h"
#include "shell/gui/GUIPagedTextCtrl.h"
#include "shell/gui/GUIPictureCtrl.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/screens/AlarmLampsCtrl.h"
#include "shell/screens/CampaignCompleteToggleCtrl.h"
#include "shell/screens/CheatToggleCtrlA.h"
#include "shell/screens/CheatToggleCtrlB.h"
#include "shell/screens/CheatToggleCtrlC.h"
#include "shell/screens/CheatToggleCtrlD.h"
#include "shell/screens/CommandListCtrl.h"
#include "shell/screens/CompassCtrl.h"
#include "shell/screens/ControllerOptionsScreen.h"
#include "shell/screens/KeyConfigScreen.h"
#include "shell/screens/MouseOptionsScreen.h"
#include "shell/screens/SoundOptionsScreen.h"
#include "shell/screens/DetectionToggleCtrl.h"
#include "shell/screens/DistractionListCtrl.h"
#include "shell/screens/GUIZoomCtrl.h"
#include "shell/screens/GameControlFactory.h"
#include "shell/screens/HUDActionIconCtrl.h"
#include "shell/screens/HUDBarCtrl.h"
#include "shell/screens/HUDClockCtrl.h"
#include "shell/screens/HUDGaugeCtrl.h"
#include "shell/screens/HUDItemCountCtrl.h"
#include "shell/screens/HUDItemCtrl.h"
#include "shell/screens/HUDMessageBoxCtrl.h"
#include "shell/screens/HUDMessageCtrl.h"
#include "shell/screens/HUDPulseIconCtrl.h"
#include "shell/screens/HUDTimerCtrl.h"
#include "shell/screens/HUDTimerPanelCtrl.h"
#include "shell/screens/InventoryListCtrl.h"
#include "shell/screens/KeyConfigListCtrl.h"
#include "shell/screens/MapCtrl.h"
#include "shell/screens/MouseAccelToggleCtrl.h"
#include "shell/screens/MouseInvertToggleCtrl.h"
#include "shell/screens/NotebookPageListCtrl.h"
#include "shell/screens/ObjectiveArrowCtrl.h"
#include "shell/screens/PageTurnCtrl.h"
#include "shell/screens/ProgressBarCtrl.h"
#include "shell/screens/ProximityBarCtrl.h"
#include "shell/screens/SaveGameListCtrl.h"
#include "shell/screens/SearchlightCtrl.h"
#include "shell/screens/SliderFillCtrl.h"
#include "shell/screens/SliderKnobCtrl.h"
#include "shell/screens/SpritePairCtrl.h"
#include "shell/screens/StageListCtrl.h"
#include "shell/screens/TargetArrowCtrl.h"
#include "shell/screens/TimerHandCtrl.h"
#include "shell/screens/VehicleSeatListCtrl.h"

namespace {

// Checks how catalogue ids turn into controls and screens, how option toggles read and write the
// game's settings, and how the page-turn and zoom controls move with time. The factory tests go
// through tables of id and expected class, asking the game's hook, the PC hook and the GUI's own
// creation function in turn. The toggle tests send a refresh, which loads the setting into the
// control, and then a player's step, which writes it back. Settings, hooks and the render device
// are globals, so the tests put them back or clear them when done.
struct CatalogueCase {
    uint32_t id;
    std::type_index type;
    CGUIBaseCtrl* (*published)();   // reads the global that must hold the new control, or null
};

// Lists the ids of the game's own hook with the exact class each must make. Classes that serve
// several ids are named once at the top, and the third column is null for a control that is not
// expected in a global.
std::vector<CatalogueCase> GameCatalogue() {
    const std::type_index button = typeid(CGUIButtonCtrl);
    const std::type_index fill = typeid(CSliderFillCtrl);
    const std::type_index count = typeid(CHUDItemCountCtrl);
    const std::type_index inventory = typeid(CInventoryListCtrl);
    const std::type_index bar = typeid(CHUDBarCtrl);
    std::vector<CatalogueCase> cases = {
        {0x4EE88687u, button, nullptr}, {0x6C6FF9B8u, button, nullptr}, {0xBE78433Bu, button, nullptr},
        {0x27FDF0BAu, typeid(CGUIPagedTextCtrl), nullptr},
        {0x24F3A3F8u, typeid(CCampaignCompleteToggleCtrl), nullptr},
        {0xD0C069C2u, typeid(CCheatToggleCtrlA), nullptr},
        {0xF2B6B0DBu, typeid(CDetectionToggleCtrl), nullptr},
        {0xDCCBC2E0u, typeid(CCheatToggleCtrlB), nullptr},
        {0xB0ED7E02u, typeid(CCheatToggleCtrlC), nullptr},
        {0x349E1125u, typeid(CCheatToggleCtrlD), nullptr},
        {0xEC599557u, typeid(CTimerHandCtrl), nullptr},
        {0x02BB7178u, fill, nullptr}, {0x29D7A3B6u, fill, nullptr}, {0x323DF487u, fill, nullptr},
        {0x6EE42939u, fill, nullptr},
        {0xF2933E85u, typeid(CSliderKnobCtrl), nullptr},
        {0x80264F34u, typeid(CCompassCtrl), nullptr},
        {0xC100AF69u, typeid(CTargetArrowCtrl), nullptr},
        {0xDF8A8161u, typeid(CObjectiveArrowCtrl), nullptr},
        {0xAC5962E1u, typeid(CHUDTimerCtrl), []() -> CGUIBaseCtrl* { return g_pHUDTimerCtrl; }},
        {0x28908413u, typeid(CProximityBarCtrl), nullptr},
        {0x5499A099u, typeid(CHUDPulseIconCtrl), nullptr},
        {0xDF56D5F0u, bar, nullptr}, {0xE27FCC22u, bar, nullptr},
        {0xA9844168u, typeid(CProgressBarCtrl), []() -> CGUIBaseCtrl* { return g_pProgressBarCtrl; }},
        {0x3D29939Bu, typeid(CPageTurnCtrl), []() -> CGUIBaseCtrl* { return g_pPageTurnCtrl; }},
        {0x5D6989DAu, typeid(CGUIZoomCtrl), []() -> CGUIBaseCtrl* { return g_pGUIZoomCtrl; }},
        {0xBF4DF0F3u, typeid(CSpritePairCtrl), nullptr},
        {0x7E2FBD50u, typeid(CMapCtrl), nullptr},
        {0x95B286BCu, typeid(CHUDActionIconCtrl), nullptr},
        {0xBF8FAA6Fu, typeid(CHUDMessageCtrl), []() -> CGUIBaseCtrl* { return g_pHUDMessageCtrl; }},
        {0x057D21E6u, count, nullptr}, {0x66A5B5A1u, count, nullptr}, {0x7D21E627u, count, nullptr},
        {0xE41C8577u, count, nullptr},
        {0x21F64387u, typeid(CHUDMessageBoxCtrl), nullptr},
        {0x9CC4EE71u, typeid(CAlarmLampsCtrl), nullptr},
        {0xFFBC9E24u, typeid(CHUDItemCtrl), nullptr},
        {0x459533B4u, typeid(CHUDClockCtrl), nullptr},
        {0x6412152Bu, typeid(CHUDTimerPanelCtrl), nullptr},
        {0x1A705CD7u, typeid(CHUDGaugeCtrl), nullptr},
        {0x05797650u, typeid(CCommandListCtrl), nullptr},
        {0x4B039501u, typeid(CStageListCtrl), nullptr},
        {0xAE7520CDu, typeid(CVehicleSeatListCtrl), nullptr},
        {0xD5F27C7Du, typeid(CDistractionListCtrl), nullptr},
        {0x7ABE304Bu, inventory, nullptr}, {0xDA7ABE30u, inventory, nullptr},
        {0xE5C8BC95u, typeid(CNotebookPageListCtrl), nullptr},
    };
    // These sixteen ids share one class and publish nothing, so a loop adds them instead of
    // sixteen equal rows.
    for (uint32_t id : {0xB3507822u, 0xB3507894u, 0xB350A314u, 0xB350A3A2u, 0xB350CE39u, 0xB350CEA2u, 0xB350CEE2u,
                        0xB350CEF9u, 0xB350D554u, 0xB350F8CFu, 0xFAB35023u, 0xFAB3504Eu, 0xFAB35078u, 0xFAB35095u,
                        0xFAB350D5u, 0xFAB350F8u}) {
        cases.push_back({id, typeid(CSearchlightCtrl), nullptr});
    }
    return cases;
}

// Kept apart from the game's list because the two are checked in opposite ways: the PC hook must
// return null for a game id, while these ids must work through both hooks.
std::vector<CatalogueCase> PCCatalogue() {
    return {
        {0x5FA8E286u, typeid(CKeyConfigListCtrl), nullptr},
        {0xED13BCE2u, typeid(CSaveGameListCtrl), nullptr},
        {0xDAB796A0u, typeid(CMouseAccelToggleCtrl), nullptr},
        {0x35AA2323u, typeid(CMouseInvertToggleCtrl), nullptr},
    };
}

TEST(GameControlFactory, EveryCatalogueIdMakesItsClassAndPublishesIt) {
    // Starts with empty globals, so a pointer published before this test cannot stand in for the
    // one a new control has to set.
    ClearPublishedGameControls();
    for (const CatalogueCase& c : GameCatalogue()) {
        // The stored type is TEXT_CTRL for every id, though few of the expected classes are text
        // controls: the id alone has to decide the class.
        std::unique_ptr<CGUIBaseCtrl> control(CreateCtrlCallback(TEXT_CTRL, c.id));
        ASSERT_NE(control, nullptr) << std::hex << c.id;
        // typeid on the object gives its dynamic type, so a base class or a further derived class
        // does not pass for the expected one.
        EXPECT_EQ(std::type_index(typeid(*control)), c.type) << std::hex << c.id;
        if (c.published) {
            EXPECT_EQ(c.published(), control.get()) << std::hex << c.id;
        }
        // The game's ids are never the PC hook's.
        EXPECT_EQ(CreateCtrlCallbackPC(c.id), nullptr) << std::hex << c.id;
    }
    // Both ids make a CHUDBarCtrl, which the loop's class check cannot tell apart; the mode does,
    // 0 for the first and 2 for the second. The casts below rely on the class already checked in
    // the loop.
    std::unique_ptr<CGUIBaseCtrl> health(CreateCtrlCallback(CUSTOM_CTRL, 0xDF56D5F0u));
    std::unique_ptr<CGUIBaseCtrl> hold(CreateCtrlCallback(CUSTOM_CTRL, 0xE27FCC22u));
    EXPECT_EQ(static_cast<CHUDBarCtrl*>(health.get())->GetMode(), 0);
    EXPECT_EQ(static_cast<CHUDBarCtrl*>(hold.get())->GetMode(), 2);
    ClearPublishedGameControls();
    EXPECT_EQ(g_pHUDMessageCtrl, nullptr);
    EXPECT_EQ(g_pGUIZoomCtrl, nullptr);
}

TEST(GameControlFactory, PCIdsPassThroughTheGameHookAndUnknownIdsGetTheStandardControl) {
    for (const CatalogueCase& c : PCCatalogue()) {
        // The game's hook has to hand an id it does not know to the PC hook, so both routes must
        // end in the same class.
        std::unique_ptr<CGUIBaseCtrl> viaGame(CreateCtrlCallback(LIST_CTRL, c.id));
        std::unique_ptr<CGUIBaseCtrl> direct(CreateCtrlCallbackPC(c.id));
        ASSERT_NE(viaGame, nullptr);
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(std::type_index(typeid(*viaGame)), c.type) << std::hex << c.id;
        EXPECT_EQ(std::type_index(typeid(*direct)), c.type) << std::hex << c.id;
    }
    // Called directly, the hook answers null for an id of neither catalogue; the fallback to a
    // standard control belongs to CreateCtrlEx, tested next.
    EXPECT_EQ(CreateCtrlCallback(LIST_CTRL, 0x12345678u), nullptr);

    // Installed as the GUI's hook, an id of neither catalogue becomes the stored type's control.
    g_GUIControlFactoryHook = &CreateCtrlCallback;
    std::unique_ptr<CGUIBaseCtrl> list(CreateCtrlEx(LIST_CTRL, 0x12345678u));
    std::unique_ptr<CGUIBaseCtrl> picture(CreateCtrlEx(PICTURE_CTRL, 0));
    // The id wins over the stored type: GROUP_CTRL is asked for, but this id is in the game's
    // catalogue and makes a compass.
    std::unique_ptr<CGUIBaseCtrl> compass(CreateCtrlEx(GROUP_CTRL, 0x80264F34u));
    // The hooks are reset before the first ASSERT, since a failed one returns at once and would
    // leave the hook installed for later tests.
    ResetGUIHooks();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::type_index(typeid(*list)), std::type_index(typeid(CGUIListCtrl)));
    EXPECT_EQ(std::type_index(typeid(*picture)), std::type_index(typeid(CGUIPictureCtrl)));
    EXPECT_EQ(std::type_index(typeid(*compass)), std::type_index(typeid(CCompassCtrl)));

    const std::pair<uint32_t, std::type_index> screens[] = {
        {0xAEB3C1B5u, typeid(CSoundOptionsScreen)},
        {0x0DE6C6F9u, typeid(CMouseOptionsScreen)},
        {0xA56EDA53u, typeid(CControllerOptionsScreen)},
        {0xE2D63675u, typeid(CKeyConfigScreen)},
    };
    for (const auto& [id, type] : screens) {
        std::unique_ptr<CGUIScreen> screen(CreateScreenCallbackPC(id));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(std::type_index(typeid(*screen)), type) << std::hex << id;
    }
    // A control's id, here that of the key configuration list, means nothing to the screen
    // factory.
    EXPECT_EQ(CreateScreenCallbackPC(0x5FA8E286u), nullptr);
}

// ---- Option toggles ----

class RecordingUnitLinks : public CGameLinks {
public:
    void ClearSideUnitTargets() override { ++clears; }
    // Only records the request and reports 1. The unit pointer is stored without being followed,
    // which lets a test pass an address with no object behind it.
    int RequestUnitAction(CHLO* unit, int32_t action) override {
        requests.emplace_back(unit, action);
        return 1;
    }
    int clears = 0;
    std::vector<std::pair<CHLO*, int32_t>> requests;
};

// Toggles write straight into process-wide settings, so the constructor saves them and the
// destructor restores them, also when a test stops early at an ASSERT. The saved flags are read
// back by position, A to D, so the two lists must keep the same order.
class OptionToggleTest : public testing::Test {
protected:
    OptionToggleTest() {
        SetGameLinks(&links);
        saved = {g_cheatFlagA, g_cheatFlagB, g_cheatFlagC, g_cheatFlagD};
        savedCampaign = g_stageSequencer.IsCampaignComplete();
        savedUnit = g_localPlayers[0].controlledUnit;
    }
    ~OptionToggleTest() override {
        // Unhooked in the destructor's body, while the links member still exists; members are
        // destroyed only after the body has run.
        SetGameLinks(nullptr);
        g_cheatFlagA = saved[0];
        g_cheatFlagB = saved[1];
        g_cheatFlagC = saved[2];
        g_cheatFlagD = saved[3];
        g_stageSequencer.SetCampaignComplete(savedCampaign);
        g_localPlayers[0].controlledUnit = savedUnit;
        // Set to null rather than restored, because a test points it at a monitor on its own
        // stack.
        g_pDetectionMonitor = nullptr;
    }

    // The toggle with its caption child, as a layout gives it.
    template <typename T>
    std::unique_ptr<T> Make() {
        auto toggle = std::make_unique<T>();
        auto* caption = new CGUITextCtrl;
        caption->SetId(T::kCaptionId);
        for (int s = 0; s < kGUIStateCount; ++s) {
            caption->SetStateFlags(s, GUI_STATE_PRESENT | GUI_STATE_LOCALISED);
            toggle->SetStateFlags(s, GUI_STATE_PRESENT);
        }
        toggle->AddSubCtrl(caption);
        return toggle;
    }

    static void Step(CGUIToggleCtrl& toggle, int32_t action) { guitest::StepValue(toggle, action); }

    // Reads the string id shown in the normal state. The cast holds only for toggles from Make,
    // where the child with the caption id exists and is a text control.
    static uint32_t Caption(const COptionToggleCtrl& toggle) {
        auto* caption = static_cast<CGUITextCtrl*>(toggle.FindChild(toggle.GetCaptionId()));
        return caption->GetValue(GUI_STATE_NORMAL);
    }

    RecordingUnitLinks links;
    std::vector<int32_t> saved;
    int32_t savedCampaign = 0;
    CHLO* savedUnit = nullptr;
};

constexpr uint32_t kOn = COptionToggleCtrl::kOnString;
constexpr uint32_t kOff = COptionToggleCtrl::kOffString;

TEST_F(OptionToggleTest, RefreshShowsTheSettingAndChangesWriteItAsEachToggleSays) {
    struct Case {
        const char* name;
        int32_t* flag;
        int32_t before;
        uint32_t shown;       // caption after the refresh
        int32_t action;       // the player's step
        int32_t after;        // the flag after the step
        uint32_t shownAfter;  // caption after the step
    };
    // A changed to On writes 0; D shows On while 0 and any change sets it to 1; B any change 1.
    const Case cases[] = {
        {"A on", &g_cheatFlagA, 0, kOff, GUI_ACTION_INCREMENT, 0, kOn},
        {"A off", &g_cheatFlagA, 1, kOn, GUI_ACTION_DECREMENT, 0, kOff},
        {"B", &g_cheatFlagB, 1, kOff, GUI_ACTION_INCREMENT, 1, kOn},
        {"C on", &g_cheatFlagC, 0, kOff, GUI_ACTION_INCREMENT, 1, kOn},
        {"C off", &g_cheatFlagC, 1, kOn, GUI_ACTION_DECREMENT, 0, kOff},
        {"D", &g_cheatFlagD, 0, kOn, GUI_ACTION_DECREMENT, 1, kOff},
        {"D set", &g_cheatFlagD, 1, kOff, GUI_ACTION_INCREMENT, 1, kOn},
    };
    // Each row sets the flag, refreshes, steps once and refreshes again. Row "D", for example:
    // flag 0 shows On, the step down writes 1 and shows Off, and the second refresh still shows
    // Off.
    for (const Case& c : cases) {
        *c.flag = c.before;
        std::unique_ptr<COptionToggleCtrl> toggle;
        // The flag's address picks the class, so exactly one of the four lines makes a toggle. A
        // row with a fifth flag would leave the pointer null and needs a line here.
        if (c.flag == &g_cheatFlagA) toggle = Make<CCheatToggleCtrlA>();
        if (c.flag == &g_cheatFlagB) toggle = Make<CCheatToggleCtrlB>();
        if (c.flag == &g_cheatFlagC) toggle = Make<CCheatToggleCtrlC>();
        if (c.flag == &g_cheatFlagD) toggle = Make<CCheatToggleCtrlD>();
        EXPECT_EQ(toggle->OnEvent(GUI_EVENT_REFRESH, nullptr), 1) << c.name;
        EXPECT_EQ(toggle->GetCount(), 2u) << c.name;
        EXPECT_EQ(Caption(*toggle), c.shown) << c.name;
        Step(*toggle, c.action);
        EXPECT_EQ(*c.flag, c.after) << c.name;
        EXPECT_EQ(Caption(*toggle), c.shownAfter) << c.name;
        // The next stage start shows the flag's real state.
        toggle->OnEvent(GUI_EVENT_REFRESH, nullptr);
        // Works out the caption from the flag alone, which can differ from the one left by the
        // step. In row "A on" the step shows On but leaves the flag at 0, so the refresh goes back
        // to Off; rows "B" and "D set" keep 1 and also return to Off.
        const bool shownOn = c.flag == &g_cheatFlagB ? c.after == 0 : c.flag == &g_cheatFlagD ? c.after != 1 : c.after == 1;
        EXPECT_EQ(Caption(*toggle), shownOn ? kOn : kOff) << c.name;
    }
    // The toggle answers 1 for the refresh event it handles and 0 for this one, which it leaves
    // alone.
    EXPECT_EQ(Make<CCheatToggleCtrlA>()->OnEvent(GUI_EVENT_SHOW, nullptr), 0);
}

TEST_F(OptionToggleTest, CampaignToggleFollowsTheSequencerFlag) {
    g_stageSequencer.SetCampaignComplete(1);
    auto toggle = Make<CCampaignCompleteToggleCtrl>();
    toggle->OnEvent(GUI_EVENT_REFRESH, nullptr);
    EXPECT_EQ(toggle->GetValue(), 1);
    Step(*toggle, GUI_ACTION_DECREMENT);
    EXPECT_EQ(g_stageSequencer.IsCampaignComplete(), 0);
    Step(*toggle, GUI_ACTION_INCREMENT);
    EXPECT_EQ(g_stageSequencer.IsCampaignComplete(), 1);
    EXPECT_EQ(Caption(*toggle), kOn);
}

TEST_F(OptionToggleTest, CheatBTurnedOnAsksPlayerUnitForItsAction) {
    // A made-up address is enough: the test only compares it with the one the recorder stored.
    CHLO* unit = reinterpret_cast<CHLO*>(0x1000);
    g_localPlayers[0].controlledUnit = unit;
    // This toggle reads inverted, so flag 0 shows as value 1. It has to be stepped down before it
    // can be turned on, and only turning it on may send the request.
    g_cheatFlagB = 0;
    auto toggle = Make<CCheatToggleCtrlB>();
    toggle->OnEvent(GUI_EVENT_REFRESH, nullptr);
    EXPECT_EQ(toggle->GetValue(), 1);
    Step(*toggle, GUI_ACTION_DECREMENT);
    EXPECT_TRUE(links.requests.empty());
    Step(*toggle, GUI_ACTION_INCREMENT);
    ASSERT_EQ(links.requests.size(), 1u);
    EXPECT_EQ(links.requests[0], std::make_pair(unit, int32_t{127}));
    EXPECT_EQ(g_cheatFlagB, 1);
}

TEST_F(OptionToggleTest, DetectionToggleIsOffOutsideALevelAndClearsTargetsWhenTurnedOn) {
    auto toggle = Make<CDetectionToggleCtrl>();
    // No monitor is set yet in this test, and the toggle must then show Off instead of reading
    // through a null pointer.
    toggle->OnEvent(GUI_EVENT_REFRESH, nullptr);
    EXPECT_EQ(toggle->GetValue(), 0);
    EXPECT_EQ(Caption(*toggle), kOff);

    CDetectionMonitor monitor;
    // The monitor's field runs opposite to the toggle: 0 shows On and 1 shows Off. Stepping down
    // writes 1 and clears nothing; stepping up writes 0 and clears the targets once.
    monitor.otherSideAIOn = 0;
    g_pDetectionMonitor = &monitor;
    toggle->OnEvent(GUI_EVENT_REFRESH, nullptr);
    EXPECT_EQ(Caption(*toggle), kOn);
    Step(*toggle, GUI_ACTION_DECREMENT);
    EXPECT_EQ(monitor.otherSideAIOn, 1);
    EXPECT_EQ(links.clears, 0);
    Step(*toggle, GUI_ACTION_INCREMENT);
    EXPECT_EQ(monitor.otherSideAIOn, 0);
    EXPECT_EQ(links.clears, 1);
}

TEST_F(OptionToggleTest, ToggleWithoutACaptionOrWithAPictureThereStillWorks) {
    CCheatToggleCtrlC bare;
    g_cheatFlagC = 0;
    bare.OnEvent(GUI_EVENT_REFRESH, nullptr);
    // With no child to write a caption to, the step must still reach the flag.
    Step(bare, GUI_ACTION_INCREMENT);
    EXPECT_EQ(g_cheatFlagC, 1);

    CCheatToggleCtrlC wrong;
    auto* picture = new CGUIPictureCtrl;
    // Here the lookup by caption id finds a child, but a picture instead of a text control, so the
    // id alone does not tell that a caption can be written. The flag is 1 from the first half, so
    // this step goes down to 0.
    picture->SetId(CCheatToggleCtrlC::kCaptionId);
    wrong.AddSubCtrl(picture);
    wrong.OnEvent(GUI_EVENT_REFRESH, nullptr);
    Step(wrong, GUI_ACTION_DECREMENT);
    EXPECT_EQ(g_cheatFlagC, 0);
}

// ---- Page turn and zoom ----

TEST(PageTurnCtrl, ForwardAndBackRunTheSameFramesToNineTenthsOfTheModel) {
    gamestate::TestClocks clocks;
    // Direction 0 is forward and 1 is back. Both must give the same positions, counted up from 0,
    // so the direction shows only in GetDirection.
    for (int direction = 0; direction < 2; ++direction) {
        CPageTurnCtrl turn;
        // The end of the turn is worked out from this count; the control at the end of the test
        // has none and stays at 0.
        turn.SetModelFrameCount(20);
        direction == 0 ? turn.TurnForward() : turn.TurnBack();
        EXPECT_EQ(turn.GetDirection(), direction);
        std::vector<float> positions;
        // Twelve steps are twice what the turn needs, so the later ones show that the position
        // holds at 18.
        for (int frame = 0; frame < 12; ++frame) {
            clocks.Step(100);
            turn.Update();
            positions.push_back(turn.GetPosition());
        }
        // 30 frames a second: 3 a step, stopping at 18 (0.9 x 20) in the sixth step.
        EXPECT_FLOAT_EQ(positions[0], 3.0f);
        EXPECT_FLOAT_EQ(positions[4], 15.0f);
        EXPECT_FLOAT_EQ(positions[5], 18.0f);
        EXPECT_FLOAT_EQ(positions[11], 18.0f);
        EXPECT_EQ(turn.IsMoving(), 0);
    }
    CPageTurnCtrl noModel;
    noModel.TurnForward();
    clocks.Step(100);
    noModel.Update();
    EXPECT_EQ(noModel.GetPosition(), 0.0f);
    EXPECT_EQ(noModel.IsMoving(), 0);
}

TEST(GUIZoomCtrl, RestartedWhileActiveKeepsItsZoomAndDrivesTheScreenTransform) {
    gamestate::TestClocks clocks;
    // Update passes its result to the global render device, so a local one is put there to be read
    // back. Only EXPECT checks follow, which do not return early, so the last line always restores
    // the pointer.
    CRenderDevice device;
    CRenderDevice* savedDevice = g_pRenderDevice;
    g_pRenderDevice = &device;

    CGUIZoomCtrl zoom;
    zoom.ZoomIn();
    clocks.Step(200);
    zoom.Update();
    // Zoom grows by 1 a second, so 200 ms gives 0.2. Full size is 0.5, and the device's scale and
    // alpha are twice the zoom: 0.4.
    EXPECT_NEAR(zoom.GetZoom(), 0.2f, 1e-5f);
    EXPECT_TRUE(device.IsScreenTransformEnabled());
    EXPECT_NEAR(device.GetScreenScale(), 0.4f, 1e-5f);
    EXPECT_NEAR(device.GetScreenAlpha(), 0.4f, 1e-5f);

    zoom.ZoomOut();   // turns round where it is, not from 0.5
    EXPECT_NEAR(zoom.GetZoom(), 0.2f, 1e-5f);
    clocks.Step(100);
    zoom.Update();
    EXPECT_NEAR(zoom.GetZoom(), 0.1f, 1e-5f);
    // Only 0.1 is left and 300 ms would take off 0.3; the zoom has to stop at exactly 0 and the
    // control go inactive.
    clocks.Step(300);
    zoom.Update();
    EXPECT_EQ(zoom.GetZoom(), 0.0f);
    EXPECT_EQ(zoom.IsActive(), 0);
    EXPECT_EQ(device.GetScreenScale(), 0.0f);

    // The same call that kept 0.2 while the zoom was running now jumps to 0.5, because the control
    // is no longer active.
    zoom.ZoomOut();   // not active: starts from full size
    EXPECT_EQ(zoom.GetZoom(), 0.5f);
    g_pRenderDevice = savedDevice;
}

}  // namespace
