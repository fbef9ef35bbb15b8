// The soldier's movement step: the automatic rules, the speed of the state, the AI's steering or
// the player's sticks, and the body swept through the world by the movement probe; what the
// probe reports back (landings, being blocked, the ground) and what follows the soldier (a
// carried object, a dragged victim). Also the probe's shape by posture, the direction of motion
// and the speed caps, ladders (mounting, the ends) and the landing's noise and dust.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "ai/AIPartScope.h"
#include "ai/brain/CorpseAndDoorBehaviours.h"
#include "ai/nav/RouteMarker.h"
#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/EventLog.h"
#include "Core/ServiceTrace.h"
#include "media/anim/AnimInstance.h"
#include "media/sound/Sound.h"
#include "objects/GruntMoveStep.h"
#include "objects/DoorTables.h"
#include "objects/Feature.h"
#include "dynamics/RagDollDynObject.h"
#include "objects/HLODoor.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOManager.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "dynamics/RagDollDynObject.h"
#include "objects/StanceAnims.h"
#include "objects/ViewTests.h"
#include "objects/Stats.h"
#include "player/ControlAxes.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "render/Primitives.h"
#include "shell/LevelStart.h"
#include "shell/TimerPool.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/LadderList.h"
#include "world/NoiseEventManager.h"
#include "world/Particle.h"
#include "world/ParticleKind.h"
#include "world/ParticleManager.h"

float g_soldierDistances[3] = {};
int32_t g_playerMoved = 0;
FVEC3 g_playerMoveStart;

namespace gruntmovestep {

constexpr uint32_t kFrozenInstance = 0x8000;
constexpr uint32_t kProbeMask = 0x71;
constexpr float kSphereRadius = 35.0f;
constexpr float kLowSphere = 55.0f;
constexpr float kHighSphere = 125.0f;
constexpr float kProneLength = 60.0f;
constexpr float kLeanFade = 0.3f;
constexpr uint32_t kClassLocal = 24;
constexpr uint32_t kClassPlayerSide = 8;
constexpr uint32_t kClassOtherSide = 4;
constexpr float kForgetMarkerFall = 25.0f;
constexpr float kRagDollFall = 500.0f;
constexpr float kRagDollPush = 675.0f;
constexpr int32_t kRuleSettle = 269;
constexpr int32_t kRuleStopTurning = 27;
// How far along its route a soldier looks for a closed door (less at a walk, state 9).
constexpr float kDoorLookAhead = 200.0f;
constexpr float kDoorLookAheadWalking = 100.0f;
constexpr int32_t kRuleWalkMode = 50;
constexpr int32_t kRuleClimbUp = 56;
constexpr int32_t kRuleClimbDown = 57;
constexpr int32_t kRuleMountBottom = 54;
constexpr int32_t kRuleMountTop = 55;
constexpr int32_t kRuleLeaveBottom = 59;
constexpr int32_t kRuleLeaveTop = 60;
constexpr int32_t kRuleLandingHurt = 4;
constexpr int32_t kRuleLandingDead = 6;
// Knocked down forwards: played once, it ends into the dead state for a dead soldier.
constexpr int32_t kStateKnockedDownDead = 32;
constexpr float kCarriedHeightGap = 10.0f;
constexpr float kCarrySpeed = 50.0f;
constexpr float kPostureSpeed = 80.7f;
constexpr int32_t kDragSound = 613;
constexpr float kDragSoundRange = 400.0f;
constexpr int32_t kLandingSample = 3700;
constexpr int32_t kLandingRumble = 15;
// The burst's timer item carries its kind word (33) and size (100); what each firing makes is a
// particle of the landing-dust kind, not a particle of kind 33: the built-in kinds stop at 26, and
// the word names the dust's sprite, the landing-dust row's own.
constexpr uint32_t kDustTimerKind = 33;
constexpr float kDustSize = 100.0f;

bool IsDragState(int32_t s) { return s == 15 || s == 16 || s == 23 || s == 24 || s == 83 || s == 86 || s == 87; }

void Trampoline(void* soldier, float fallHeight) { static_cast<CHLOGrunt*>(soldier)->LandingCallback(1, fallHeight); }

FVEC3 Facing(float yawDegrees)
{
    const float a = yawDegrees * kDegreesToRadians;
    return FVEC3{std::sin(a), 0.0f, std::cos(a)};
}

// The dust burst's timer: one landing-dust particle of the burst's size a firing at the stored point.
void DustBurstCallback(TimerRecord* timer)
{
    if (timer == nullptr || g_pParticleManager == nullptr) return;
    FVEC3 at;
    std::memcpy(&at.x, &timer->extra[0], sizeof(float));
    std::memcpy(&at.y, &timer->extra[1], sizeof(float));
    std::memcpy(&at.z, &timer->extra[2], sizeof(float));
    if (CParticle* dust = g_pParticleManager->AddParticle(at, PT_LANDING_DUST))
        dust->SetSize(static_cast<float>(timer->parameters[1]));
}

}  // namespace gruntmovestep

DustBurstLog g_dustBursts;

// ---- The step ----

