#include "tests/support/TestUnit.h"

#include <algorithm>
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "objects/HLODef.h"
#include "objects/HLOFactory.h"
#include "world/EnvInstance.h"
#include "world/NoiseEventManager.h"

CHLOTestUnit::CHLOTestUnit(const _HLODEF& def, const StatHead* stat) : CHLOUnit(def, stat)
{
    // The environment's animation update turns an animated model through the turned form every
    // frame; the unit's own rotations take the same form, as a soldier's do.
    if (Instance != nullptr && (Instance->stateFlags & INSTS_ANIMATED) != 0) {
        Flags |= HLOF_TURNED;
        SetStartRotation(&def.Rotation);
    }
}

CHLOTestUnit::CHLOTestUnit(uint8_t player, int32_t id, float life) : CHLOUnit(HLOT_SOLDIER, player, id)
{
    Life = life;
    MaxLife = life;
    Flags2 |= HLOF2_DAMAGEABLE;
}

void CHLOTestUnit::RegisterAsSoldierKind()
{
    RegisterHLOKind(HLOT_SOLDIER, UnitKindEntry("CHLOTestUnit", [](const _HLODEF& def, const StatHead* stat) -> CHLO* {
                        return new CHLOTestUnit(def, stat);
                    }));
}

int CHLOTestUnit::RequestAction(int32_t rule)
{
    rules.push_back(rule);
    return actionAnswer;
}

float CHLOTestUnit::GetLifeFraction() const
{
    const float most = GetStatMaxLife() > 0.0f ? GetStatMaxLife() : MaxLife;
    return most > 0.0f ? Life / most : 0.0f;
}

void CHLOTestUnit::GetVelocity(FVEC3* out) const
{
    if (out == nullptr) return;
    FVEC3 rotation;
    GetRotation(&rotation);
    const float yaw = rotation.y * kDegreesToRadians;
    *out = FVEC3{std::sin(yaw) * CurrentSpeed, 0.0f, std::cos(yaw) * CurrentSpeed};
}

void CHLOTestUnit::Process()
{
    CHLOUnit::Process();
    CurrentSpeed = 0.0f;
    if (Life <= 0.0f) return;
    HearNoises();
    // As a soldier's and a dog's update do: flee when hurt past the threshold, and queue behind a
    // unit ahead on the route going the same way until the way clears.
    CheckFlee();
    Queue();
    if (Step.active) static_cast<void>(StepTowards(&Step.target, Step.yaw, Step.distance, walkSpeed, GetTurnRate()));
    else if (Action == TURN_ON_SPOT_TO_FACE_POSITION) TurnToFace();
    else Walk();
}

void CHLOTestUnit::HearNoises()
{
    // The nearest enemy first: a soldier's noises smaller than its distance are never posted.
    FindNearestEnemy();
    if (g_pNoiseEventManager != nullptr) g_pNoiseEventManager->NotifyListener(this);
    ForgetStaleNoise();
    const NoiseEvent* noise = GetHeardNoise();
    if (noise == nullptr || HeardNoiseTime == m_handledNoiseTime) return;
    m_handledNoiseTime = HeardNoiseTime;
    SetAlertness(ALARMED, 0);
    TurnToFacePosition(&noise->position, 0);
}

void CHLOTestUnit::Queue()
{
    if (Action == FOLLOW_ROUTE && IsWayAheadBlocked(kQueueRadius)) SetAction(0, QUEUING);
    else if (Action == QUEUING && !IsWayAheadBlocked(kQueueRadius)) SetAction(0, FOLLOW_ROUTE);
}

void CHLOTestUnit::TurnToFace()
{
    FVEC3 here, rotation;
    GetPosition(&here);
    GetRotation(&rotation);
    const float target = WrapAngle(std::atan2(FacePosition.x - here.x, FacePosition.z - here.z) * kRadiansToDegrees);
    rotation.y = ApproachAngle(rotation.y, target, GetTurnRate() * GameFrameTime(), 0.0f, 1);
    SetRotation(&rotation);
    if (std::fabs(AngleDifference(rotation.y, target)) <= 1.0f) {
        FacePending = 0;
        SetAction(0, HOLD_POSITION);
    }
}

void CHLOTestUnit::Walk()
{
    if (MoveInfo.GetStatus() == MOVE_HAS_ROUTE && Action != QUEUING && Action != ROUTING_RANDOM_DIR) StartFollowingRoute();
    FVEC3 here, rotation;
    GetPosition(&here);
    GetRotation(&rotation);
    const bool walkingOff = Action == ROUTING_RANDOM_DIR && RandomWalkStep != 0;
    const bool moving = (Action == FOLLOW_WAYPOINTS || Action == FOLLOW_ROUTE || walkingOff) && WaitUntil == 0 && CanMove();
    float difference = 0.0f;
    if (moving) {
        difference = TurnTowardsDestination(&here, &rotation.y);
        SetRotation(&rotation);
        const FVEC3 toGoal{Destination.x - here.x, 0.0f, Destination.z - here.z};
        const float remaining = Vec3Length(toGoal);
        const float speed = walkSpeed * SpeedScale * (MoveMode == 3 ? 2.0f : 1.0f);
        const float step = speed * GameFrameTime();
        if (remaining > 0.0f) {
            FVEC3 next = remaining <= step ? FVEC3{Destination.x, here.y, Destination.z}
                                           : Vec3Add(here, Vec3Scale(toGoal, step / remaining));
            CurrentSpeed = speed;
            // Walking units near the player keep apart: the separation's push, at most one step.
            FVEC3 away;
            float strength = 0.0f;
            if (ComputeSeparation(&away, &strength) == 0 && strength > 0.0f)
                next = Vec3Add(next, Vec3Scale(away, step * std::min(strength, 1.0f)));
            CHLO::SetPosition(&next, 0);
            GetPosition(&here);
        }
    }
    // As the real kinds do after their sweep: the stuck measure and the nearest marker kept fresh
    // (this unit is never obstructed).
    UpdateStuckTime(0, 1.0f);
    UpdateWaypointFollowing(&here, difference, &rotation);
}
