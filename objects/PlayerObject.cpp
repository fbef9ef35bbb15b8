/*
 * Answers questions about the local players' units straight from g_localPlayers, keeping no state
 * of its own. The single-player queries accept any kind of unit for player 0, while
 * LocalPlayerUnit takes a player index and accepts soldiers alone.
 */
#include "objects/PlayerObject.h"

#include "objects/HLOGrunt.h"
#include "objects/Unit.h"
#include "player/LocalPlayer.h"

namespace playerobject {
// Local player 0's controlled unit, when it is one.
const CHLOUnit* ControlledUnit()
{
    const CHLO* unit = g_localPlayers[0].controlledUnit;
    return unit != nullptr && unit->IsUnit() ? static_cast<const CHLOUnit*>(unit) : nullptr;
}
}  // namespace playerobject

int32_t PlayerUnitId()
{
    const CHLOUnit* unit = playerobject::ControlledUnit();
    return unit != nullptr ? unit->ID : -1;
}

int32_t PlayerOutOfPlay()
{
    // Not at his death: the side's next soldier may still take over after the wait.
    return g_localPlayers[0].OutOfPlay() ? 1 : 0;
}

bool PlayerPosition(FVEC3* position)
{
    const CHLOUnit* unit = playerobject::ControlledUnit();
    if (unit == nullptr) return false;
    // The position is optional: passing null just asks whether there is a unit.
    if (position != nullptr) unit->GetPosition(position);
    return true;
}

CEnvInstance* PlayerInstance()
{
    const CHLOUnit* unit = playerobject::ControlledUnit();
    return unit != nullptr ? unit->Instance : nullptr;
}

bool LocalPlayerUnit(int32_t player, LocalPlayerUnitState* out)
{
    if (player < 0 || player >= kMaxLocalPlayers) return false;
    const CHLOGrunt* soldier = AsGrunt(g_localPlayers[player].controlledUnit);
    if (soldier == nullptr) return false;
    if (out != nullptr) {
        // A dead soldier still under control is reported with active 0, and the call still returns
        // true.
        out->unit = soldier;
        out->active = soldier->Life > 0.0f ? 1 : 0;
        out->side = soldier->Player;
        // Without a head joint the soldier's own position is used, so head is filled either way.
        if (!soldier->GetJointPosition(kUnitHeadJoint, &out->head)) soldier->GetPosition(&out->head);
        out->instance = soldier->Instance;
    }
    return true;
}
