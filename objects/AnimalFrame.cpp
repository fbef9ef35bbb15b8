// The guard dog's frame: its Process, the movement step over the ground, how it carries out its
// unit action, turns, tilts to the slope and turns its head, the guard pattern it keeps at its
// post, and the two steps of the AI scheduler's dog slice.
#include <cmath>

#include "ai/AIPartScope.h"
#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/RandomTables.h"
#include "ai/AIBrain.h"
#include "media/anim/AnimInstance.h"
#include "media/camera/CameraManager.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOManager.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "world/BlastManager.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/NoiseEventManager.h"
#include "world/ProjectileManager.h"
#include "world/WaypointManager.h"

namespace animalframe {

// Times are in milliseconds. For this long after activation Process runs the dog in full, even if
// it counts as out of play.
constexpr uint32_t kActivationGrace = 1000;
constexpr uint32_t kUnseenLimit = 60000;
constexpr uint32_t kBodyRemoval = 5000;
constexpr float kProbeAhead = 50.0f;
constexpr float kBodyHeight = 47.0f;  // the probe sphere's centre above the paws
constexpr float kBodyRadius = 30.0f;
constexpr float kRayReach = 400.0f;
// A height difference between neighbouring ground points, which lie 50 apart, so about 27 degrees
// of slope.
constexpr float kSlopeThreshold = 25.0f;
constexpr float kGroundLoss = 10.0f;
constexpr float kLookSpeed = 200.0f;
constexpr float kProjectileAlarm = 150.0f;
constexpr float kBlockedLimit = 2.0f;
constexpr uint32_t kStuckTime = 2000;
constexpr float kWaypointReach = 150.0f;
constexpr float kQueueRange = 350.0f;
constexpr float kForgetMarkerHeight = 25.0f;
constexpr int32_t kEventWaypointReached = 10;
constexpr uint32_t kGroundQuery = 10240;

// Settles an action: the route search starts again and, unless the dog is stuck, the action
// changes with a fresh time.
void Settle(CHLOAnimal* dog, int32_t action)
{
    dog->RouteSearch.Reset();
    // A stuck dog has to wait out its timer in FollowAction, and settling on the current action
    // keeps its start time. The route search is reset in both cases.
    if (dog->Action == STUCK_WHILST_ROUTING || dog->Action == action) return;
    dog->FacePending = 0;
    dog->ActionTime = GameMilliseconds();
    dog->Action = action;
}

// Moves a value toward a target at the look speed (faster when far, slower near).
float LookStep(float remaining, float scale)
{
    const float distance = std::fabs(remaining);
    // Under 8 degrees the speed falls with the distance, 100 degrees a second at 4 degrees, and
    // meets the full 200 at 8 without a jump. The result has no sign; the caller supplies the
    // direction.
    const float s = distance < 8.0f ? 25.0f * distance : kLookSpeed;
    return s * scale * GameFrameTime();
}

float YawTo(const FVEC3& from, const FVEC3& to)
{
    // Yaw 0 looks along +z and 90 along +x, hence x comes first in the arc tangent.
    return WrapAngle(std::atan2(to.x - from.x, to.z - from.z) * kRadiansToDegrees);
}

}  // namespace animalframe

int CHLOAnimal::IsOutOfPlay() const
{
    // This flag, or being off the ground, keeps the dog in play whatever the later tests say. A
    // falling dog must go on moving until it lands.
    if ((Flags & 0x8) != 0) return 0;
    if (Probe.onGround == 0) return 0;
    // Never drawn counts the same as not drawn for a minute.
    if (HasBeenDrawn() == 0 || GameMilliseconds() - GetLastDrawTime() > animalframe::kUnseenLimit) return 1;
    if (AnimalState == 0 && (Probe.flags & PROBEF_MODECHANGED) == 0) return 1;
    return 0;
}

void CHLOAnimal::RemoveBodyWhenUnseen()
{
    if (Life > 0.0f) return;
    const uint32_t now = GameMilliseconds();
    // Both times must have run out: a dog that died at 10000 and was last drawn at 14000 stays
    // until just after 19000.
    if (now - DeathTime <= animalframe::kBodyRemoval || now - GetLastDrawTime() <= animalframe::kBodyRemoval) return;
    // One very long frame could use up the time on its own, so frames are counted as well.
    if (FramesSinceDrawn() < 2) return;
    Activate(0);
}

