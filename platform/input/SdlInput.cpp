// The SDL2 backend: mouse movement, wheel and buttons from the window's event pump; joysticks
// and game controllers with rumble for the constant force.
#include "platform/input/InputBackend.h"
#include "platform/window/WindowInternal.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plat {

namespace {

// The buttons of a recognised game controller, in the order a generic pad of the period
// numbered them: face buttons, shoulders, triggers, back, start, stick clicks, guide. The pad
// is read as a joystick with X/Y on the left stick, Z/Rz on the right stick, the triggers on
// the two sliders and the direction pad on the first hat.
constexpr SDL_GameControllerButton kPadButtons[] = {
    SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,            SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,         SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_INVALID,   SDL_CONTROLLER_BUTTON_INVALID,      SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,     SDL_CONTROLLER_BUTTON_LEFTSTICK,    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_GUIDE,
};
// Thirteen slots. The two INVALID entries count too, since they hold places 6 and 7 for the
// triggers, and JoystickCaps reports this same number.
constexpr int kPadButtonCount = static_cast<int>(sizeof(kPadButtons) / sizeof(kPadButtons[0]));
// How long one rumble request lasts; the game renews a running force every frame.
constexpr Uint32 kRumbleSliceMs = 250;

// One slot per device index. All null means closed; a joystick alone means a plain device; both
// set means a recognised controller, whose joystick pointer is borrowed from the controller and
// must not be closed separately.
struct OpenPad {
    SDL_JoystickID id = -1;
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr;
};

// The movement and wheel fields are sums that TakeMouse resets, while buttonsDown is a lasting
// state with one bit per button.
struct MouseAccumulator {
    int32_t dx = 0, dy = 0, wheel = 0;
    uint8_t buttonsDown = 0;
};
// Kept outside the backend object because the event observer is a plain function with no object to
// reach.
MouseAccumulator g_mouse;

// SDL numbers the buttons left, middle, right; here right comes before middle. The result is used
// as a shift count, so callers must reject -1 first.
int ButtonIndex(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
    }
}

void ObserveEvent(const SDL_Event& event) { InputFeedSdlEvent(&event); }

