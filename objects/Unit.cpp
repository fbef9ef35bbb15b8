/*
 * Holds what the kinds of unit share: life, damage and death, per-frame upkeep, seizing, flight
 * and reset. Both constructors end in Construct, which sets the resting state and creates the
 * brain that the destructor deletes. A death in TakeDamage takes the unit out of its collective,
 * credits the killer and tells the level, and CheckRespawn can then bring the unit back through
 * Reset. Stun and AI pause are stored as game-clock end times and compared with the clock when
 * asked.
 */
#include "objects/Unit.h"

#include <algorithm>
#include <cmath>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "ai/AIBrain.h"
#include "objects/DoorTables.h"
#include "ai/DetectionMonitor.h"
#include "ai/CollectiveManager.h"
#include "media/sound/Sound.h"
#include "objects/HLODef.h"
#include "objects/HLOGrunt.h"
#include "objects/StatNames.h"
#include "objects/Stats.h"
#include "player/ControlAxes.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "shell/LevelStart.h"
#include "world/EnvInstance.h"
#include "world/NoiseEventManager.h"

namespace hlounit {

// Indexed by the action number, so the names have to stand in the order of the action values; one
// inserted out of place would shift the names after it.
constexpr const char* kActionNames[kUnitActionCount] = {
    "FOLLOW_WAYPOINTS", "TALKING_TO_SOMEONE", "HOLD_POSITION", "FOLLOW_ROUTE", "ROUTE_SCANNING",
    "WAITING_FOR_ROUTER", "STUCK_WHILST_ROUTING", "ROUTING_RANDOM_DIR", "TURN_ON_SPOT_TO_LEADERS_ORIENTATION",
    "TURN_ON_SPOT_TO_FACE_TARGET", "TURN_ON_SPOT_TO_FACE_NOISE", "TURN_ON_SPOT_TO_FACE_POSITION",
    "TURN_ON_SPOT_TO_BASE_ROTATION", "DO_NOTHING", "CLIMB_UP_LADDER", "CLIMB_DOWN_LADDER", "SURRENDERING",
    "MARKER_SCANNING", "QUEUING", "BACKING_UP", "VEHICLE_HOLD_POSITION", "VEHICLE_FOLLOW_WAYPOINTS",
    "VEHICLE_STOPPED_FOR_TARGETTING", "VEHICLE_FOLLOW_ROUTE"};

constexpr int32_t kDogAIType = 9;
constexpr float kMiscellaneousLife = 100.0f;
constexpr float kNoOverride = -1000.0f;
constexpr float kUndyingLife = 1.0f;
constexpr float kDeathSoundRange = 1000.0f;
constexpr int kSoundPriority = 7;
constexpr uint32_t kDeathNoiseDuration = 2000;
constexpr float kDeathNoiseRadius = 1500.0f;
constexpr int32_t kDeathNoiseKind = 3;
constexpr uint32_t kSeizePause = 30000;
constexpr float kStepSpeed = 350.0f;
constexpr float kStepTurnRate = 140.0f;
constexpr int32_t kEventKilledOrHurt = 76;
constexpr int32_t kEventHealed = 13;

// The base human, vehicle or animal stat's life column; 0 for other stats.
float StatLife(const StatHead* stat)
{
    if (stat == nullptr) return 0.0f;
    // The type tag tells which record the pointer really refers to, so it decides the cast. Human
    // and vehicle records take their life from a base record, which may be unset and then gives 0.
    switch (stat->type) {
    case STAT_HUMAN: {
        const auto* human = static_cast<const HumanStat*>(stat);
        return human->baseStat != nullptr ? static_cast<float>(human->baseStat->maxLife) : 0.0f;
    }
    case STAT_MACHINE: {
        const auto* vehicle = static_cast<const VehicleStat*>(stat);
        return vehicle->baseStat != nullptr ? static_cast<float>(vehicle->baseStat->maxLife) : 0.0f;
    }
    case STAT_ANIMAL: return static_cast<float>(static_cast<const AnimalStat*>(stat)->maxLife);
    default: return 0.0f;
    }
}

int16_t StatKillValue(const StatHead* stat)
{
    if (stat == nullptr) return 0;
    switch (stat->type) {
    // Unlike life, the kill value is in the stat itself, so no base record is needed.
    case STAT_HUMAN: return static_cast<const HumanStat*>(stat)->killValue;
    case STAT_MACHINE: return static_cast<const VehicleStat*>(stat)->killValue;
    case STAT_ANIMAL: return static_cast<const AnimalStat*>(stat)->killValue;
    default: return 0;
    }
}

}  // namespace hlounit

