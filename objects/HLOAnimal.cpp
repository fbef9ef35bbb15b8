// The guard dog's record, construction, state table and rules, and the unit slots it overrides.
// Its per-frame processing is in AnimalFrame.cpp, its save section in AnimalSave.cpp.
#include "objects/HLOAnimal.h"

#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "ai/AIBrain.h"
#include "ai/Giblets.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/RuleSet.h"
#include "media/sound/Sound.h"
#include "objects/HLODef.h"
#include "objects/HLOFactory.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/StatNames.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "player/AnimSlots.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"


namespace hloanimal {

// Animation slots of the dog set.
constexpr int32_t DOG_STANDING = 129;
constexpr int32_t DOG_BARKING = 130;
constexpr int32_t DOG_WALK = 131;
constexpr int32_t DOG_RUN = 132;
constexpr int32_t DOG_DYING = 133;
constexpr int32_t DOG_IDLE = 134;
constexpr int32_t DOG_BITE = 135;
constexpr int32_t DOG_GROWL = 136;
constexpr int32_t DOG_SNIFF = 137;
constexpr int32_t DOG_SNIFF_AIR = 138;
constexpr int32_t DOG_WHINE = 139;
constexpr int32_t NONE = kNoAnimSlot;

constexpr float kBlendRate = 3.0f;
constexpr float kUnarmedRange = 200.0f;
constexpr int kCallOffSound = 3417;
constexpr float kSoundRange = 800.0f;
constexpr int kSoundPriority = 7;
constexpr int kAttackSound = 3;
constexpr uint32_t kAttackSoundGapMs = 500;
constexpr uint32_t kCallOffPause = 30000;
constexpr int32_t kEventDogKilled = 1;
constexpr int32_t kLayerHold = -99998;
constexpr int32_t kLayerLoop = -99999;

// Turns a row's play mode into the loop value that PlayAnim takes: 3 holds, 4 loops, and anything
// else, 5 for example, gives 0. PlayStateAnim deals with modes 1 and 2 before it calls this.
int32_t LayerMode(int32_t playMode)
{
    switch (playMode) {
    case 3: return kLayerHold;
    case 4: return kLayerLoop;
    default: return 0;
    }
}

// The comparison is exact, so the default marker must arrive unscaled. That is why the constructor
// tests the sight and hearing overrides itself before it multiplies them.
float Override(float value, float statValue) { return value == kHLOStatDefault ? statValue : value; }

}  // namespace hloanimal

// The row number is the state number. The rule file names rows, and the code names rows 1, 2 and
// 15 directly, so a row inserted in the middle would shift the meaning of all of them.
const AnimalStateInfo AnimalStateTable[kAnimalStates] = {
    {hloanimal::NONE, 2, 0, 0, 0, 0, 3, 0},              // 0
    {hloanimal::DOG_IDLE, 5, 1, 0, 0, 0, 0, 140},        // 1
    {hloanimal::DOG_IDLE, 4, 0, 0, 0, 0, 0, 140},        // 2
    {hloanimal::DOG_WALK, 4, 1, 130, 195, 0, 0, 140},    // 3
    {hloanimal::NONE, 2, 0, 130, -195, 0, 0, 140},       // 4
    {hloanimal::DOG_RUN, 4, 1, 525, 700, 0, 0, 140},     // 5
    {hloanimal::NONE, 2, 0, 525, -1400, 0, 0, 140},      // 6
    {hloanimal::DOG_WALK, 4, 1, 130, 195, 0, 0, 140},    // 7
    {hloanimal::NONE, 2, 0, 130, -195, 0, 0, 140},       // 8
    {hloanimal::DOG_RUN, 4, 1, 525, 700, 0, 0, 140},     // 9
    {hloanimal::NONE, 2, 0, 525, -1400, 0, 0, 140},      // 10
    {hloanimal::DOG_IDLE, 4, 1, 0, 0, 0, 3, 0},          // 11
    {hloanimal::DOG_IDLE, 4, 1, 0, 0, 0, 3, 0},          // 12
    {hloanimal::DOG_IDLE, 4, 1, 0, 0, 0, 3, 0},          // 13
    {hloanimal::DOG_DYING, 5, 1, 0, 0, 0, 3, 0},         // 14
    {hloanimal::DOG_BITE, 4, 0, 0, 0, 0, 3, 0},          // 15
    {hloanimal::DOG_BARKING, 5, 1, 0, 0, 0, 0, 140},     // 16
    {hloanimal::DOG_SNIFF, 5, 1, 0, 0, 0, 3, 0},         // 17
    {hloanimal::DOG_SNIFF, 4, 1, 0, 0, 0, 3, 0},         // 18
    {hloanimal::DOG_SNIFF_AIR, 5, 1, 0, 0, 0, 3, 0},     // 19
    {hloanimal::DOG_GROWL, 5, 1, 0, 0, 0, 3, 0},         // 20
    {hloanimal::DOG_WHINE, 5, 1, 0, 0, 0, 3, 0},         // 21
    {hloanimal::DOG_WHINE, 5, 1, 0, 0, 0, 3, 0},         // 22
};
static_assert(hloanimal::DOG_STANDING == 129 && hloanimal::DOG_WHINE == 139, "the dog set fills slots 129 to 139");

