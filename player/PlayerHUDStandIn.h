// Stand-in for what the HUD reads of a local player's unit control (until the player-control
// issue writes it): the context action the player can take now, the busy word, the progress of a
// timed action and whether it is on display, and the count of the held item's changes. Answers
// are neutral (no action, not busy, no progress, no change) unless a test sets
// g_playerHUDStandIn.
#pragma once

#include <cstdint>

// A timed action's progress: elapsed of duration when timed, else done of total.
struct TimedActionProgress {
    int32_t timed = 0;
    float elapsed = 0.0f;
    float duration = 0.0f;
    uint32_t done = 0;
    uint32_t total = 0;
};

struct PlayerHUDStandInAnswers {
    int32_t contextAction = 0;    // 0 to 36
    int32_t busy = 0;
    TimedActionProgress progress;
    int32_t showsProgress = 0;      // the timed action's progress is on display
    // Moves on each time the held item changes; 1 matches what the HUD has seen at a stage start.
    int32_t itemChangeCount = 1;
    int32_t hudSuppressed = 0;      // the player's HUD is switched off
};
extern PlayerHUDStandInAnswers g_playerHUDStandIn[4];

// Answers for local players 0 to 3; any other index answers neutrally.
int32_t PlayerContextAction(int32_t player);
int32_t PlayerBusyWord(int32_t player);
TimedActionProgress PlayerTimedActionProgress(int32_t player);
int32_t PlayerShowsTimedActionProgress(int32_t player);
int32_t PlayerItemChangeCount(int32_t player);
// Whether local player 0's HUD is switched off (the key-hole overlay is then not drawn).
int32_t IsHudSuppressed();