void CHLOGrunt::MoveStep()
{
    using namespace gruntmovestep;
    if (Instance == nullptr) return;
    if ((Instance->flags & kFrozenInstance) != 0 && HeldProp == nullptr) return;
    FVEC3 position, rotation;
    GetPosition(&position);
    GetRotation(&rotation);
    const FVEC3 start = position;
    const float startYaw = rotation.y;

    // 2. The rules, then the speed of the state.
    UpdateAutomaticRules(&position, &rotation);
    UpdateAutomaticUpperBodyRules();
    UpdateMoveSpeed(StateRow().Acceleration);
    FallWhenDeadOnFeet();

    const bool local = IsLocallyControlled() != 0;
    const bool ai = !local || IsInState(2) != 0;
    const int32_t s = MovementState;
    // 3. A prone AI soldier does not count what it slid down as a fall.
    if (ai && (s == 77 || s == 82 || s == 83)) Probe.fallStartHeight = Probe.position.y;
    // 4, 5. In the air, or landed.
    const bool groundCollision = (Probe.flags & PROBEF_GRAVITY) != 0;
    if (Probe.IsOnGround() == 0 && groundCollision) {
        if (StrangleVictim != nullptr) ReleaseStrangleHold(StrangleVictim, 1);
        if (StateRow().Posture == POSTURE_PRONE) SetMovementMode(MOVE_KNEEL);
    } else if (Probe.fallHeight > 0.0f) {
        if (Probe.fallHeight > kForgetMarkerFall) MoveInfo.ClearNearestMarker();
        if (Probe.fallHeight > kRagDollFall && ai) {
            SetAISuspended(0);
            GruntFlags &= ~GRUNTF_STRANGLED;
            FallIntoRagDoll();
        }
        // The fall is dealt with once: the probe keeps its height until the next landing.
        Probe.fallHeight = 0.0f;
    }
    // 6. The crew step.
    if (Vehicle != nullptr) {
        UpdateCrewStep();
        return;
    }
    if (BoardingVehicle != nullptr) OpenBoardingDoor();

    // The player's strafe controls (not while the first player looks through its head view).
    if (local) {
        const CPlayerCamera* camera = g_localPlayers[0].camera;
        if (camera == nullptr || camera->mode != PLAYER_CAMERA_HEAD) UpdateStrafe();
    }

    // 7. Steering.
    FVEC3 steering{};
    if (ai) {
        SteerByMovementAction(&steering, &position, &rotation);
    } else if (HeldProp == nullptr) {
        ApplyPlayerTurn(&rotation);
    }

    // 8. The velocity of this step.
    float speed = 0.0f;
    FVEC3 direction{};
    if (HeldProp != nullptr) {
        FVEC3 root;
        HeldProp->GetRootPositionXZ(root);
        position.x = root.x;
        position.z = root.z;
    } else {
        GetMoveDirection(&speed, &direction, rotation);
    }
    if ((GruntFlags2 & GRUNTF2_NOFORWARD) != 0) {
        const FVEC3 forward = Facing(rotation.y);
        const float along = Vec3Dot(direction, forward) * speed;
        if (along > 0.0f && speed > 0.0f) {
            FVEC3 v = Vec3Sub(Vec3Scale(direction, speed), Vec3Scale(forward, along));
            speed = Vec3Length(v);
            direction = speed > 0.0f ? Vec3Scale(v, 1.0f / speed) : FVEC3{};
        }
        GruntFlags2 &= ~GRUNTF2_NOFORWARD;
        AppendDebugText("Prevented forward motion\n");
    }
    if (local && (speed > 0.0f || Vehicle != nullptr)) {
        g_playerMoved = 1;
        g_playerMoveStart = start;
    }
    // Where the player's character pushes this step: a door that opens by itself opens to it.
    if (local && speed > 0.0f) {
        RegisterDoorPushPoint(Vec3Add(position, Vec3Scale(direction, speed * CMovementProbe::StepTime())));
    }
    // Doors on the route: the first closed one just ahead is opened before the soldier walks
    // into it.
    if (ai && Action == FOLLOW_ROUTE && MoveInfo.GetStatus() == MOVE_HAS_ROUTE && IsAISuspended() == 0) {
        MeetClosedDoor(ClosedDoorOnRoute(position, rotation.y, s == 9 ? kDoorLookAheadWalking : kDoorLookAhead));
    }
    // Ladders on the route.
    if (ai && Action == FOLLOW_ROUTE && !IsOnLadder() && TakeRouteLadder()) {
        GetPosition(&position);
        GetRotation(&rotation);
    }

    // 9. The probe's inputs.
    if (StateRow().Posture == POSTURE_PRONE || (Life <= 0.0f && (GruntFlags & GRUNTF_DRAGGING) == 0)) {
        FitToGround();
    } else {
        BodyTilt[0] = BodyTilt[1] = 0.0f;
    }
    if (Probe.zone == nullptr || Vec3LengthSq(Vec3Sub(Probe.position, position)) > 1.0f) {
        // Placed since the last step (or never moved): the probe starts from the instance.
        // A soldier is placed standing: the first step does not count as a landing.
        if (Probe.zone == nullptr) Probe.onGround = 1;
        Probe.position = position;
        if (ParentInstance != nullptr) Probe.zone = ParentInstance;
    }
    if (position.x != start.x || position.z != start.z || rotation.y != startYaw) Probe.flags |= PROBEF_MODECHANGED;
    UpdateProbeShape();
    Probe.facing = direction;
    Probe.speed = speed;
    const uint32_t probeClass = local ? kClassLocal : (IsPlayerSide() ? kClassPlayerSide : kClassOtherSide);
    Probe.SetQueryFlags(probeClass);
    Probe.SetCollisionMode(IsOnLadder() ? 0u : 1u);
    FVEC3 apart{};
    float strength = 0.0f;
    ComputeSeparation(&apart, &strength);
    FVEC3 push{};
    float speedChange = 0.0f;
    GetGroupSteering(&push, &speedChange);
    Probe.steering = Vec3Add(Vec3Add(steering, Vec3Scale(apart, strength)), push);
    if (speed > 0.0f) Probe.speed = speed + speedChange > 0.0f ? speed + speedChange : 0.0f;

    // 10. The sweep; a rag doll drives the body itself, and the probe only keeps up with it.
    // A pushed feature goes first, along its track; the soldier then walks as far as it went, and
    // not into it.
    CHLOFeature* const pushed = HeldProp == nullptr ? PushedFeature() : nullptr;
    int pushedCollidable = 1;
    if (pushed != nullptr) PushFeatureBeforeStep(pushed, &pushedCollidable);
    int moveResult = 0;
    float achieved = 1.0f;
    if (HeldProp == nullptr) {
        // The probe hides the body, which keeps it out of rays only: a body with a collision shape
        // of its own (a soldier drawn as a plain solid) would stop its own sweep. A dog's hold puts
        // the dog where the soldier stands: its figure is hidden too, or the ground below finds
        // its back, the soldier is lifted onto it, the dog is put up to him, and both climb for
        // ever.
        const int ownCollidable = Instance->SetCollidable(0, 0);
        CEnvInstance* const holder = SeizedBy != nullptr ? SeizedBy->Instance : nullptr;
        const int holderCollidable = holder != nullptr ? holder->SetCollidable(0, 1) : 1;
        moveResult = Probe.Move(Instance, &Trampoline, this, kProbeMask, &achieved);
        if (holder != nullptr) holder->SetCollidable(holderCollidable, 1);
        Instance->SetCollidable(ownCollidable, 0);
    } else {
        GetPosition(&Probe.position);
    }
    if (pushed != nullptr && pushed->Instance != nullptr) pushed->Instance->SetCollidable(pushedCollidable, 1);
    // Stopped by an object: a closed door in the way of a computer's soldier is dealt with as one
    // on its route.
    if (moveResult == 2 && ai) MeetClosedDoor(DoorInTheWay());

    // 11. The distance walked, by group.
    FVEC3 after = Probe.position;
    const float moved = Vec3Length(Vec3Sub(after, position));
    const int group = local ? 0 : (IsPlayerSide() ? 1 : 2);
    g_soldierDistances[group] += moved * 0.01f;
    if (local) StaminaDrain = moved;

    // A route's climb is over once the soldier is off its ladder (and not waiting for it).
    if (LadderIndex < 0 && (GruntFlags & GRUNTF_LADDERWAIT) == 0) RouteClimbDirection = 0;
    // 13. Ladders: leave when switched off, else keep between the ends.
    if (IsOnLadder() && LadderIndex >= 0 && g_pLadderList != nullptr && LadderIndex < g_pLadderList->GetCount()) {
        if ((g_pLadderList->Get(LadderIndex).flags & LADDER_OFF) != 0) {
            RequestSpecialAction();
        } else {
            CheckLadderEnd(&after);
            Probe.position = after;
        }
        if (MovementState == 57 && Step.active == 0 && RouteClimbDirection != 0) RequestAction(RouteClimbDirection);
    }
    // 14. Standing still, special ground.
    const bool changed = after.x != start.x || after.y != start.y || after.z != start.z;
    if (changed) GruntFlags &= ~GRUNTF_STANDINGSTILL;
    for (int i = 0; i < Probe.contacts.count && i < CMovementProbe::kMaxContacts; ++i) {
        const _SURFACEPROP* surface = nullptr;
        if (CSurfaceManager* manager = GetSurfaceManager(); manager != nullptr && Probe.contacts.surfaces[i] >= 0)
            surface = manager->GetSurface(static_cast<uint32_t>(Probe.contacts.surfaces[i]));
        if (surface != nullptr && (surface->flags & 0x1000) != 0) GruntFlags |= GRUNTF_SPECIALGROUND;
    }

    // 15. The new place and the blocked-movement bookkeeping.
    if ((GruntFlags2 & GRUNTF2_KEEPPOSITION) == 0 && HeldProp == nullptr) {
        Instance->SetPosition(after, 1);
    }
    // Stuck units: poor progress while obstructed is measured here; the unit update acts on it.
    // The player's soldier runs it too: it keeps his nearest route marker with him, the goal of
    // every unit sent after him (a stale one routed a dog to where he had been and then straight
    // on over no ground).
    if (!IsOnLadder()) UpdateStuckTime(moveResult, achieved);

    // 16. The rotation, tilted by the ground fit on foot.
    rotation.x = BodyTilt[0];
    rotation.z = BodyTilt[1];
    SetRotation(&rotation);

    // 17. The carried object goes along, or is dropped.
    if (CarriedObject != nullptr && pushed == nullptr) {
        FVEC3 at;
        CarriedObject->GetPosition(&at);
        if (std::fabs(at.y - after.y) > kCarriedHeightGap + std::fabs(after.y - start.y) + 60.0f) {
            StopCarrying(CarriedObject);
        } else {
            const FVEC3 to = Vec3Add(at, Vec3Sub(after, start));
            if (CarriedObject->Instance != nullptr) CarriedObject->Instance->SetPosition(to, 1);
            else StopCarrying(CarriedObject);
        }
    }

    // 18. A dragged victim follows.
    if ((GruntFlags & GRUNTF_DRAGGING) != 0 && StrangleVictim != nullptr &&
        (StrangleVictim->GruntFlags & GRUNTF_DRAGGING) != 0) {
        int32_t next = 86;
        if (changed || rotation.y != startYaw) next = AngleDifference(startYaw, rotation.y) < 0.0f ? 333 : 334;
        if (!changed && rotation.y == startYaw) next = 86;
        if (next != MovementState) SetMovementState(next);
        CHLOGrunt* victim = StrangleVictim;
        FVEC3 place = after;
        if (g_pEnvironment != nullptr) {
            _HITINFO hit;
            const FVEC3 top{after.x, after.y + 50.0f, after.z};
            const FVEC3 bottom{after.x, after.y - 200.0f, after.z};
            const int own = victim->Instance != nullptr ? victim->Instance->SetCollidable(0, 1) : 1;
            if (g_pEnvironment->CastRayThroughZones(Probe.zone, top, bottom, hit, 0x289C, nullptr) != 0)
                place.y = hit.GetWorldPoint().y;
            if (victim->Instance != nullptr) victim->Instance->SetCollidable(own, 1);
        }
        if (victim->Instance != nullptr) victim->Instance->SetPosition(place, 1);
        victim->Probe.position = place;
        victim->SetRotation(&rotation);
        if (IsDragState(MovementState)) {
            if (LoopSound == 0 && g_pSoundManager != nullptr) {
                LoopSound = g_pSoundManager->StartEmitter(SoundBank, kDragSound, &after, kDragSoundRange);
            }
        } else if (LoopSound != 0) {
            if (g_pSoundManager != nullptr) g_pSoundManager->ReleaseEmitter(&LoopSound);
            LoopSound = 0;
        }
    }

    // 19. The interaction scan's record: nothing found until the scan is run.
    ObstacleDistance = FLT_MAX;

    // 21. A speaking soldier's voice goes where he went.
    if (changed && (GruntFlags & GRUNTF_LIPSMOVING) != 0 && SoundKey != 0 && g_pSoundManager != nullptr)
        g_pSoundManager->SetSoundPosition(SoundKey, after);
}

