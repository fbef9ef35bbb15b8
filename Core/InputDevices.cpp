// The input devices: start-up and shut-down, the per-frame mouse and joystick polls, force
// feedback, the idle timer and the wait for input.
#include "Core/Angles.h"
#include "Core/Input.h"

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MouseSmoother.h"

#include "platform/os/Os.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Opens the keyboard, mouse and joystick devices and turns their readings into the shared g_Input.
// InputInit creates the system and then the devices, InputUpdate polls them once per frame, and
// InputShutdown gives them back, the devices before the system. A joystick slot has a device, a
// force record and a set of inputs; enumerating again releases every slot and fills them from 0.
// InputStartRumble only records a request, which the joystick poll then plays. InputWaitForInput
// stands outside the frame path and runs its own loops of polls and message reads.
constexpr int32_t kDeadZone = 4000;
// PollJoystick divides the readings by 128 to get -1 to 1, so this range and those divisors must
// change together.
constexpr int32_t kAxisRange = 128;
// Window message ranges the wait clears and watches.
constexpr uint32_t kFirstKeyMessage = 0x0100;
constexpr uint32_t kLastKeyMessage = 0x0109;
constexpr uint32_t kFirstMouseMessage = 0x0200;
constexpr uint32_t kLastMouseMessage = 0x020E;
// The wait for the mouse buttons to be let go gives up after this long.
constexpr uint32_t kMouseReleaseLimitMs = 5000;

void ResetJoystickInputs()
{
    for (auto& joystick : g_Input.joystickInputs) {
        for (JoystickInput& input : joystick) input = JoystickInput{};
    }
}

// The effect is released before the device that created it. Pointers are cleared as they go, so an
// empty slot or a second call releases nothing.
void ReleaseJoystick(int slot)
{
    ForceRecord& force = g_Input.forces[slot];
    if (force.effect) {
        force.effect->Release();
        force.effect = nullptr;
    }
    force.startTime = 0;
    if (plat::InputDevice* device = g_Input.joysticks[slot]) {
        device->Unacquire();
        device->Release();
        g_Input.joysticks[slot] = nullptr;
    }
}

// The input at the edge of one poll: 6 in the poll it went down, 4 while it stays down, 9 in
// the poll it came up, 1 while it stays up.
void SetInputDown(JoystickInput& input, bool down)
{
    if (down) {
        // holdCount is the number of polls spent down, so 0 marks the first one: flags 6 and count
        // 1, then flags 4 and count 2.
        input.flags = input.holdCount == 0 ? (JOYINPUT_WENT_DOWN | JOYINPUT_DOWN) : JOYINPUT_DOWN;
        ++input.holdCount;
    } else {
        input.flags = input.holdCount != 0 ? (JOYINPUT_WENT_UP | JOYINPUT_UP) : JOYINPUT_UP;
        input.holdCount = 0;
    }
}

// Feeds three inputs from one axis: the deflection itself, down at any value but 0, and one input
// per direction, down only beyond the threshold. With threshold 0.5 and value -0.75 the deflection
// is down, the negative input is down with value 0.75, and the positive one is up with 0. A value
// exactly at the threshold does not count.
void UpdateAxis(JoystickInput* inputs, int deflection, int negative, int positive, float threshold)
{
    float v = inputs[deflection].value;
    SetInputDown(inputs[deflection], v != 0.0f);
    JoystickInput& minus = inputs[negative];
    minus.value = v < -threshold ? std::fabs(v) : 0.0f;
    SetInputDown(minus, v < -threshold);
    JoystickInput& plus = inputs[positive];
    plus.value = v > threshold ? std::fabs(v) : 0.0f;
    SetInputDown(plus, v > threshold);
}

