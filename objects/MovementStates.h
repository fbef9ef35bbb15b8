// The soldier's movement states: one row per state of the whole-body state machine, fixing the
// animation and how it starts, the speed and acceleration, the direction of motion, the turning
// rules, the strafe animations, the posture and the locomotion blend group.
#pragma once

#include <cstdint>

constexpr int32_t kMovementStateCount = 345;
// The state that plays the soldier's own animation (a script's), once or looped.
constexpr int32_t kOwnAnimationState = 74;

struct MovementStateInfo {
    int32_t AnimIndex;    // read through AnimSource; 491 none
    int32_t AnimSource;   // 0 stance set, 1 animation slot, 2 the held weapon's, 3 the script's own
    int32_t PlayMode;     // 1 and 5 once, 2 no change, 3 hold, 4 loop
    int32_t BlendIn;
    int32_t FullBody;
    float Speed;          // world units a second
    float Acceleration;   // speed change a second; negative while stopping
    float MoveYaw;        // direction of motion against the facing, degrees
    int32_t TurnLimit;    // 0 either way, 1 left only, 2 right only, 3 none
    float TurnRate;       // degrees a second
    int32_t StrafeAnims[6];
    int32_t Posture;      // 0 prone, 1 crouched, 2 upright
    int32_t BlendGroup;   // 0 none, 1 upright and 2 crouched locomotion
};

enum MovementPosture : int32_t { POSTURE_PRONE = 0, POSTURE_CROUCHED = 1, POSTURE_UPRIGHT = 2 };

extern const MovementStateInfo MovementStateTable[kMovementStateCount];

// The row of a state; a number outside 0..344 reads row 2 (standing), as entering one does.
const MovementStateInfo& MovementStateRow(int32_t state);
// The own-animation state's play mode (4 loop, 5 once), shared by every soldier as the table is.
void SetOwnAnimationPlayMode(int32_t playMode);
// FNV-1a over every column of every row as little-endian 32-bit words (the transcription check).
uint32_t MovementStateTableChecksum();
