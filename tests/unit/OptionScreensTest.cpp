// The PC option controls: numbers kept in the settings store in the C locale, the mouse toggles,
// and the key-configuration list (its rows, the assignment rules and a scripted capture).
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>

#include "Core/Input.h"
#include "Core/RegistryKey.h"
#include "GameStateTestSupport.h"
#include "GuiTestSupport.h"
#include "OsTestSupport.h"
#include "platform/input/InputScripted.h"
#include "platform/window/Window.h"
#include "player/ControlMapper.h"
#include "player/LocalPlayer.h"
#include "FileTestSupport.h"
#include "media/sound/Sound.h"
#include "shell/gui/GUIButtonCtrl.h"
#include "shell/gui/GUISliderCtrl.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/screens/ControllerOptionsScreen.h"
#include "shell/screens/KeyConfigScreen.h"
#include "shell/screens/MouseOptionsScreen.h"
#include "shell/screens/SoundOptionsScreen.h"
#include "shell/screens/GameSettings.h"
#include "shell/screens/KeyConfigListCtrl.h"
#include "shell/screens/MouseAccelToggleCtrl.h"
#include "shell/screens/MouseInvertToggleCtrl.h"

namespace {

// Checks that option controls, the settings store and the game's globals stay in step: selecting a
// screen or refreshing a toggle brings stored values in, and stepping a control sends the new
// value out. The key list is tested on a real mapper, by direct assignment and by scripted key
// messages on a stepped clock. Player 0, the sound manager, the mapper pointer, the input state
// and the number locale are shared by the whole process, so the tests reset or restore them.
// StoredText and StoreText bypass the number handling of CGameSettings to see or plant raw text;
// "(none)" stands for a key or value that cannot be read.
std::string StoredText(const char* name) {
    CRegistryKey key;
    char text[64] = "";
    if (!key.Open(plat::RegRoot::LocalMachine, CGameSettings::kKeyPath) || !key.QueryString(name, text, sizeof text)) {
        return "(none)";
    }
    return text;
}

// Create is used rather than Open so that this works on a store without the key. A failed
// assertion leaves this helper but not the test that called it.
void StoreText(const char* name, const char* text) {
    CRegistryKey key;
    ASSERT_EQ(key.Create(plat::RegRoot::LocalMachine, CGameSettings::kKeyPath), 1);
    ASSERT_EQ(key.SetString(name, text), 1);
}

class OptionSettingsTest : public ostest::TempHomeTest {};

TEST_F(OptionSettingsTest, StoredTextIsReadOnlyWhenItIsAFiniteNumber) {
    struct Case {
        const char* text;
        bool read;
        float value;
    };
    // Reading stops at the first character that does not belong to a number, so "0.7xyz" gives 0.7
    // and "0,70" gives 0. Text without a leading number is refused, and so are nan, inf and 1e999,
    // which overflows.
    const Case cases[] = {
        {"1.50", true, 1.5f},  {"-0.2", true, -0.2f}, {" 50", true, 50.0f}, {"0.7xyz", true, 0.7f},
        {"abc", false, 9.0f},  {"nan", false, 9.0f},  {"1e999", false, 9.0f}, {"", false, 9.0f},
        {"0,70", true, 0.0f},  {"inf", false, 9.0f},
    };
    for (const Case& c : cases) {
        // No case reads as 9, so a 9 afterwards shows that a refused text left the caller's value
        // alone.
        float value = 9.0f;
        EXPECT_EQ(CGameSettings::ParseFloat(c.text, value), c.read) << c.text;
        EXPECT_FLOAT_EQ(value, c.value) << c.text;
    }
    // A text longer than the store's 31-byte buffer is not read at all.
    StoreText("SoundVol", "0.2000000000000000000000000000000000000001");
    // A read cut off at the buffer's end would give 0.2, so the unchanged 0.5 shows that no part
    // of the text was used.
    float volume = 0.5f;
    EXPECT_FALSE(CGameSettings::ReadFloat("SoundVol", volume));
    EXPECT_EQ(volume, 0.5f);
}

TEST_F(OptionSettingsTest, NumbersAreWrittenWithTwoDecimalsWhateverTheLocaleAndTheKeyIsMade) {
    // setlocale returns null when the locale is not installed. The test then still runs, without a
    // decimal comma, and the failure message below tells which case it was.
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_TRUE(CGameSettings::WriteFloat("MusicVol", 0.7f));
    // The locale belongs to the whole process, so it is put back before anything else is checked.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(StoredText("MusicVol"), "0.70") << (german ? "with a comma locale" : "comma locale not installed");
    float read = 0.0f;
    EXPECT_TRUE(CGameSettings::ReadFloat("MusicVol", read));
    EXPECT_FLOAT_EQ(read, 0.7f);
}

// ---- Mouse toggles ----

class MouseToggleTest : public ostest::TempHomeTest {
protected:
    // The toggles write to the global player 0, so it is reset before and after each test to keep
    // settings from leaking between tests.
    void SetUp() override {
        TempHomeTest::SetUp();
        g_localPlayers[0] = CLocalPlayer{};
    }
    void TearDown() override {
        g_localPlayers[0] = CLocalPlayer{};
        TempHomeTest::TearDown();
    }
    static void Change(CGUIObject& toggle, int32_t action) { guitest::StepValue(toggle, action); }
};

// A toggle has three copies of its setting to keep equal: its own value, the player's field and
// the stored number. The invert toggle starts from an empty store, the acceleration toggle from a
// stored 1.
TEST_F(MouseToggleTest, RefreshReadsTheStoreAndChangesWriteIt) {
    CMouseInvertToggleCtrl invert;
    invert.OnEvent(GUI_EVENT_REFRESH, nullptr);   // nothing stored: the player's setting stands
    EXPECT_EQ(invert.GetValue(), 0);
    Change(invert, GUI_ACTION_INCREMENT);
    EXPECT_EQ(g_localPlayers[0].mouseInvert, 1);
    // One toggle drives two player fields; both have to change together.
    EXPECT_EQ(g_localPlayers[0].mouseVerticalInvert, 1);
    uint32_t stored = 0;
    EXPECT_TRUE(CGameSettings::ReadDword("MouseInvert", stored));
    EXPECT_EQ(stored, 1u);

    ASSERT_TRUE(CGameSettings::WriteDword("MouseAccel", 1));
    CMouseAccelToggleCtrl accel;
    // With a value in the store, the refresh sets the player's field as well as the toggle.
    accel.OnEvent(GUI_EVENT_REFRESH, nullptr);
    EXPECT_EQ(g_localPlayers[0].mouseAcceleration, 1);
    EXPECT_EQ(accel.GetValue(), 1);
    Change(accel, GUI_ACTION_DECREMENT);
    EXPECT_TRUE(CGameSettings::ReadDword("MouseAccel", stored));
    EXPECT_EQ(stored, 0u);
}

// ---- Key-configuration list ----

int32_t KeyBinding(int32_t code) { return MakeBinding(BINDING_KEY, code); }
// Buttons count from 0: Mouse(0) is what the key file calls MOUSE_BUTTON_0.
int32_t Mouse(int32_t button) { return MakeBinding(BINDING_MOUSE_BUTTON, button); }

// Joins a list to a mapper of one row through g_pControlMapper, the same global the game code
// uses.
class KeyConfigListTest : public ostest::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        ASSERT_TRUE(mapper.Create(1, kBindingsPerControl, kControlCount));
        // The list is not handed a mapper, so this must be set before a test rebuilds rows or
        // assigns a binding.
        g_pControlMapper = &mapper;
        for (int s = 0; s < kGUIStateCount; ++s) list.SetStateFlags(s, GUI_STATE_PRESENT);
    }
    // The mapper is a member of the fixture and dies with it, so the global must be cleared or it
    // would point at a destroyed object.
    void TearDown() override {
        g_pControlMapper = nullptr;
        TempHomeTest::TearDown();
    }
    // Takes the control first and the slot second, the reverse of GetBinding, and looks at mapper
    // row 0.
    int32_t Slot(int32_t control, uint32_t slot) const { return mapper.GetBinding(0, slot, static_cast<uint32_t>(control)); }
    // Turns a control number into its index in the list's table, which is what AssignBinding
    // expects. The result is -1 for a control that is not in the table, and callers pass it on
    // unchecked, so use listed controls only.
    static int32_t EntryOf(int32_t control) {
        for (int32_t i = 0; i < CKeyConfigListCtrl::kEntryCount; ++i) {
            if (CKeyConfigListCtrl::kEntries[i].control == control) return i;
        }
        return -1;
    }

    // Declared before the list so that it is destroyed after it.
    CControlMapper mapper;
    CKeyConfigListCtrl list;
};