void CHLOGrunt::LandingCallback(int kind, float impact)
{
    using namespace gruntmovestep;
    if (kind != 1 || !(impact > 0.0f)) return;
    LastLanding = impact;
    if (IsPlayerSide() && g_playerSideVulnerable == 0) return;
    if (CanTakeDamage() == 0 || Destructible == 0) return;
    FVEC3 here;
    GetPosition(&here);
    NoiseEventRequest noise;
    noise.x = here.x;
    noise.y = here.y;
    noise.z = here.z;
    noise.duration = 1000;
    noise.radius = impact;
    noise.source = this;
    MakeNoise(noise);
    if (impact > 1000.0f) {
        TakeDamage(Life + 1.0f, nullptr, 1);
        RequestAction(kRuleLandingDead);
        SetBasePlacement();
        if (Leader != nullptr) LeaveLeader(this, nullptr);
    } else if (impact > 300.0f) {
        TakeDamage((impact - 300.0f) * 0.01f * 30.0f, nullptr, 1);
        RequestAction(kRuleLandingHurt);
        if (Life <= 0.0f && (GruntFlags & GRUNTF_KNOCKEDDOWN) == 0 && HeldProp == nullptr) FallIntoRagDoll();
    }
    LandingImpact(impact);
}

void CHLOGrunt::FallWhenDeadOnFeet()
{
    using namespace gruntmovestep;
    // Killed by damage alone (a script's kill, a vehicle burning under him), a soldier is left in
    // the state he was in; one that loops, holds or keeps its animation never ends into the dead
    // state, and he would stand for ever. A body held by a strangler or a dog, in a seat, already
    // down or lying, or about to be put back at its start is left to what holds it.
    if (Life > 0.0f || HeldProp != nullptr || Vehicle != nullptr || BoardingVehicle != nullptr) return;
    if (RespawnOnDeath != 0 || Strangler != nullptr || StrangleVictim != nullptr || SeizedBy != nullptr) return;
    if ((GruntFlags & (GRUNTF_KNOCKEDDOWN | GRUNTF_DRAGGING)) != 0 || MovementState == kStateDead) return;
    const MovementStateInfo& row = StateRow();
    if (row.Posture == POSTURE_PRONE || row.PlayMode == 1 || row.PlayMode == 5) return;
    const int32_t from = MovementState;
    if (FallIntoRagDoll() != 0 && HeldProp != nullptr) {
        EventLogLine("grunt", "%d falls dead from state %d: rag doll", static_cast<int>(ID), static_cast<int>(from));
        return;
    }
    // No rag doll free for him: he is knocked down, and that state ends with him lying dead.
    SetMovementState(kStateKnockedDownDead);
    EventLogLine("grunt", "%d falls dead from state %d: no rag doll, state %d", static_cast<int>(ID),
                 static_cast<int>(from), static_cast<int>(MovementState));
}