const char* UnitActionName(int32_t action)
{
    return action >= 0 && action < kUnitActionCount ? hlounit::kActionNames[action] : "UNKNOWN";
}

const char* UnitAlertnessName(int32_t level)
{
    switch (level) {
    case SLEEPING: return "SLEEPING";
    case PASSIVE: return "PASSIVE";
    case ALERT: return "ALERT";
    case ALARMED: return "ALARMED";
    default: return "WEIRD VALUE!";
    }
}

// Shifts the index by one so that 0 can mean no noise: index 0 gives handle 1 and index -1 gives
// 0.
uint32_t NoiseHandleOf(int32_t ringIndex) { return ringIndex >= 0 ? static_cast<uint32_t>(ringIndex) + 1u : 0u; }

// ---- Construction ----

CHLOUnit::CHLOUnit(const _HLODEF& def, const StatHead* stat) : CHLO(def, stat)
{
    Life = hlounit::StatLife(stat);
    // StatLife gives 0 for this kind, so its life is set here.
    if (stat != nullptr && stat->type == STAT_MISCELLANEOUS) Life = hlounit::kMiscellaneousLife;
    MaxLife = Life;
    float speed = 100.0f;
    int32_t aiType = -1;
    if (stat != nullptr && stat->type == STAT_HUMAN) {
        speed = static_cast<const HumanStat*>(stat)->speed;
        aiType = static_cast<const HumanStat*>(stat)->unitAIType;
    }
    // Speed is a percentage: 120 gives a scale of 1.2, and units without a human stat keep 1.0.
    SpeedScale = speed * 0.01f;
    const int32_t recordAIType = def.KindParam(HLOKP_AITYPE).i;
    // The placed record wins over the stat when it names a type of 0 or more. With 4 in the stat,
    // a record of -1 keeps 4 and a record of 0 gives 0.
    if (recordAIType >= 0) aiType = recordAIType;
    Construct(def.StartWaypoint, aiType, def.KindParam(11).i, def.KindParam(19).f);
}

CHLOUnit::CHLOUnit(int32_t type, uint8_t player, int32_t id) : CHLO(type, player, id)
{
    // There is no record to read here, so the unit gets no waypoint and no override, and its brain
    // stays empty unless it is an animal.
    Construct(-1, -1, 0, hlounit::kNoOverride);
}

void CHLOUnit::Construct(int32_t startWaypoint, int32_t aiType, int32_t kindWord11, float kindWord19)
{
    StartWaypoint = startWaypoint;
    Waypoint = startWaypoint;
    StartParent = ParentInstance;
    GetPosition(&StartPosition);
    // Its own position becomes the destination, so a new unit has nowhere to go.
    StartMoveTo(&StartPosition);
    DestinationKind = 0;
    NearestEnemyDistance = kNoEnemyDistance;
    NearestEnemyTime = GameMilliseconds();
    Probe.SetGravity(9.81f);
    UnitSwitchA = kindWord11;
    UnitSwitchB = -kindWord11;
    // The marker value -1000 means no override and becomes 0; other values are multiplied by 100,
    // so 2.5 gives 250. The marker must be compared before scaling.
    OverrideValue = kindWord19 == hlounit::kNoOverride ? 0.0f : kindWord19 * 100.0f;
    Destructible = 1;
    CanDie = 1;
    AIEnabled = 1;
    // The flags are set as a whole, which leaves UNITF_CANMOVE off: CanMove answers 0 until
    // SetCanMove turns it on.
    UnitStateFlags = UNITF_HEADTRACKING;
    Action = HOLD_POSITION;
    RouteSearch.Reset();
    MoveMode = 3;
    SetBasePlacement();
    // The sum lies between 1000 and about 10000 ms, so units created together don't all come due
    // at the same moment.
    NextIdleDecisionTime = static_cast<uint32_t>(RandIntBelow(5000)) +
                           static_cast<uint32_t>(1000.0f * RandFloatRange(1.0f, 5.0f));
    Visibility = 1.0f;
    {
        MEM_OWNER("CHLOUnit", "CHLOUnit");
        Brain = new CAIBrain(this);
    }
    // Animals get this row whatever their record or constructor asked for. It comes before the
    // range check, so a bad number in an animal's record is replaced and not reported.
    if (Type == HLOT_ANIMAL) aiType = hlounit::kDogAIType;
    if (aiType >= kUnitAITypeCount) {
        // The behaviour-set table has 13 rows: a record naming another gets no row of memory
        // past the table, only an empty brain and a report.
        DebugMessage("unit %d: its record names unit AI type %d, which is no row (0 to %d); its brain stays empty",
                     static_cast<int>(ID), static_cast<int>(aiType), static_cast<int>(kUnitAITypeCount - 1));
        aiType = -1;
    }
    if (aiType >= 0) {
        Brain->SetType(aiType);
        Brain->AddRow(aiType);
    }
}

