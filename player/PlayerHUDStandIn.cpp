/*
 * Answers the HUD's queries about a local player from a global array of four records. The five
 * queries that take a player share one lookup, which handles the index range, while
 * IsHudSuppressed reads record 0 directly.
 */
#include "player/PlayerHUDStandIn.h"

PlayerHUDStandInAnswers g_playerHUDStandIn[4];

namespace player_hud_stand_in {

// A player outside 0 to 3 gets the neutral answers, which are the record's defaults.
const PlayerHUDStandInAnswers& Answers(int32_t player) {
    // Static, so the reference returned for an out-of-range player remains valid after the call.
    static const PlayerHUDStandInAnswers neutral;
    return player >= 0 && player < 4 ? g_playerHUDStandIn[player] : neutral;
}

}  // namespace player_hud_stand_in

int32_t PlayerContextAction(int32_t player) { return player_hud_stand_in::Answers(player).contextAction; }
int32_t PlayerBusyWord(int32_t player) { return player_hud_stand_in::Answers(player).busy; }
TimedActionProgress PlayerTimedActionProgress(int32_t player) { return player_hud_stand_in::Answers(player).progress; }
int32_t PlayerShowsTimedActionProgress(int32_t player) { return player_hud_stand_in::Answers(player).showsProgress; }
int32_t PlayerItemChangeCount(int32_t player) { return player_hud_stand_in::Answers(player).itemChangeCount; }

int32_t IsHudSuppressed() { return g_playerHUDStandIn[0].hudSuppressed; }