// ---- Construction ----

CHLOAnimal::CHLOAnimal(const _HLODEF& def, const StatHead* stat) : CHLOUnit(def, stat)
{
    // Null when the stat record is missing or of another type, hence the fallback value at each
    // use below.
    const AnimalStat* animal = GetAnimalStat();
    // 0x2 is HLOF_TURNED, which sends SetRotation through the instance's turned variant.
    Flags |= 0x2 | 0x4;
    NodeOverrideCount = 0;
    // A priority outside 1 to 12 is replaced by 1, not clamped to the nearer end.
    Priority = def.Priority >= 1 && def.Priority <= 12 ? def.Priority : 1;

    ExperienceLevel = animal != nullptr ? animal->experienceLevel : 0;
    // ApplyExperienceModifier uses the level as a table index without a further check, so a bad
    // value must be stopped here.
    if (ExperienceLevel < 0 || ExperienceLevel >= kExperienceLevelCount) ExperienceLevel = 0;
    FieldOfView = hloanimal::Override(def.StatOverride(1), animal != nullptr ? animal->viewAngle : 0.0f);
    VerticalFieldOfView = hloanimal::Override(def.StatOverride(2), animal != nullptr ? animal->verticalViewAngle : 0.0f);
    // The override is scaled by 100 while the stat record's range is taken as it is: an override
    // of 25 gives 2500.
    SightRange = def.StatOverride(3) == kHLOStatDefault ? (animal != nullptr ? animal->sightRange : 0.0f)
                                                        : def.StatOverride(3) * 100.0f;
    SightRangeDefault = SightRange;
    // The override is a percentage, so 80 gives a factor of 0.8. Without a record the dog hears
    // with factor 1.
    HearingFactor = def.StatOverride(4) == kHLOStatDefault ? (animal != nullptr ? animal->hearing : 1.0f)
                                                           : def.StatOverride(4) * 0.01f;
    UnarmedRange = hloanimal::kUnarmedRange;
    NextAttackSoundTime = 0;
    BiteFlag = 0;
    TargetingValue = 0;
    LandingTarget = 0;
    // Also a percentage in the record: 25 becomes 0.25.
    FleeThreshold = def.KindParam(1).f * 0.01f;

    MinAlertness = def.KindParam(9).i;
    if (Alertness < MinAlertness) SetAlertness(MinAlertness, 0);
    // The record counts modes from 1, so 3 gives mode 2. ResetAnimal below then chooses MoveMode
    // by side, so this call does not settle the final mode.
    SetMovementMode(def.KindParam(10).i - 1);
    ResetAnimal();
    // Comes after ResetAnimal, which raises the minimum to ALARMED for the local player's side.
    // For the other side a minimum outside the valid levels is still in place here and is replaced
    // by PASSIVE.
    if (MinAlertness < SLEEPING || MinAlertness > ALARMED) {
        MinAlertness = PASSIVE;
        if (Alertness < PASSIVE) SetAlertness(PASSIVE, 0);
    }
    HeadArmour = 0;
    BodyArmour = 0;

    // The dog bites with the fist record's model, which the world must hold.
    if (g_fistStat != nullptr && g_fistStat->modelName[0] != '\0' && g_pEnvironment != nullptr &&
        g_pEnvironment->FindEnvObject(g_fistStat->modelName) == nullptr &&
        g_pEnvironment->FindOrLoadModel(-1, g_fistStat->modelName) == nullptr)
        DebugMessage("Unable to find model %s", g_fistStat->modelName);

    NodeOverrides[0].nameHash = CalcHashNoCase("BIP01 HEAD");
    NodeOverrides[1].nameHash = CalcHashNoCase("BIP01 SPINE1");
    // Raised from 0 only now that both name hashes are filled in.
    NodeOverrideCount = 2;

    // The spheres are stacked along y and overlap: they span 17 to 77, 130 to 170 and 70 to 130,
    // so together they cover 17 to 170 without a gap. Their numbers do not follow their height.
    Probe.sphereCount = 3;
    Probe.SetSphere(0, FVEC3{0, 47, 0}, 30.0f);
    Probe.SetSphere(1, FVEC3{0, 150, 0}, 20.0f);
    Probe.SetSphere(2, FVEC3{0, 100, 0}, 30.0f);
    GetPosition(&Probe.position);
    if (Instance != nullptr) Instance->owner = this;

    // Flag 0x10 in the record makes a dog that cannot move from its place.
    if ((Flags & 0x10) == 0) UnitStateFlags |= UNITF_CANMOVE;
    if (Instance != nullptr) {
        Instance->SetPosition(def.Position, 1);
        SetStartRotation(&def.Rotation);
        // Each axis draws its own factor, so dogs differ in proportions as well as in size. The
        // draws happen in the order x, y, z, which braces guarantee.
        const FVEC3 scale{RandFloatRange(0.8f, 1.2f), RandFloatRange(0.8f, 1.2f), RandFloatRange(0.8f, 1.2f)};
        Instance->SetScale(scale);
    }

    if (animal != nullptr && animal->soundBank[0] != '\0' && g_pSoundManager != nullptr)
        SoundBank = g_pSoundManager->LoadSoundBank(animal->soundBank, 1);
    if (animal != nullptr && animal->notTargetable != 0) UnitStateFlags |= UNITF_NOTTARGETABLE;
    UnitStateFlags |= UNITF_FLEEALLOWED;
    if (def.KindParam(29).i != 0) UnitStateFlags |= UNITF_GUARDPATTERN;
    // The record counts from 0 and the field from 1, so a record value of 0 becomes mode 1.
    GuardPatternMode = def.KindParam(30).i + 1;
    // The record keeps four yaws followed by four waiting times, so the time for heading i lies
    // four places after its yaw. Seconds become milliseconds: 2.5 gives 2500.
    for (int i = 0; i < 4; ++i) {
        GuardHeadings[i].yaw = WrapAngle(def.KindParam(HLOKP_PATHVALUES + i).f);
        GuardHeadings[i].dwell = static_cast<int32_t>(def.KindParam(HLOKP_PATHVALUES + 4 + i).f * 1000.0f);
    }

    if (Instance != nullptr) {
        // The callback is static and gets back to the dog through the instance's owner, so it does
        // nothing for an instance whose owner is not a dog.
        Instance->SetDamageCallback(&CHLOAnimal::OnInstanceDamaged);
    }
    Visibility = 1.0f;
}