// The kind of a row follows from the class of the binding, not from its slot: ACTION has its mouse
// button in slot 0 and still gets a mouse row. Pad bindings get no row, so a control with nothing
// else shows as empty.
TEST_F(KeyConfigListTest, RowsShowAKeyAndAMouseRowOrOneEmptyRow) {
    mapper.SetBinding(0, 0, 0, KeyBinding(57));     // FIRE: key and mouse button
    mapper.SetBinding(0, 2, 0, Mouse(0));
    mapper.SetBinding(0, 0, 1, Mouse(1));    // ACTION: mouse button only
    mapper.SetBinding(0, 1, 17, MakeBinding(BINDING_JOY_BUTTON, 3));   // HEAD_TOGGLE: pad only
    list.SetPage(1);
    list.RebuildRows();
    // Page 1 in table order: FIRE key, FIRE mouse, ACTION mouse, HEAD_TOGGLE empty, then one empty
    // key row for each of the other seven.
    ASSERT_EQ(list.GetRowCount(), 11);
    EXPECT_EQ(list.GetItemCount(), 11);
    // Kind 0 is a key row, which also serves for an empty control, and kind 4 is a mouse row. The
    // 11 rows are two for FIRE, one each for ACTION and HEAD_TOGGLE, and seven empty ones.
    const int32_t kinds[] = {0, 4, 4, 0};
    const int32_t controls[] = {0, 0, 1, 17};
    for (int32_t row = 0; row < 4; ++row) {
        EXPECT_EQ(list.GetRowKind(row), kinds[row]) << row;
        EXPECT_EQ(CKeyConfigListCtrl::kEntries[list.GetRowEntry(row)].control, controls[row]) << row;
    }
}