int CHLOGrunt::FallIntoRagDoll()
{
    using namespace gruntmovestep;
    if (HeldProp != nullptr) return 0;
    FVEC3 rotation;
    GetRotation(&rotation);
    const FVEC3 push = Vec3Scale(Facing(rotation.y), kRagDollPush);
    if (CRagDollDynObject* doll = StartRagDoll()) doll->AddForce(push);
    return 1;
}

// ---- Steering ----

void CHLOGrunt::SteerByMovementAction(FVEC3* steering, FVEC3* position, FVEC3* rotation)
{
    const CAIPartScope aiPart;
    using namespace gruntmovestep;
    if (steering == nullptr || position == nullptr || rotation == nullptr) return;
    *steering = FVEC3{};
    SteeringAngle = 0.0f;
    MoveInputAmount = 0.0f;
    auto turnTo = [&](float yaw) {
        const FVEC3 target{0.0f, WrapAngle(yaw), 0.0f};
        return TurnTowardsYaw(rotation, target, 0);
    };
    switch (Action) {
    case FOLLOW_WAYPOINTS:
    case FOLLOW_ROUTE: {
        if (WaitUntil != 0) {
            RequestAction(kRuleStopTurning);
            if (MoveMode == MOVE_WALK) RequestAction(kRuleWalkMode);
            break;
        }
        if (Action == FOLLOW_WAYPOINTS && (Waypoint == -1 || CanMove() == 0)) {
            RequestAction(kRuleStopTurning);
            break;
        }
        if (!IsOnLadder()) {
            float yaw = rotation->y;
            const float difference = TurnTowardsDestination(position, &yaw);
            rotation->y = yaw;
            SteeringAngle = difference * 0.25f;
            MoveInputAmount = 1.0f;
            UpdateWaypointFollowing(position, difference, rotation);
        }
        if (IsWayAheadBlocked(350.0f)) SetAction(0, QUEUING);
        break;
    }
    case TALKING_TO_SOMEONE:
        RequestAction(kRuleStopTurning);
        if (ConversationPartner != nullptr) {
            FVEC3 at;
            ConversationPartner->GetPosition(&at);
            turnTo(std::atan2(at.x - position->x, at.z - position->z) * kRadiansToDegrees);
        }
        break;
    case HOLD_POSITION:
    case ROUTE_SCANNING:
    case WAITING_FOR_ROUTER: RequestAction(kRuleStopTurning); break;
    case STUCK_WHILST_ROUTING: RequestAction(kRuleStopTurning); break;
    case ROUTING_RANDOM_DIR:
        if (RandomWalkStep != 0 && !IsOnLadder()) {
            float yaw = rotation->y;
            const float difference = TurnTowardsDestination(position, &yaw);
            rotation->y = yaw;
            SteeringAngle = difference * 0.25f;
            MoveInputAmount = 1.0f;
        }
        break;
    case TURN_ON_SPOT_TO_FACE_POSITION:
        if (FacePending != 0) {
            const float yaw = std::atan2(FacePosition.x - position->x, FacePosition.z - position->z) * kRadiansToDegrees;
            if (turnTo(yaw)) {
                FacePending = 0;
                SetAction(0, HOLD_POSITION);
            }
        } else {
            RequestAction(kRuleStopTurning);
        }
        break;
    case TURN_ON_SPOT_TO_BASE_ROTATION:
        if (turnTo(BaseRotation.y)) SetAction(0, HOLD_POSITION);
        break;
    case TURN_ON_SPOT_TO_FACE_NOISE: {
        const NoiseEvent* noise = GetHeardNoise();
        if (noise == nullptr) {
            RequestAction(kRuleStopTurning);
        } else {
            turnTo(std::atan2(noise->position.x - position->x, noise->position.z - position->z) * kRadiansToDegrees);
        }
        break;
    }
    case TURN_ON_SPOT_TO_LEADERS_ORIENTATION:
        // A follower still on the move stops where he is before he turns.
        if (HasMoved() != 0) RequestAction(kRuleStopTurning);
        if (Step.active != 0) break;
        if (IsTargetRecognised(PrimaryTarget) != 0) {
            // A target in sight: the torso alone follows it until it nears its limit, and only
            // then does the body turn.
            if (IsTorsoNearLimit(nullptr) != 0) {
                FVEC3 at;
                PrimaryTarget->GetPosition(&at);
                turnTo(std::atan2(at.x - position->x, at.z - position->z) * kRadiansToDegrees);
            } else {
                RequestAction(kRuleStopTurning);
            }
        } else if (const NoiseEvent* noise = GetHeardNoise(); noise != nullptr) {
            turnTo(std::atan2(noise->position.x - position->x, noise->position.z - position->z) * kRadiansToDegrees);
        } else if (Leader != nullptr) {
            turnTo(LeaderYaw);
        } else {
            RequestAction(kRuleStopTurning);
        }
        break;
    case TURN_ON_SPOT_TO_FACE_TARGET: {
        const CHLO* target = PrimaryTarget != nullptr ? PrimaryTarget : (FollowTarget != nullptr ? FollowTarget : Leader);
        if (target != nullptr) {
            FVEC3 at;
            target->GetPosition(&at);
            turnTo(std::atan2(at.x - position->x, at.z - position->z) * kRadiansToDegrees);
        } else {
            turnTo(BaseRotation.y);
        }
        break;
    }
    case CLIMB_UP_LADDER: RequestAction(kRuleClimbUp); break;
    case CLIMB_DOWN_LADDER: RequestAction(kRuleClimbDown); break;
    case QUEUING:
        RequestAction(kRuleStopTurning);
        if (RetryLadderMount() || IsWayAheadBlocked(350.0f)) break;
        RequestAction(kRuleSettle);
        SetAction(0, FOLLOW_ROUTE);
        break;
    default: break;
    }
}

