// Stand-in for the local player's control axes (GetControlAxis) until the local-player issue
// builds them: what the soldier's turning and movement read of local player i (its sticks, its
// analogue values and its control flags). Tests and the object tool set the answers.
#pragma once

#include <cstdint>

struct LocalPlayerAxes {
    float stickX = 0.0f;          // turn stick, -1..1
    float stickForward = 0.0f;    // movement stick forward, -1..1
    float stickSide = 0.0f;       // movement stick sideways, -1..1
    float analogueTurn = 0.0f;    // control mode 1's turn value
    float analogueForward = 0.0f; // control mode 1's forward value
    int32_t controlMode = 0;
    int32_t freeLook = 0;
    int32_t preciseAim = 0;
    int32_t fineTurn = 0;
    int32_t inputLocked = 0;
    int32_t actionLock = 0;
    int32_t lookX = 0;
    int32_t lookY = 0;
};

constexpr int kControlAxesPlayers = 4;
extern LocalPlayerAxes g_controlAxesStandIn[kControlAxesPlayers];

// Local player i's axes; neutral axes for a player outside 0..3.
LocalPlayerAxes GetControlAxis(int32_t player);
// The local player (0..3) that controls the object, or -1.
int32_t LocalPlayerOf(const void* unit);