CHLOUnit::~CHLOUnit()
{
    {
        MEM_OWNER("CHLOUnit", "~CHLOUnit");
        delete Brain;
        Brain = nullptr;
    }
    // The emitter was started by this unit and is tracked only through its handle, so it has to be
    // released before the unit goes.
    if (SnoreEmitter != 0 && g_pSoundManager != nullptr) g_pSoundManager->ReleaseEmitter(&SnoreEmitter);
    // No door keeps a unit that is gone among the units it blocked.
    ForgetBlockedUnit(this);
}

// ---- Per frame and switching ----

void CHLOUnit::Process()
{
    const uint32_t now = GameMilliseconds();
    // Zero means no wait, so an expired wait is set back to it.
    if (WaitUntil != 0 && now > WaitUntil) WaitUntil = 0;
    if (Step.active) StepTowards(&Step.target, Step.yaw, Step.distance, hlounit::kStepSpeed, hlounit::kStepTurnRate);
    UpdateMovementOrders();
    ++ProcessCount;
}

void CHLOUnit::Activate(int on)
{
    DetectionMonitorOnActivate(this, on);
    CHLO::Activate(on);
    if (on != 0) {
        Probe.StampTime();
    } else {
        // An inactive unit leaves its collective. Switching it on again doesn't put it back here.
        if (g_pCollectiveManager != nullptr) g_pCollectiveManager->RemoveMember(this);
    }
}

void CHLOUnit::SetPosition(const FVEC3* position, int exact)
{
    // After a jump the nearest marker and the progress made belong to the old place, so both are
    // dropped.
    MoveInfo.ClearNearestMarker();
    MoveInfo.ResetProgress();
    CHLO::SetPosition(position, exact);
    if (Alertness == SLEEPING && g_pSoundManager != nullptr) {
        // The old emitter is released before its handle is overwritten; otherwise the snore would
        // go on at the old place with nothing left to stop it. The position is read back so that
        // the sound starts where the unit really ended up.
        if (SnoreEmitter != 0) g_pSoundManager->ReleaseEmitter(&SnoreEmitter);
        FVEC3 at;
        GetPosition(&at);
        SnoreEmitter = g_pSoundManager->StartEmitter(SoundBank, kUnitSnoreSound, &at, 100.0f);
    }
}

int CHLOUnit::IsLocallyControlled() const
{
    for (const CLocalPlayer& player : g_localPlayers)
        if (player.controlledUnit == this) return 1;
    return 0;
}

// Kind 1 asks for local control; other kinds get 0 from this class.
int CHLOUnit::IsInState(int kind) const { return kind == 1 ? IsLocallyControlled() : 0; }

void CHLOUnit::SetCanMove(int on) { UnitStateFlags = on ? (UnitStateFlags | UNITF_CANMOVE) : (UnitStateFlags & ~UNITF_CANMOVE); }

int CHLOUnit::CanMove() const { return (UnitStateFlags & UNITF_CANMOVE) != 0 ? 1 : 0; }

// The end time itself no longer counts: with StunUntil at 5000 the unit is stunned at 4999 and
// free at 5000.
int CHLOUnit::IsIncapacitated() const { return GameMilliseconds() < StunUntil ? 1 : 0; }

int CHLOUnit::IsAIPaused() const { return GameMilliseconds() < AIPauseUntil ? 1 : 0; }

void CHLOUnit::ClampTurnStep(float* value, float scale) const
{
    if (value == nullptr) return;
    // A scale of 0.5 allows 20 either way, so 30 becomes 20 and -25 becomes -20.
    const float limit = 40.0f * scale;
    if (*value < -limit) *value = -limit;
    if (*value > limit) *value = limit;
}

// ---- Life ----

float CHLOUnit::GetStatMaxLife() const { return hlounit::StatLife(Stat); }

void CHLOUnit::Heal(float amount)
{
    Life += amount;
    const float most = GetStatMaxLife();
    if (Life > most) Life = most;
    // Sent for any positive amount, even when the unit was already at full life.
    if (amount > 0.0f) TellLevel(hlounit::kEventHealed, {ID});
}