HLOKindEntry CHLOAnimal::KindEntry()
{
    // The entry carries a small creator function; the new dog leaves it as a raw pointer, so
    // ownership passes to whoever calls it.
    return UnitKindEntry("CHLOAnimal", [](const _HLODEF& def, const StatHead* stat) -> CHLO* {
        MEM_OWNER("CHLOAnimal", "NewHLO_callback");
        return new CHLOAnimal(def, stat);
    });
}

CHLOAnimal* CHLOAnimal::AsAnimal(CHLO* hlo)
{
    // The null and type tests come first, so the dynamic cast is tried only on units that claim to
    // be dogs. A wrong type gives null, not an error.
    return hlo != nullptr && hlo->Type == HLOT_ANIMAL && hlo->IsUnit() ? dynamic_cast<CHLOAnimal*>(hlo) : nullptr;
}

const CHLOAnimal* CHLOAnimal::AsAnimal(const CHLO* hlo)
{
    return hlo != nullptr && hlo->Type == HLOT_ANIMAL && hlo->IsUnit() ? dynamic_cast<const CHLOAnimal*>(hlo)
                                                                        : nullptr;
}

const AnimalStat* CHLOAnimal::GetAnimalStat() const
{
    // The type test is what makes the static cast valid; a record of another kind must not be read
    // as an AnimalStat.
    return Stat != nullptr && Stat->type == STAT_ANIMAL ? static_cast<const AnimalStat*>(Stat) : nullptr;
}