// Takes the edge from the previous flags instead of holdCount: an up button goes to 6, then 4 on
// the next poll, and stays there until it is let go. The value is 1 or 0, so a button can be read
// like an axis.
void SetButton(JoystickInput& input, bool down)
{
    if (down) {
        if (input.flags & JOYINPUT_UP) {
            input.flags = JOYINPUT_WENT_DOWN | JOYINPUT_DOWN;
        } else if (input.flags & JOYINPUT_WENT_DOWN) {
            input.flags = JOYINPUT_DOWN;
        }
        input.value = 1.0f;
        ++input.holdCount;
    } else {
        if (input.flags & JOYINPUT_DOWN) {
            input.flags = JOYINPUT_WENT_UP | JOYINPUT_UP;
        } else if (input.flags & JOYINPUT_WENT_UP) {
            input.flags = JOYINPUT_UP;
        }
        input.value = 0.0f;
        input.holdCount = 0;
    }
}

// The hat of a Wingman pad as buttons 12-15 (up, right, down, left), in hundredths of degrees.
bool HatDirection(uint32_t pov, int button)
{
    // A centred hat may be reported as 0xFFFF or 0xFFFFFFFF, so only the low word is compared.
    if ((pov & 0xFFFF) == 0xFFFF) return false;
    switch (button) {
    // Each direction covers 90 degrees, and up wraps through 0, hence the "or". The shared limits
    // 13500, 22500 and 31500 press two buttons at once, 13500 both right and down; 4500 presses
    // right alone.
    case 12: return pov >= 31500 || pov < 4500;
    case 13: return pov >= 4500 && pov <= 13500;
    case 14: return pov >= 13500 && pov <= 22500;
    case 15: return pov >= 22500 && pov <= 31500;
    default: return false;
    }
}

uint32_t Now()
{
    uint32_t now = plat::GetTickCount();
    return now ? now : 1;  // a start time of 0 means no effect running
}

// Called from each successful joystick poll. When the duration has passed it sends magnitude 0
// once and clears startTime, so later polls return at the top. A duration of 0 never runs out.
void UpdateForceEffect(int slot)
{
    ForceRecord& force = g_Input.forces[slot];
    if (!force.effect || force.startTime == 0) return;
    // The unsigned difference stays right when the tick count wraps past zero during an effect.
    uint32_t elapsed = plat::GetTickCount() - force.startTime;
    int32_t magnitude = 0;
    if (force.duration != 0 && elapsed > force.duration) {
        force.startTime = 0;
        force.priority = 0;
    } else {
        float a = force.magnitude1 * (1.0f / 32768.0f);
        float b = force.magnitude2 * (1.0f / 32768.0f);
        float factor = 1.0f;
        if (force.shape == RUMBLE_FADE_OUT && force.duration != 0) {
            // Falls in a straight line from 1 to 0: 250 ms into a duration of 1000 gives 0.75.
            factor = 1.0f - static_cast<float>(elapsed) / static_cast<float>(force.duration);
        } else if (force.shape == RUMBLE_SINE_PULSE && force.period > 0) {
            // One half sine per period, rising from 0 to 1 and back: with a period of 400, 500 ms
            // elapsed is 100 ms into the second pulse, giving sin(pi / 4), about 0.71.
            factor = std::sin(kPi * static_cast<float>(elapsed % static_cast<uint32_t>(force.period)) / force.period);
        }
        a *= factor;
        b *= factor;
        // The first magnitude wins whenever it is not 0, and the second is then ignored. The
        // second alone stays below the 5050 offset: 0.5 gives 2500, while 0.5 in the first gives
        // 2500 + 5050 = 7550. The offset follows the sign, so -0.5 gives -7550.
        if (a == 0.0f) {
            magnitude = static_cast<int32_t>(b * 5000.0f);
        } else {
            magnitude = static_cast<int32_t>(a * 5000.0f);
            magnitude += magnitude >= 0 ? 5050 : -5050;
        }
    }
    force.effect->SetMagnitude(magnitude);
    force.effect->Start();
}

