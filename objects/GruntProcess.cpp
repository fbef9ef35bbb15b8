// The soldier's frame, in its fixed order, and the steps of it that later issues build (each
// reports itself pending once per load and does nothing).
#include <cmath>

#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "Core/RandomTables.h"
#include "Core/ServiceTrace.h"
#include "ai/nav/MovementObserver.h"
#include "dynamics/RagDollDynObject.h"
#include "media/anim/AnimInstance.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOWeapon.h"
#include "objects/HLOVehicle.h"
#include "objects/Stats.h"
#include "player/ControlAxes.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/WaypointManager.h"

namespace gruntprocess {

constexpr uint32_t kGetUpTime = 4000;
// How long a disturbed body counts as unsettled before it is judged again.
constexpr uint32_t kSettleTime = 2000;
constexpr uint32_t kSearchTime = 15000;
constexpr int32_t kFaceDownGetUp = 152;
constexpr int32_t kFaceUpGetUp = 153;
constexpr int32_t kStrangleHoldState = 142;
// The level hears that a dog has savaged the soldier it holds.
constexpr int kEventSavaged = 60;
// The brain's attack and assault behaviours, during which a shot passing over changes nothing.
constexpr int32_t kBehaviourAttack = 31;
constexpr int32_t kBehaviourAssault = 32;
constexpr int32_t kBikePropulsion = 11;
// The unit's rule of walking on toward its order.
constexpr int32_t kRuleWalkOn = 28;
constexpr float kRadiansToDegrees = 57.29577951f;
constexpr float kCrushSphereRadius = 35.0f;
constexpr float kCrushSweep = 125.0f;
constexpr uint32_t kCrushQueryMask = 0x71;
// The peeks of a change of posture: the prone rolls and look over, the upright looks.
constexpr int32_t kRuleRollRight = 327;
constexpr int32_t kRuleRollLeft = 328;
constexpr int32_t kRuleProneLookOver = 329;
constexpr int32_t kUpperProneLookOver = 31;
constexpr int32_t kUpperLookOver = 30;
constexpr int32_t kUpperLookRight = 29;
constexpr int32_t kUpperLookLeft = 28;

// A vehicle whose statistics give the bike propulsion: a soldier under a bike is not crushed.
bool IsVehicleBike(const CHLO* vehicle)
{
    const StatHead* stat = vehicle->Stat;
    if (stat == nullptr || stat->type != STAT_MACHINE) return false;
    const BaseVehicleStat* base = static_cast<const VehicleStat*>(stat)->baseStat;
    return base != nullptr && base->propulsion != nullptr && base->propulsion->kind == kBikePropulsion;
}

// A local player's soldier on his feet again: the camera follows him with his own view.
void FollowAgain(CHLOGrunt* soldier)
{
    const int32_t player = LocalPlayerOf(soldier);
    if (player < 0 || g_localPlayers[player].camera == nullptr) return;
    g_localPlayers[player].camera->FollowSoldierAgain();
}

}  // namespace gruntprocess