// ---- Ladders ----

int CHLOGrunt::MountLadder(int32_t ladder, int32_t end)
{
    using namespace gruntmovestep;
    if (g_pLadderList == nullptr || ladder < 0 || ladder >= g_pLadderList->GetCount()) {
        DebugMessage("soldier %d: ladder %d refused (no such ladder)", ID, ladder);
        return 0;
    }
    // One soldier a ladder.
    for (const CHLOGrunt* other : SoldiersOnLadder(ladder))
        if (other != this) return 0;
    const Ladder& record = g_pLadderList->Get(ladder);
    // From the top he hangs where he would at the foot, at the head's height: the head lies on the
    // rungs, against what the ladder leans on.
    const FVEC3 point = end == 0 ? record.foot : FVEC3{record.foot.x, record.head.y, record.foot.z};
    if (RequestAction(end == 0 ? kRuleMountBottom : kRuleMountTop) == 0) return 0;
    LadderIndex = ladder;
    SetPosition(&point, 1);
    Probe.position = point;
    FVEC3 rotation;
    GetRotation(&rotation);
    rotation.y = record.heading;
    SetRotation(&rotation);
    StartMovementStateAnim(MovementState, 0);
    // Both hands on the rungs: the held item is remembered and the fist taken.
    ItemBeforeLadder = CurrentItem;
    SelectItem(nullptr, 0);
    // The player's camera takes a fresh anchor on the ladder; its constraint then looks along the
    // ladder by the soldier's ladder offset for as long as the climb lasts.
    if (const int32_t player = LocalPlayerOf(this); player >= 0 && g_localPlayers[player].camera != nullptr)
        g_localPlayers[player].camera->reAnchor = 1;
    return 1;
}

int CHLOGrunt::RetryLadderMount()
{
    if ((GruntFlags & GRUNTF_LADDERWAIT) == 0) return 0;
    if (PendingLadder >= 0 && MountLadder(PendingLadder, PendingLadderEnd)) {
        GruntFlags &= ~GRUNTF_LADDERWAIT;
        PendingLadder = -1;
        return 0;
    }
    return 1;
}

void CHLOGrunt::CheckLadderEnd(FVEC3* position)
{
    using namespace gruntmovestep;
    if (position == nullptr || g_pLadderList == nullptr || LadderIndex < 0 || LadderIndex >= g_pLadderList->GetCount())
        return;
    const Ladder& ladder = g_pLadderList->Get(LadderIndex);
    if (position->y > ladder.head.y) {
        position->y = ladder.head.y;
        RequestAction(kRuleLeaveTop);
    } else if (position->y < ladder.foot.y) {
        position->y = ladder.foot.y;
        RequestAction(kRuleLeaveBottom);
    }
}

std::vector<const CHLOGrunt*> CHLOGrunt::SoldiersOnLadder(int32_t ladder)
{
    std::vector<const CHLOGrunt*> found;
    if (g_pHLOManager == nullptr) return found;
    for (int p = 0; p < kHLOPlayers; ++p)
        for (CHLO* o = g_pHLOManager->GetActiveList(p, HLOT_SOLDIER); o != nullptr; o = o->Next)
            if (const CHLOGrunt* s = AsGrunt(o); s != nullptr && s->IsOnLadder() && s->LadderIndex == ladder)
                found.push_back(s);
    return found;
}

// ---- Shape, direction, speed ----