// The array order is the axis numbering of InputGetCapturedAxis. The first deflected axis wins,
// but among buttons the highest number does. Results are stored only in capture state 2;
// joystickSeen is set in every state, as the capture also waits for release.
void ScanJoystickForCapture(const plat::JoystickState& state)
{
    if (!(g_Input.captureMask & CAPTURE_JOYSTICK)) return;
    const int32_t axes[4] = {state.y, state.x, state.rz, state.z};
    uint16_t axis = kCapturedNone;
    for (uint16_t i = 0; i < 4; ++i) {
        if (axes[i] != 0) {
            axis = i;
            g_Input.joystickSeen = 1;
            break;
        }
    }
    if (g_Input.captureState == 2) g_Input.capturedAxis = axis;
    for (int button = 0; button < 16; ++button) {
        if (!(state.buttons[button] & 0x80)) continue;
        g_Input.joystickSeen = 1;
        if (g_Input.captureState == 2) g_Input.capturedJoystickButton = static_cast<uint16_t>(button);
    }
}

void PollJoystick(int slot)
{
    plat::InputDevice* device = g_Input.joysticks[slot];
    plat::JoystickState state;
    plat::InputResult result = device->Poll();
    if (result == plat::InputResult::Ok) result = device->GetJoystickState(state);
    // A lost device is only acquired again here; its state is read at the next poll.
    if (result == plat::InputResult::InputLost || result == plat::InputResult::NotAcquired) {
        device->Acquire();
        return;
    }
    if (result != plat::InputResult::Ok) return;

    // During a capture the inputs are not updated, so the stick being assigned does not also
    // steer, but a running force effect still has to be timed and stopped.
    if (g_Input.captureState) {
        ScanJoystickForCapture(state);
        UpdateForceEffect(slot);
        return;
    }

    JoystickInput* inputs = g_Input.joystickInputs[slot];
    const float* t = g_Input.axisThresholds;
    inputs[JOYIN_X].value = state.x / 128.0f;
    inputs[JOYIN_Y].value = state.y / 128.0f;
    inputs[JOYIN_RZ].value = state.rz / 128.0f;
    inputs[JOYIN_Z].value = g_Input.wingman ? 0.0f : state.z / 128.0f;
    UpdateAxis(inputs, JOYIN_X, JOYIN_X_NEGATIVE, JOYIN_X_POSITIVE, t[0]);
    UpdateAxis(inputs, JOYIN_Y, JOYIN_Y_NEGATIVE, JOYIN_Y_POSITIVE, t[1]);
    UpdateAxis(inputs, JOYIN_Z, JOYIN_Z_NEGATIVE, JOYIN_Z_POSITIVE, t[2]);
    UpdateAxis(inputs, JOYIN_RZ, JOYIN_RZ_NEGATIVE, JOYIN_RZ_POSITIVE, t[3]);
    // Written after UpdateAxis has seen 0 for Z, so on a Wingman the slider supplies the analogue
    // value without putting Z or either of its directions down.
    if (g_Input.wingman && state.sliders[0] != 0) inputs[JOYIN_Z].value = state.sliders[0] / 128.0f;

    for (int button = 0; button < 16; ++button) {
        bool down = (g_Input.wingman && button >= 12) ? HatDirection(state.pov[0], button)
                                                      : (state.buttons[button] & 0x80) != 0;
        SetButton(inputs[button], down);
    }
    UpdateForceEffect(slot);
}

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool JoystickFound(const plat::JoystickInfo& info, void* /*user*/)
{
    // The model has eight slots; further controllers are left alone.
    if (g_Input.currentJoystick >= kMaxJoysticks) return false;
    int slot = g_Input.currentJoystick;

    plat::InputDevice* device = g_Input.system->CreateJoystick(info.instance);
    if (!device) {
        plat::OutputDebugString("IDirectInput8::CreateDeviceEx FAILED\n");
        return true;
    }
    char line[512];
    std::snprintf(line, sizeof(line), "Found joystick \"%s\" - \"%s\"\n", info.productName.c_str(),
                  info.instanceName.c_str());
    plat::OutputDebugString(line);
    g_Input.joystickProducts[slot] = info.product;
    std::string upper = Upper(line);
    // The longer name is tested first because it contains the shorter one, which would match a
    // RumblePad too.
    if (upper.find("LOGITECH WINGMAN RUMBLEPAD") != std::string::npos) {
        g_Input.rumblepad = 1;
    } else if (upper.find("LOGITECH WINGMAN") != std::string::npos) {
        g_Input.wingman = 1;
    }

    if (device->SetDataFormat(plat::DataFormat::Joystick) != plat::InputResult::Ok) {
        plat::OutputDebugString("IDirectInputDevice8::SetDataFormat FAILED\n");
        device->Release();
        return true;
    }
    // DirectInput plays force feedback only on a device held with exclusive access.
    if (device->SetCooperativeLevel(g_Input.window, plat::DISCL_EXCLUSIVE | plat::DISCL_FOREGROUND) !=
        plat::InputResult::Ok) {
        plat::OutputDebugString("IDirectInputDevice8::SetCooperativeLevel FAILED\n");
        device->Release();
        return true;
    }
    g_Input.joysticks[slot] = device;
    for (plat::JoyAxis axis : {plat::JoyAxis::X, plat::JoyAxis::Y, plat::JoyAxis::Z, plat::JoyAxis::Rz}) {
        device->SetRange(axis, -kAxisRange, kAxisRange);
        device->SetDeadZone(axis, kDeadZone);
    }
    if (g_Input.wingman) {
        device->SetRange(plat::JoyAxis::Slider0, -kAxisRange, kAxisRange);
        device->SetDeadZone(plat::JoyAxis::Slider0, kDeadZone);
    }

    ForceRecord& force = g_Input.forces[slot];
    force.effect = nullptr;
    force.startTime = 0;
    // The data format and access mode have to be set before this, as DirectInput refuses to change
    // them on an acquired device.
    device->Acquire();
    plat::DeviceCaps caps;
    if (device->GetCapabilities(caps) == plat::InputResult::Ok && (caps.flags & plat::DIDC_FORCEFEEDBACK) &&
        device->ForceFeedbackAxisCount() > 0) {
        force.effect = device->CreateConstantForce();
        if (force.effect) {
            force.effect->SetMagnitude(0);
        }
    }
    ++g_Input.currentJoystick;
    ++g_Input.joystickCount;
    return true;
}

