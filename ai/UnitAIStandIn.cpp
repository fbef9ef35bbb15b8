#include "ai/UnitAIStandIn.h"

#include "Core/DebugMessage.h"
#include "Core/ServiceTrace.h"
#include "objects/HLOGrunt.h"
#include "objects/Unit.h"

namespace unitaistandin {
constexpr float kEyeHeight = 160.0f;
}

// The stand-in tests the line from eye to joint whatever the further words ask.
int CHLOUnit::CanSee(CHLO* target, int32_t joint, int, int32_t, int, int, int)
{
    if (target == nullptr) return 0;
    FVEC3 eye, at;
    if (!GetJointPosition(kUnitHeadJoint, &eye)) {
        GetPosition(&eye);
        eye.y += unitaistandin::kEyeHeight;
    }
    const bool jointKnown = target->IsUnit() && static_cast<CHLOUnit*>(target)->GetJointPosition(joint, &at);
    if (!jointKnown) {
        target->GetPosition(&at);
        at.y += unitaistandin::kEyeHeight;
    }
    return IsLineBlocked(eye, at, target) ? 0 : 1;
}

int32_t CHLOUnit::GetTargetJoint() const { return 20; }

void CHLOUnit::ClearThreats()
{
    AttackedByCountLast = AttackedByCount;
    AttackedByCount = 0;
    ViewedByCountLast = ViewedByCount;
    ViewedByCount = 0;
    for (SeenTarget& seen : SeenTargets) seen = SeenTarget{};
    PrimaryTarget = nullptr;
}

float CHLOUnit::GetAimSpreadFactor() const
{
    if (HasMoved()) return 2.0f;
    if (MoveMode == 0) return 0.5f;
    if (MoveMode == 1) return 0.75f;
    return 1.0f;
}


// ---- The perception-side steps (recorded, nothing else) ----

void CHLOUnit::UpdateRecognition() { TraceStandInCall("ai", "CHLOUnit::UpdateRecognition unit %d", ID); }

void CHLOUnit::TurnToDesiredYaw() { TraceStandInCall("ai", "CHLOUnit::TurnToDesiredYaw unit %d", ID); }

void CHLOUnit::UpdateRegion() { TraceStandInCall("ai", "CHLOUnit::UpdateRegion unit %d", ID); }

int CHLOUnit::MayEngage(CHLO* target)
{
    TraceStandInCall("ai", "CHLOUnit::MayEngage unit %d target %d", ID, CHLO::IdOf(target));
    return 0;
}

void CHLOGrunt::UpdateAim() { TraceStandInCall("ai", "CHLOGrunt::UpdateAim soldier %d", ID); }

void CHLOGrunt::UpdateReload() { TraceStandInCall("ai", "CHLOGrunt::UpdateReload soldier %d", ID); }

void CHLOGrunt::UpdateBurstPause() { TraceStandInCall("ai", "CHLOGrunt::UpdateBurstPause soldier %d", ID); }

int CHLOGrunt::CanUseWeaponOn(CHLO* target)
{
    TraceStandInCall("ai", "CHLOGrunt::CanUseWeaponOn soldier %d target %d", ID, CHLO::IdOf(target));
    return 0;
}

void CHLOGrunt::UpdateLineOfFireView() { TraceStandInCall("ai", "CHLOGrunt::UpdateLineOfFireView soldier %d", ID); }