CAnimInstance* CHLOAnimal::GetAnimInstance() const
{
    // A dog drawn with a plain model gives null as well, so callers need a path without animation.
    if (Instance == nullptr || (Instance->stateFlags & INSTS_ANIMATED) == 0) return nullptr;
    return static_cast<CAnimInstance*>(Instance);
}

// ---- The state machine ----

void CHLOAnimal::ResetAnimal()
{
    UnitStateFlags &= ~(0x8u | 0x40u | 0x80u | UNITF_DOG_ANIMDONE | 0x4000u);
    UnitStateFlags |= UNITF_DOG_ONGROUND;
    DesiredHeadRotation = FVEC3{};
    HeadRotation = FVEC3{};
    TorsoRotation = FVEC3{};
    DesiredTorsoRotation = FVEC3{};
    PrimaryTarget = nullptr;
    HeardNoise = -1;
    FallSpeed = 0.0f;
    FallHeight = 0.0f;
    // Puts the dog in a known state whatever it was doing before. Reset enters state 1 afterwards,
    // while a newly built dog stays in 2.
    EnterState(2);
    UnitStateFlags &= ~UNITF_ONFIRE;
    LastDamageTime = 0;
    LastReactTime = 0;
    DeathTime = 0;
    SetBasePlacement();
    const int32_t previous = MoveMode;
    // Dogs of the local player's side start running and alarmed, with ALARMED as their lowest
    // level. The others start in mode 2 at their own minimum, or at PASSIVE when that minimum is
    // out of range.
    if (IsPlayerSide()) {
        MoveMode = 3;
        MinAlertness = ALARMED;
        Alertness = ALARMED;
    } else {
        MoveMode = 2;
        Alertness = MinAlertness >= SLEEPING && MinAlertness <= ALARMED ? MinAlertness : PASSIVE;
    }
    // The old mode is remembered and the probe told only on a real change, so a repeated reset
    // does not overwrite BaseMoveMode with the current mode.
    if (MoveMode != previous) {
        BaseMoveMode = previous;
        Probe.flags |= PROBEF_MODECHANGED;
    }
    // The counts move to their Last fields before they are cleared; the other order would lose
    // them.
    AttackedByCountLast = AttackedByCount;
    ViewedByCountLast = ViewedByCount;
    AttackedByCount = 0;
    ViewedByCount = 0;
    for (SeenTarget& seen : SeenTargets) seen = SeenTarget{};
    LastSawEnemyTime = 0;
    AlertnessFallTime = 0;
    AlertnessRiseTime = 0;
    LandingMarker = 0;
}

int CHLOAnimal::ApplyRule(int32_t event)
{
    if (AnimalStateRules == nullptr) return 0;
    const int next = AnimalStateRules->NextState(event, AnimalState);
    // A negative answer means that the rules have no way out of the current state for this event.
    // The return value tells callers whether a next state was named.
    if (next < 0) return 0;
    EnterState(next);
    return 1;
}

void CHLOAnimal::EnterState(int32_t row)
{
    // The rule file names the states; a number past the table is the file's fault, not a row.
    if (row < 0 || row >= kAnimalStates) {
        DebugMessage("Guard dog %d: state %d from the rules is not one of the %d states", ID, row, kAnimalStates);
        return;
    }
    AnimalState = row;
    // This sets only the ceiling. CurrentSpeed moves towards it in UpdateMoveSpeed, so a new state
    // does not make the dog jump to full speed.
    Speed = AnimalStateTable[row].Speed * SpeedScale;
    StateStartTime = GameMilliseconds();
    PlayStateAnim(row);
}

void CHLOAnimal::PlayStateAnim(int32_t row)
{
    if (row < 0 || row >= kAnimalStates) return;
    const AnimalStateInfo& info = AnimalStateTable[row];
    CAnimInstance* anim = GetAnimInstance();
    // Play mode 2 leaves layer 0 playing whatever it has, so the state changes without a visible
    // break.
    if (info.PlayMode == 2 || anim == nullptr) return;
    // Play mode 1 clears the layer by playing no animation on it.
    if (info.PlayMode == 1) {
        anim->PlayAnim(0, nullptr, 0, 0, hloanimal::kBlendRate);
        return;
    }
    CAnim* wanted = GetSlotAnim(info.AnimSlot);
    const int32_t mode = hloanimal::LayerMode(info.PlayMode);
    // Avoids restarting an animation that already runs. One asked for with mode 0 is also
    // satisfied when it is looping or held, but asking for a loop while it plays once starts it
    // again in the new mode.
    if (wanted != nullptr && anim->GetLayerAnim(0) == wanted) {
        const int32_t playing = anim->layers[0].loops;
        if (playing == mode || (mode == 0 && (playing == hloanimal::kLayerLoop || playing == hloanimal::kLayerHold))) return;
    }
    anim->PlayAnim(0, wanted, mode, info.BlendIn, hloanimal::kBlendRate);
}