// Runs the dog's frame in a fixed order: the unit's own work, movement, animation, then senses and
// alertness. Both the unit's work and the body's removal can switch the dog off, so the active
// flag is tested after them.
void CHLOAnimal::Process()
{
    CHLOUnit::Process();
    RemoveBodyWhenUnseen();
    if ((Flags & HLOF_ACTIVE) == 0) return;
    // A seized unit named by a save is found once every object exists again.
    if (RestoredVictimId != -1) {
        CHLO* victim = g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(RestoredVictimId) : nullptr;
        // Cleared whether or not the unit is found, so a save's id is looked up once and not every
        // frame.
        RestoredVictimId = -1;
        if (victim != nullptr && victim->IsUnit()) CHLOUnit::Seize(static_cast<CHLOUnit*>(victim));
    }
    // Asked before and again after the movement, because the step can change whether the dog is on
    // the ground and what state it is in.
    auto skip = [this]() {
        return Probe.onGround != 0 && GameMilliseconds() - ActivationTime >= animalframe::kActivationGrace && IsOutOfPlay() != 0;
    };
    if (skip()) {
        Probe.StampTime();
        return;
    }
    MovementStep();
    if (SeizedUnit != nullptr) {
        if (SeizedUnit->Life > 0.0f) {
            CAnimInstance* own = GetAnimInstance();
            // The dog takes over its victim's frame on layer 0 so that the two animations stay in
            // step. The flag is tested first because the cast below is right for animated
            // instances alone.
            if (own != nullptr && SeizedUnit->Instance != nullptr &&
                (SeizedUnit->Instance->stateFlags & INSTS_ANIMATED) != 0)
                own->SetLayerFrame(0, static_cast<CAnimInstance*>(SeizedUnit->Instance)->GetLayerFrame(0));
        } else {
            CallOff(0);
        }
    }
    if (CAnimInstance* anim = GetAnimInstance()) anim->Animate();
    if (!skip()) {
        CheckProjectileAlert();
        ProcessTail();
    }
}

void CHLOAnimal::ProcessTail()
{
    UpdateRecognition();
    UpdateLook();
    ForgetStaleNoise();
    if (HasMoved()) UpdateRegion();
    // Looking, noise and region are kept up for a dead dog or one without AI; alertness is not.
    if (AIEnabled == 0 || Life <= 0.0f) return;
    // The dog's alertness from what it sees.
    const CAIPartScope aiPart;
    const uint32_t now = GameMilliseconds();
    // A target in view raises a passive dog to ALERT at once, and to ALARMED when 7 seconds have
    // passed since its alertness last rose.
    if (GetFirstSeenTarget() != nullptr) {
        if (Alertness <= PASSIVE) SetAlertness(ALERT, 0);
        else if (Alertness < ALARMED && now - AlertnessRiseTime > 7000) SetAlertness(ALARMED, 0);
    } else if (now - AlertnessFallTime > 10000 && now - LastSawEnemyTime > 10000 && Alertness > MinAlertness) {
        // With no target in view, it sinks when both the last fall and the last sight of an enemy
        // are over 10 seconds old, and not once it is down to MinAlertness.
        LowerAlertness();
    }
}

void CHLOAnimal::CheckProjectileAlert()
{
    if (IsPlayerSide() || IsAIActive() == 0 || (UnitStateFlags & UNITF_IGNOREDISTRACTIONS) != 0) return;
    if (g_pProjectileManager == nullptr) return;
    FVEC3 head;
    // The alarm sphere is centred on the head; without that joint there is nothing to test.
    if (!GetJointPosition(kUnitHeadJoint, &head)) return;
    BSPHERE sphere;
    sphere.centre = head;
    sphere.radius = animalframe::kProjectileAlarm;
    CProjectile* found = nullptr;
    if (!g_pProjectileManager->FindProjectileInSphere(sphere, this, &found)) return;
    if (Alertness != ALERT) SetAlertness(ALERT, 0);
    if (CanMove() && IsOtherSide()) {
        // Whoever fired is not looked up: the first local player controlling a unit becomes the
        // one to follow.
        for (const CLocalPlayer& player : g_localPlayers) {
            if (player.controlledUnit != nullptr && player.controlledUnit->IsUnit()) {
                FollowTarget = static_cast<CHLOUnit*>(player.controlledUnit);
                break;
            }
        }
    }
}

