#include "player/PlayerHUDStandIn.h"

PlayerHUDStandInAnswers g_playerHUDStandIn[4];

namespace player_hud_stand_in {

const PlayerHUDStandInAnswers* Answers(int32_t player) {
    return player >= 0 && player < 4 ? &g_playerHUDStandIn[player] : nullptr;
}

}  // namespace player_hud_stand_in

int32_t PlayerContextAction(int32_t player) {
    const PlayerHUDStandInAnswers* answers = player_hud_stand_in::Answers(player);
    return answers ? answers->contextAction : 0;
}

int32_t PlayerBusyWord(int32_t player) {
    const PlayerHUDStandInAnswers* answers = player_hud_stand_in::Answers(player);
    return answers ? answers->busy : 0;
}

TimedActionProgress PlayerTimedActionProgress(int32_t player) {
    const PlayerHUDStandInAnswers* answers = player_hud_stand_in::Answers(player);
    return answers ? answers->progress : TimedActionProgress{};
}

int32_t PlayerShowsTimedActionProgress(int32_t player) {
    const PlayerHUDStandInAnswers* answers = player_hud_stand_in::Answers(player);
    return answers ? answers->showsProgress : 0;
}

int32_t PlayerItemChangeCount(int32_t player) {
    const PlayerHUDStandInAnswers* answers = player_hud_stand_in::Answers(player);
    return answers ? answers->itemChangeCount : 1;
}
