// Stand-in for what the HUD reads of a local player's unit control (until the player-control
// issue writes it): the context action the player can take now, the busy word, the progress of a
// timed action and the count of the held item's changes. Answers are neutral (no action, not
// busy, no progress, no change) unless a test sets g_playerHUDStandIn.
#pragma once

#include <cstdint>

// A timed action's progress: elapsed of duration when timed, else done of total.
struct TimedActionProgress {
    int32_t timed = 0;
    float elapsed = 0.0f;
    float duration = 0.0f;
    uint32_t done = 0;
    uint32_t total = 0;
    int32_t running = 0;    // 1 while a timed action is under way (the HUD shows its bar)
};

struct PlayerHUDStandInAnswers {
    int32_t contextAction = 0;    // 0 to 36
    int32_t busy = 0;
    TimedActionProgress progress;
    // Counts the changes of the held item (the HUD refreshes its item panel when it moves).
    int32_t itemChangeCount = 0;
};
extern PlayerHUDStandInAnswers g_playerHUDStandIn[4];

// Answers for local players 0 to 3; any other index answers neutrally.
int32_t PlayerContextAction(int32_t player);
int32_t PlayerBusyWord(int32_t player);
TimedActionProgress PlayerTimedActionProgress(int32_t player);
int32_t PlayerItemChangeCount(int32_t player);
// CLocalPlayer::CancelAction: written to the service trace ("player"); the player is then no
// longer busy and its timed action no longer runs.
void PlayerCancelAction(int32_t player);