// Moves the dog for one frame. Rules and the action first settle speed and yaw, the ground gives
// the pitch, the probe then moves by them, and its position is copied back to the model. The
// angles are written after that, and the skeleton is evaluated last.
void CHLOAnimal::MovementStep()
{
    FVEC3 position, rotation;
    GetPosition(&position);
    GetRotation(&rotation);
    const AnimalStateInfo* info = &AnimalStateTable[AnimalState];
    ApplyAutomaticRules();
    // The rules can change AnimalState, so the table entry is fetched again here and once more
    // after FollowAction.
    info = &AnimalStateTable[AnimalState];
    UpdateMoveSpeed(info->Acceleration);

    if (Probe.onGround == 0 && Probe.heightAboveGround > animalframe::kForgetMarkerHeight) MoveInfo.ClearNearestMarker();
    // True for a landing: the probe is on the ground but began off it.
    if (Probe.IsOnGround() && (Probe.flags & PROBEF_STARTEDOFFGROUND) != 0) {
        if (LandingMarker != 0 && IsInState(1) == 0) {
            // A dog that leapt at its target keeps its course; any other routes again.
            if (LandingTarget != 1) RouteAfterLanding();
            LandingTarget = 0;
        }
        LandingMarker = 0;
    }
    // Clears a marker of 1 for a dog that is on the ground without the landing above having been
    // seen.
    if (Probe.IsOnGround() && LandingMarker == 1) LandingMarker = 0;

    float yaw = rotation.y;
    FollowAction(&yaw);
    rotation.y = yaw;
    info = &AnimalStateTable[AnimalState];

    FVEC3 direction{};
    float speed = 0.0f;
    // Off the ground, direction and speed stay zero, so the dog's action cannot drive it through
    // the air.
    if (Probe.IsOnGround() && CurrentSpeed > 0.0f) {
        // MoveYaw turns the movement away from the facing: a dog facing 90 with a MoveYaw of 180
        // moves toward 270.
        AnglesToDirection(FVEC3{rotation.x, rotation.y + info->MoveYaw, rotation.z}, direction);
        speed = CurrentSpeed;
    }

    // The probe: one sphere for the walk.
    Probe.sphereCount = 1;
    // With its centre at 47 and a radius of 30, the sphere's lowest point is 17 above the paws.
    Probe.SetSphere(0, FVEC3{0, animalframe::kBodyHeight, 0}, animalframe::kBodyRadius);
    // The probe keeps its own position unless the dog has been placed more than 1 unit away from
    // it. A probe without a zone is on its first use and starts on the ground.
    if (Probe.zone == nullptr || Vec3LengthSq(Vec3Sub(Probe.position, position)) > 1.0f) {
        if (Probe.zone == nullptr) Probe.onGround = 1;
        Probe.position = position;
        if (ParentInstance != nullptr) Probe.zone = ParentInstance;
    }
    Probe.facing = direction;
    Probe.speed = speed;
    // Has to come before the probe's move, since it can take the dog off the ground.
    UpdateGroundPitch();
    Probe.SetCollisionMode(1);
    FVEC3 apart{};
    float strength = 0.0f;
    ComputeSeparation(&apart, &strength);
    FVEC3 push{};
    float speedChange = 0.0f;
    GetGroupSteering(&push, &speedChange);
    Probe.steering = Vec3Add(Vec3Scale(apart, strength), push);
    // The group may slow a walking dog to a stop but not into reverse: 100 with a change of -120
    // gives 0. A standing dog is not set moving by it.
    if (speed > 0.0f) Probe.speed = speed + speedChange > 0.0f ? speed + speedChange : 0.0f;
    // The dog's own model is no obstacle to its probe.
    if (Instance != nullptr && g_pEnvironment != nullptr) {
        const int own = Instance->SetCollidable(0, 1);
        Probe.Move(Instance, nullptr, this, 0x10, nullptr);
        Instance->SetCollidable(own, 1);
    }
    if (Probe.onGround != 0) UnitStateFlags |= UNITF_DOG_ONGROUND;
    else UnitStateFlags &= ~UNITF_DOG_ONGROUND;
    FallTime = static_cast<int32_t>(Probe.landingTime);
    FallSpeed = -Probe.verticalSpeed;
    FallHeight = Probe.heightAboveGround;
    // Standing on another instance makes that one the dog's parent and its light source.
    if (Probe.groundInstance != nullptr && Probe.groundInstance != ParentInstance) {
        SetParentInstance(Probe.groundInstance);
        SetLightSource(Probe.groundInstance);
    }

    const FVEC3 after = Probe.position;
    if (Instance != nullptr) Instance->SetPosition(after, 1);
    const float wanted = speed * CMovementProbe::StepTime();
    const float moved = Vec3Length(Vec3Sub(after, position));
    // Blocked means covering under a quarter of the intended way: 0.9 where 4 was wanted. Intended
    // steps of half a unit or less are too short to judge.
    const bool blocked = wanted > 0.5f && moved < wanted * 0.25f && Probe.IsOnGround() != 0;
    // One unblocked frame starts the count again, so only unbroken blocking adds up to the limit.
    BlockedTime = blocked ? BlockedTime + GameFrameTime() : 0.0f;
    if (IsLocallyControlled() == 0 && BlockedTime > animalframe::kBlockedLimit) {
        RouteSearch.Reset();
        // A dog that is already stuck keeps its start time; renewing it would put off its recovery
        // in FollowAction.
        if (Action != STUCK_WHILST_ROUTING) {
            FacePending = 0;
            Action = STUCK_WHILST_ROUTING;
            ActionTime = GameMilliseconds();
        }
        MoveInfo.ResetProgress();
        MoveInfo.ClearNearestMarker();
        ApplyRule(4);
        BlockedTime = 0.0f;
    }

    // Angles kept in [0, 360): a wrap of a tiny negative value rounds to 360 in floats.
    auto wrap = [](float degrees) {
        const float w = WrapAngle(degrees);
        return w >= 360.0f ? 0.0f : w;
    };
    rotation.x = wrap(GroundPitch);
    rotation.y = wrap(rotation.y);
    rotation.z = wrap(GroundRoll);
    SetRotation(&rotation);

    // In this state the dog is laid exactly on the unit it holds, replacing the position and
    // angles worked out above.
    if (AnimalState == 15 && SeizedUnit != nullptr) {
        FVEC3 at, turn;
        SeizedUnit->GetPosition(&at);
        SeizedUnit->GetRotation(&turn);
        SetPosition(&at, 1);
        SetRotation(&turn);
    }
    // Evaluated after the last change of position, so the joints match where the dog ends up.
    if (CAnimInstance* anim = GetAnimInstance()) anim->EvaluateSkeleton(0);
}