void CHLOGrunt::Process()
{
    using namespace gruntprocess;
    CAnimInstance* anim = GetAnimInstance();
    const uint32_t now = GameMilliseconds();

    // 1. The unit's own frame, then the end of speech and the face.
    CHLOUnit::Process();
    SpeechEndCheck();
    FaceUpdate();
    // 2. Waking from an AI suspension.
    if ((GruntFlags2 & GRUNTF2_AISUSPENDED) != 0 && Life > 0.0f) {
        if (IsAIPaused()) {
            StartMovementStateAnim(MovementState, 1);
        } else {
            GruntFlags2 &= ~GRUNTF2_AISUSPENDED;
            ReactToUnit(this, 0xFFFF);
            RequestAction(RULE_WAKE_FROM_SUSPENSION);
            SearchUntil = now + kSearchTime;
        }
    }
    // 3. A strangled soldier keeps in step with its strangler.
    if (Strangler != nullptr && anim != nullptr && Strangler->GetAnimInstance() != nullptr &&
        StateRow().PlayMode != 5 && Strangler->StateRow().PlayMode != 5)
        anim->SetLayerFrame(0, Strangler->GetAnimInstance()->GetLayerFrame(0));
    // 4. Getting up after a knock-down (or being crushed under a vehicle).
    ProcessKnockDown();
    // 5, 6. The dead body's rest and its removal out of view.
    if (Life == 0.0f && HeldProp != nullptr && CanRagDollRest()) TakeOverRagDollPose();
    RemoveDeadOutOfView();
    PlayIdleFidget();
    // 7. A strangle hold or a dog's hold.
    if (Strangler != nullptr && (GruntFlags & GRUNTF_DRAGGING) == 0 && Strangler->MovementState == kStrangleHoldState) {
        const float dt = GameFrameTime() < 0.05f ? GameFrameTime() : 0.05f;
        const StatHead* stat = Stat;
        const float recovery = stat != nullptr && stat->type == STAT_HUMAN &&
                                       static_cast<const HumanStat*>(stat)->baseStat != nullptr
                                   ? static_cast<const HumanStat*>(stat)->baseStat->recovery
                                   : 0.0f;
        Life += dt * recovery;
        if (Life > StrangleCap) {
            Life = StrangleCap;
            BreakStrangleHold();
        }
    } else if (SeizedBy != nullptr) {
        HoldSavagedSoldier();
    }
    // 8. A player-side soldier forgets a remembered enemy that is gone.
    if (IsPlayerSide() && RememberedAttacker != nullptr &&
        (RememberedAttacker->Life <= 0.0f || (RememberedAttacker->Flags & HLOF_ACTIVE) == 0 ||
         IsFriendlyTo(RememberedAttacker, this)))
        RememberedAttacker = nullptr;
    // 9. A locally controlled soldier with a target but no look input looks ahead.
    const int32_t player = LocalPlayerOf(this);
    if (player >= 0) {
        const LocalPlayerAxes axes = GetControlAxis(player);
        if (PrimaryTarget != nullptr && axes.lookX == 0 && axes.lookY == 0) DesiredHeadRotation = FVEC3{};
    }
    // 10. Leaving a vehicle on request.
    if ((GruntFlags2 & GRUNTF2_LEAVEVEHICLE) != 0 && MovementState != 191) {
        // At a fixed gun the soldier waits until the gun points ahead again.
        int32_t seat = -1;
        if (Vehicle != nullptr && Vehicle->GetCrewRole(this, &seat) != kCrewRoleNotAboard) {
            const int32_t w = Vehicle->SeatToWeaponIndex(seat);
            const float yaw = w >= 0 && w < kVehicleMaxMounts ? Vehicle->TurretAngles[2 * w].x : 0.0f;
            if (std::fabs(yaw) < 3.0f) ExitVehicle();
        } else {
            ExitVehicle();
        }
    }
    // 11. A change of posture.
    ProcessPostureChange();
    // 12. The controlled time.
    if (player >= 0) ControlledTime += static_cast<uint32_t>(GameFrameTime() * 1000.0f);
    // 13. Far away or at rest: the least of the frame.
    if (CanSkipUpdate()) {
        UpdateBodySettling();
        return;
    }
    // 14. A pending action is asked for again, except while surrendering or helpless.
    const bool helpless = (MovementState >= 136 && MovementState <= 139) || MovementState == 300;
    if (PendingAction != -1 && !helpless) RequestAction(PendingAction);
    // 15. The AI's choice of movement mode, looks, the animation, the movement step, the body
    // and the weapon.
    UpdateAIMovementMode();
    LookControllers();
    // The state's animation starts once after each change; the model's layers then advance with
    // the frame (the environment animates only the instances no object owns).
    if ((UnitStateFlags & UNITF_ANIMSTARTED) == 0) StartMovementStateAnim(MovementState, 0);
    if (anim != nullptr) {
        anim->Animate();
        // The layer's foot events: steps sound, make noise and leave prints and trace marks.
        anim->UpdateAnimEvents();
    }
    MoveStep();
    // The chest breathes with the stamina the movement step used.
    UpdateBreathing();
    UpdateBodySettling();
    WeaponUseStep();
    // 16. Senses.
    const int32_t behaviour = GetCurrentBehaviourType();
    if (behaviour != kBehaviourAttack && behaviour != kBehaviourAssault) CheckProjectileAlert();
    PerceptionStep();
    LineOfSightUpdate();
    // 17. Re-grounding while its window is open.
    if ((GruntFlags & GRUNTF_REGROUND) != 0) {
        RefreshGround(100.0f);
        if (now >= RegroundUntil) GruntFlags &= ~GRUNTF_REGROUND;
    }
    // 18. The scripted speech lines.
    SpeechSchedule();
    // 19. The patrol's waypoint look-ahead.
    KeepWaypointQueue();
    // 20. The instance's matrix.
    if (Instance != nullptr) Instance->RebuildMatrix();
    // 21. A controlled soldier keeps his route position: a scan in progress runs in the unit's own
    // frame; without a nearest route marker one is looked for from here.
    if (player >= 0 && !IsInState(2) && Action != ROUTE_SCANNING && MoveInfo.HasNearestMarker() == 0) ScanFromHere();
    // 22. A held lamp's light.
    ShowLamp();
    // 23. Burning.
    ProcessBurning();
    SpawnBurnFlames();
    // 24. The random start frame.
    ProcessRandomStart();
}