// Each case starts with the same key in slot 0 of controls 54, 55, 5 and 0, then assigns an input
// to one row and checks who still holds the key.
TEST_F(KeyConfigListTest, AssignmentClearsTheInputFromOtherRowsAsThePageSays) {
    const int32_t k = KeyBinding(30);
    struct Case {
        const char* name;
        int32_t control;     // the row the input is assigned to
        int32_t binding;
        std::vector<std::pair<int32_t, int32_t>> expected;   // (control, slot 0 afterwards)
    };
    const Case cases[] = {
        // Page 2: only the first slot holding the key on page 2 gives it up.
        {"page 2", 56, k, {{54, kBindingUnbound}, {55, k}, {5, k}, {0, k}, {56, k}}},
        // Elsewhere every configurable row gives it up, any page.
        {"page 1", 1, k, {{54, kBindingUnbound}, {55, kBindingUnbound}, {5, kBindingUnbound}, {0, kBindingUnbound}, {1, k}}},
        // An axis on control 5 gives 5 and 8 the axis's two directions and clears nothing.
        {"axis", 5, MakeBinding(BINDING_JOY_AXIS, 5), {{5, k}, {8, MakeBinding(BINDING_JOY_AXIS, 4)}, {54, k}}},
    };
    for (const Case& c : cases) {
        // Without this the bindings made by one case would carry over into the next.
        mapper.ClearRow(0);
        for (int32_t control : {54, 55, 5, 0}) mapper.SetBinding(0, 0, static_cast<uint32_t>(control), k);
        list.AssignBinding(EntryOf(c.control), c.binding);
        for (const auto& [control, binding] : c.expected) EXPECT_EQ(Slot(control, 0), binding) << c.name << " " << control;
    }
    // Uses what the axis case, the last one, left behind. The assigned code 5 was split into 3 for
    // control 5 and 4 for control 8. Control 5 kept its key in slot 0, so the axis went to slot 1;
    // control 8 was empty and took it in slot 0.
    EXPECT_EQ(Slot(5, 1), MakeBinding(BINDING_JOY_AXIS, 3));
    EXPECT_EQ(Slot(8, 0), MakeBinding(BINDING_JOY_AXIS, 4));
}