// Carries out the current action by turning the yaw passed in. The dog's stored rotation is not
// written here: MovementStep applies the yaw after its own move.
void CHLOAnimal::FollowAction(float* yaw)
{
    const CAIPartScope aiPart;
    SteeringAngle = 0.0f;
    FVEC3 here;
    GetPosition(&here);
    switch (Action) {
    case FOLLOW_WAYPOINTS:
    case FOLLOW_ROUTE: {
        // The dog waits while a wait time is set, or while it follows a route that is not ready.
        const bool waiting = WaitUntil != 0 || (Action == FOLLOW_ROUTE && MoveInfo.GetStatus() != MOVE_HAS_ROUTE);
        if (waiting) {
            ApplyRule(4);
            if (MoveMode == 2) ApplyRule(5);
            if (WaypointRoutePending != 0) {
                // Cleared before the waypoint is handled, so one request is acted on once.
                WaypointRoutePending = 0;
                const FVEC3* at = g_pWaypointManager != nullptr && Waypoint >= 0
                                      ? g_pWaypointManager->GetPosition(Waypoint)
                                      : nullptr;
                if (Waypoint == -1 || at == nullptr) {
                    animalframe::Settle(this, HOLD_POSITION);
                    SetWaypoint(-1);
                } else if (Vec3Length(Vec3Sub(*at, here)) > animalframe::kWaypointReach) {
                    // Farther than 150 from the waypoint, it still has to be walked to. Within
                    // that it counts as reached: the level is told, and the dog goes on to the
                    // next waypoint or, after the last, holds its position.
                    RouteToWaypoint();
                } else {
                    TellLevel(animalframe::kEventWaypointReached, {ID, Waypoint});
                    if (g_pWaypointManager->GetNextWaypoint(Waypoint) >= 0) {
                        AdvanceWaypoint();
                        animalframe::Settle(this, FOLLOW_WAYPOINTS);
                    } else {
                        animalframe::Settle(this, HOLD_POSITION);
                        SetWaypoint(-1);
                    }
                }
            }
            // Checked after the waypoint step, which may just have asked for a route.
            if (Action == FOLLOW_ROUTE && MoveInfo.GetStatus() == MOVE_HAS_NO_ROUTE) animalframe::Settle(this, HOLD_POSITION);
        } else {
            FVEC3 rotation;
            GetRotation(&rotation);
            rotation.y = *yaw;
            const float turned = TurnTowardsDestination(&here, yaw);
            // A quarter of the turn goes into the steering angle, 5 for a turn of 20.
            SteeringAngle = turned * 0.25f;
            rotation.y = *yaw;
            UpdateWaypointFollowing(&here, turned, &rotation);
        }
        // Tested for waiting and walking dogs alike, so queuing can replace whatever action was
        // chosen above.
        if (IsWayAheadBlocked(animalframe::kQueueRange)) animalframe::Settle(this, QUEUING);
        break;
    }
    case HOLD_POSITION: ApplyRule(4); break;
    case ROUTE_SCANNING:
        // The marker scan itself runs in the unit's movement orders.
        ApplyRule(4);
        // A dog standing still to scan must not build up blocked time and be declared stuck.
        BlockedTime = 0.0f;
        break;
    case WAITING_FOR_ROUTER: {
        ApplyRule(4);
        // A copy, so that MoveTo cannot alter the order while reading it.
        const FVEC3 order = Destination;
        MoveTo(&order, 0xFFFF, 0);
        break;
    }
    case STUCK_WHILST_ROUTING:
        if (GameMilliseconds() - ActionTime < animalframe::kStuckTime) {
            // The unit's movement orders back it off meanwhile.
            ApplyRule(4);
        } else {
            RouteSearch.Reset();
            FacePending = 0;
            ActionTime = GameMilliseconds();
            // Written directly, because Settle refuses to take a dog out of the stuck state.
            Action = HOLD_POSITION;
            MoveInfo.ClearNearestMarker();
            MoveInfo.ResetProgress();
            // Kept across MoveTo, so the new order cannot lose or add a waypoint request.
            const int32_t pending = WaypointRoutePending;
            const FVEC3 order = Destination;
            MoveTo(&order, 0xFFFF, 0);
            WaypointRoutePending = pending;
        }
        break;
    case ROUTING_RANDOM_DIR: break;  // the unit's movement orders pick the direction
    case TURN_ON_SPOT_TO_FACE_TARGET: {
        ApplyRule(4);
        FVEC3 target;
        const NoiseEvent* noise = GetHeardNoise();
        // The first that exists is faced: the primary target, the unit being followed, a noise
        // from another player, and failing these the base heading.
        if (PrimaryTarget != nullptr) {
            PrimaryTarget->GetPosition(&target);
            TurnTowards(target, yaw, 0);
        } else if (FollowTarget != nullptr) {
            FollowTarget->GetPosition(&target);
            TurnTowards(target, yaw, 0);
        } else if (noise != nullptr && noise->source != nullptr && noise->source->Player != Player) {
            TurnTowards(noise->position, yaw, 0);
        } else {
            TurnToYaw(BaseRotation.y, yaw, 0);
        }
        break;
    }
    case TURN_ON_SPOT_TO_FACE_NOISE: {
        if (HasMoved()) ApplyRule(4);
        const NoiseEvent* noise = GetHeardNoise();
        if (noise == nullptr) ApplyRule(4);
        else TurnTowards(noise->position, yaw, 0);
        break;
    }
    case TURN_ON_SPOT_TO_FACE_POSITION:
        if (HasMoved()) ApplyRule(4);
        if (FacePending == 1) {
            // The turn reports 1 once it is within a degree, and then the request is dropped. A
            // FaceValue of 1 turns at double rate.
            if (TurnTowards(FacePosition, yaw, FaceValue == 1 ? 1 : 0)) {
                FacePending = 0;
                animalframe::Settle(this, HOLD_POSITION);
            }
        } else {
            ApplyRule(4);
        }
        break;
    case TURN_ON_SPOT_TO_BASE_ROTATION:
        if (HasMoved()) ApplyRule(4);
        if (TurnToYaw(BaseRotation.y, yaw, 0)) animalframe::Settle(this, HOLD_POSITION);
        break;
    case QUEUING:
        if (IsWayAheadBlocked(animalframe::kQueueRange)) {
            ApplyRule(4);
        } else {
            // The way is clear, so the dog goes back to its route, with the route's current
            // waypoint as its destination if it has one.
            RouteSearch.Reset();
            if (Action != STUCK_WHILST_ROUTING) {
                FacePending = 0;
                if (IsLocallyControlled() == 0 && MoveInfo.GetStatus() == MOVE_HAS_ROUTE &&
                    MoveInfo.GetWaypoint() != nullptr) {
                    const FVEC3 steering = *MoveInfo.GetWaypoint();
                    SetDestination(&steering);
                    DestinationKind = 2;
                }
                Action = FOLLOW_ROUTE;
                ActionTime = GameMilliseconds();
            }
        }
        break;
    default: break;
    }
}