void CHLOGrunt::ProcessKnockDown()
{
    using namespace gruntprocess;
    if ((GruntFlags & GRUNTF_KNOCKEDDOWN) == 0 || Life <= 0.0f) return;
    const bool rested = RagDollAtRest() != 0;
    if (!rested && GameMilliseconds() <= KnockDownTime + kGetUpTime) return;
    if (CanTakeDamage() && Destructible != 0) {
        CHLO* above = FindObjectAbove();
        if (above != nullptr && above->Type == HLOT_VEHICLE && !IsVehicleBike(above)) {
            FollowAgain(this);
            TakeDamage(Life + 1.0f, nullptr, 1);
            GruntFlags &= ~GRUNTF_KNOCKEDDOWN;
            return;
        }
    }
    const int faceDown = RagDollFaceDown();
    SetMovementState(faceDown != 0 ? kFaceDownGetUp : kFaceUpGetUp);
    EventLogLine("grunt", "%d gets up: rag doll %s, face %s, state %d", static_cast<int>(ID),
                 rested ? "at rest" : "not at rest after 4 s", faceDown != 0 ? "down" : "up",
                 static_cast<int>(MovementState));
    StartMovementStateAnim(MovementState, 0);
    ReleaseRagDoll();
    GruntFlags &= ~GRUNTF_KNOCKEDDOWN;
    FollowAgain(this);
}

// A change of posture under a player's control: the camera's peek picks the look of the new
// posture (upright or crouched: looking over, left or right; prone: rolling to a side or looking
// over); crouching or lying down puts a big parcel away.
void CHLOGrunt::ProcessPostureChange()
{
    using namespace gruntprocess;
    const int32_t posture = StateRow().Posture;
    if (posture == LastPosture) return;
    const int32_t player = LocalPlayerOf(this);
    const CPlayerCamera* camera = player >= 0 ? g_localPlayers[player].camera : nullptr;
    if (camera != nullptr) {
        const int32_t peek = camera->peekState;
        if (posture == POSTURE_PRONE) {
            if (peek == PEEK_RIGHT) RequestAction(kRuleRollRight);
            else if (peek == PEEK_LEFT) RequestAction(kRuleRollLeft);
            else if (peek == PEEK_UP && RequestAction(kRuleProneLookOver) != 0) SetUpperBodyState(kUpperProneLookOver);
        } else {
            int32_t look = -1;
            if (peek == PEEK_UP) look = kUpperLookOver;
            else if (peek == PEEK_LEFT) look = kUpperLookRight;
            else if (peek == PEEK_RIGHT) look = kUpperLookLeft;
            if (look >= 0 && CanPeek(peek) != 0) SetUpperBodyState(look);
        }
    }
    if (posture != POSTURE_UPRIGHT && player >= 0 && CurrentItem != nullptr && CurrentItem->Stat != nullptr &&
        CurrentItem->Stat->type == STAT_BIGPARCEL)
        SelectItem(nullptr, 0);
    LastPosture = posture;
}