void CHLOUnit::TakeDamage(float amount, CHLO* attacker, int loud)
{
    // Zero life is dead: a dead unit is never killed twice.
    if (Life <= 0.0f) return;
    if (!g_playerSideVulnerable && IsPlayerSide()) return;
    // Both switches have to allow damage: the unit's own and the object flag.
    if (Destructible == 0 || (Flags2 & HLOF2_DAMAGEABLE) == 0) return;
    // Has to be noted before the loss, because the event at the end tells the level whether this
    // was the first wound.
    const bool unhurt = Life >= MaxLife;
    // For a unit that can't die the next step corrects the result. From 30 life, 50 damage gives
    // -20, adding it back gives 30, and the lower of 30 and 1 leaves 1; a unit that stood at 0.5
    // stays at 0.5.
    Life -= amount;
    // A unit the level keeps alive stops at one life point (or where it already was below that).
    if (CanDie == 0 && Life <= 0.0f) Life = std::min(Life + amount, hlounit::kUndyingLife);
    if (Life <= 0.0f) {
        // Needs the negative remainder, so it comes before life is set to zero. An animal with a
        // maximum of 50 that stood at 10 sprays blood at 70 damage, since -60 is below -50, but
        // not at 40.
        if (Life < -GetStatMaxLife() && Type == HLOT_ANIMAL) SprayBlood();
        Life = 0.0f;
        LastAttacker = attacker;
        LastDamageTime = GameMilliseconds();
        if (g_pCollectiveManager != nullptr) g_pCollectiveManager->RemoveMember(this);
        if (loud == 1) {
            FVEC3 at;
            GetPosition(&at);
            if (g_pSoundManager != nullptr)
                g_pSoundManager->PlaySound3D(SoundBank, kUnitDeathSound, &at, hlounit::kDeathSoundRange, 0,
                                             hlounit::kSoundPriority);
            // The noise event is separate from the audible cry. LastNoiseTime takes the time of
            // death only when the manager accepts the event.
            NoiseEventRequest noise;
            noise.x = at.x, noise.y = at.y, noise.z = at.z;
            noise.duration = hlounit::kDeathNoiseDuration;
            noise.radius = hlounit::kDeathNoiseRadius;
            noise.source = this;
            noise.kind = hlounit::kDeathNoiseKind;
            noise.forced = 1;
            // Posted as it is: the death cry is never held back by the soldier's noise rule.
            if (g_pNoiseEventManager != nullptr && g_pNoiseEventManager->AddEvent(noise)) LastNoiseTime = LastDamageTime;
        }
        // Only soldiers on the player's side earn experience, and the victim decides how much.
        // Vehicles and animals count whoever owns them, a soldier of another player adds his kill
        // value, and one of the attacker's own player takes it away: a value of 20 then costs 20.
        if (attacker != nullptr && attacker->Type == HLOT_SOLDIER && attacker->IsPlayerSide()) {
            const int32_t value = hlounit::StatKillValue(Stat);
            if (Type == HLOT_VEHICLE || Type == HLOT_ANIMAL) {
                CHLOGrunt::AddExperience(attacker, value);
            } else if (Type == HLOT_SOLDIER && attacker->Player != Player) {
                CHLOGrunt::AddExperience(attacker, value);
                if (GetStatClass() == 0) CHLOGrunt::CountEnemyKill(attacker);
            } else if (Type == HLOT_SOLDIER) {
                CHLOGrunt::AddExperience(attacker, -value);
            }
        }
    } else if (!IsLocallyControlled() && attacker != nullptr && PrimaryTarget == nullptr) {
        // A survivor that no local player controls and that has no target yet turns towards
        // whoever hurt it.
        FVEC3 at;
        attacker->GetPosition(&at);
        TurnToFacePosition(&at, 0);
    }
    // Sent for wounds and deaths alike, once life is settled. A hit that leaves the unit at full
    // life, such as one of 0, isn't told.
    if (attacker != nullptr && Life < MaxLife)
        TellLevel(hlounit::kEventKilledOrHurt, {ID, attacker->ID, unhurt ? 1 : 0});
}

void CHLOUnit::Reset()
{
    // Moves the instance directly and so bypasses this class's SetPosition, which is why the
    // movement progress is reset separately at the end.
    if (Instance != nullptr) Instance->SetPosition(StartPosition, 1);
    SetDestination(&StartPosition);
    Life = MaxLife;
    DestinationKind = 0;
    LastDamageTime = 0;
    LastAttacker = nullptr;
    Waypoint = StartWaypoint;
    RouteSearch.Reset();
    // A unit already holding keeps its action time, and one stuck while routing keeps its action
    // too.
    if (Action != STUCK_WHILST_ROUTING && Action != HOLD_POSITION) {
        FacePending = 0;
        Action = HOLD_POSITION;
        ActionTime = GameMilliseconds();
    }
    ClearThreats();
    if (Brain != nullptr) Brain->ClearCurrentBehaviour();
    CopyLights();
    Activate(1);
    // Returns the unit to the parent recorded at construction and takes its light from there;
    // without one the current parent stays.
    if (StartParent != nullptr) {
        SetParentInstance(StartParent);
        SetLightSource(StartParent);
    }
    MoveInfo.ResetProgress();
}

