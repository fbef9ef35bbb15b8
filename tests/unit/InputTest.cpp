// The input layer driven through window messages and the scripted device backend: key states,
// text entry, key capture, the mouse, joysticks with their dead zone and range, force feedback,
// the idle timer and the wait for input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/Input.h"
#include "Core/MouseSmoother.h"
#include "platform/input/InputScripted.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"

namespace {

using plat::JoyAxis;

constexpr int kEnter = 0x1C;
constexpr int kA = 0x1E;
constexpr int kRightCtrl = 0x11D;

plat::LPARAM KeyParam(int code, int repeat = 1) { return (static_cast<plat::LPARAM>(code) << 16) | repeat; }

void KeyDown(int code, plat::WPARAM virtualKey = 0, int repeat = 1)
{
    InputHandleMessage(plat::WM_KEYDOWN, virtualKey, KeyParam(code, repeat));
}
void KeyUp(int code) { InputHandleMessage(plat::WM_KEYUP, 0, KeyParam(code)); }
void Char(char16_t c, int repeat = 1) { InputHandleMessage(plat::WM_CHAR, c, KeyParam(0, repeat)); }

class FakeTime : public CTimeSource {
public:
    int64_t ReadCounter() override { return counter; }
    int64_t Frequency() override { return 10'000'000; }
    uint32_t ReadMilliseconds() override { return 1; }
    void Yield() override {}
    int64_t counter = 1'000'000;
};

class InputTest : public testing::Test {
protected:
    void SetUp() override { Start({}); }

    void TearDown() override
    {
        InputShutdown();
        plat::input::ScriptReset();
        g_Input = InputState{};
        g_pGameClock = nullptr;
        g_pRealClock = nullptr;
    }

    // Starts the input layer with the scripted joysticks named (the enumeration is at start-up).
    void Start(const std::vector<std::pair<std::string, bool>>& pads)
    {
        InputShutdown();
        plat::input::ScriptReset();
        g_Input = InputState{};
        for (const auto& [name, force] : pads) plat::input::ScriptAddJoystick(name, force);
        ASSERT_EQ(InputInit(nullptr, nullptr), 1);
        InputSetAxisThresholds(0.3f, 0, 0, 0);
    }

    // One frame: the devices are read, the game looks, then the states age.
    void Frame() { InputUpdate(); }
    void EndFrame() { InputAgeStates(); }