// A null result is tolerated: key states come from messages, and InputAgeStates tests the pointer.
// Being acquired has an effect of its own, as DISCL_NOWINKEY turns off the Windows key for that
// time.
plat::InputDevice* CreateKeyboard()
{
    plat::InputDevice* device = g_Input.system->CreateKeyboard();
    if (!device) return nullptr;
    if (device->SetDataFormat(plat::DataFormat::Keyboard) != plat::InputResult::Ok ||
        device->SetCooperativeLevel(g_Input.window, plat::DISCL_NONEXCLUSIVE | plat::DISCL_FOREGROUND |
                                                        plat::DISCL_NOWINKEY) != plat::InputResult::Ok) {
        device->Release();
        return nullptr;
    }
    device->Acquire();
    return device;
}

// The mouse is returned without being acquired. InputAcquireMouse does that, or the first
// InputPollMouse when it finds the device not acquired.
plat::InputDevice* CreateMouse()
{
    g_Input.setX = g_Input.setY = 0;
    g_MouseSmoother.Reset();
    plat::InputDevice* device = g_Input.system->CreateMouse();
    if (!device) return nullptr;
    if (device->SetDataFormat(plat::DataFormat::Mouse) != plat::InputResult::Ok ||
        device->SetCooperativeLevel(g_Input.window, plat::DISCL_NONEXCLUSIVE | plat::DISCL_FOREGROUND) !=
            plat::InputResult::Ok) {
        device->Release();
        return nullptr;
    }
    return device;
}

float GameSeconds() { return g_pGameClock ? static_cast<float>(g_pGameClock->GetMilliseconds()) * 0.001f : 0.0f; }

// Real-clock milliseconds since start (the tick count when there is no real clock yet).
uint32_t RealElapsed(uint32_t startMs)
{
    if (g_pRealClock) return g_pRealClock->GetMilliseconds() - startMs;
    return plat::GetTickCount() - startMs;
}

// Has to pick the same clock as RealElapsed, since its result is the start time subtracted there.
uint32_t RealNow() { return g_pRealClock ? g_pRealClock->GetMilliseconds() : plat::GetTickCount(); }