void CHLOAnimal::ApplyAutomaticRules()
{
    if (AnimalStateRules == nullptr) return;
    const CAnimInstance* anim = GetAnimInstance();
    // AnimalState is read afresh for each event, so a change made by a low event counts for the
    // higher ones and one call can pass through several states. No event is tried twice, which
    // keeps the pass finite.
    for (int32_t event = 0; event < kAnimalEvents; ++event) {
        const int next = AnimalStateRules->NextState(event, AnimalState);
        if (next < 0) continue;
        bool holds = false;
        switch (event) {
        case 0:
            // A dog drawn without an animated model has no layer to wait for.
            holds = anim == nullptr || anim->IsLayerPlaying(0) == 0 || (UnitStateFlags & UNITF_DOG_ANIMDONE) != 0;
            break;
        case 1: holds = CurrentSpeed == 0.0f; break;
        case 2: holds = Life > 0.0f; break;
        case 3: holds = Life <= 0.0f; break;
        case 5:
            if ((UnitStateFlags & UNITF_DOG_IDLENOISE) != 0 && IsOtherSide() && IsInState(0) &&
                GameMilliseconds() > NextIdleDecisionTime) {
                // The next chance comes 6 to 10 seconds from now: a fixed 5000 ms plus 1000 to
                // 5000 ms at random. The timer moves only when all conditions held, so a dog that
                // was busy may react as soon as it is idle again.
                NextIdleDecisionTime = GameMilliseconds() + 5000u +
                                       static_cast<uint32_t>(RandFloatRange(1.0f, 5.0f) * 1000.0f);
                holds = true;
            }
            break;
        case 6: holds = MoveMode == 3; break;
        case 7: holds = MoveMode == 2; break;
        case 8: holds = BiteFlag != 0; break;
        case 19: holds = IsAISuspended() != 0; break;
        // The remaining events never hold here; they have to be raised through ApplyRule, as
        // CallOff does with event 14.
        default: break;
        }
        if (!holds) continue;
        // The bite has played to its end. Clearing the flag keeps event 8, tried later in this
        // same pass, from starting another bite at once. It must happen before EnterState
        // overwrites the state number tested here.
        if (event == 0 && AnimalState == 15) BiteFlag = 0;
        EnterState(next);
    }
}

void CHLOAnimal::CallOff(int withPause)
{
    // Life goes back to the maximum, which undoes the cut to a tenth made in Seize.
    SetLife(MaxLife);
    ApplyRule(14);
    RouteSearch.Reset();
    // A dog already holding its place or stuck keeps its action and the time it began; only other
    // actions are replaced and timed anew.
    if (Action != STUCK_WHILST_ROUTING && Action != HOLD_POSITION) {
        FacePending = 0;
        Action = HOLD_POSITION;
        ActionTime = GameMilliseconds();
    }
    ReleaseSeized(withPause != 0 ? 1 : 0);
    if (withPause != 0 && g_pSoundManager != nullptr) {
        FVEC3 at;
        GetPosition(&at);
        g_pSoundManager->PlaySound3D(SoundBank, hloanimal::kCallOffSound, &at, hloanimal::kSoundRange, SoundKey, hloanimal::kSoundPriority);
    }
}

void CHLOAnimal::Gib() { GibletsBurstDog(this); }

// ---- Slots ----

void CHLOAnimal::Activate(int on)
{
    CHLOUnit::Activate(on);
    if (on != 0) UpdateRegion();
}

void CHLOAnimal::Hit(const FVEC3* /*point*/, float amount, CHLO* attacker) { TakeDamage(amount, attacker, 1); }

void CHLOAnimal::SetWaypoint(int32_t index)
{
    CHLOUnit::SetWaypoint(index);
    // Tested after the base call, which may have changed Waypoint. With no waypoint left the dog
    // drops its route and holds its place instead of going on along it.
    if (Waypoint == -1 && Action == FOLLOW_WAYPOINTS) {
        RouteSearch.Reset();
        FacePending = 0;
        Action = HOLD_POSITION;
        ActionTime = GameMilliseconds();
    }
}