class SdlBackend final : public InputBackend {
public:
    SdlBackend()
    {
        // The game controller subsystem also starts the joystick one, so this single call serves
        // both kinds of device.
        m_joysticksReady = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!m_joysticksReady) std::fprintf(stderr, "Ostwick: no joystick support: %s\n", SDL_GetError());
        // Installed even when joystick support failed, because the mouse depends on it alone.
        SetSdlEventObserver(&ObserveEvent);
        if (m_joysticksReady) Refresh();
    }

    ~SdlBackend() override
    {
        SetSdlEventObserver(nullptr);
        // Handles must be closed before the subsystem quits, as quitting invalidates them.
        for (size_t i = 0; i < m_pads.size(); ++i) CloseJoystick(static_cast<int>(i));
        if (m_joysticksReady) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    int JoystickCount() override
    {
        // Counting is also what makes room for devices attached since construction; until then
        // their indices are rejected as out of range.
        if (m_joysticksReady) Refresh();
        return static_cast<int>(m_pads.size());
    }

    JoystickInfo Joystick(int index) override
    {
        JoystickInfo info;
        if (!Valid(index)) return info;
        const char* name = SDL_JoystickNameForIndex(index);
        // SDL may have no name for a device and returns null, which must not reach the string.
        info.productName = name ? name : "Joystick";
        info.instanceName = info.productName;
        SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(index);
        static_assert(sizeof(guid.data) == sizeof(info.product.bytes));
        std::memcpy(info.product.bytes, guid.data, sizeof(guid.data));
        return info;
    }

    bool OpenJoystick(int index) override
    {
        if (!Valid(index)) return false;
        OpenPad& pad = m_pads[index];
        // A second open is a no-op. SDL counts opens per device, so opening again would need a
        // second close that CloseJoystick never makes.
        if (pad.joystick) return true;
        if (SDL_IsGameController(index)) {
            pad.controller = SDL_GameControllerOpen(index);
            pad.joystick = pad.controller ? SDL_GameControllerGetJoystick(pad.controller) : nullptr;
        }
        // Reached by plain devices and also by a recognised controller that failed to open, which
        // is then read through its raw axes and buttons.
        if (!pad.joystick) pad.joystick = SDL_JoystickOpen(index);
        if (!pad.joystick) return false;
        pad.id = SDL_JoystickInstanceID(pad.joystick);
        return true;
    }

    void CloseJoystick(int index) override
    {
        if (index < 0 || index >= static_cast<int>(m_pads.size())) return;
        OpenPad& pad = m_pads[index];
        // Closing the controller also releases the joystick it lent, so exactly one of the two
        // closes may run.
        if (pad.controller) {
            SDL_GameControllerClose(pad.controller);
        } else if (pad.joystick) {
            SDL_JoystickClose(pad.joystick);
        }
        // Clearing the slot makes a repeated close harmless and lets OpenJoystick open the device
        // afresh.
        pad = OpenPad{};
    }

    // Returns false for a bad index, a closed slot or an unplugged device, and leaves raw
    // untouched in those cases.
    bool ReadJoystick(int index, RawJoystick& raw) override
    {
        if (index < 0 || index >= static_cast<int>(m_pads.size())) return false;
        OpenPad& pad = m_pads[index];
        if (!pad.joystick) return false;
        // Polls the devices here, so the reading does not depend on when the window's events were
        // last pumped.
        SDL_JoystickUpdate();
        if (!SDL_JoystickGetAttached(pad.joystick)) return false;
        // Controls the device lacks fall back to the defaults instead of keeping the previous
        // reading.
        raw = RawJoystick{};
        if (pad.controller) {
            SDL_GameController* c = pad.controller;
            raw.axes[0] = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
            raw.axes[1] = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
            raw.axes[2] = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
            // The right stick's vertical axis goes to slot 5, not 3; slots 3 and 4 stay at their
            // defaults for a controller.
            raw.axes[5] = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY);
            raw.axes[6] = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
            raw.axes[7] = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
            for (int b = 0; b < kPadButtonCount; ++b) {
                if (kPadButtons[b] != SDL_CONTROLLER_BUTTON_INVALID)
                    raw.buttons[b] = SDL_GameControllerGetButton(c, kPadButtons[b]) != 0;
            }
            // SDL reports triggers as 0 to 32767, so they count as pressed just past halfway:
            // 16384 is still up, 16385 is down.
            raw.buttons[6] = raw.axes[6] > 16384;
            raw.buttons[7] = raw.axes[7] > 16384;
            uint8_t hat = 0;
            // Each direction adds its own bit, so up and right held together give the diagonal
            // HAT_UP | HAT_RIGHT.
            if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= HAT_UP;
            if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= HAT_RIGHT;
            if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= HAT_DOWN;
            if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= HAT_LEFT;
            raw.hats[0] = hat;
            return true;
        }
        SDL_Joystick* j = pad.joystick;
        int axes = SDL_JoystickNumAxes(j);
        for (int a = 0; a < axes && a < kJoyAxisCount; ++a) raw.axes[a] = SDL_JoystickGetAxis(j, a);
        int hats = SDL_JoystickNumHats(j);
        for (int h = 0; h < hats && h < 4; ++h) {
            Uint8 value = SDL_JoystickGetHat(j, h);
            // Translated bit by bit, so the two sets of hat constants need not share values.
            raw.hats[h] = static_cast<uint8_t>(((value & SDL_HAT_UP) ? HAT_UP : 0) | ((value & SDL_HAT_RIGHT) ? HAT_RIGHT : 0) |
                                               ((value & SDL_HAT_DOWN) ? HAT_DOWN : 0) | ((value & SDL_HAT_LEFT) ? HAT_LEFT : 0));
        }
        int buttons = SDL_JoystickNumButtons(j);
        for (int b = 0; b < buttons && b < 128; ++b) raw.buttons[b] = SDL_JoystickGetButton(j, b) != 0;
        return true;
    }

    DeviceCaps JoystickCaps(int index) override
    {
        DeviceCaps caps{DIDC_ATTACHED, 0, 0, 0};
        if (index < 0 || index >= static_cast<int>(m_pads.size()) || !m_pads[index].joystick) return caps;
        const OpenPad& pad = m_pads[index];
        if (pad.controller) {
            // The six axes filled by ReadJoystick: slots 0, 1, 2, 5, 6 and 7.
            caps.axes = 6;
            caps.buttons = kPadButtonCount;
            caps.povs = 1;
        } else {
            caps.axes = static_cast<uint32_t>(SDL_JoystickNumAxes(pad.joystick));
            caps.buttons = static_cast<uint32_t>(SDL_JoystickNumButtons(pad.joystick));
            caps.povs = static_cast<uint32_t>(SDL_JoystickNumHats(pad.joystick));
        }
        if (ForceAxes(index) > 0) caps.flags |= DIDC_FORCEFEEDBACK;
        return caps;
    }

    // Rumble has no direction, so a device that has it offers a single force axis.
    int ForceAxes(int index) override
    {
        if (index < 0 || index >= static_cast<int>(m_pads.size()) || !m_pads[index].joystick) return 0;
        return SDL_JoystickHasRumble(m_pads[index].joystick) ? 1 : 0;
    }

    void SetForce(int index, int32_t magnitude) override
    {
        if (index < 0 || index >= static_cast<int>(m_pads.size()) || !m_pads[index].joystick) return;
        // Both motors follow the strength of the constant force.
        uint32_t strength = static_cast<uint32_t>(std::abs(magnitude)) * 0xFFFFu / 10000u;
        // The sign is dropped and 10000 is full strength: -5000 gives 32767, while 12000 gives
        // 78642 and is capped at 65535.
        if (strength > 0xFFFFu) strength = 0xFFFFu;
        Uint16 motor = static_cast<Uint16>(strength);
        // A new request replaces the running one, so zero strength stops the motors at once; a
        // force no longer renewed dies out after the slice.
        SDL_JoystickRumble(m_pads[index].joystick, motor, motor, motor ? kRumbleSliceMs : 0);
    }

    // Hands over the movement gathered since the last call. The buttons are not cleared, so a held
    // button shows in every call until its release.
    RawMouse TakeMouse() override
    {
        RawMouse taken{g_mouse.dx, g_mouse.dy, g_mouse.wheel, g_mouse.buttonsDown};
        g_mouse.dx = g_mouse.dy = g_mouse.wheel = 0;
        return taken;
    }