int CHLOAnimal::TurnTowards(const FVEC3& target, float* yaw, int fast)
{
    FVEC3 here;
    GetPosition(&here);
    return TurnToYaw(animalframe::YawTo(here, target), yaw, fast);
}

// Turns the yaw toward a heading by at most this frame's share of the turn rate: 90 degrees a
// second over a thirtieth of a second is 3 degrees. Returns 1 once within a degree; a 0 may also
// mean that the current state forbids the turn.
int CHLOAnimal::TurnToYaw(float targetYaw, float* yaw, int fast)
{
    const AnimalStateInfo& info = AnimalStateTable[AnimalState];
    float rate = info.TurnRate;
    const float d = AngleDifference(*yaw, targetYaw);
    if (std::fabs(d) <= 1.0f) {
        ApplyRule(4);
        return 1;
    }
    if (info.TurnLimit == 3) return 0;
    // The difference is positive when the yaw has to grow. Limit 1 lets it only shrink, limit 2
    // only grow, and limit 3 allows neither.
    if (info.TurnLimit == 1 && d >= 0.0f) return 0;
    if (info.TurnLimit == 2 && d < 0.0f) return 0;
    // A dog with someone to follow and no primary target turns at double rate, as if fast had been
    // asked for.
    if (fast == 1 || (PrimaryTarget == nullptr && FollowTarget != nullptr)) rate *= 2.0f;
    *yaw = ApproachAngle(*yaw, targetYaw, rate * GameFrameTime(), 1.0f, 1);
    return 0;
}