void CHLOAnimal::TakeDamage(float amount, CHLO* attacker, int loud)
{
    if ((Flags2 & HLOF2_DAMAGEABLE) == 0) return;
    // Remembered before the damage is applied, so that the level hears of the death once; later
    // hits on the dead dog pass without another event.
    const bool wasAlive = Life > 0.0f;
    CHLOUnit::TakeDamage(amount, attacker, loud);
    if (wasAlive && Life == 0.0f) {
        ClearThreats();
        TellLevel(hloanimal::kEventDogKilled, {ID, IdOf(attacker)});
        DeathTime = GameMilliseconds();
    }
}

void CHLOAnimal::Reset()
{
    CHLOUnit::Reset();
    ResetAnimal();
    EnterState(1);
}

int CHLOAnimal::GetStatClass() const
{
    const AnimalStat* animal = GetAnimalStat();
    return animal != nullptr && animal->notTargetable != 0 ? 1 : 0;
}

int CHLOAnimal::IsInState(int kind) const
{
    const AnimalStat* animal = GetAnimalStat();
    const int notTargetable = animal != nullptr && animal->notTargetable != 0 ? 1 : 0;
    switch (kind) {
    case 0:
        // Idle means on the other side, below ALERT, and either holding its place or with more
        // than a second left to wait. With WaitUntil at 5000 that is true at 3900 and no longer at
        // 4000.
        return IsOtherSide() && Alertness < ALERT &&
                       ((WaitUntil != 0 && WaitUntil > GameMilliseconds() + 1000u) || Action == HOLD_POSITION)
                   ? 1
                   : 0;
    case 1: return CHLOUnit::IsInState(1);
    case 3: return Life != 0.0f ? 1 : 0;
    // Lying dead: the dog has no death state of its own, so a dead dog answers it.
    case 4: return Life <= 0.0f ? 1 : 0;
    case 6: return notTargetable == 0 ? 1 : 0;
    case 7: return notTargetable;
    case 11: return (UnitStateFlags & UNITF_ONFIRE) != 0 ? 1 : 0;
    case 19: return 1;
    default: return 0;
    }
}

void CHLOAnimal::GetViewDirection(FVEC3* out) const
{
    if (out == nullptr) return;
    FVEC3 rotation;
    GetRotation(&rotation);
    *out = Vec3Add(Vec3Add(rotation, TorsoRotation), HeadRotation);
    // The three rotations are added, so the yaw can leave its range: 350 for the body and 20 for
    // the head give 370, which wraps to 10. Pitch and roll are not wrapped.
    out->y = WrapAngle(out->y);
}

int CHLOAnimal::GetJointPosition(int32_t joint, FVEC3* out) const
{
    if (out == nullptr) return 0;
    if (CAnimInstance* anim = GetAnimInstance()) return anim->GetJointPosition(joint, *out);
    // A dog drawn as a plain model: its head stands 50 above its place, everything else at it.
    GetPosition(out);
    if (joint == kUnitHeadJoint) out->y += 50.0f;
    return 1;
}

float CHLOAnimal::ApplyExperienceModifier(int kind, float value) const
{
    // Only kinds 1 to 16 are looked up; any other kind leaves the value unchanged.
    if (kind < 1 || kind > 16) return value;
    return value * g_experienceTable[ExperienceLevel][kind];
}

float CHLOAnimal::GetTurnRate() const
{
    return AnimalState >= 0 && AnimalState < kAnimalStates ? AnimalStateTable[AnimalState].TurnRate : 0.0f;
}

float CHLOAnimal::GetLifeFraction() const
{
    // Measured against the stat's maximum, not against MaxLife. A maximum of zero gives 0 and
    // avoids the division.
    const float most = GetStatMaxLife();
    return most > 0.0f ? Life / most : 0.0f;
}

void CHLOAnimal::UpdateMoveSpeed(float acceleration)
{
    float cap = Speed;
    if (FollowTarget != nullptr && FollowValue != 0) {
        FVEC3 here, there;
        GetPosition(&here);
        FollowTarget->GetPosition(&there);
        const float d = Vec3Length(Vec3Sub(there, here));
        // A follower may run faster the farther behind it is: at a distance of 4000 the cap
        // doubles, and from 8000 on it stays at three times the state's speed.
        cap *= std::fmin(1.0f + d * 0.00025f, 3.0f);
    }
    CurrentSpeed += acceleration * GameFrameTime();
    // Braking stops at exactly zero, which event 1 of the automatic rules tests for, and never
    // turns into moving backwards.
    if (CurrentSpeed < 0.0f) CurrentSpeed = 0.0f;
    // Applied without easing: when a new state lowers Speed, the dog drops to the new cap in this
    // step.
    if (CurrentSpeed > cap) CurrentSpeed = cap;
}

