// The process-wide input state that the game polls: key and mouse-button states, the mouse, the
// typed-character ring, the joysticks with their 28 inputs each, force feedback and key capture.
#pragma once

#include <cstdint>

#include "platform/input/InputDevice.h"
#include "platform/window/Window.h"

// Key and mouse-button states.
enum : int32_t {
    KEYSTATE_UP = 0,
    KEYSTATE_PRESSED = 1,   // went down since the last aging
    KEYSTATE_HELD = 2,      // down since before the last aging
    KEYSTATE_RELEASED = 3,  // went up since the last aging after having been held
    KEYSTATE_TAPPED = 4,    // went down and up again since the last aging
};

constexpr int kKeyCodeCount = 512;
// The code that stands for no key in key names.
constexpr int kKeyCodeNone = 512;
// The no-key code of the control bindings.
constexpr int kKeyCodeUnbound = 4422;
constexpr int kMouseButtonCount = 8;
constexpr int kMaxJoysticks = 8;
constexpr int kJoystickInputCount = 28;
constexpr int kTypedRingSize = 512;

// Joystick input flags.
enum : int32_t {
    JOYINPUT_UP = 1,
    JOYINPUT_WENT_DOWN = 2,
    JOYINPUT_DOWN = 4,
    JOYINPUT_WENT_UP = 8,
};

// Joystick input indexes: buttons 0-15, then the axis triples.
enum : int {
    JOYIN_Y_NEGATIVE = 16, JOYIN_Y_POSITIVE = 17, JOYIN_Y = 18,
    JOYIN_X_NEGATIVE = 19, JOYIN_X_POSITIVE = 20, JOYIN_X = 21,
    JOYIN_RZ_NEGATIVE = 22, JOYIN_RZ_POSITIVE = 23, JOYIN_RZ = 24,
    JOYIN_Z_NEGATIVE = 25, JOYIN_Z_POSITIVE = 26, JOYIN_Z = 27,
};

struct JoystickInput {
    uint32_t holdCount = 0;
    int32_t flags = JOYINPUT_UP;
    float value = 0.0f;
};

// Force-feedback shapes.
enum : int32_t { RUMBLE_FADE_OUT = 1, RUMBLE_SINE_PULSE = 2 };

struct ForceRecord {
    plat::ForceEffect* effect = nullptr;
    uint32_t startTime = 0;  // 0: no effect running
    uint32_t duration = 0;   // 0: endless
    int16_t magnitude1 = 0;
    int16_t magnitude2 = 0;
    int32_t priority = 0;
    int32_t shape = 0;
    int16_t period = 0;
};

struct RumbleRequest {
    int16_t magnitude1 = 0;
    int16_t magnitude2 = 0;
    uint16_t duration = 0;
    int32_t priority = 0;
    int32_t shape = 0;
    int16_t period = 0;
};

// Capture mask bits.
enum : uint32_t { CAPTURE_KEYBOARD = 1, CAPTURE_JOYSTICK = 2, CAPTURE_MOUSE = 4 };
constexpr uint16_t kCapturedNone = 0xFFFF;

struct InputState {
    int32_t keyStates[kKeyCodeCount] = {};
    int32_t mouseButtonStates[kMouseButtonCount] = {};
    int32_t anyPress = 0;
    int32_t active = 0;
    // Cursor position in client coordinates, clamped to the display size.
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    // Movement and wheel of the last mouse read, and its buttons.
    plat::MouseState rawMouse;
    int32_t setX = 0;
    int32_t setY = 0;
    int32_t textEntry = 0;
    uint32_t typed[kTypedRingSize] = {};
    uint32_t typedRead = 0;
    uint32_t typedWrite = 0;

    plat::InputDevice* joysticks[kMaxJoysticks] = {};
    int32_t joystickCount = 0;
    int32_t currentJoystick = 0;
    plat::Guid joystickProducts[kMaxJoysticks];
    JoystickInput joystickInputs[kMaxJoysticks][kJoystickInputCount];
    int32_t wingman = 0;
    int32_t rumblepad = 0;
    // X, Y, Z and Rz.
    float axisThresholds[4] = {};
    ForceRecord forces[kMaxJoysticks];

    int32_t captureState = 0;
    uint32_t captureMask = 0;
    int32_t keySeen = 0;
    int32_t joystickSeen = 0;
    int32_t mouseSeen = 0;
    uint16_t capturedKey = kCapturedNone;
    uint16_t capturedAxis = kCapturedNone;
    uint16_t capturedJoystickButton = kCapturedNone;
    uint16_t capturedMouseButton = kCapturedNone;

    float lastInputTime = 0.0f;
    float idleOffset = 0.0f;

    // The devices and what they were made for.
    void* instance = nullptr;
    plat::WindowHandle window = nullptr;
    plat::InputSystem* system = nullptr;
    plat::InputDevice* keyboard = nullptr;
    plat::InputDevice* mouse = nullptr;
    // The render device's display size; 0 leaves the position unclamped.
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
};

extern InputState g_Input;