// Finds the ground 50 ahead of the dog, under it and 50 behind, and tilts the dog along the line
// between two of these points. The same heights decide whether it has lost the ground.
void CHLOAnimal::UpdateGroundPitch()
{
    // A dog holding a unit stays level and skips the test for lost ground.
    if (SeizedUnit != nullptr || g_pEnvironment == nullptr) {
        GroundPitch = 0.0f;
        GroundRoll = 0.0f;
        return;
    }
    FVEC3 here, rotation;
    GetPosition(&here);
    GetRotation(&rotation);
    const float yawRad = rotation.y * kDegreesToRadians;
    const float offsets[3] = {animalframe::kProbeAhead, 0.0f, -animalframe::kProbeAhead};
    FVEC3 points[3];
    bool found[3] = {};
    // The rays start inside the dog's own body, so its model is made uncollidable while they are
    // cast.
    const int own = Instance != nullptr ? Instance->SetCollidable(0, 1) : 1;
    CEnvInstance* root = Probe.zone != nullptr ? Probe.zone->GetRoot() : nullptr;
    const FVEC3 body{here.x, here.y + animalframe::kBodyHeight, here.z};
    for (int i = 0; i < 3; ++i) {
        // Ahead lies along the dog's facing.
        points[i] = FVEC3{here.x + std::sin(yawRad) * offsets[i], here.y, here.z + std::cos(yawRad) * offsets[i]};
        // A point through a doorway lies in the next zone: a vertical ray in the dog's own zone
        // would miss the floor beyond the door, or meet that zone's roof over it.
        CEnvInstance* zone = Probe.zone;
        if (i != 1 && root != nullptr)
            zone = g_pEnvironment->GetZoneAfterMove(root, body, FVEC3{points[i].x, body.y, points[i].z});
        // The ray starts at the top of the dog's body, not higher: a lintel, a roof or a crate
        // stacked overhead is no ground to walk on, and taken as ground it tilted the dog's walk
        // steeply into the floor.
        _HITINFO hit;
        const FVEC3 top{points[i].x, here.y + animalframe::kBodyHeight + animalframe::kBodyRadius, points[i].z};
        const FVEC3 bottom{points[i].x, here.y - animalframe::kRayReach, points[i].z};
        if (g_pEnvironment->CastRayThroughZones(zone, top, bottom, hit, animalframe::kGroundQuery, nullptr) != 0) {
            points[i].y = hit.GetWorldPoint().y;
            found[i] = true;
        } else {
            // A miss counts as ground 400 below, which makes it a drop in the tests at the end.
            points[i].y = here.y - animalframe::kRayReach;
        }
    }
    if (Instance != nullptr) Instance->SetCollidable(own, 1);
    // The rise from the middle to the front, and below it the rise from the back to the middle.
    const float h = points[0].y - points[1].y;
    const float k = points[1].y - points[2].y;
    const FVEC3* from = &points[2];
    const FVEC3* to = &points[0];
    if (std::fabs(h) > animalframe::kSlopeThreshold || std::fabs(k) > animalframe::kSlopeThreshold) {
        // On a steep change one half is used instead of the whole line. With 40 ahead and 0
        // behind, the back half keeps the dog level before a step; with 0 ahead and 30 behind, the
        // front half levels it at the top. With 30 and 28 the whole line is used.
        if (h > 2.0f * k) {
            from = &points[2];
            to = &points[1];
        } else if (2.0f * h < k) {
            from = &points[1];
            to = &points[0];
        }
    }
    FVEC3 slope = Vec3Sub(*to, *from);
    const float length = Vec3Length(slope);
    if (length > 0.0f) {
        slope = Vec3Scale(slope, 1.0f / length);
        // Uphill is negative: a rise of half the length gives 60 - 90 = -30 degrees. The clamp
        // keeps rounding from pushing the value outside the arc cosine's range.
        GroundPitch = std::acos(std::fmax(-1.0f, std::fmin(1.0f, slope.y))) * kRadiansToDegrees - 90.0f;
        // Level ground keeps the dog level (the arc cosine leaves a few millionths of a degree).
        if (std::fabs(GroundPitch) < 0.01f) GroundPitch = 0.0f;
    }
    GroundRoll = 0.0f;
    (void)found;
    // It takes two neighbouring points more than 10 below the paws to lose the ground, so a front
    // or back end alone over an edge does not start a fall.
    const bool dropA = here.y - points[0].y > animalframe::kGroundLoss && here.y - points[1].y > animalframe::kGroundLoss;
    const bool dropB = here.y - points[1].y > animalframe::kGroundLoss && here.y - points[2].y > animalframe::kGroundLoss;
    if (dropA || dropB) Probe.onGround = 0;
}