void CHLOGrunt::UpdateProbeShape()
{
    using namespace gruntmovestep;
    if (IsOtherSide()) {
        Probe.sphereCount = 1;
        Probe.SetSphere(0, FVEC3{0.0f, kLowSphere, 0.0f}, kSphereRadius);
        return;
    }
    switch (StateRow().Posture) {
    case POSTURE_UPRIGHT: {
        float lean = 0.0f;
        if ((GruntFlags & GRUNTF_CARRYING) != 0) {
            lean = CarryLean;
        } else if (LeanFadeTime > 0.0f) {
            lean = LeanFadeTime / kLeanFade * CarryLean;
            LeanFadeTime -= GameFrameTime();
            if (LeanFadeTime < 0.0f) LeanFadeTime = 0.0f;
        }
        FVEC3 rotation;
        GetRotation(&rotation);
        // Sideways in the model's frame: to its right.
        const float a = (rotation.y + 90.0f) * kDegreesToRadians;
        const FVEC3 side{std::sin(a) * lean, 0.0f, std::cos(a) * lean};
        Probe.sphereCount = 2;
        Probe.SetSphere(0, FVEC3{side.x, kLowSphere, side.z}, kSphereRadius);
        Probe.SetSphere(1, FVEC3{side.x, kHighSphere, side.z}, kSphereRadius);
        break;
    }
    case POSTURE_CROUCHED:
        Probe.sphereCount = 2;
        Probe.SetSphere(0, FVEC3{0.0f, kLowSphere, 0.0f}, kSphereRadius);
        Probe.SetSphere(1, FVEC3{0.0f, kHighSphere, 0.0f}, kSphereRadius);
        break;
    default: {
        Probe.sphereCount = 1;
        Probe.SetSphere(0, FVEC3{0.0f, kLowSphere, 0.0f}, kSphereRadius);
        // The body's second sphere behind, unless carrying or barred from moving forward.
        if ((GruntFlags & GRUNTF_CARRYING) == 0 && (GruntFlags2 & GRUNTF2_NOFORWARD) == 0) {
            FVEC3 rotation;
            GetRotation(&rotation);
            const FVEC3 back = Vec3Scale(Facing(rotation.y), -kProneLength);
            Probe.sphereCount = 2;
            Probe.SetSphere(1, FVEC3{back.x, kLowSphere, back.z}, kProneRadius);
        }
        break;
    }
    }
}

void CHLOGrunt::GetMoveDirection(float* speed, FVEC3* direction, const FVEC3& rotation)
{
    using namespace gruntmovestep;
    if (speed == nullptr || direction == nullptr) return;
    *speed = CurrentSpeed;
    *direction = FVEC3{};
    if (IsOnLadder()) {
        *direction = FVEC3{0.0f, StateRow().MoveYaw == 180.0f ? -1.0f : 1.0f, 0.0f};
        return;
    }
    if ((GruntFlags2 & GRUNTF2_POSTUREPENDING) != 0) {
        const CAnimInstance* anim = GetAnimInstance();
        const bool finished = anim == nullptr || anim->IsLayerPlaying(0) == 0;
        // Going down to crouch, or standing up, the body moves along its facing.
        float z = 0.0f;
        if (MovementState == 17 && finished) {
            z = -1.0f;
            if (IsLocallyControlled()) AppendDebugText("Going to Crouch\n");
        } else if (MovementState == 2 && finished) {
            z = 1.0f;
            if (IsLocallyControlled()) AppendDebugText("Going to stand\n");
        }
        if (z != 0.0f) {
            *direction = Vec3Scale(Facing(rotation.y), z);
            *speed = kPostureSpeed;
            return;
        }
        GruntFlags2 &= ~GRUNTF2_POSTUREPENDING;
    }
    if (Probe.IsOnGround() != 0 && CurrentSpeed > 0.0f) {
        FVEC3 angles{rotation.x, rotation.y + StateRow().MoveYaw, rotation.z};
        const float yaw = angles.y * kDegreesToRadians;
        *direction = FVEC3{std::sin(yaw), 0.0f, std::cos(yaw)};
    }
}

void CHLOGrunt::UpdateSpeedCap()
{
    Speed = StateRow().Speed * SpeedScale;
    if (PostureClass == POSTURECLASS_SNEAKING) Speed *= 1.3f;
}

void CHLOGrunt::UpdateMoveSpeed(float acceleration)
{
    using namespace gruntmovestep;
    UpdateSpeedCap();
    float cap = Speed;
    if (FollowTarget != nullptr && FollowValue != 0) {
        FVEC3 here, at;
        GetPosition(&here);
        FollowTarget->GetPosition(&at);
        const float f = Vec3Length(Vec3Sub(at, here)) * 0.00025f + 1.0f;
        cap *= f < 3.0f ? f : 3.0f;
    }
    if (CarriedObject != nullptr) cap = kCarrySpeed;
    if ((GruntFlags & GRUNTF_DRAGGING) != 0) cap = IsDragState(MovementState) ? kCarrySpeed : 0.0f;
    if (MoveMode == MOVE_CRAWL && !IsLocallyControlled()) {
        FVEC3 here, rotation;
        GetPosition(&here);
        GetRotation(&rotation);
        FVEC3 d = Vec3Sub(Destination, here);
        d.y = 0.0f;
        const float length = Vec3Length(d);
        if (length > 0.0f) {
            const float dot = Vec3Dot(Vec3Scale(d, 1.0f / length), Facing(rotation.y));
            if (dot < 0.5f) cap *= (dot + 1.0f) * 0.6667f;
        }
    }
    if (IsOnLadder() || (IsLocallyControlled() && IsInState(2) == 0)) {
        CurrentSpeed = StateRow().Speed;
    } else {
        CurrentSpeed += GameFrameTime() * acceleration;
    }
    if (CurrentSpeed > cap) CurrentSpeed = cap;
    if (CurrentSpeed < 0.0f) CurrentSpeed = 0.0f;
}

// ---- Ground fit ----