private:
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(m_pads.size()); }

    // The devices keep the slots they were opened in; newly attached controllers are added at
    // the end (the game enumerates once at start-up).
    void Refresh()
    {
        int count = SDL_NumJoysticks();
        // The list only grows: with two slots and one device left it stays at two, so open handles
        // are not dropped. Growing may move the slots, so no OpenPad reference may be held across
        // this call.
        if (count > static_cast<int>(m_pads.size())) m_pads.resize(count);
    }

    // Guards every enumeration and pairs the subsystem's start with its quit.
    bool m_joysticksReady = false;
    std::vector<OpenPad> m_pads;
};

}  // namespace

InputBackend* MakeSdlBackend() { return new SdlBackend; }

// The pointer must refer to a whole SDL_Event; null is ignored. Events add to the shared totals
// until TakeMouse collects them.
void InputFeedSdlEvent(const void* sdlEvent)
{
    if (!sdlEvent) return;
    const SDL_Event& event = *static_cast<const SDL_Event*>(sdlEvent);
    switch (event.type) {
    case SDL_MOUSEMOTION:
        g_mouse.dx += event.motion.xrel;
        g_mouse.dy += event.motion.yrel;
        break;
    case SDL_MOUSEWHEEL: {
        int32_t notches = event.wheel.y;
        // A flipped wheel reports the opposite sign; undoing it keeps one meaning for the total. A
        // flipped -1 becomes 1 and adds 120.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        g_mouse.wheel += notches * 120;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int index = ButtonIndex(event.button.button);
        if (index < 0) break;
        // For example, the middle button has index 2 and so bit 4.
        uint8_t bit = static_cast<uint8_t>(1u << index);
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            g_mouse.buttonsDown |= bit;
        } else {
            g_mouse.buttonsDown &= static_cast<uint8_t>(~bit);
        }
        break;
    }
    case SDL_WINDOWEVENT:
        // Buttons let go outside the window never report their release.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) g_mouse.buttonsDown = 0;
        break;
    default:
        break;
    }
}

}  // namespace plat
