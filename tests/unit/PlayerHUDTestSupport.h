// Sets the words of local player 0 that the HUD reads: the context action, a timed action's
// progress and display, the item change count.
#pragma once

#include "player/LocalPlayer.h"

inline void ResetPlayerHUDState() {
    CLocalPlayer& p = g_localPlayers[0];
    p.contextActionKind = 0;
    p.timedAction = CLocalPlayer::TimedAction{};
    p.actionCompleteShown = 1;
    p.itemChangeCount = 1;
    p.hudSuppressed = 0;
}

inline void SetPlayerTimedProgress(const TimedActionProgress& progress) {
    CLocalPlayer::TimedAction& a = g_localPlayers[0].timedAction;
    a.holdMode = progress.timed;
    a.duration = progress.duration;
    a.remainingTime = progress.duration - progress.elapsed;
    a.count = static_cast<int32_t>(progress.total);
    a.remainingCount = static_cast<int32_t>(progress.total - progress.done);
}
