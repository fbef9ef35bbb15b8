// Local player 0's control states from its bindings over frames: the press/hold/release steps,
// the pad-mode rules for keys, mouse buttons and pad inputs on menu and play screens, the settings
// the reset reads, and the rumble table scaled by a strength.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Input.h"
#include "Core/RegistryKey.h"
#include "GameStateTestSupport.h"
#include "OsTestSupport.h"
#include "platform/input/InputScripted.h"
#include "platform/window/Window.h"
#include "player/ControlMapper.h"
#include "player/LocalPlayer.h"

namespace {

// Scan codes, not virtual keys: Run packs them into the message's lParam and leaves wParam at 0.
constexpr int kSpace = 57;
constexpr int kEsc = 1;
constexpr int32_t kFire = 0;
constexpr int32_t kMenuForward = 41;

// Non-zero stands for a menu screen. It is a global so that the query lambda in SetUp can read it
// without a capture.
int g_menuScreen = 0;

// Drives the real input layer with key messages and scripted devices, then reads what the player
// makes of it through the bindings. The mapper and the menu query are installed globally, so
// TearDown has to take both out again.
class LocalPlayerControlTest : public ostest::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        StartInput(true);
        ASSERT_TRUE(mapper.Create(1, kBindingsPerControl, kControlCount));
        // The second argument is the binding slot: key in 0, mouse button in 1, pad button in 2.
        // Fire has one of each, so a test can pick the source that drives it.
        mapper.SetBinding(0, 0, kFire, MakeBinding(BINDING_KEY, kSpace));
        mapper.SetBinding(0, 1, kFire, MakeBinding(BINDING_MOUSE_BUTTON, 0));
        mapper.SetBinding(0, 2, kFire, MakeBinding(BINDING_JOY_BUTTON, 7));
        mapper.SetBinding(0, 0, CONTROL_PAUSE, MakeBinding(BINDING_KEY, kEsc));
        mapper.SetBinding(0, 2, CONTROL_PAUSE, MakeBinding(BINDING_JOY_BUTTON, 9));
        // Bound to the pad alone, so any movement of this control comes from the pad.
        mapper.SetBinding(0, 2, kMenuForward, MakeBinding(BINDING_JOY_BUTTON, 0));
        g_pControlMapper = &mapper;
        g_menuScreen = 0;
        SetMenuInputQuery([] { return g_menuScreen; });
        player.deviceIndex = 0;
    }
    void TearDown() override {
        SetMenuInputQuery(nullptr);
        g_pControlMapper = nullptr;
        InputShutdown();
        plat::input::ScriptReset();
        g_Input = InputState{};
        TempHomeTest::TearDown();
    }

    // Also called in the middle of a test to start over with other devices. The pad is scripted
    // before InputInit, so that it is already there when the input layer starts.
    void StartInput(bool withPad) {
        InputShutdown();
        plat::input::ScriptReset();
        g_Input = InputState{};
        if (withPad) plat::input::ScriptAddJoystick("Pad", true);
        ASSERT_EQ(InputInit(nullptr, nullptr), 1);
    }

    enum Event { None, KeyDown, KeyUp, MouseDown, MouseUp, PadDown, PadUp };
    // The code is a scan code for keys and a button index for the mouse and the pad; None ignores
    // it.
    struct Step {
        Event event;
        int code;
    };
    // Runs one frame per step and gives the control's state word after each.
    std::vector<int32_t> Run(int32_t control, const std::vector<Step>& steps, std::vector<int>* pressed = nullptr) {
        std::vector<int32_t> states;
        for (const Step& step : steps) {
            // The layout of a key message's lParam: scan code from bit 16 up, repeat count 1 in
            // the low word. Space, 57, gives 0x390001.
            const plat::LPARAM key = static_cast<plat::LPARAM>(step.code) << 16 | 1;
            switch (step.event) {
            case KeyDown: InputHandleMessage(plat::WM_KEYDOWN, 0, key); break;
            case KeyUp: InputHandleMessage(plat::WM_KEYUP, 0, key); break;
            case MouseDown: plat::input::ScriptMouseButton(step.code, true); break;
            case MouseUp: plat::input::ScriptMouseButton(step.code, false); break;
            case PadDown: plat::input::ScriptJoystickButton(0, step.code, true); break;
            case PadUp: plat::input::ScriptJoystickButton(0, step.code, false); break;
            case None: break;
            }
            // The order within a frame is fixed: the event, the poll, the player's update, the
            // reading, and the ageing last, so that the states are read just as this poll left
            // them.
            InputUpdate();
            player.UpdateControls();
            states.push_back(player.GetControlState(control));
            if (pressed) pressed->push_back(player.TestControl(control, CONTROL_PRESSED));
            InputAgeStates();
        }
        return states;
    }

    gamestate::TestClocks clocks;
    CControlMapper mapper;
    CLocalPlayer player;
};