// The dog's targeting step: while its primary target stands within the unarmed range and inside
// the attack's facing cone (50 degrees either way, only the 310..360 side while its aimed-move
// flag is set) the bite flag is up, and the attack sound plays at most every 500 ms. The facing
// value is kept as a whole number of degrees. Without a target an alert dog hunts along scents.
void CHLOAnimal::UpdateTargeting()
{
    using namespace hloanimal;
    CHLO* target = PrimaryTarget;
    // Lowered first, so that each early return below leaves the dog not biting.
    BiteFlag = 0;
    if (target == nullptr) {
        FollowScent();
        return;
    }
    // With a target in hand the scent is no longer needed, so the trail is given up before the
    // range test, even for a target too far to bite.
    scent::DropTrail(*this, Scent);
    FVEC3 here, there, angles, rotation;
    GetPosition(&here);
    target->GetPosition(&there);
    const FVEC3 offset = Vec3Sub(there, here);
    if (Vec3LengthSq(offset) > UnarmedRange * UnarmedRange) return;
    DirectionToAngles(offset, angles);
    GetRotation(&rotation);
    // fmod keeps the sign, so negative results are shifted up. A target at 10 seen by a dog facing
    // 350 gives -340, then 20, which lies inside the cone.
    float r = std::fmod(angles.y - rotation.y, 360.0f);
    if (r < 0.0f) r += 360.0f;
    TargetingValue = static_cast<int32_t>(r);
    const bool faces = r >= 310.0f || (r <= 50.0f && MoveInfo.IsReversed() == 0);
    if (!faces) return;
    BiteFlag = 1;
    const uint32_t now = GameMilliseconds();
    // Limits only the sound: the bite flag is already up. After a sound at 1000 ms the next can
    // come at 1501 ms, not at 1500.
    if (now <= NextAttackSoundTime) return;
    NextAttackSoundTime = now + kAttackSoundGapMs;
    if (g_pSoundManager != nullptr) g_pSoundManager->PlaySound3D(SoundBank, kAttackSound, &here, kSoundRange, SoundKey, kSoundPriority);
}

void CHLOAnimal::FollowScent()
{
    const bool free = Life > 0.0f && IsAIActive() != 0 && IsInState(1) == 0 && SeizedUnit == nullptr && CanMove() != 0 &&
                      Alertness >= ALERT;
    // One failed condition is enough to drop the trail, so a dog that is calmed, held or killed
    // does not resume an old hunt later.
    if (!free) {
        scent::DropTrail(*this, Scent);
        return;
    }
    scent::HuntStep(*this, Scent);
}

void CHLOAnimal::GetVelocity(FVEC3* out) const
{
    if (out == nullptr) return;
    FVEC3 rotation;
    GetRotation(&rotation);
    // Yaw 0 points along z and 90 along x: at 90 with a speed of 130 the result is (130, 0, 0).
    // MoveYaw lets a state move at an angle to the body. The row is used unchecked, which relies
    // on EnterState refusing numbers outside the table.
    const float yaw = (rotation.y + AnimalStateTable[AnimalState].MoveYaw) * kDegreesToRadians;
    *out = FVEC3{std::sin(yaw) * CurrentSpeed, 0.0f, std::cos(yaw) * CurrentSpeed};
}

float CHLOAnimal::GetMoveSpeed() const
{
    // Depends on the movement mode alone; the state's own Speed and SpeedScale play no part in it.
    switch (MoveMode) {
    case 2: return 130.0f;
    case 3: return 525.0f;
    default: return 350.0f;
    }
}

void CHLOAnimal::Seize(CHLOUnit* victim)
{
    // While it holds a victim the dog has a tenth of its maximum life, 10 of 100 for example, so
    // it is easy to kill off the victim.
    SetLife(MaxLife * 0.1f);
    CHLOUnit::Seize(victim);
}

// The damage step calls this for a dog whose life fell below minus its maximum: it is blown apart.
void CHLOAnimal::SprayBlood() { Gib(); }

