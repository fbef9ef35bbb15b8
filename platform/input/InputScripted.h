// The scripted input backend's controls, for tests and headless runs: mouse movement, wheel and
// buttons, and joysticks with axes, buttons and hats, all read by the devices at their next
// read. The state is process-wide and outlives any input system.
#pragma once

#include <cstdint>
#include <string>

#include "platform/input/InputDevice.h"

namespace plat::input {

// Makes CreateInputSystem pick the scripted backend even outside headless runs.
void ForceScriptedBackend(bool on);
bool IsScriptedBackendForced();

// Forgets every scripted joystick and all mouse state.
void ScriptReset();

void ScriptMouseMove(int32_t dx, int32_t dy);
// Whole notches; one notch is 120 in the state block.
void ScriptMouseWheel(int32_t notches);
// Buttons 0 left, 1 right, 2 middle, 3 and 4 the side buttons.
void ScriptMouseButton(int button, bool down);

// Adds a game controller to the list that the next enumeration sees; returns its index.
int ScriptAddJoystick(const std::string& name, bool forceFeedback);
// A raw axis reading, -32768..32767 (sliders 0..32767).
void ScriptJoystickAxis(int joystick, JoyAxis axis, int32_t raw);
void ScriptJoystickButton(int joystick, int button, bool down);
// Directions as up 1, right 2, down 4, left 8; 0 centred.
void ScriptJoystickHat(int joystick, int hat, uint8_t directions);
// The joystick stops answering, as if unplugged.
void ScriptUnplugJoystick(int joystick);
// The force most recently sent to the joystick (-10000..10000).
int32_t ScriptJoystickForce(int joystick);

}  // namespace plat::input
