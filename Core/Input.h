// The input layer: keyboard states from the window's key messages, mouse and joysticks read
// through the input devices once per frame, with one-frame views of presses and releases,
// typed-character collection, key capture for remapping, key names, force feedback, an idle
// timer and a wait for any input. Everything lives in the process-wide g_Input (InputState.h).
//
// Per frame: the window procedure passes key and mouse messages to InputHandleMessage, the
// frame calls InputUpdate, and after the frame the main loop calls InputAgeStates.
#pragma once

#include <cstdint>

#include "Core/InputState.h"
#include "platform/window/Window.h"

class CLocale;

// Creates the input system and the keyboard, mouse and joystick devices, clears every state and
// captures the mouse to the window. 0 when no input system could be created (key states still
// come from messages).
int InputInit(void* instance, plat::WindowHandle window);
void InputShutdown();
void InputSetAxisThresholds(float x, float y, float z, float rz);
// The window procedure reports activation.
void InputSetActive(int active);
// Acquires the mouse while active, gives it up otherwise; 0 without a mouse device.
int InputAcquireMouse();
// The size the mouse position is clamped to (the render device's display size).
void InputSetDisplaySize(int32_t width, int32_t height);
// The strings the names of Ctrl, Shift and Alt come from (null: the built-in names).
void InputSetLocale(const CLocale* locale);

void InputHandleMessage(uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
void InputUpdate();
void InputAgeStates();
void InputPollJoysticks();
int InputPollMouse();
void InputEnumerateJoysticks();

// Queries; all answer 0 while a key capture runs. Codes outside 0..511 are not keys (the no-key
// code 4422 reads as never down and always released).
int InputIsKeyDown(int code);
int InputIsKeyPressed(int code);
int InputIsKeyReleased(int code);
int InputIsMouseButtonDown(int button);
int InputIsMouseButtonPressed(int button);
void InputClearKeys();
void InputClearMouseButtons();
// Moves the cursor to a screen position and keeps it, in client coordinates, as the set position.
void InputSetMousePosition(int32_t x, int32_t y);

// Text entry: typed characters (and the navigation keys as 0x10000..0xA0000) are collected
// in a ring of 511 while it is on.
void InputBeginTextEntry();
void InputEndTextEntry();
inline int InputIsTextEntryOn() { return g_Input.textEntry; }
// The oldest collected code, or 0.
uint32_t InputGetTypedChar();
void InputClearTypedChars();

// The display name of a key code, at most size - 1 characters and a 0. "???" for code 512.
void InputGetKeyName(int code, char16_t* out, int size);
// 0 for the keys that may not be bound to game controls.
int InputIsBindableKey(int code);

// Key capture for remapping: waits for everything to be let go, then takes the next key,
// joystick axis or button, or mouse button held for a frame, and ends when it is let go.
void InputStartKeyCapture(uint32_t mask);
void InputUpdateKeyCapture();
int InputIsCapturingKey();
uint16_t InputGetCapturedKey();
// 0 Y, 1 X, 2 Rz, 3 Z.
uint16_t InputGetCapturedAxis();
uint16_t InputGetCapturedJoystickButton();
uint16_t InputGetCapturedMouseButton();

// Force feedback: replaces the running request unless that one has a higher priority.
void InputStartRumble(const RumbleRequest& request, int joystick);

// Seconds of game time without a key, mouse button or joystick button going down.
void InputResetIdleTime();
float InputGetIdleTime();
void InputUpdateIdleTime();

// Blocks until a key, mouse button or joystick button is pressed (and for a key, released), the
// timeout in milliseconds passes (0: none), or the program is asked to close. eachPass, when
// given, runs on every pass of the wait (the level start shows its prompt with it, so that the
// window goes on showing it while the message loop's frames pass).
void InputWaitForInput(uint32_t timeoutMs, void (*eachPass)() = nullptr);
