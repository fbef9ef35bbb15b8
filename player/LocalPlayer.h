// The local players as the game state sees them: the unit each controls, and the flag that makes
// player 0 refresh its controls. Stands in for the player-control subsystem until that exists.
#pragma once

#include <cstdint>

class CHLO;

class CLocalPlayer {
public:
    CHLO* controlledUnit = nullptr;
    int32_t refresh = 0;
};

constexpr int kMaxLocalPlayers = 4;
extern CLocalPlayer g_localPlayers[kMaxLocalPlayers];
extern int32_t g_localPlayerCount;

// Gives a local player its unit again after a restore.
void AssignLocalPlayerUnit(CLocalPlayer* player, CHLO* unit);