// The order of choice is a slot of the same class first, then the first empty slot, and otherwise
// no change.
TEST_F(KeyConfigListTest, ABindingReplacesItsClassOrFillsAnEmptySlot) {
    const int32_t axis = MakeBinding(BINDING_JOY_AXIS, 0);
    const int32_t button = MakeBinding(BINDING_JOY_BUTTON, 1);
    // WALK (11) with three slots of other classes keeps them.
    mapper.SetBinding(0, 0, 11, axis);
    mapper.SetBinding(0, 1, 11, button);
    mapper.SetBinding(0, 2, 11, Mouse(2));
    // No slot holds a key and none is empty, so this assignment has to be dropped without pushing
    // out another binding.
    list.AssignBinding(EntryOf(11), KeyBinding(17));
    EXPECT_EQ(Slot(11, 0), axis);
    EXPECT_EQ(Slot(11, 1), button);
    EXPECT_EQ(Slot(11, 2), Mouse(2));
    // A new mouse button replaces the old one in its slot; a key takes the first empty slot.
    list.AssignBinding(EntryOf(11), Mouse(3));
    EXPECT_EQ(Slot(11, 2), Mouse(3));
    // With slot 1 free, the same key that was dropped before now finds a place.
    mapper.SetBinding(0, 1, 11, kBindingUnbound);
    list.AssignBinding(EntryOf(11), KeyBinding(17));
    EXPECT_EQ(Slot(11, 1), KeyBinding(17));
}

// Drives a capture from start to end through window messages and frames, as in play: the list sees
// a key only once InputUpdate has taken it in.
TEST_F(KeyConfigListTest, AScriptedCaptureBindsAKeyAndEscCancels) {
    // The scripted device and g_Input outlive a test, so both are cleared here and again at the
    // end.
    plat::input::ScriptReset();
    g_Input = InputState{};
    ASSERT_EQ(InputInit(nullptr, nullptr), 1);
    gamestate::TestClocks clocks;
    list.SetPage(0);
    list.RebuildRows();
    list.Select(0);   // FORWARD
    // As in a Windows key message, the scan code sits from bit 16 of the last parameter and the
    // low bits hold a repeat count of 1: W, 0x11, gives 0x110001. The virtual key is 0, so the
    // binding has to come from the scan code.
    auto key = [](int code, bool down) {
        InputHandleMessage(down ? plat::WM_KEYDOWN : plat::WM_KEYUP, 0, static_cast<plat::LPARAM>(code) << 16 | 1);
    };
    // The order within a frame matters: input is taken in, the clock moves, the list looks at the
    // input, and the states are aged last, so that the list still sees what is new in this frame.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            InputUpdate();
            clocks.Step(100);
            list.Update();
            InputAgeStates();
        }
    };
    // The frames before the key press let the capture get under way; those after the press and the
    // release let the list notice both.
    auto capture = [&](int code) {
        EXPECT_EQ(list.OnEvent(GUI_EVENT_ACTION, nullptr), 1);
        EXPECT_EQ(list.OnEvent(GUI_EVENT_ACTION, nullptr), 0);   // one capture at a time
        frames(2);
        EXPECT_EQ(list.IsCapturing(), 1);
        key(code, true);
        frames(2);
        key(code, false);
        frames(3);
    };
    capture(0x11);   // W
    EXPECT_EQ(list.IsCapturing(), 0);
    EXPECT_EQ(Slot(5, 0), KeyBinding(0x11));
    // Control 5 still holds W from the first capture, so an Esc that was bound instead of
    // cancelling would show at once.
    capture(1);      // Esc
    EXPECT_EQ(Slot(5, 0), KeyBinding(0x11));
    // The highlight must be fully opaque again once the capture has ended.
    EXPECT_EQ(list.GetHighlightAlpha(), 255);
    frames(2);       // a finished capture is not taken again
    EXPECT_EQ(Slot(5, 0), KeyBinding(0x11));
    InputShutdown();
    plat::input::ScriptReset();
    g_Input = InputState{};
}

// ---- Option screens ----

template <typename T>
T* AddTo(CGUIScreen& screen, uint32_t id) {
    // The control is handed to the screen and the tests never delete it; the returned pointer is
    // for use while the screen lives.
    auto* control = new T;
    control->SetId(id);
    screen.AddCtrl(control);
    return control;
}

void Step(CGUIBaseCtrl& control, int32_t action) { guitest::StepValue(control, action); }

