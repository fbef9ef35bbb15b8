// What a backend of the input devices provides: raw readings that the shared device code turns
// into state blocks. Internal to platform/input.
#pragma once

#include <cstdint>
#include <string>

#include "platform/input/InputDevice.h"

namespace plat {

// One joystick reading before ranges are applied: axes -32768..32767 (triggers 0..32767), hats
// as up/right/down/left bits, buttons as flags.
struct RawJoystick {
    int32_t axes[kJoyAxisCount] = {};
    uint8_t hats[4] = {};
    bool buttons[128] = {};
};
enum : uint8_t { HAT_UP = 1, HAT_RIGHT = 2, HAT_DOWN = 4, HAT_LEFT = 8 };

struct RawMouse {
    int32_t dx = 0, dy = 0, wheel = 0;
    uint8_t buttonsDown = 0;  // bit n: button n
};

class InputBackend {
public:
    virtual ~InputBackend() = default;
    virtual int JoystickCount() = 0;
    virtual JoystickInfo Joystick(int index) = 0;
    // Opens the joystick; false when it cannot be.
    virtual bool OpenJoystick(int index) = 0;
    virtual void CloseJoystick(int index) = 0;
    // The joystick's reading now; false when it is gone.
    virtual bool ReadJoystick(int index, RawJoystick& raw) = 0;
    virtual DeviceCaps JoystickCaps(int index) = 0;
    virtual int ForceAxes(int index) = 0;
    // Drives the force feedback: -10000..10000, 0 stops it.
    virtual void SetForce(int index, int32_t magnitude) = 0;
    // Mouse movement and wheel since the last call, and the buttons now.
    virtual RawMouse TakeMouse() = 0;
};

// The device layer over a backend (the system takes ownership of the backend).
InputSystem* MakeInputSystem(InputBackend* backend);
// The backends.
InputBackend* MakeScriptedBackend();
InputBackend* MakeSdlBackend();

}  // namespace plat