void CHLOAnimal::UpdateLook()
{
    // Dogs of the other side turn the torso at half speed, and the head slows to a quarter once no
    // enemy has been seen for 10 seconds.
    const float torsoScale = IsOtherSide() ? 0.5f : 1.0f;
    const float headScale = GameMilliseconds() - LastSawEnemyTime > 10000 ? 0.25f : 1.0f;
    // The torso moves as a point in the plane of yaw and pitch.
    const FVEC3 toTorso{DesiredTorsoRotation.x - TorsoRotation.x,
                        AngleDifference(TorsoRotation.y, DesiredTorsoRotation.y), 0.0f};
    // Yaw and pitch move along one straight line and so arrive together: with 30 of pitch and 40
    // of yaw left the distance is 50, and a step of 10 moves them by 6 and 8.
    const float remaining = std::sqrt(toTorso.x * toTorso.x + toTorso.y * toTorso.y);
    if (remaining > 0.0f) {
        // Capped at the distance left, so a long frame cannot overshoot the target.
        const float step = std::fmin(animalframe::LookStep(remaining, torsoScale), remaining);
        TorsoRotation.x += toTorso.x / remaining * step;
        TorsoRotation.y = WrapAngle(TorsoRotation.y + toTorso.y / remaining * step);
    }
    TorsoRotation.z = ApproachAngle(TorsoRotation.z, DesiredTorsoRotation.z,
                                    animalframe::LookStep(AngleDifference(TorsoRotation.z, DesiredTorsoRotation.z), torsoScale),
                                    0.0f, 1);
    HeadRotation.y = ApproachAngle(HeadRotation.y, DesiredHeadRotation.y,
                                   animalframe::LookStep(AngleDifference(HeadRotation.y, DesiredHeadRotation.y), headScale), 0.0f, 1);
    HeadRotation.x = ApproachAngle(HeadRotation.x, DesiredHeadRotation.x,
                                   animalframe::LookStep(AngleDifference(HeadRotation.x, DesiredHeadRotation.x), headScale), 0.0f, 1);
    HeadRotation.z = 0.0f;
    // The nodes take pitch with the opposite sign. Entry 0 is the head and entry 1 the torso.
    NodeOverrides[0].rotation = FVEC3{-HeadRotation.x, HeadRotation.y, 0.0f};
    NodeOverrides[1].rotation = FVEC3{-TorsoRotation.x, TorsoRotation.y, TorsoRotation.z};
    NodeOverrides[0].flag = NodeOverrides[1].flag = 1;
}