// One stored text serves both screens, though their ranges differ: volumes are held to 0 to 1,
// sensitivities to 100 to 300. Text that is not a number leaves the value that was there before.
TEST_F(OptionSettingsTest, StoredVolumesAndSensitivitiesAreClampedAsTheScreensReadThem) {
    struct Case {
        const char* stored;
        float volume;
        float sensitivitySlider;
    };
    // The sensitivity slider runs backwards, at 300 minus the sensitivity: 250 shows as 50, 400 is
    // held to 300 and shows as 0, and 1.50 is raised to 100 and shows as 200. For "abc" the
    // default 200 stands and shows as 100.
    const Case cases[] = {
        {"1.50", 1.0f, 200.0f}, {"-0.2", 0.0f, 200.0f}, {"0.35", 0.35f, 200.0f},
        {"50", 1.0f, 200.0f}, {"400", 1.0f, 0.0f},   {"250", 1.0f, 50.0f},
        {"abc", 0.75f, 100.0f},
    };
    for (const Case& c : cases) {
        StoreText("SoundVol", c.stored);
        StoreText("MouseHSens", c.stored);
        CSoundOptionsScreen sound;
        AddTo<CGUISliderCtrl>(sound, CSoundOptionsScreen::kSoundSliderId);
        CSoundManager manager;   // 0.75 until the store says otherwise
        CSoundManager* saved = g_pSoundManager;
        g_pSoundManager = &manager;
        sound.OnEvent(GUI_EVENT_SCREEN_SELECTED, nullptr);
        // The manager is local to this pass of the loop, so the global must stop pointing at it
        // before the pass ends.
        g_pSoundManager = saved;
        EXPECT_FLOAT_EQ(sound.GetSoundVolume(), c.volume) << c.stored;
        auto* slider = static_cast<CGUISliderCtrl*>(sound.FindCtrl(CSoundOptionsScreen::kSoundSliderId));
        EXPECT_FLOAT_EQ(slider->GetValue(), c.volume) << c.stored;
        EXPECT_EQ(slider->GetMaximum(), 1.0f);

        // Gives each case the default sensitivity to start from; otherwise "abc" would show what
        // the case before it had stored.
        g_localPlayers[0] = CLocalPlayer{};
        CMouseOptionsScreen mouse;
        mouse.OnEvent(GUI_EVENT_SCREEN_SELECTED, nullptr);
        EXPECT_FLOAT_EQ(mouse.GetHorizontalValue(), c.sensitivitySlider) << c.stored;
    }
}

TEST_F(OptionSettingsTest, ASliderChangeSetsTheVolumeAndWritesItInTheCLocale) {
    CSoundManager manager;
    CSoundManager* saved = g_pSoundManager;
    g_pSoundManager = &manager;
    CSoundOptionsScreen screen;
    auto* music = AddTo<CGUISliderCtrl>(screen, CSoundOptionsScreen::kMusicSliderId);
    StoreText("MusicVol", "0.60");
    screen.OnEvent(GUI_EVENT_SCREEN_SELECTED, nullptr);
    // Switched on after the screen has read "0.60" and only around the step, so the write alone
    // meets the decimal comma.
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    Step(*music, GUI_ACTION_INCREMENT);
    std::setlocale(LC_NUMERIC, "C");
    g_pSoundManager = saved;
    // The step adds 0.1 to 0.6, which floats do not hold exactly, hence the tolerance.
    EXPECT_NEAR(manager.GetMusicVolume(), 0.7f, 1e-5f);
    EXPECT_EQ(StoredText("MusicVol"), "0.70") << (german ? "comma locale" : "no comma locale installed");
}

TEST_F(OptionSettingsTest, MouseDefaultsLeaveTheStoreUntilAControlChanges) {
    g_localPlayers[0] = CLocalPlayer{};
    // Differs from the default, so the button has something to undo.
    g_localPlayers[0].mouseInvert = 1;
    CMouseOptionsScreen screen;
    auto* horizontal = AddTo<CGUISliderCtrl>(screen, CMouseOptionsScreen::kHorizontalSliderId);
    auto* accel = AddTo<CMouseAccelToggleCtrl>(screen, CMouseOptionsScreen::kAccelToggleId);
    auto* invert = AddTo<CMouseInvertToggleCtrl>(screen, CMouseOptionsScreen::kInvertToggleId);
    auto* defaults = AddTo<CGUIButtonCtrl>(screen, CMouseOptionsScreen::kDefaultsButtonId);
    screen.OnEvent(GUI_EVENT_SCREEN_SELECTED, nullptr);
    // Selecting the screen hides the acceleration toggle, yet the defaults button still sets its
    // value below.
    EXPECT_FALSE(accel->GetFlags() & GUI_FLAG_VISIBLE);
    EXPECT_EQ(screen.OnEvent(GUI_EVENT_ACTION, defaults), 1);
    EXPECT_EQ(g_localPlayers[0].mouseHorizontalSensitivity, 200.0f);
    EXPECT_EQ(g_localPlayers[0].mouseInvert, 0);
    EXPECT_EQ(g_localPlayers[0].mouseAcceleration, 1);
    EXPECT_EQ(invert->GetValue(), 0);
    EXPECT_EQ(accel->GetValue(), 1);
    // Neither selecting the screen nor restoring the defaults may create the key; the first write
    // comes from the slider step that follows.
    EXPECT_FALSE(plat::RegKeyExists(plat::RegRoot::LocalMachine, CGameSettings::kKeyPath));

    Step(*horizontal, GUI_ACTION_DECREMENT);   // 100 -> 90: sensitivity 210
    EXPECT_EQ(g_localPlayers[0].mouseHorizontalSensitivity, 210.0f);
    EXPECT_EQ(StoredText("MouseHSens"), "210.00");
    g_localPlayers[0] = CLocalPlayer{};
}

