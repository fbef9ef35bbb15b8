// The local player's axes and flags as the soldier, vehicle and weapon code read them, under their
// names: the movement stick's turn (stickX), forward (stickForward, positive forward, so the
// player's forward negated) and side (stickSide, the strafe), the aim stick (lookX, lookY), the
// held controls (inputLocked: the control-suspended flag), and the words no player step writes
// (control mode 1's analogue values, free look, precise aim, fine turn, action lock), read from the
// player's record.
#pragma once

#include <cstdint>

struct LocalPlayerAxes {
    float stickX = 0.0f;
    float stickForward = 0.0f;
    float stickSide = 0.0f;
    float analogueTurn = 0.0f;
    float analogueForward = 0.0f;
    int32_t controlMode = 0;
    int32_t freeLook = 0;
    int32_t preciseAim = 0;
    int32_t fineTurn = 0;
    int32_t inputLocked = 0;
    int32_t actionLock = 0;
    float lookX = 0.0f;
    float lookY = 0.0f;
};

constexpr int kControlAxesPlayers = 4;

// Local player i's axes; neutral axes for a player outside 0..3.
LocalPlayerAxes GetControlAxis(int32_t player);
// The local player (0..3) that controls the object, or -1.
int32_t LocalPlayerOf(const void* unit);
