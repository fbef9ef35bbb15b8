#include "player/LocalPlayer.h"

CLocalPlayer g_localPlayers[kMaxLocalPlayers];
int32_t g_localPlayerCount = 0;

void AssignLocalPlayerUnit(CLocalPlayer* player, CHLO* unit) {
    if (player) player->controlledUnit = unit;
}