void CHLOAnimal::UpdateGuardPattern()
{
    if ((UnitStateFlags & UNITF_GUARDPATTERN) == 0) return;
    // A dog busy with any other action is left to it; the pattern goes on when it holds its
    // position again.
    if (Action != HOLD_POSITION && Action != TURN_ON_SPOT_TO_BASE_ROTATION) return;
    const uint32_t now = GameMilliseconds();
    switch (GuardPatternMode) {
    case 1: BaseRotation.y = GuardHeadings[0].yaw; break;
    case 2:
        if (now >= GuardPatternTime) {
            // The first heading's dwell is the fixed part of the wait, and a random part scaled by
            // the second's is added. The new yaw is likewise picked from the first heading toward
            // the second.
            GuardPatternTime = now + static_cast<uint32_t>(GuardHeadings[0].dwell) +
                               static_cast<uint32_t>(RandFloat(static_cast<float>(GuardHeadings[1].dwell)));
            BaseRotation.y = WrapAngle(GuardHeadings[0].yaw +
                                       RandFloat(GuardHeadings[1].yaw - GuardHeadings[0].yaw));
        }
        break;
    case 3:
        if (now >= GuardPatternTime) {
            // Steps through the four headings and from 3 back to 0. The time set below is the
            // dwell of the heading just chosen.
            GuardHeadingIndex = (GuardHeadingIndex + 1) & 3;
            BaseRotation.y = GuardHeadings[GuardHeadingIndex].yaw;
            GuardPatternTime = now + static_cast<uint32_t>(GuardHeadings[GuardHeadingIndex].dwell);
        }
        break;
    default: return;
    }
    // Asked for on each pass: FollowAction returns the dog to holding once it is within a degree,
    // and a changed heading is picked up here.
    animalframe::Settle(this, TURN_ON_SPOT_TO_BASE_ROTATION);
}

void CHLOAnimal::UpdateSliceState()
{
    // Impact damage gathered since the last slice is dealt in one go and then cleared, so that it
    // is not dealt again.
    if (PendingImpact != 0.0f) {
        CHLOUnit* by = ImpactingUnit;
        TakeDamage(PendingImpact, by, 1);
        if (by != nullptr && by->Type == HLOT_SOLDIER) by->StampWeaponUse();
        PendingImpact = 0.0f;
        ImpactingUnit = nullptr;
    }
    UpdateAIMovementMode();
    FindNearestEnemy();
    // Comes after the damage, so a dog killed by it is reset within the same slice.
    if (Life <= 0.0f && RespawnOnDeath != 0) Reset();
}

void CHLOAnimal::UpdateSliceSenses()
{
    Visibility = std::fmax(0.0f, std::fmin(1.0f, Visibility));
    if (g_pNoiseEventManager != nullptr) g_pNoiseEventManager->NotifyListener(this);
    if (g_pBlastManager != nullptr) g_pBlastManager->DamageUnit(this, nullptr);
    CheckFlee();
    if ((UnitStateFlags & UNITF_GUARDPATTERN) != 0) UpdateGuardPattern();
    Probe.flags |= PROBEF_FORGETTRIANGLE;
}

// Runs the dog's whole AI slice. Damage, noises and blasts are handled even when it is out of play
// or its AI is suspended; only thinking, perception and targeting are left out. The brain thinks
// before perception runs, so it works from what the previous slice perceived.
void CHLOAnimal::SliceUpdate()
{
    UpdateSliceState();
    if (IsOutOfPlay() == 0 && IsAISuspended() == 0) {
        if (Brain != nullptr) Brain->Think();
        UpdatePerception();
        UpdateTargeting();
    }
    UpdateSliceSenses();
}