void CHLOGrunt::ProcessBurning()
{
    if (BurnTime <= 0.0f) return;
    const float dt = GameFrameTime() < BurnTime ? GameFrameTime() : BurnTime;
    BurnIntensity += BurnRate * dt;
    BurnTime -= dt;
    if (BurnTime <= 0.0f) {
        BurnTime = 0.0f;
        BurnRate = 0.0f;
    }
}

void CHLOGrunt::ProcessRandomStart()
{
    CAnimInstance* anim = GetAnimInstance();
    if ((GruntFlags2 & GRUNTF2_RANDOMSTART) == 0 || anim == nullptr || anim->GetLayerFrame(0) != 0.0f) return;
    const float frames = anim->GetLayerFrameCount(0);
    if (frames > 0.0f) anim->SetLayerFrame(0, RandFloatRange(0.0f, frames));
    GruntFlags2 &= ~GRUNTF2_RANDOMSTART;
}

// ---- The steps later issues build ----

void CHLOGrunt::SpeechEndCheck() { UpdateLipSync(); }
void CHLOGrunt::FaceUpdate() { UpdateFaceForState(); }
// At rest: lying on the ground and still (a body just let go still stands, still for a moment).
int CHLOGrunt::RagDollAtRest()
{
    return HeldProp != nullptr && HeldProp->IsOnGround() != 0 && HeldProp->IsAtRest() != 0 ? 1 : 0;
}
void CHLOGrunt::ReleaseRagDoll()
{
    if (HeldProp != nullptr) {
        EndRagDollInPlace();
        GruntFlags2 &= ~GRUNTF2_RAGDOLL;
    }
    HeldProp = nullptr;
    HeldPropId = -1;
    UpdateStruckByVehicles();
}
void CHLOGrunt::BreakStrangleHold() { BreakStrangleHoldNow(); }
// A dog's hold: its life is the savaging meter, filled at the dog's savage rate (the statistics
// row's strength column, as a soldier's strength is his strangle squeeze). A full meter tells the
// level (event 60) and ends the attack; until then the soldier is kept on the dog.
void CHLOGrunt::HoldSavagedSoldier()
{
    using namespace gruntprocess;
    CHLOAnimal* const dog = CHLOAnimal::AsAnimal(SeizedBy);
    if (dog == nullptr) return;
    const AnimalStat* const stat =
        dog->Stat != nullptr && dog->Stat->type == STAT_ANIMAL ? static_cast<const AnimalStat*>(dog->Stat) : nullptr;
    const float rate = stat != nullptr ? static_cast<float>(stat->column23) : 0.0f;
    const float dt = GameFrameTime() < 0.05f ? GameFrameTime() : 0.05f;
    dog->Life += dt * rate * 0.25f;
    if (dog->Life >= dog->MaxLife) {
        LevelEventBlock block(kEventSavaged);
        block[0] = ID;
        block.Send();
        dog->CallOff(0);
        return;
    }
    FVEC3 at, own, turn;
    dog->GetPosition(&at);
    GetPosition(&own);
    const float dx = at.x - own.x, dy = at.y - own.y, dz = at.z - own.z;
    if (dx * dx + dy * dy + dz * dz > 50.0f * 50.0f) {
        SetPosition(&at, 1);
        dog->GetRotation(&turn);
        SetRotation(&turn);
    }
}
void CHLOGrunt::LookControllers() { UpdateLookControllers(); }
// A dead body's rag doll that something keeps disturbing (its flag 0x40, a vehicle it lies on)
// marks the soldier unsettled for 2 s at a time; a body left alone is settled again.
void CHLOGrunt::UpdateBodySettling()
{
    using namespace gruntprocess;
    if (Life != 0.0f || HeldProp == nullptr) return;
    const uint32_t disturbedFlag = CRagDollDynObject::kFlagOnVehicle;
    const uint32_t flags = HeldProp->GetFlags();
    if ((flags & disturbedFlag) == 0) {
        GruntFlags2 &= ~GRUNTF2_RAGDOLL;
        return;
    }
    const uint32_t now = GameMilliseconds();
    if ((GruntFlags2 & GRUNTF2_RAGDOLL) == 0) {
        GruntFlags2 |= GRUNTF2_RAGDOLL;
        BodyDisturbedTime = now;
        HeldProp->SetFlags(flags & ~disturbedFlag);
    } else if (now <= BodyDisturbedTime + kSettleTime) {
        HeldProp->SetFlags(flags & ~disturbedFlag);
    } else {
        GruntFlags2 &= ~GRUNTF2_RAGDOLL;
    }
}
void CHLOGrunt::WeaponUseStep()
{
    // The held weapon's trigger logic of the frame: a pull (PullTrigger) fires, a let-go ends it.
    // A player at a vehicle's gun works his seat's gun; a computer gunner's gun is fired by its
    // vehicle.
    UpdateWeaponUse();
    // A thrown weapon in the hand leaves through the throw states of the arms, never the trigger.
    CHLOWeapon* weapon = AsWeapon(Vehicle != nullptr && LocalPlayerOf(this) >= 0 ? GetCurrentItem() : CurrentItem);
    if (weapon != nullptr && (Vehicle != nullptr || CHLOInventory::IsThrownWeapon(weapon) == 0))
        CHLOWeapon::TriggerUpdate(weapon->triggerPressed, weapon, this, PrimaryTarget);
    UpdateMeleeHit();
}
void CHLOGrunt::LineOfSightUpdate()
{
    if ((GruntFlags & GRUNTF_JOINTSCAN) != 0) ScanTargetJoints();
}
void CHLOGrunt::SpeechSchedule() { UpdateSpeechSequence(); }
CHLO* CHLOGrunt::FindObjectAbove()
{
    using namespace gruntprocess;
    if (g_pEnvironment == nullptr || Instance == nullptr) return nullptr;
    FVEC3 position;
    GetPosition(&position);
    const BSPHERE sphere{position, kCrushSphereRadius};
    // The soldier's own body out of the way, and only what may lie on it in the query.
    const int collidable = Instance->SetCollidable(0, 1);
    const uint32_t mask = g_pEnvironment->GetCollisionMask();
    g_pEnvironment->SetCollisionMask(kCrushQueryMask);
    _HITINFO hit;
    const int touched = g_pEnvironment->SweepSphere(ParentInstance, sphere, FVEC3{0.0f, kCrushSweep, 0.0f}, hit,
                                                    Probe.queryFlags);
    g_pEnvironment->SetCollisionMask(mask);
    Instance->SetCollidable(collidable, 1);
    if (touched == 0) return nullptr;
    if (hit.owner != nullptr) return hit.owner;
    return hit.instance != nullptr ? hit.instance->owner : nullptr;
}
int CHLOGrunt::RagDollFaceDown() { return HeldProp != nullptr && HeldProp->IsFaceDown() != 0 ? 1 : 0; }

void CHLOGrunt::SetRouteFollowing(int32_t on)
{
    const int32_t word = on == 1 ? kRouteFollowingOn : 0;
    if (word == RouteFollowingWord) return;
    RouteFollowingWord = word;
    MovementObserve(this, "route following", word != 0 ? "on" : "off");
}

void CHLOGrunt::FillWaypointQueue()
{
    if (g_pWaypointManager != nullptr) g_pWaypointManager->InitWaypointQueue(Waypoint, WaypointQueue);
}

// While the route-following word is on, the queue holds the patrol's next four waypoints: filled
// once from the current waypoint, then moved on each time the soldier's waypoint reaches its second.
void CHLOGrunt::KeepWaypointQueue()
{
    if (RouteFollowingWord != kRouteFollowingOn || g_pWaypointManager == nullptr || Waypoint < 0) return;
    if (WaypointQueue.entries[0] == -1) {
        FillWaypointQueue();
    } else if (Waypoint == WaypointQueue.entries[1]) {
        g_pWaypointManager->AdvanceWaypointQueue(WaypointQueue);
    }
}