// The wait measures its limits on the real clock and so ticks it from its own loops.
void TickRealClock()
{
    if (g_pRealClock) g_pRealClock->Tick(0);
}

// The messages taken by TakeMessages, and whether the program is being closed (the quit or
// close message is kept for the main loop).
struct TakenMessages {
    std::vector<plat::Msg> taken;
    bool closing = false;
};

// Takes the waiting messages of one range (only the first with onlyOne) without dispatching
// them; every other message stays where it is in the queue. A quit request is passed on, and a
// window that is being closed ends the wait.
TakenMessages TakeMessages(uint32_t first, uint32_t last, bool onlyOne)
{
    TakenMessages result;
    plat::Msg msg;
    while (plat::PeekMessage(msg, true, first, last)) {
        // PeekMessage returns a quit message whatever the range asked for, and has removed it by
        // now. Posting it again leaves it for the main loop.
        if (msg.message == plat::WM_QUIT) {
            plat::PostQuitMessage(static_cast<int>(msg.wParam));
            result.closing = true;
            return result;
        }
        result.taken.push_back(msg);
        if (onlyOne) break;
    }
    // Only looked at, not removed, so the window still receives its close message once the wait
    // has returned.
    result.closing = plat::PeekMessage(msg, false, plat::WM_CLOSE, plat::WM_CLOSE) ||
                     plat::PeekMessage(msg, false, plat::WM_DESTROY, plat::WM_DESTROY);
    return result;
}

// Waiting for release asks with heldToo. Waiting for a new press asks without it, so a button
// still held from before does not count.
bool AnyMouseButton(bool heldToo)
{
    for (int32_t state : g_Input.mouseButtonStates) {
        if (state == KEYSTATE_PRESSED || (heldToo && state == KEYSTATE_HELD)) return true;
    }
    return false;
}

bool AnyJoystickButtonWentDown()
{
    for (int slot = 0; slot < kMaxJoysticks; ++slot) {
        if (!g_Input.joysticks[slot]) continue;
        for (int button = 0; button < 16; ++button) {
            if (g_Input.joystickInputs[slot][button].flags & JOYINPUT_WENT_DOWN) return true;
        }
    }
    return false;
}

}  // namespace

// Only a missing input system gives 0; a missing keyboard or mouse is left null. The window is
// stored first because the devices are tied to it as they are created.
int InputInit(void* instance, plat::WindowHandle window)
{
    g_Input.instance = instance;
    g_Input.window = window;
    g_Input.system = plat::CreateInputSystem();
    if (!g_Input.system) {
        DebugMessage("DirectInput8Create : Failed");
    } else {
        g_Input.keyboard = CreateKeyboard();
        g_Input.mouse = CreateMouse();
        InputEnumerateJoysticks();
    }
    InputClearKeys();
    InputClearMouseButtons();
    InputClearTypedChars();
    InputEndTextEntry();
    if (window) plat::SetCapture(window);
    return g_Input.system ? 1 : 0;
}

void InputShutdown()
{
    if (g_Input.keyboard) {
        g_Input.keyboard->Unacquire();
        g_Input.keyboard->Release();
        g_Input.keyboard = nullptr;
    }
    if (g_Input.mouse) {
        g_Input.mouse->Unacquire();
        g_Input.mouse->Release();
        g_Input.mouse = nullptr;
    }
    for (int slot = 0; slot < kMaxJoysticks; ++slot) ReleaseJoystick(slot);
    g_Input.joystickCount = 0;
    g_Input.currentJoystick = 0;
    if (g_Input.system) {
        g_Input.system->Release();
        g_Input.system = nullptr;
    }
    plat::ReleaseCapture();
}

void InputSetAxisThresholds(float x, float y, float z, float rz)
{
    g_Input.axisThresholds[0] = x;
    g_Input.axisThresholds[1] = y;
    g_Input.axisThresholds[2] = z;
    g_Input.axisThresholds[3] = rz;
}

void InputSetActive(int active) { g_Input.active = active; }