int CHLOAnimal::OnInstanceDamaged(CEnvInstance* instance, float amount, CEnvInstance* other)
{
    CHLOAnimal* dog = instance != nullptr ? AsAnimal(instance->owner) : nullptr;
    if (dog == nullptr) return 0;
    // The blow is only noted here, not taken from Life. The added 1000 makes even a light touch
    // count heavily: an amount of 5 becomes 1005.
    dog->PendingImpact = amount + 1000.0f;
    // Cleared first, so that an earlier driver is not blamed when this blow comes from something
    // else.
    dog->ImpactingUnit = nullptr;
    CHLO* owner = other != nullptr ? other->owner : nullptr;
    if (owner != nullptr && owner->Type == HLOT_VEHICLE) {
        if (const auto* vehicle = dynamic_cast<const CHLOVehicle*>(owner)) {
            CHLOUnit* driver = vehicle->GetCrew(0);
            // The driver gets the credit, not the vehicle, and only while he is active; an empty
            // vehicle leaves the field null.
            if (driver != nullptr && (driver->Flags & HLOF_ACTIVE) != 0) dog->ImpactingUnit = driver;
        }
    }
    dog->DeathCause = 0;
    g_deathCause = 4;
    return 0;
}

// ---- Helpers the weapons and the attack behaviour use ----

int32_t FindNearestJoint(const CHLOUnit* unit, const FVEC3& point)
{
    if (unit == nullptr) return -1;
    int32_t best = -1;
    float bestDistance = 10000000.0f;
    // Joints the unit cannot place are skipped, and -1 comes back when none can be placed. On
    // equal distances the lower number stays, which matters for a plain model whose joints mostly
    // share one point.
    for (int32_t joint = 0; joint <= 21; ++joint) {
        FVEC3 at;
        if (!unit->GetJointPosition(joint, &at)) continue;
        const float d = Vec3Length(Vec3Sub(at, point));
        if (d < bestDistance) {
            bestDistance = d;
            best = joint;
        }
    }
    return best;
}

void ReactToShot(CHLOUnit* victim, const FVEC3& direction, float damage, CHLO* shooter, int32_t weaponClass,
                 const FVEC3& point)
{
    if (victim == nullptr) return;
    // The reaction step takes its shooter as a unit, so damage from anything else, or from nobody,
    // goes straight to TakeDamage without a reaction.
    if (shooter == nullptr || !shooter->IsUnit()) {
        victim->TakeDamage(damage, shooter, 1);
        return;
    }
    // The arguments are x then z, to match a yaw measured from the z axis: a shot along x gives
    // 90.
    const float yaw = WrapAngle(std::atan2(direction.x, direction.z) * kRadiansToDegrees);
    const int32_t joint = FindNearestJoint(victim, point);
    // Converting a float outside the range of uint16_t is undefined, so the damage is limited to 0
    // to 65535 first. NaN and infinity count as 0, and fractions are dropped: 12.7 arrives as 12.
    const float clamped = std::isfinite(damage) ? std::fmin(std::fmax(damage, 0.0f), 65535.0f) : 0.0f;
    // The reaction applies the damage through the victim's own TakeDamage.
    CHLOUnit::OnHit(static_cast<uint16_t>(clamped), victim, yaw, joint < 0 ? 17 : joint, weaponClass,
                    static_cast<CHLOUnit*>(shooter), nullptr, 0);
}

int HasClearLineTo(const FVEC3& from, const FVEC3& to, CHLO* self, CHLO* target)
{
    if (g_pEnvironment == nullptr) return 1;
    // The object's own instance is taken out of the collision test so the ray does not stop on it.
    // The old setting is kept and put back before either return below.
    const int own = self != nullptr && self->Instance != nullptr ? self->Instance->SetCollidable(0, 1) : 1;
    _HITINFO hit;
    const int blocked = g_pEnvironment->CastRayThroughZones(self != nullptr ? self->ParentInstance : nullptr, from,
                                                            to, hit, 2048, nullptr);
    if (self != nullptr && self->Instance != nullptr) self->Instance->SetCollidable(own, 1);
    if (blocked == 0) return 1;
    // Something was hit, but a soldier who is himself the target does not block the line to
    // himself. For a target of another type, such as a vehicle, hitting the target still gives 0.
    return hit.instance != nullptr && target != nullptr && hit.instance->owner == target &&
                   target->Type == HLOT_SOLDIER
               ? 1
               : 0;
}