int CHLOGrunt::FitToGround()
{
    BodyTilt[0] = BodyTilt[1] = 0.0f;
    if (g_pEnvironment == nullptr || Instance == nullptr) return 0;
    FVEC3 here, rotation;
    GetPosition(&here);
    GetRotation(&rotation);
    const bool prone = StateRow().Posture == POSTURE_PRONE;
    // Ahead, and left and right behind, in the soldier's frame.
    const float a = rotation.y * kDegreesToRadians;
    const FVEC3 f{std::sin(a), 0.0f, std::cos(a)};
    const FVEC3 r{f.z, 0.0f, -f.x};
    const FVEC3 local[3] = {Vec3Scale(f, 10.0f), Vec3Add(Vec3Scale(f, -110.0f), Vec3Scale(r, -40.0f)),
                            Vec3Add(Vec3Scale(f, -110.0f), Vec3Scale(r, 40.0f))};
    FVEC3 points[3];
    int found = 0;
    const int own = Instance->SetCollidable(0, 1);
    for (int i = 0; i < 3; ++i) {
        points[i] = Vec3Add(here, local[i]);
        const FVEC3 top{points[i].x, here.y + 50.0f, points[i].z};
        const FVEC3 bottom{points[i].x, here.y - 200.0f, points[i].z};
        _HITINFO hit;
        if (g_pEnvironment->CastRayThroughZones(Probe.zone != nullptr ? Probe.zone : ParentInstance, top, bottom, hit,
                                                0, nullptr) != 0) {
            points[i].y = hit.GetWorldPoint().y;
            ++found;
        } else {
            points[i].y = here.y;
        }
    }
    Instance->SetCollidable(own, 1);
    if (found < 3 && !prone) return 0;
    // The plane through the three points: pitch along the facing, roll across it.
    const float back = (points[1].y + points[2].y) * 0.5f;
    BodyTilt[0] = -std::atan2(points[0].y - back, 120.0f) * kRadiansToDegrees;
    BodyTilt[1] = std::atan2(points[2].y - points[1].y, 80.0f) * kRadiansToDegrees;
    if (prone && found < 3) GruntFlags2 |= GRUNTF2_NOFORWARD;
    return found == 3 ? 1 : 0;
}

// ---- Landing ----

void CHLOGrunt::LandingImpact(float speed)
{
    using namespace gruntmovestep;
    if (speed > 1000.0f) speed = 1000.0f;
    if (speed <= 100.0f) return;
    FVEC3 here;
    GetPosition(&here);
    if (IsPlayerSide()) {
        NoiseEventRequest noise;
        noise.x = here.x;
        noise.y = here.y;
        noise.z = here.z;
        noise.duration = 1000;
        noise.radius = 1500.0f;
        noise.source = this;
        MakeNoise(noise);
    }
    if (const int32_t player = LocalPlayerOf(this); player >= 0) {
        g_localPlayers[player].StartRumble(kLandingRumble, 1.0f);
        // The game's own bank (the interface bank every part of the game shares) holds the thump.
        if (g_pSoundManager != nullptr)
            g_pSoundManager->PlaySound3D(g_pSoundManager->interfaceBank, kLandingSample, &here, 1000.0f, 0, 7);
    }
    const FVEC3 dust{here.x, here.y + 10.0f, here.z};
    const uint32_t duration = static_cast<uint32_t>(speed / 1000.0f * 1000.0f);
    g_dustBursts.Add(dust, duration);
    if (g_pTimerManager != nullptr && g_pTimerManager->HasStorage()) {
        TimerRequest request;
        request.callback = &DustBurstCallback;
        request.interval = 50;
        request.duration = duration;
        request.flags = TF_EXPIRING | TF_NOTSAVED;
        request.parameters[0] = kDustTimerKind;
        request.parameters[1] = static_cast<uint32_t>(kDustSize);
        std::memcpy(&request.extra[0], &dust.x, sizeof(float));
        std::memcpy(&request.extra[1], &dust.y, sizeof(float));
        std::memcpy(&request.extra[2], &dust.z, sizeof(float));
        g_pTimerManager->AddTimer(request);
    }
}

void CHLOGrunt::LeapAlongFacing(float horizontal, float vertical, float yaw)
{
    const FVEC3 f = gruntmovestep::Facing(yaw);
    Probe.SetVelocity(FVEC3{f.x * horizontal, vertical, f.z * horizontal});
    LastLeap[0] = horizontal;
    LastLeap[1] = vertical;
}

// The closed door among the objects the last sweep ran into that stands between the soldier and
// the point he steers to (null: none). A shut door he only leans on while he turns away from it
// is not in his way, or a soldier stopped at a locked door could never leave it. A point on his
// own side of the leaf's closed plane is not beyond the door however near the leaf it lies, as the
// door-link table has it: a doorway marker just before the leaf is reached by its door-free links,
// and a guard whose way home starts there would otherwise be handed the door at every first step.
CHLODoor* CHLOGrunt::DoorInTheWay() const
{
    const int count = Probe.contacts.count < CMovementProbe::kMaxContacts ? Probe.contacts.count : CMovementProbe::kMaxContacts;
    FVEC3 here;
    GetPosition(&here);
    for (int i = 0; i < count; ++i) {
        const CEnvInstance* instance = Probe.contacts.instances[i];
        CHLODoor* door = instance != nullptr ? CHLODoor::AsDoor(instance->owner) : nullptr;
        if (door == nullptr || door->IsClosed() == 0) continue;
        FVEC3 at, facing;
        door->GetPosition(&at);
        AnglesToDirection(door->ClosedRotation, facing);
        const auto across = [&](const FVEC3& p) { return (p.x - at.x) * facing.x + (p.z - at.z) * facing.z; };
        const float mine = across(here);
        const float beyond = mine < 0.0f ? across(Destination) : -across(Destination);
        if (beyond > 0.0f) return door;
    }
    return nullptr;
}