// The 1 says that there is a mouse, not that acquiring it succeeded.
int InputAcquireMouse()
{
    if (!g_Input.mouse) return 0;
    if (g_Input.active) {
        g_Input.mouse->Acquire();
    } else {
        g_Input.mouse->Unacquire();
    }
    return 1;
}

void InputSetDisplaySize(int32_t width, int32_t height)
{
    // A size of 0 or less is stored as 0, which turns off the clamping in InputPollMouse for that
    // axis.
    g_Input.displayWidth = width > 0 ? width : 0;
    g_Input.displayHeight = height > 0 ? height : 0;
}

// The polls come first: the capture reads joystickSeen and the mouse button states, and the idle
// timer reads the joystick flags. Key presses reach the idle timer through anyPress, set by the
// last InputAgeStates.
void InputUpdate()
{
    InputPollJoysticks();
    InputPollMouse();
    InputUpdateKeyCapture();
    InputUpdateIdleTime();
}

void InputEnumerateJoysticks()
{
    for (int slot = 0; slot < kMaxJoysticks; ++slot) ReleaseJoystick(slot);
    g_Input.joystickCount = 0;
    g_Input.currentJoystick = 0;
    ResetJoystickInputs();
    if (g_Input.system) g_Input.system->EnumJoysticks(&JoystickFound, nullptr);
}

void InputPollJoysticks()
{
    // Cleared once for all slots, so input on one joystick is not erased by polling the next.
    g_Input.joystickSeen = 0;
    for (int slot = 0; slot < kMaxJoysticks; ++slot) {
        if (!g_Input.joysticks[slot]) continue;
        g_Input.currentJoystick = slot;
        PollJoystick(slot);
    }
}

int InputPollMouse()
{
    if (!g_Input.mouse) return 0;
    plat::MouseState state;
    plat::InputResult result = g_Input.mouse->GetMouseState(state);
    if (result != plat::InputResult::Ok) {
        // A frame without a reading has no movement: the last reading's would otherwise turn the
        // free look (and scroll the wheel) again every frame until the mouse comes back.
        g_Input.rawMouse.x = g_Input.rawMouse.y = g_Input.rawMouse.z = 0;
        g_MouseSmoother.Reset();
        if (result == plat::InputResult::InputLost || result == plat::InputResult::NotAcquired) {
            g_Input.mouse->Acquire();
        }
        return 0;
    }

    g_Input.rawMouse = state;
    // The position comes from the system cursor, while the device supplies movement and buttons.
    // If the cursor cannot be read the last position stays; without a window it remains in screen
    // coordinates.
    plat::Point cursor{g_Input.mouseX, g_Input.mouseY};
    bool haveCursor = plat::GetCursorPos(cursor) && (!g_Input.window || plat::ScreenToClient(g_Input.window, cursor));
    float frameTime = g_pRealClock ? g_pRealClock->GetFrameTime() : 0.0f;
    g_MouseSmoother.AddSample(static_cast<float>(state.x), static_cast<float>(state.y), frameTime);
    if (haveCursor) {
        g_Input.mouseX = cursor.x;
        g_Input.mouseY = cursor.y;
    }
    for (int button = 0; button < kMouseButtonCount; ++button) {
        int32_t& s = g_Input.mouseButtonStates[button];
        if (state.buttons[button] & 0x80) {
            // Same transitions as for keys. Tapped needs two polls with no InputAgeStates between
            // them, as in the loops of InputWaitForInput; with one poll per frame a press has
            // already aged to held.
            if (s == KEYSTATE_UP || s == KEYSTATE_RELEASED || s == KEYSTATE_TAPPED) s = KEYSTATE_PRESSED;
        } else if (s == KEYSTATE_PRESSED) {
            s = KEYSTATE_TAPPED;
        } else if (s == KEYSTATE_HELD) {
            s = KEYSTATE_RELEASED;
        }
    }
    if (g_Input.displayWidth > 0) {
        if (g_Input.mouseX < 0) g_Input.mouseX = 0;
        // The last valid position is size - 1: a width of 800 allows 0 to 799.
        if (g_Input.mouseX > g_Input.displayWidth - 1) g_Input.mouseX = g_Input.displayWidth - 1;
    }
    if (g_Input.displayHeight > 0) {
        if (g_Input.mouseY < 0) g_Input.mouseY = 0;
        if (g_Input.mouseY > g_Input.displayHeight - 1) g_Input.mouseY = g_Input.displayHeight - 1;
    }
    return 1;
}

