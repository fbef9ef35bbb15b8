/*
 * Turns the arrow picture before each draw, by the unit's heading less the direction to the
 * objective.
 */
#include "shell/screens/ObjectiveArrowCtrl.h"

#include "Core/Angles.h"
#include "objects/HUDUnitReads.h"
#include "shell/GameLinks.h"
#include "shell/Mission.h"
#include "shell/screens/HUDStatus.h"

void CObjectiveArrowCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    const MissionObjective* objective = g_pMission ? g_pMission->currentObjective : nullptr;
    // A waypoint of -1 means none, so an objective needs a unit or a waypoint to be pointed at.
    if (!objective || (!objective->targetUnit && objective->targetWaypoint == -1)) return;
    CHLO* unit = HUDControlledUnit();
    if (!unit || !IsValidState(state)) return;
    const FVEC3 from = GameLinks().GetHLOPosition(unit);
    const FVEC3 to = g_pMission->GetObjectivePosition(objective);
    FVEC3 angles;
    DirectionToAngles(FVEC3{to.x - from.x, to.y - from.y, to.z - from.z}, angles);
    // A unit facing the target has equal angles, which gives 0.
    SetStateAngle(HLOUnitGetHeading(unit) - angles.y, state);
    CGUIPictureCtrl::DrawContent(x, y, width, height, state);
}
