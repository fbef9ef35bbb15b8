// What the shell asks of the local players' own objects: the unit local player 0 controls (its
// identifier, whether it is out of play, its place and instance) and, for each local player, the
// unit it controls with its side and head.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CEnvInstance;
class CHLO;

// A local player's unit as the in-game frame reads it: the unit, its active state (1 alive), its
// side, its head joint (joint 21) in world space and its instance (hidden from its own eyes).
struct LocalPlayerUnitState {
    const CHLO* unit = nullptr;
    int32_t active = 0;
    int32_t side = 0;
    FVEC3 head;
    CEnvInstance* instance = nullptr;
};

// Local player 0's unit's identifier; -1 when it controls none.
int32_t PlayerUnitId();
// 1 when local player 0's unit is out of play (dead); 0 when alive or when there is none.
int32_t PlayerOutOfPlay();
// Local player 0's unit's position; false when there is no such unit.
bool PlayerPosition(FVEC3* position);
// Local player 0's unit's instance; null when there is none.
CEnvInstance* PlayerInstance();
// The unit of local player i; false when the player controls none.
bool LocalPlayerUnit(int32_t player, LocalPlayerUnitState* out);
