// The per-viewport camera step of the in-game frame: the free-look offset and the camera shake,
// the router's view of the player, and the player camera's placement, with the environment's
// render flags set for the viewport meanwhile.
#pragma once

#include <cstdint>

// The player camera mode in which the mouse looks around (the shell's free look).
constexpr int32_t kFreeLookCameraMode = 8;
// The environment's render flags while a viewport's camera is placed.
constexpr uint32_t kViewportStepRenderFlags = 0x211;

// The mouse's movement of the frame, in counts; the input layer gives it to the frame.
struct MouseMovement {
    float x = 0.0f;
    float y = 0.0f;
};

void updateViewport(int32_t viewport, const MouseMovement& mouse);