    const JoystickInput& Joy(int input, int slot = 0) const { return g_Input.joystickInputs[slot][input]; }
};

TEST_F(InputTest, KeyStateMachine)
{
    enum Action { Down, Up, Age, FocusLost };
    struct Case {
        const char* name;
        std::vector<Action> actions;
        int32_t state;
        int down, pressed, released;
    };
    const Case cases[] = {
        {"pressed", {Down}, KEYSTATE_PRESSED, 1, 1, 0},
        {"held", {Down, Age}, KEYSTATE_HELD, 1, 0, 0},
        {"auto-repeat leaves held", {Down, Age, Down, Down}, KEYSTATE_HELD, 1, 0, 0},
        {"released", {Down, Age, Up}, KEYSTATE_RELEASED, 1, 0, 1},
        {"up after release", {Down, Age, Up, Age}, KEYSTATE_UP, 0, 0, 0},
        {"tapped", {Down, Up}, KEYSTATE_TAPPED, 1, 1, 1},
        {"up after tap", {Down, Up, Age}, KEYSTATE_UP, 0, 0, 0},
        {"pressed again while released", {Down, Age, Up, Down}, KEYSTATE_PRESSED, 1, 1, 0},
        {"pressed again after tap", {Down, Up, Down}, KEYSTATE_PRESSED, 1, 1, 0},
        {"focus lost while held", {Down, Age, FocusLost}, KEYSTATE_RELEASED, 1, 0, 1},
        {"focus lost while pressed", {Down, FocusLost}, KEYSTATE_RELEASED, 1, 0, 1},
        {"stray key up", {Up}, KEYSTATE_UP, 0, 0, 0},
    };
    for (const Case& c : cases) {
        InputClearKeys();
        for (Action action : c.actions) {
            switch (action) {
            case Down: KeyDown(kRightCtrl); break;
            case Up: KeyUp(kRightCtrl); break;
            case Age: InputAgeStates(); break;
            case FocusLost: InputHandleMessage(plat::WM_KILLFOCUS, 0, 0); break;
            }
        }
        EXPECT_EQ(g_Input.keyStates[kRightCtrl], c.state) << c.name;
        EXPECT_EQ(InputIsKeyDown(kRightCtrl), c.down) << c.name;
        EXPECT_EQ(InputIsKeyPressed(kRightCtrl), c.pressed) << c.name;
        EXPECT_EQ(InputIsKeyReleased(kRightCtrl), c.released) << c.name;
    }
    // System keys change the states in the same way.
    InputClearKeys();
    InputHandleMessage(plat::WM_SYSKEYDOWN, 0, KeyParam(0x38));
    InputHandleMessage(plat::WM_SYSKEYUP, 0, KeyParam(0x38));
    EXPECT_EQ(g_Input.keyStates[0x38], KEYSTATE_TAPPED);
}

TEST_F(InputTest, AgingSetsTheAnyPressFlagAndMouseButtonsLoseFocus)
{
    KeyDown(kA);
    InputAgeStates();
    EXPECT_EQ(g_Input.anyPress, 1);
    InputAgeStates();
    EXPECT_EQ(g_Input.anyPress, 0);
    g_Input.mouseButtonStates[1] = KEYSTATE_HELD;
    InputHandleMessage(plat::WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(g_Input.mouseButtonStates[1], KEYSTATE_RELEASED);
    EXPECT_EQ(g_Input.keyStates[kA], KEYSTATE_RELEASED);
}

TEST_F(InputTest, NoKeyCodeAndBadCodes)
{
    EXPECT_EQ(InputIsKeyDown(kKeyCodeUnbound), 0);
    EXPECT_EQ(InputIsKeyPressed(kKeyCodeUnbound), 0);
    EXPECT_EQ(InputIsKeyReleased(kKeyCodeUnbound), 1);
    for (int code : {-1, 512, 600, 100000}) {
        EXPECT_EQ(InputIsKeyDown(code), 0);
        EXPECT_EQ(InputIsKeyReleased(code), 0);
    }
    EXPECT_EQ(InputIsMouseButtonDown(8), 0);
    EXPECT_EQ(InputIsMouseButtonDown(-1), 0);
}

TEST_F(InputTest, TextEntryCollectsOnlyWhileOn)
{
    Char(u'x');
    KeyDown(0x14B, 0x25);  // Left
    EXPECT_EQ(InputGetTypedChar(), 0u);
    EXPECT_EQ(g_Input.keyStates[0x14B], KEYSTATE_PRESSED);  // the key state still changes

    InputBeginTextEntry();
    Char(u'h');
    Char(u'i', 3);  // the repeat count
    KeyDown(0x14B, 0x25);
    KeyDown(0x153, 0x2E);  // Delete
    KeyDown(0x122, 0x22);  // Page Down
    KeyDown(kA, 'A');      // not a navigation key
    const uint32_t expected[] = {u'h', u'i', u'i', u'i', 0x10000, 0x80000, 0xA0000};
    for (uint32_t code : expected) EXPECT_EQ(InputGetTypedChar(), code);
    EXPECT_EQ(InputGetTypedChar(), 0u);
    EXPECT_EQ(InputIsTextEntryOn(), 1);
    InputEndTextEntry();
    EXPECT_EQ(InputIsTextEntryOn(), 0);
}

TEST_F(InputTest, TypedRingHolds511)
{
    InputBeginTextEntry();
    for (int i = 0; i < 512; ++i) Char(static_cast<char16_t>(u'A' + i % 26));
    int count = 0;
    while (InputGetTypedChar() != 0) ++count;
    EXPECT_EQ(count, 511);
    Char(u'z', 15);
    InputClearTypedChars();
    EXPECT_EQ(InputGetTypedChar(), 0u);
}

TEST_F(InputTest, KeyCaptureWaitsForReleaseThenTakesTheNextKey)
{
    // A key is held when the capture starts.
    KeyDown(kA);
    EndFrame();
    InputStartKeyCapture(CAPTURE_KEYBOARD | CAPTURE_MOUSE);
    EXPECT_EQ(InputIsCapturingKey(), 1);
    EXPECT_EQ(InputIsKeyDown(kA), 0);  // every query answers 0 during a capture
    EXPECT_EQ(InputIsKeyReleased(kKeyCodeUnbound), 0);

    Frame();
    EXPECT_EQ(g_Input.captureState, 1);  // waits for the held key
    EndFrame();
    KeyUp(kA);
    Frame();
    EXPECT_EQ(g_Input.captureState, 1);  // released is still down this frame
    EndFrame();
    Frame();
    EXPECT_EQ(g_Input.captureState, 2);  // everything let go
    EndFrame();

    KeyDown(kEnter);
    Frame();
    EXPECT_EQ(g_Input.captureState, 2);  // not taken until it has been down a frame
    EndFrame();
    Frame();
    EXPECT_EQ(g_Input.captureState, 3);
    EXPECT_EQ(InputGetCapturedKey(), kEnter);
    EXPECT_EQ(InputGetCapturedMouseButton(), kCapturedNone);
    EndFrame();
    KeyUp(kEnter);
    Frame();
    EndFrame();
    Frame();
    EXPECT_EQ(g_Input.captureState, 0);
    EXPECT_EQ(InputIsCapturingKey(), 0);
    EXPECT_EQ(InputGetCapturedKey(), kEnter);
    EXPECT_EQ(g_Input.keyStates[kA], KEYSTATE_UP);
}

TEST_F(InputTest, KeyCaptureOfAMouseButtonAndTheHighestKey)
{
    InputStartKeyCapture(CAPTURE_KEYBOARD | CAPTURE_MOUSE);
    Frame();
    EndFrame();
    ASSERT_EQ(g_Input.captureState, 2);
    KeyDown(kA);
    KeyDown(kRightCtrl);
    EndFrame();
    Frame();
    EXPECT_EQ(InputGetCapturedKey(), kRightCtrl);

    InputStartKeyCapture(CAPTURE_MOUSE);
    g_Input.keyStates[kA] = KEYSTATE_UP;
    g_Input.keyStates[kRightCtrl] = KEYSTATE_UP;
    Frame();
    EndFrame();
    ASSERT_EQ(g_Input.captureState, 2);
    g_Input.mouseButtonStates[2] = KEYSTATE_HELD;
    KeyDown(kA);  // the keyboard is not asked for
    EndFrame();
    Frame();
    EXPECT_EQ(g_Input.captureState, 3);
    EXPECT_EQ(InputGetCapturedMouseButton(), 2);
    EXPECT_EQ(InputGetCapturedKey(), kCapturedNone);
}

TEST_F(InputTest, MouseMovementButtonsAndPosition)
{
    FakeTime time;
    CClock real(&time);
    g_pRealClock = &real;
    time.counter += 333'333;  // a 1/30 s frame
    real.Tick();

    plat::input::ScriptMouseMove(10, -4);
    EXPECT_EQ(InputPollMouse(), 0);  // not acquired yet: acquired now, nothing read
    InputSetActive(1);
    EXPECT_EQ(InputAcquireMouse(), 1);
    plat::input::ScriptMouseMove(6, -3);
    plat::input::ScriptMouseWheel(2);
    plat::input::ScriptMouseButton(0, true);
    InputSetDisplaySize(640, 480);
    plat::SetCursorPos(700, -20);
    ASSERT_EQ(InputPollMouse(), 1);
    EXPECT_EQ(g_Input.rawMouse.x, 6);  // movement from before the acquisition is dropped
    EXPECT_EQ(g_Input.rawMouse.y, -3);
    EXPECT_EQ(g_Input.rawMouse.z, 240);
    EXPECT_EQ(g_Input.mouseButtonStates[0], KEYSTATE_PRESSED);
    EXPECT_EQ(InputIsMouseButtonPressed(0), 1);
    EXPECT_EQ(g_Input.mouseX, 639);
    EXPECT_EQ(g_Input.mouseY, 0);
    float x, y;
    g_MouseSmoother.GetSmoothed(x, y);
    EXPECT_NEAR(x, 2.0f * 6.0f / (0.0333333f * 30.0f), 1e-3f);

    InputAgeStates();
    ASSERT_EQ(InputPollMouse(), 1);
    EXPECT_EQ(g_Input.rawMouse.x, 0);
    EXPECT_EQ(g_Input.mouseButtonStates[0], KEYSTATE_HELD);
    plat::input::ScriptMouseButton(0, false);
    InputPollMouse();
    EXPECT_EQ(g_Input.mouseButtonStates[0], KEYSTATE_RELEASED);

    // A read that fails (the mouse given up while the window is inactive) leaves no movement
    // behind, so the last one is not taken again every frame.
    plat::input::ScriptMouseMove(7, 7);
    ASSERT_EQ(InputPollMouse(), 1);
    EXPECT_EQ(g_Input.rawMouse.x, 7);
    InputSetActive(0);
    InputAcquireMouse();
    EXPECT_EQ(InputPollMouse(), 0);
    EXPECT_EQ(g_Input.rawMouse.x, 0);
    EXPECT_EQ(g_Input.rawMouse.y, 0);
    g_MouseSmoother.GetSmoothed(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    InputSetActive(1);
    InputAcquireMouse();

    // A stopped real clock gives no smoothed movement rather than a division by zero.
    real.SetRunning(0);
    time.counter += 100;
    real.Tick();
    plat::input::ScriptMouseMove(5, 5);
    InputPollMouse();
    g_MouseSmoother.GetSmoothed(x, y);
    EXPECT_EQ(x, 0.0f);
}

TEST_F(InputTest, JoystickDeadZoneRangeAndThresholds)
{
    Start({{"Test Pad", false}});
    ASSERT_EQ(g_Input.joystickCount, 1);
    ASSERT_NE(g_Input.joysticks[0], nullptr);

    struct Case { int32_t raw; float value; };
    // The dead zone is 40% of the half range; beyond it the travel is spread over 0..128.
    const Case cases[] = {{0, 0.0f}, {9830, 0.0f}, {13107, 0.0f}, {22937, 64.0f / 128}, {32767, 1.0f},
                          {-32768, -1.0f}, {-22938, -64.0f / 128}};
    for (const Case& c : cases) {
        plat::input::ScriptJoystickAxis(0, JoyAxis::Y, c.raw);
        Frame();
        EXPECT_NEAR(Joy(JOYIN_Y).value, c.value, 1.0f / 128) << c.raw;
    }

    // X needs more than its threshold 0.3 to fire a half; Y fires on any deflection.
    plat::input::ScriptJoystickAxis(0, JoyAxis::Y, 0);
    plat::input::ScriptJoystickAxis(0, JoyAxis::X, 18000);  // about 0.24 after the dead zone
    Frame();
    EXPECT_GT(Joy(JOYIN_X).value, 0.0f);
    EXPECT_LT(Joy(JOYIN_X).value, 0.3f);
    EXPECT_EQ(Joy(JOYIN_X).flags & JOYINPUT_DOWN, JOYINPUT_DOWN);
    EXPECT_EQ(Joy(JOYIN_X_POSITIVE).flags, JOYINPUT_UP);
    plat::input::ScriptJoystickAxis(0, JoyAxis::X, -32768);
    Frame();
    EXPECT_EQ(Joy(JOYIN_X_NEGATIVE).flags, JOYINPUT_WENT_DOWN | JOYINPUT_DOWN);
    EXPECT_FLOAT_EQ(Joy(JOYIN_X_NEGATIVE).value, 1.0f);
    EXPECT_EQ(Joy(JOYIN_X_POSITIVE).value, 0.0f);

    plat::input::ScriptJoystickAxis(0, JoyAxis::Rz, 1);  // inside the dead zone: nothing fires
    plat::input::ScriptJoystickAxis(0, JoyAxis::Z, 32767);
    Frame();
    EXPECT_EQ(Joy(JOYIN_RZ).flags, JOYINPUT_UP);
    EXPECT_EQ(Joy(JOYIN_RZ_POSITIVE).flags, JOYINPUT_UP);
    EXPECT_EQ(Joy(JOYIN_Z_POSITIVE).flags, JOYINPUT_WENT_DOWN | JOYINPUT_DOWN);
}

TEST_F(InputTest, JoystickEdgesLastOnePoll)
{
    Start({{"Test Pad", false}});
    struct Step { bool down; int32_t buttonFlags, axisFlags; uint32_t count; };
    const Step steps[] = {{true, 6, 6, 1}, {true, 4, 4, 2}, {true, 4, 4, 3}, {false, 9, 9, 0}, {false, 1, 1, 0},
                          {true, 6, 6, 1}};
    for (const Step& s : steps) {
        plat::input::ScriptJoystickButton(0, 3, s.down);
        plat::input::ScriptJoystickAxis(0, JoyAxis::Y, s.down ? 32767 : 0);
        Frame();
        EXPECT_EQ(Joy(3).flags, s.buttonFlags);
        EXPECT_EQ(Joy(3).holdCount, s.count);
        EXPECT_FLOAT_EQ(Joy(3).value, s.down ? 1.0f : 0.0f);
        EXPECT_EQ(Joy(JOYIN_Y_POSITIVE).flags, s.axisFlags);
        EXPECT_EQ(Joy(JOYIN_Y).flags, s.axisFlags);
    }
}

TEST_F(InputTest, WingmanPadsTakeTheHatAsButtonsAndTheSliderAsZ)
{
    Start({{"Logitech WingMan Action Pad", false}, {"Plain Stick", false}});
    EXPECT_EQ(g_Input.wingman, 1);
    EXPECT_EQ(g_Input.rumblepad, 0);
    struct Case { uint8_t hat; bool up, right, down, left; };
    const Case cases[] = {
        {0, false, false, false, false}, {1, true, false, false, false}, {2, false, true, false, false},
        {6, false, true, true, false},   {12, false, false, true, true}, {9, true, false, false, true},
        {3, false, true, false, false},  // up-right reads as right only (4500 is not below 4500)
    };
    for (const Case& c : cases) {
        plat::input::ScriptJoystickHat(0, 0, c.hat);
        Frame();
        EXPECT_EQ(Joy(12).value, c.up ? 1.0f : 0.0f) << int(c.hat);
        EXPECT_EQ(Joy(13).value, c.right ? 1.0f : 0.0f) << int(c.hat);
        EXPECT_EQ(Joy(14).value, c.down ? 1.0f : 0.0f) << int(c.hat);
        EXPECT_EQ(Joy(15).value, c.left ? 1.0f : 0.0f) << int(c.hat);
    }
    plat::input::ScriptJoystickAxis(0, JoyAxis::Z, 32767);
    plat::input::ScriptJoystickAxis(0, JoyAxis::Slider0, -32768);
    Frame();
    EXPECT_FLOAT_EQ(Joy(JOYIN_Z).value, -1.0f);
    EXPECT_EQ(Joy(JOYIN_Z_POSITIVE).flags, JOYINPUT_UP);  // Z itself is not used on these pads

    Start({{"Logitech WingMan RumblePad", true}});
    EXPECT_EQ(g_Input.rumblepad, 1);
    EXPECT_EQ(g_Input.wingman, 0);
}

TEST_F(InputTest, AtMostEightJoysticks)
{
    std::vector<std::pair<std::string, bool>> pads;
    for (int i = 0; i < 9; ++i) pads.push_back({"Pad " + std::to_string(i), false});
    Start(pads);
    EXPECT_EQ(g_Input.joystickCount, kMaxJoysticks);
    plat::input::ScriptJoystickButton(7, 0, true);
    Frame();
    EXPECT_EQ(Joy(0, 7).flags, JOYINPUT_WENT_DOWN | JOYINPUT_DOWN);
}

TEST_F(InputTest, UnpluggedJoystickStopsChanging)
{
    Start({{"Pad", false}});
    plat::input::ScriptJoystickButton(0, 0, true);
    Frame();
    plat::input::ScriptUnplugJoystick(0);
    Frame();
    Frame();
    EXPECT_EQ(Joy(0).flags, JOYINPUT_WENT_DOWN | JOYINPUT_DOWN);  // nothing new was read
}

TEST_F(InputTest, JoystickCapture)
{
    Start({{"Pad", false}});
    InputStartKeyCapture(CAPTURE_JOYSTICK);
    Frame();
    EndFrame();
    ASSERT_EQ(g_Input.captureState, 2);
    plat::input::ScriptJoystickAxis(0, JoyAxis::Rz, -32768);
    plat::input::ScriptJoystickAxis(0, JoyAxis::Z, 32767);
    plat::input::ScriptJoystickButton(0, 5, true);
    plat::input::ScriptJoystickButton(0, 9, true);
    Frame();
    EXPECT_EQ(g_Input.captureState, 3);
    EXPECT_EQ(InputGetCapturedAxis(), 2);  // Rz comes before Z
    EXPECT_EQ(InputGetCapturedJoystickButton(), 9);
    EXPECT_EQ(Joy(5).flags, JOYINPUT_UP);  // inputs are not updated during a capture
    plat::input::ScriptJoystickAxis(0, JoyAxis::Rz, 0);
    plat::input::ScriptJoystickAxis(0, JoyAxis::Z, 0);
    plat::input::ScriptJoystickButton(0, 5, false);
    plat::input::ScriptJoystickButton(0, 9, false);
    Frame();
    EXPECT_EQ(g_Input.captureState, 0);
}

TEST_F(InputTest, RumblePrioritiesAndShapes)
{
    Start({{"Force Pad", true}, {"No Force", false}});
    ASSERT_NE(g_Input.forces[0].effect, nullptr);
    EXPECT_EQ(g_Input.forces[1].effect, nullptr);

    RumbleRequest strong;
    strong.magnitude1 = 16384;
    strong.priority = 5;
    InputStartRumble(strong, 0);
    Frame();
    EXPECT_EQ(plat::input::ScriptJoystickForce(0), 2500 + 5050);

    RumbleRequest weak;
    weak.magnitude2 = 16384;
    weak.priority = 1;
    InputStartRumble(weak, 0);  // lower priority: ignored
    Frame();
    EXPECT_EQ(plat::input::ScriptJoystickForce(0), 7550);  // duration 0 runs until replaced

    RumbleRequest negative;
    negative.magnitude1 = -32768;
    negative.priority = 5;
    InputStartRumble(negative, 0);
    Frame();
    EXPECT_EQ(plat::input::ScriptJoystickForce(0), -10000);  // -10050, held to the device's limit

    RumbleRequest second;
    second.magnitude2 = 16384;
    second.priority = 9;
    second.duration = 1;
    InputStartRumble(second, 0);
    Frame();
    EXPECT_EQ(plat::input::ScriptJoystickForce(0), 2500);  // only the second motor
    plat::Sleep(20);
    Frame();
    EXPECT_EQ(plat::input::ScriptJoystickForce(0), 0);  // expired
    EXPECT_EQ(g_Input.forces[0].startTime, 0u);
    EXPECT_EQ(g_Input.forces[0].priority, 0);

    RumbleRequest pulse;
    pulse.magnitude1 = 100;
    pulse.shape = RUMBLE_SINE_PULSE;  // with a period of 0: no division by zero
    InputStartRumble(pulse, 0);
    Frame();
    InputStartRumble(pulse, 12);  // no such joystick: ignored
    InputStartRumble(pulse, -1);
}

TEST_F(InputTest, IdleTimeFollowsTheGameClock)
{
    FakeTime time;
    CClock game(&time);
    g_pGameClock = &game;
    InputResetIdleTime();
    time.counter += 4'000'000;  // 0.4 s per step, capped at half a second
    for (int i = 0; i < 5; ++i) {
        game.Tick();
        time.counter += 4'000'000;
    }
    InputUpdateIdleTime();
    EXPECT_NEAR(InputGetIdleTime(), 2.0f, 1e-3f);
    KeyDown(kA);
    InputAgeStates();
    InputUpdateIdleTime();
    EXPECT_NEAR(InputGetIdleTime(), 0.0f, 1e-3f);
}

// The wait takes only mouse and keyboard messages; everything else stays in the queue as it was
// posted, in its order and with its own time.
TEST_F(InputTest, WaitForInputLeavesOtherMessagesWhereTheyAre)
{
    plat::Msg msg;
    while (plat::PeekMessage(msg, true)) {
    }
    plat::PostMessage(nullptr, plat::WM_SIZE, 1, 0);
    plat::PostMessage(nullptr, plat::WM_KEYDOWN, 'A', 0);
    plat::PostMessage(nullptr, plat::WM_MOUSEMOVE, 0, 0);
    plat::PostMessage(nullptr, plat::WM_PAINT, 2, 0);
    plat::PostMessage(nullptr, plat::WM_CHAR, 'a', 0);
    plat::Msg first;
    ASSERT_TRUE(plat::PeekMessage(first, false));
    const uint32_t postedAt = first.time;

    InputWaitForInput(60);

    std::vector<std::pair<uint32_t, plat::WPARAM>> left;
    std::vector<uint32_t> times;
    while (plat::PeekMessage(msg, true)) {
        left.emplace_back(msg.message, msg.wParam);
        times.push_back(msg.time);
    }
    const std::vector<std::pair<uint32_t, plat::WPARAM>> expected = {{plat::WM_SIZE, 1}, {plat::WM_PAINT, 2}};
    EXPECT_EQ(left, expected);
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times[0], postedAt);

    // A filtered look leaves the rest in order and always takes a quit request.
    plat::PostMessage(nullptr, plat::WM_SIZE, 3, 0);
    plat::PostMessage(nullptr, plat::WM_KEYUP, 'B', 0);
    plat::PostQuitMessage(7);
    ASSERT_TRUE(plat::PeekMessage(msg, true, plat::WM_KEYDOWN, plat::WM_SYSCHAR));
    EXPECT_EQ(msg.message, plat::WM_KEYUP);
    ASSERT_TRUE(plat::PeekMessage(msg, true, plat::WM_KEYDOWN, plat::WM_SYSCHAR));
    EXPECT_EQ(msg.message, plat::WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    ASSERT_TRUE(plat::PeekMessage(msg, true));
    EXPECT_EQ(msg.message, plat::WM_SIZE);
    EXPECT_FALSE(plat::PeekMessage(msg, true, plat::WM_KEYDOWN, plat::WM_SYSCHAR));
}

// On the stepped clock of a headless run (each idle look at the message queue is a frame of a
// 60th of a second), so the waits are measured in game time, not the machine's.
TEST_F(InputTest, WaitForInputEndsOnTimeoutButtonOrClose)
{
    plat::SetFixedStepTime(true);
    uint32_t start = plat::GetTickCount();
    static int passes = 0;
    passes = 0;
    InputWaitForInput(60, []() { ++passes; });
    EXPECT_GE(plat::GetTickCount() - start, 60u);
    EXPECT_LT(plat::GetTickCount() - start, 160u);
    EXPECT_GT(passes, 0) << "the waiting picture is shown again while the wait runs";

    Start({{"Pad", false}});
    plat::input::ScriptJoystickButton(0, 1, true);
    start = plat::GetTickCount();
    InputWaitForInput(0);  // no timeout: the button ends it
    EXPECT_LE(plat::GetTickCount() - start, 200u);

    plat::input::ScriptJoystickButton(0, 1, false);
    plat::PostMessage(nullptr, plat::WM_CLOSE, 0, 0);
    start = plat::GetTickCount();
    InputWaitForInput(0);  // the program is closing: no endless wait
    EXPECT_LE(plat::GetTickCount() - start, 200u);
    plat::SetFixedStepTime(false);
    plat::Msg msg;
    bool closeKept = false;
    while (plat::PeekMessage(msg, true)) closeKept |= msg.message == plat::WM_CLOSE;
    EXPECT_TRUE(closeKept);
}

TEST_F(InputTest, KeyNamesAndBindableKeys)
{
    char16_t name[32];
    InputGetKeyName(kKeyCodeNone, name, 32);
    EXPECT_EQ(std::u16string(name), u"???");
    InputGetKeyName(kRightCtrl, name, 32);
    EXPECT_EQ(std::u16string(name), u"Right Ctrl");
    InputGetKeyName(0x1D, name, 32);  // no strings: the built-in name
    EXPECT_EQ(std::u16string(name), u"Ctrl");
    InputGetKeyName(kEnter, name, 4);
    EXPECT_EQ(std::u16string(name), u"Ent");
    InputGetKeyName(5000, name, 32);
    EXPECT_EQ(std::u16string(name), u"");

    for (int code : {1, 14, 15, 28, 29, 42, 54, 56, 58, 69, 70, 285, 312, 327, 328, 329, 331, 333, 335, 336, 337, 338,
                     339})
        EXPECT_EQ(InputIsBindableKey(code), 0) << code;
    for (int code : {kA, 0x39, 0x148 + 0x10, 0x11C, 0})
        EXPECT_EQ(InputIsBindableKey(code), 1) << code;
}

}  // namespace