int CHLOUnit::CheckRespawn()
{
    // Applies only to a dead unit that is marked to respawn; 1 tells the caller that it was reset.
    if (Life > 0.0f || RespawnOnDeath == 0) return 0;
    Reset();
    return 1;
}

void CHLOUnit::SavePlacement()
{
    GetPosition(&SavedPosition);
    GetRotation(&SavedRotation);
}

void CHLOUnit::PauseAI(uint32_t milliseconds)
{
    // IsAIPaused looks at this end time alone, while the suspension on the next line is a separate
    // switch.
    AIPauseUntil = GameMilliseconds() + milliseconds;
    SetAISuspended(1);
}

void CHLOUnit::Seize(CHLOUnit* victim)
{
    SeizedUnit = victim;
    if (victim == nullptr) return;
    // The link is kept on both units, and ReleaseSeized takes down both ends. A null victim clears
    // only this unit's end.
    victim->SeizedBy = this;
    CHLOGrunt* const soldier = AsGrunt(victim);
    if (soldier == nullptr) return;
    // A player's soldier leaves the head view; the held item goes away for the first slot's.
    if (const int32_t player = LocalPlayerOf(soldier); player >= 0) g_localPlayers[player].LeaveHeadView();
    // Has to be remembered before the selection below changes the current item.
    soldier->ItemBeforeSeize = soldier->CurrentItem;
    if (soldier->Items != nullptr && soldier->Items[0] != soldier->CurrentItem) soldier->SelectItem(soldier->Items[0], 0);
}

void CHLOUnit::ReleaseSeized(int pause)
{
    if (SeizedUnit != nullptr) {
        SeizedUnit->SeizedBy = nullptr;
        if (CHLOGrunt* const soldier = AsGrunt(SeizedUnit)) {
            CHLOInventory* const before = soldier->ItemBeforeSeize;
            soldier->ItemBeforeSeize = nullptr;
            // The earlier item is taken up again only if the soldier still carries it and isn't
            // holding it already.
            if (before != nullptr && before != soldier->CurrentItem && soldier->SlotOf(before) >= 0)
                soldier->SelectItem(before, 0);
        }
    }
    SeizedUnit = nullptr;
    // The pause of 30 seconds falls on the unit that let go, not on the one released.
    if (pause == 1) PauseAI(hlounit::kSeizePause);
}

void CHLOUnit::CheckFlee()
{
    if (Life <= 0.0f) return;
    const float fraction = GetLifeFraction();
    // Low life alone isn't enough: it must have dropped since the last check, or the unit must be
    // alarmed. With a threshold of 0.3, a fall from 0.4 to 0.28 starts a flight, while a steady
    // 0.28 does so only when alarmed.
    if (fraction <= FleeThreshold && (fraction < LastLifeFraction || Alertness == ALARMED) && CanMove()) {
        if (StartFollowingRoute()) {
            FVEC3 marker;
            if (PickRandomMarker(&marker) && MoveTo(&marker, 0xFFFF, 1)) {
                // Reached only when a marker was found and the move accepted; otherwise the
                // threats are kept and a later check can try again.
                UnitStateFlags &= ~UNITF_FLEEALLOWED;
                ClearThreats();
            }
        }
    }
    // Updated whether or not the unit fled, so the next check compares with this one.
    LastLifeFraction = fraction;
}

int CHLOUnit::AddSearchRegion(int32_t key)
{
    for (int i = 0; i < SearchRegionCount; ++i)
        if (SearchRegions[i] == key) return 1;
    if (SearchRegionCount >= kUnitSearchRegions) {
        DebugMessage("unit %d: search region %d refused, the list holds %d", ID, key, kUnitSearchRegions);
        return 0;
    }
    SearchRegions[SearchRegionCount++] = key;
    return 1;
}

void CHLOUnit::RemoveSearchRegion(int32_t key)
{
    for (int i = 0; i < SearchRegionCount; ++i) {
        if (SearchRegions[i] != key) continue;
        // Closes the gap and keeps the order: removing 7 from 4, 7, 9 leaves 4, 9, and the freed
        // last place is set to 0.
        for (int j = i + 1; j < SearchRegionCount; ++j) SearchRegions[j - 1] = SearchRegions[j];
        SearchRegions[--SearchRegionCount] = 0;
        return;
    }
}