void InputSetMousePosition(int32_t x, int32_t y)
{
    plat::SetCursorPos(x, y);
    plat::Point point{x, y};
    if (g_Input.window) plat::ScreenToClient(g_Input.window, point);
    g_Input.setX = point.x;
    g_Input.setY = point.y;
}

void InputStartRumble(const RumbleRequest& request, int joystick)
{
    if (joystick < 0 || joystick >= kMaxJoysticks) return;
    ForceRecord& force = g_Input.forces[joystick];
    // An equal priority replaces the running effect. Once the effect has run out startTime is 0
    // and any request is accepted.
    if (force.startTime != 0 && force.priority > request.priority) return;
    force.magnitude1 = request.magnitude1;
    force.magnitude2 = request.magnitude2;
    force.duration = request.duration;
    force.priority = request.priority;
    force.shape = request.shape;
    force.period = request.period;
    force.startTime = Now();
}

void InputResetIdleTime() { g_Input.idleOffset = -GameSeconds(); }

float InputGetIdleTime() { return GameSeconds() - g_Input.lastInputTime + g_Input.idleOffset; }

void InputUpdateIdleTime()
{
    float now = GameSeconds();
    // The game clock may have gone back. If the last input was at 120 and the clock now reads 5,
    // the last input is moved to 5, so the difference does not turn negative.
    if (now < g_Input.lastInputTime) g_Input.lastInputTime = now;
    if (g_Input.anyPress || AnyJoystickButtonWentDown()) {
        g_Input.lastInputTime = now;
        g_Input.idleOffset = 0.0f;
    }
}

void InputWaitForInput(uint32_t timeoutMs, void (*eachPass)())
{
    uint32_t start = RealNow();
    auto timedOut = [&]() { return timeoutMs != 0 && RealElapsed(start) > timeoutMs; };

    // Mouse messages already queued are thrown away; the loop below then polls the device until
    // the buttons are up, so the click that led here does not end the wait.
    if (TakeMessages(kFirstMouseMessage, kLastMouseMessage, false).closing) return;
    do {
        if (timedOut() || RealElapsed(start) > kMouseReleaseLimitMs) break;
        InputPollMouse();
        if (eachPass) eachPass();
        plat::Sleep(10);
        TickRealClock();
    } while (AnyMouseButton(true));

    for (;;) {
        // Old key messages are used up one per 100 ms pass. While a held key keeps sending
        // repeats, the wait stays in this loop.
        TakenMessages keys = TakeMessages(kFirstKeyMessage, kLastKeyMessage, true);
        if (keys.closing) return;
        if (keys.taken.empty()) break;
        if (eachPass) eachPass();
        plat::Sleep(100);
    }

    bool keyWentDown = false;
    for (;;) {
        // A timeout or an input leaves by break and gets the short sleep at the end; closing
        // returns at once.
        if (timedOut()) break;
        InputPollJoysticks();
        if (AnyJoystickButtonWentDown()) break;
        InputPollMouse();
        if (AnyMouseButton(false)) break;
        TakenMessages key = TakeMessages(kFirstKeyMessage, kLastKeyMessage, true);
        if (key.closing) return;
        bool released = false;
        for (const plat::Msg& m : key.taken) {
            // A key-up counts only after a key-down seen in this loop, so letting go of an older
            // key does not end the wait. These messages are not dispatched, so the key never shows
            // up in keyStates.
            if (m.message == plat::WM_KEYDOWN || m.message == plat::WM_SYSKEYDOWN) keyWentDown = true;
            if ((m.message == plat::WM_KEYUP || m.message == plat::WM_SYSKEYUP) && keyWentDown) released = true;
        }
        if (released) break;
        if (eachPass) eachPass();
        plat::Sleep(10);
        TickRealClock();
    }
    plat::Sleep(20);
}
