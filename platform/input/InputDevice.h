// Keyboard, mouse and joystick devices shaped after the device interface the game was written
// for: an input system that creates devices and enumerates the attached game controllers, and
// devices with a data format, a cooperative level, acquisition, polling, a state block,
// properties (axis range and dead zone), capabilities and a constant-force effect.
//
// Two backends: SDL2 (the mouse from the window's events, joysticks and game controllers with
// rumble) and a scripted one (plat::input hooks in InputScripted.h) that tests and headless runs
// use. Headless runs never touch SDL devices.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/Window.h"

namespace plat {

enum class InputResult {
    Ok,
    Failed,       // the call cannot work (wrong format, missing device, bad argument)
    InputLost,    // the device was taken away (unplugged); acquire again
    NotAcquired,  // read before Acquire
};

// Cooperative levels.
enum : uint32_t {
    DISCL_EXCLUSIVE = 0x01,
    DISCL_NONEXCLUSIVE = 0x02,
    DISCL_FOREGROUND = 0x04,
    DISCL_BACKGROUND = 0x08,
    DISCL_NOWINKEY = 0x10,
};

enum class DeviceKind { Keyboard, Mouse, Joystick };
enum class DataFormat { Keyboard, Mouse, Joystick };

// Axes addressed by the range and dead-zone properties.
enum class JoyAxis { X, Y, Z, Rx, Ry, Rz, Slider0, Slider1, All };
constexpr int kJoyAxisCount = 8;

// The mouse state block: movement since the last read (relative mode), the wheel in steps of 120
// per notch, and eight buttons with the top bit set while down. 20 bytes.
struct MouseState {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint8_t buttons[8] = {};
};
static_assert(sizeof(MouseState) == 20, "the mouse state block is 20 bytes");

// The joystick state block: axes within the set range, four point-of-view hats in hundredths
// of a degree clockwise from up (the low 16 bits 0xFFFF when centred), 128 buttons with the top
// bit set while down.
struct JoystickState {
    int32_t x = 0, y = 0, z = 0;
    int32_t rx = 0, ry = 0, rz = 0;
    int32_t sliders[2] = {};
    uint32_t pov[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint8_t buttons[128] = {};
};
constexpr uint32_t kPovCentred = 0xFFFFFFFFu;

struct Guid {
    uint8_t bytes[16] = {};
};

enum : uint32_t { DIDC_ATTACHED = 0x01, DIDC_FORCEFEEDBACK = 0x100 };
struct DeviceCaps {
    uint32_t flags = 0;
    uint32_t axes = 0;
    uint32_t buttons = 0;
    uint32_t povs = 0;
};

struct JoystickInfo {
    Guid instance;
    Guid product;
    std::string productName;
    std::string instanceName;
};

// A constant force along the X axis; magnitude -10000..10000.
class ForceEffect {
public:
    virtual ~ForceEffect() = default;
    virtual InputResult SetMagnitude(int32_t magnitude) = 0;
    virtual InputResult Start() = 0;
    virtual InputResult Stop() = 0;
    void Release() { delete this; }
};

class InputDevice {
public:
    virtual ~InputDevice() = default;
    DeviceKind Kind() const { return m_kind; }

    InputResult SetDataFormat(DataFormat format);
    InputResult SetCooperativeLevel(WindowHandle window, uint32_t flags);
    virtual InputResult Acquire();
    InputResult Unacquire();
    bool IsAcquired() const { return m_acquired; }

    // Range and dead zone (0..10000 of the half range) of one axis, or of all with JoyAxis::All.
    // Joysticks only; the defaults are -32768..32767 without dead zone.
    InputResult SetRange(JoyAxis axis, int32_t minimum, int32_t maximum);
    InputResult SetDeadZone(JoyAxis axis, uint32_t deadZone);

    // Brings a joystick's state up to date; others need no polling.
    virtual InputResult Poll() { return m_acquired ? InputResult::Ok : InputResult::NotAcquired; }
    virtual InputResult GetMouseState(MouseState& state);
    virtual InputResult GetJoystickState(JoystickState& state);
    virtual InputResult GetCapabilities(DeviceCaps& caps);
    // Force-feedback actuator axes (0 without force feedback).
    virtual int ForceFeedbackAxisCount() { return 0; }
    // A constant-force effect on the device, or null when it has no force feedback.
    virtual ForceEffect* CreateConstantForce() { return nullptr; }

    void Release() { delete this; }

protected:
    explicit InputDevice(DeviceKind kind) : m_kind(kind) {}
    bool FormatMatches() const;
    // Maps a raw reading (-32768..32767, or 0..32767 for one-sided axes) onto the axis's range
    // with its dead zone: values inside the dead zone read as the centre, the rest of the travel
    // is spread over the range.
    int32_t MapAxis(int axis, int32_t raw) const;

    DeviceKind m_kind;
    bool m_acquired = false;
    bool m_formatSet = false;
    DataFormat m_format = DataFormat::Keyboard;
    uint32_t m_cooperative = 0;
    int32_t m_rangeMin[kJoyAxisCount] = {-32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768};
    int32_t m_rangeMax[kJoyAxisCount] = {32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767};
    uint32_t m_deadZone[kJoyAxisCount] = {};
};

// The input system: creates the devices. Null when no backend can start.
class InputSystem {
public:
    virtual ~InputSystem() = default;
    virtual InputDevice* CreateKeyboard() = 0;
    virtual InputDevice* CreateMouse() = 0;
    // Calls back for each attached game controller until the callback returns false.
    using EnumCallback = bool (*)(const JoystickInfo& info, void* user);
    virtual void EnumJoysticks(EnumCallback callback, void* user) = 0;
    // Null when the instance is unknown or cannot be opened.
    virtual InputDevice* CreateJoystick(const Guid& instance) = 0;
    void Release() { delete this; }
};

// Creates the input system: the scripted backend in headless runs (or when tests asked for
// it), SDL2 otherwise.
InputSystem* CreateInputSystem();

// For the window layer's event pump when no observer was installed (the SDL backend installs
// its own with SetSdlEventObserver): takes mouse motion, wheel and buttons, and controller
// arrival. The argument is an SDL_Event.
void InputFeedSdlEvent(const void* sdlEvent);

}  // namespace plat