using States = std::vector<int32_t>;

TEST_F(LocalPlayerControlTest, AControlStepsThroughPressHoldReleaseAndIdle) {
    // The clock moves once and Run never advances it, so the press time must equal the current
    // time at the end.
    clocks.Step(1234);
    // The input layer counts a key as down until the frame after the one its release came in.
    EXPECT_EQ(Run(kFire, {{None, 0}, {KeyDown, kSpace}, {None, 0}, {KeyUp, kSpace}, {None, 0}, {None, 0}}),
              (States{1, 6, 4, 4, 9, 1}));
    EXPECT_EQ(player.pressTime[kFire], clocks.game.GetMilliseconds());
}

TEST_F(LocalPlayerControlTest, PadModeTakesKeysOnlyOnMenuScreensAndForPause) {
    player.controllerFlags = CONTROLLER_PAD;
    struct Case {
        const char* name;
        int menu;
        int32_t control;
        Event down, up;
        int code;
        States expected;
    };
    // The frames are down, nothing, up, nothing. A key that counts gives 6, 4, 4, 9 because its
    // release shows a frame late; the pad button has no such delay and gives 6, 4, 9, 1. A source
    // that is shut out stays at 1.
    const Case cases[] = {
        {"fire key in play", 0, kFire, KeyDown, KeyUp, kSpace, {1, 1, 1, 1}},
        {"fire key on a menu", 1, kFire, KeyDown, KeyUp, kSpace, {6, 4, 4, 9}},
        {"pause key in play", 0, CONTROL_PAUSE, KeyDown, KeyUp, kEsc, {6, 4, 4, 9}},
        {"fire pad button in play", 0, kFire, PadDown, PadUp, 7, {6, 4, 9, 1}},
        {"fire mouse button in play", 0, kFire, MouseDown, MouseUp, 0, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        g_menuScreen = c.menu;
        player.ResetControls();
        EXPECT_EQ(Run(c.control, {{c.down, c.code}, {None, 0}, {c.up, c.code}, {None, 0}}), c.expected) << c.name;
        // One more frame without an event lets a key that ended on 9 fall back to idle before the
        // next case.
        Run(c.control, {{None, 0}});
    }
}

// With only the keyboard and mouse chosen, the pad still works menu forward and pause on a menu
// screen. Fire stays dead there, and menu forward does too once play is on.
TEST_F(LocalPlayerControlTest, APadAloneWorksTheMenusButNotThePlay) {
    player.controllerFlags = CONTROLLER_KEYBOARD_MOUSE;
    g_menuScreen = 1;
    EXPECT_EQ(Run(kMenuForward, {{PadDown, 0}, {PadUp, 0}}), (States{6, 9}));
    EXPECT_EQ(Run(CONTROL_PAUSE, {{PadDown, 9}, {PadUp, 9}}), (States{6, 9}));
    EXPECT_EQ(Run(kFire, {{PadDown, 7}, {PadUp, 7}}), (States{1, 1}));
    g_menuScreen = 0;
    EXPECT_EQ(Run(kMenuForward, {{PadDown, 0}, {PadUp, 0}}), (States{1, 1}));
}

TEST_F(LocalPlayerControlTest, AHeldMouseButtonAnswersPressedEveryFrameAndOnItsRelease) {
    std::vector<int> pressed;
    Run(kFire, {{None, 0}}, &pressed);   // the mouse device is taken in the first poll
    // Drops the answer of the warm-up frame, so that the list holds the five frames below and no
    // more.
    pressed.clear();
    Run(kFire, {{MouseDown, 0}, {None, 0}, {None, 0}, {MouseUp, 0}, {None, 0}}, &pressed);
    // TestControl says pressed through the whole hold and on the release frame as well, so code
    // that wants one action per click cannot rely on it for a mouse button.
    EXPECT_EQ(pressed, (std::vector<int>{1, 1, 1, 1, 0}));
}

TEST_F(LocalPlayerControlTest, NoDeviceNoPadAndUnusableCodes) {
    player.deviceIndex = -1;
    // With no device index the bindings are not followed, and a real key press leaves the control
    // idle.
    EXPECT_EQ(Run(kFire, {{KeyDown, kSpace}, {KeyUp, kSpace}}), (States{1, 1}));
    player.deviceIndex = 0;
    // A code beyond the input layer's keys is kept in the table but never matches.
    mapper.SetBinding(0, 0, kFire, MakeBinding(BINDING_KEY, 600));
    EXPECT_EQ(Run(kFire, {{None, 0}}), (States{1}));
    EXPECT_EQ(player.TestControl(kFire, CONTROL_HELD), 0);
    // Here 58 and -1 are control numbers, not key codes; both are answered with 0.
    EXPECT_EQ(player.TestControl(58, CONTROL_HELD), 0);
    EXPECT_EQ(player.TestControl(-1, CONTROL_HELD), 0);

    StartInput(false);
    // Both flags are set though no pad exists. A single frame must drop the pad flag and leave
    // keyboard and mouse live.
    player.controllerFlags = CONTROLLER_KEYBOARD_MOUSE | CONTROLLER_PAD;
    Run(kFire, {{None, 0}});
    EXPECT_EQ(player.controllerFlags, CONTROLLER_KEYBOARD_MOUSE);
    EXPECT_EQ(player.keyboardMouseLive, 1);
}

TEST_F(LocalPlayerControlTest, ResetReadsInversionAndThePadChoiceFromTheSettings) {
    CRegistryKey key;
    ASSERT_EQ(key.Create(plat::RegRoot::LocalMachine, "SOFTWARE\\Quenby Games\\Ostwick\\"), 1);
    player.Reset();
    EXPECT_EQ(player.mouseInvert, 0);
    EXPECT_EQ(player.controllerFlags, CONTROLLER_KEYBOARD_MOUSE);
    // Any non-zero setting counts as inverted: the 5 is stored as 1.
    ASSERT_EQ(key.SetDWORD("MouseInvert", 5), 1);
    ASSERT_EQ(key.SetDWORD("Controller", 1), 1);   // no pad bit: the flags stay
    // A value unlike the stored setting of 1, so that flags left alone can be told from flags
    // copied.
    player.controllerFlags = 3;
    player.Reset();
    EXPECT_EQ(player.mouseInvert, 1);
    EXPECT_EQ(player.controllerFlags, 3);
    ASSERT_EQ(key.SetDWORD("Controller", 2), 1);
    player.Reset();
    EXPECT_EQ(player.controllerFlags, 2);
    EXPECT_EQ(player.active, 1);
}

TEST_F(LocalPlayerControlTest, StartRumbleScalesTheTableRowByTheStrength) {
    struct Case {
        int32_t effect;
        float strength;
        int16_t motor1, motor2;
        int result;
    };
    // Half strength gives 16383, the fraction of 16383.5 being cut off. A negative strength stops
    // at 0 yet still reports success, while effects -1 and 18 are refused.
    const Case cases[] = {
        {17, 1.0f, 32767, 0, 1}, {17, 0.5f, 16383, 0, 1}, {12, 2.0f, 0, 32767, 1},
        {1, -1.0f, 0, 0, 1},     {-1, 1.0f, 0, 0, 0},     {18, 1.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The force slot is wiped for each case, so nothing carries over from the effect before,
        // and the zeros expected of a refused effect show that it wrote no magnitude.
        g_Input.forces[0].magnitude1 = 0;
        g_Input.forces[0].magnitude2 = 0;
        g_Input.forces[0].startTime = 0;
        g_Input.forces[0].priority = 0;
        EXPECT_EQ(player.StartRumble(c.effect, c.strength), c.result) << c.effect;
        EXPECT_EQ(g_Input.forces[0].magnitude1, c.motor1) << c.effect << " " << c.strength;
        EXPECT_EQ(g_Input.forces[0].magnitude2, c.motor2) << c.effect << " " << c.strength;
    }
    // These two columns do not show in the magnitudes checked above, so the row is read straight
    // from the table.
    EXPECT_EQ(kRumbleEffects[5].kind, 2);
    EXPECT_EQ(kRumbleEffects[5].secondTimeMs, 1000);
}

}  // namespace