// The flags are compared as a whole, so setting one choice must also clear the other.
TEST_F(OptionSettingsTest, TheControllerChoiceSetsOneOfTheTwoBits) {
    g_localPlayers[0] = CLocalPlayer{};
    CControllerOptionsScreen screen;
    auto* toggle = AddTo<CGUIToggleCtrl>(screen, CControllerOptionsScreen::kToggleId);
    screen.OnEvent(GUI_EVENT_SCREEN_SELECTED, nullptr);
    EXPECT_EQ(toggle->GetValue(), 0);
    Step(*toggle, GUI_ACTION_INCREMENT);
    EXPECT_EQ(g_localPlayers[0].controllerFlags, CONTROLLER_PAD);
    uint32_t stored = 0;
    EXPECT_TRUE(CGameSettings::ReadDword("Controller", stored));
    // The store holds 2 for the pad and 1 for keyboard and mouse, not the toggle's own 1 and 0.
    EXPECT_EQ(stored, 2u);
    Step(*toggle, GUI_ACTION_DECREMENT);
    EXPECT_EQ(g_localPlayers[0].controllerFlags, CONTROLLER_KEYBOARD_MOUSE);
    EXPECT_TRUE(CGameSettings::ReadDword("Controller", stored));
    EXPECT_EQ(stored, 1u);
    g_localPlayers[0] = CLocalPlayer{};
}

TEST_F(KeyConfigListTest, RestoreDefaultsReadsTheDefaultFileAndKeepsAValidSelection) {
    // The defaults file is written and looked up by its bare name, so the working directory must
    // be the test's own folder.
    std::filesystem::current_path(root_);
    { std::ofstream("default.key", std::ios::binary) << "FIRE,0=KEY_A\r\nFIRE,2=MOUSE_BUTTON_0\r\nACTION,0=KEY_E\r\n"; }
    mapper.SetBinding(0, 0, 36, KeyBinding(20));   // BIKE_DUCK: gone after the restore
    CKeyConfigScreen screen;
    auto* keys = AddTo<CKeyConfigListCtrl>(screen, CKeyConfigScreen::kListId);
    auto* defaults = AddTo<CGUIButtonCtrl>(screen, CKeyConfigScreen::kDefaultsButtonId);
    screen.OnEvent(GUI_EVENT_SCREEN_SELECTED, nullptr);
    screen.OnEvent(GUI_EVENT_RIGHT, nullptr);
    EXPECT_EQ(screen.GetPage(), 1);
    // Row 3 exists before and after the restore: page 1 has ten rows while its controls are
    // unbound and eleven once FIRE has both a key and a mouse button.
    keys->Select(3);
    EXPECT_EQ(screen.OnEvent(GUI_EVENT_ACTION, defaults), 1);
    EXPECT_EQ(Slot(0, 0), KeyBinding(30));
    EXPECT_EQ(Slot(0, 2), Mouse(0));
    // The file does not mention this control, so a restore has to clear old bindings and not just
    // add the listed ones.
    EXPECT_EQ(Slot(36, 0), kBindingUnbound);
    EXPECT_EQ(keys->GetSelection(), 3);
    // The pages wrap round: from page 1 the first step left gives 0 and the second gives 2, the
    // last page.
    screen.OnEvent(GUI_EVENT_LEFT, nullptr);
    screen.OnEvent(GUI_EVENT_LEFT, nullptr);
    EXPECT_EQ(screen.GetPage(), 2);
    EXPECT_EQ(keys->GetPage(), 2);
}

}  // namespace