// The first shut (or closing) door on a link of the route within `reach` of the soldier and in
// its view doubled, the route's markers walked up to `reach` ahead; null when there is none.
CHLODoor* CHLOGrunt::ClosedDoorOnRoute(const FVEC3& position, float yaw, float reach) const
{
    if (g_pMarkerManager == nullptr || g_doorLinks.count == 0) return nullptr;
    const uint32_t length = MoveInfo.GetLength();
    const uint32_t current = MoveInfo.GetPosition();
    // The soldier steers past the markers it sees beyond, so the links before the current marker
    // may still lie ahead of it: their doors count by their own distance.
    float walked = 0.0f;
    FVEC3 from = position;
    for (uint32_t i = 0; i + 1 < length; ++i) {
        const uint16_t a = MoveInfo.GetEntry(i);
        const uint16_t b = MoveInfo.GetEntry(i + 1);
        const CRouteMarker* marker = g_pMarkerManager->GetMarker(a);
        if (marker == nullptr) return nullptr;
        // Measured on the ground plane: a marker's height is its leaf's, not the soldier's.
        if (i >= current) {
            walked += std::hypot(marker->position.x - from.x, marker->position.z - from.z);
            from = marker->position;
        }
        if (walked > reach) return nullptr;
        const uint16_t slot = marker->GetLinkIndex(b);
        if (slot == kNoMarker || (marker->links[slot].kind & kMarkerLinkThroughDoor) == 0) continue;
        CHLODoor* door = FindDoorOnLink(a, slot);
        if (door == nullptr || door->IsClosed() == 0) continue;
        FVEC3 middle;
        door->GetApproachPoint(&middle, 1, 1);
        if (std::hypot(middle.x - position.x, middle.z - position.z) <= reach &&
            isInFieldOfView(&position, yaw, &middle, 2.0f * GetFieldOfView()) != 0)
            return door;
    }
    return nullptr;
}

// A route that goes on from one end of a ladder to the other climbs it: 1 when the soldier got on.
// An occupied ladder keeps him queuing for it (RetryLadderMount tries again).
int CHLOGrunt::TakeRouteLadder()
{
    if (g_pMarkerManager == nullptr) return 0;
    const CRouteMarker* here = g_pMarkerManager->GetMarker(MoveInfo.GetCurrentMarker());
    const int32_t nextMarker = MoveInfo.GetNextMarker();
    const CRouteMarker* next = nextMarker >= 0 ? g_pMarkerManager->GetMarker(static_cast<uint32_t>(nextMarker)) : nullptr;
    if (here == nullptr || next == nullptr) return 0;
    const bool up = (here->flags & RMF_LADDERBOTTOM) != 0 && (next->flags & RMF_LADDERTOP) != 0;
    const bool down = (here->flags & RMF_LADDERTOP) != 0 && (next->flags & RMF_LADDERBOTTOM) != 0;
    if (!up && !down) return 0;
    if (FindLadderAction(0) == 0 || FoundLadder < 0) return 0;
    RouteClimbDirection = up ? gruntmovestep::kRuleClimbUp : gruntmovestep::kRuleClimbDown;
    const int32_t end = up ? 0 : 1;
    if (MountLadder(FoundLadder, end) != 0) return 1;
    PendingLadder = FoundLadder;
    PendingLadderEnd = end;
    GruntFlags |= GRUNTF_LADDERWAIT;
    RequestAction(gruntmovestep::kRuleStopTurning);
    SetAction(0, QUEUING);
    return 0;
}

// A closed door in a computer's soldier's way is asked to open. A locked one is not: it stays
// shut for a soldier who walks up to it. One that stays shut, locked or held by something in its
// swing, goes to the soldier's brain, and the soldier holds his place.
void CHLOGrunt::MeetClosedDoor(CHLODoor* door)
{
    if (door == nullptr || door->IsClosed() == 0) return;
    const bool locked = (door->DoorFlags & CHLODoor::kLocked) != 0;
    if (!locked && door->Operate(0, this, 1, CHLODoor::kDefaultSound, 0) != 0) return;
    if (!locked && door->Blocked == 0) return;
    if (Action == HOLD_POSITION) return;
    brain::HandDoorToBrain(*this, door);
    SetAction(1, HOLD_POSITION);
}

void CHLOGrunt::UpdateCrewStep()
{
    switch (MovementState) {
    case 108: case 164: case 191: case 206: case 344: case 117:
        if (Vehicle != nullptr) UpdateLeaving();
        if (Vehicle == nullptr) return;
        break;
    default: break;
    }
    if (Vehicle != nullptr && Vehicle->GetPropulsion() == PROP_BIKE) {
        if (MovementState == 2) SetMovementState(102);
        switch (MovementState) {
        case 101: case 102: case 103: case 105: case 162: case 252: UpdateBikeRider(); break;
        case 149: case 150: UpdateBikeKick(); break;
        default: break;
        }
    }
    // A soldier hung under its seat's node rides with the model; one whose vehicle's model has no
    // seat node keeps to the vehicle's place and heading.
    if (Vehicle == nullptr || Instance == nullptr || Instance->parent == Vehicle->Instance) return;
    FVEC3 at, turn;
    Vehicle->GetPosition(&at);
    Vehicle->GetRotation(&turn);
    SetPosition(&at, 1);
    Probe.position = at;
    SetRotation(&turn);
}

void CHLOGrunt::PushFeatureBeforeStep(CHLOFeature* pushed, int* collidable)
{
    FVEC3 before, facing;
    pushed->GetPosition(&before);
    GetRotation(&facing);
    const float dt = CMovementProbe::StepTime();
    const FVEC3 want = Vec3Scale(Probe.facing, Probe.speed * dt);
    const FVEC3 forward = gruntmovestep::Facing(facing.y);
    const FVEC3 right{forward.z, 0.0f, -forward.x};
    if (Vec3LengthSq(want) > 0.0f) pushed->PushAlongTrack(this, Vec3Dot(want, forward), Vec3Dot(want, right));
    FVEC3 after;
    pushed->GetPosition(&after);
    FVEC3 went = Vec3Sub(after, before);
    went.y = 0.0f;
    const float length = Vec3Length(went);
    if (length > 0.0f && dt > 0.0f) {
        Probe.facing = Vec3Scale(went, 1.0f / length);
        Probe.speed = length / dt;
    } else {
        // The feature is at the end of its track or blocked: the soldier stays behind it.
        Probe.facing = FVEC3{};
        Probe.speed = 0.0f;
        Probe.steering = FVEC3{};
    }
    *collidable = pushed->Instance != nullptr ? pushed->Instance->SetCollidable(0, 1) : 1;
}
