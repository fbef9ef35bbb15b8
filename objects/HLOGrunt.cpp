/*
 * Builds a soldier from its creation record and stat record, puts it into a start state, and
 * answers questions about its condition. Both constructors end in ConstructSoldier, which fills
 * the fields and then runs ResetState; Reset runs ResetState again without a record. Most queries
 * only read MovementState, Life, Vehicle and the held item, so the bare state numbers tested here
 * must agree with the movement state table. InjuryLevel is derived from Life and has to be
 * recomputed wherever Life is written. The static functions at the end take any object and pass
 * through AsGrunt first.
 */
#include "objects/HLOGrunt.h"

#include <cmath>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/TmController.h"
#include "media/sound/Sound.h"
#include "objects/HLODef.h"
#include "objects/HLOFactory.h"
#include "objects/HLOInventory.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/StatRows.h"
#include "objects/Stats.h"
#include "objects/UpperBodyStates.h"
#include "objects/WeaponStats.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "world/EnvInstance.h"


namespace hlogrunt {

// Names the face code compares node names with; every constructor recomputes them.
uint32_t g_eyeHashes[4] = {};
// Soldiers made since the program started (never counted down).
int32_t g_gruntsCreated = 0;

constexpr int32_t kMinRank = 1;
// How far a sleeping soldier's snore carries at full strength.
constexpr float kSnoreRange = 100.0f;
constexpr int32_t kMaxRank = 12;
// The creation record's minimum alertness: the first integer of its statistics block.
constexpr int kMinAlertnessWord = 9;
// The creation record's conversation range, in hundreds of units: the first of the per-kind values
// the record's option word announces (the same word a dog reads as its flee threshold). A soldier
// reads no other value there.
constexpr int kConversationRangeWord = HLOKP_OPTIONVALUES;
constexpr float kConversationRangeScale = 100.0f;
// Entries of the skin-colour record every soldier's figure carries.
constexpr int kColourizeSkinEntries = 200;

// The type tag is tested before the cast, so a missing stat record or one of another kind gives
// null. Soldiers made without a stat record depend on this, and callers must test the result.
const HumanStat* Human(const StatHead* stat)
{
    return stat != nullptr && stat->type == STAT_HUMAN ? static_cast<const HumanStat*>(stat) : nullptr;
}

// Null in two cases: the stat is no human stat, or the human stat has no base record. Having a
// HumanStat therefore does not prove that a base exists, and the two are tested separately.
const BaseHumanStat* Base(const StatHead* stat)
{
    const HumanStat* human = Human(stat);
    return human != nullptr ? human->baseStat : nullptr;
}

// A creation-record value: exactly -1000.0 takes the stat's value; anything else (0 too) stands.
float Override(float recordValue, float statValue) { return recordValue == kHLOStatDefault ? statValue : recordValue; }

}  // namespace hlogrunt

CHLOGrunt* AsGrunt(CHLO* hlo)
{
    // Only a soldier answers IsHuman with 1, and it derives from CHLO through CHLOUnit alone: no
    // run-time type search is needed.
    return hlo != nullptr && hlo->Type == HLOT_SOLDIER && hlo->IsHuman() ? static_cast<CHLOGrunt*>(hlo) : nullptr;
}

// The const_cast only lets both overloads share one test. The result becomes const again on
// return, so a caller with a const object gets no write access.
const CHLOGrunt* AsGrunt(const CHLO* hlo) { return AsGrunt(const_cast<CHLO*>(hlo)); }

CHLOGrunt::CHLOGrunt(const _HLODEF& def, const StatHead* stat) : CHLOUnit(def, stat) { ConstructSoldier(&def); }

// A soldier without creation record or stat. Life and MaxLife are set to the same value, so it
// starts unhurt, and the null record makes ConstructSoldier leave the record's fields at their
// defaults.
CHLOGrunt::CHLOGrunt(uint8_t player, int32_t id, float life) : CHLOUnit(HLOT_SOLDIER, player, id)
{
    Life = life;
    MaxLife = life;
    ConstructSoldier(nullptr);
}

CHLOGrunt* CHLOGrunt::MakeBare(uint8_t player, int32_t id, float life)
{
    MEM_OWNER("CHLOGrunt", "MakeBare");
    return new CHLOGrunt(player, id, life);
}

// Works in a fixed order: stat values, then the creation record's overrides, then ResetState, then
// what depends on the model, the side or the chosen state. Stat, base, record and model may each
// be missing, so every block tests for the one it needs.
void CHLOGrunt::ConstructSoldier(const _HLODEF* def)
{
    using namespace hlogrunt;
    ++g_gruntsCreated;
    const char* eyes[4] = {"EYELEFT", "EYERIGHT", "EYELIDLEFT", "EYELIDRIGHT"};
    for (int i = 0; i < 4; ++i) g_eyeHashes[i] = CalcHash(eyes[i]);
    MovementState = 0;
    UpperBodyState = 0;

    const HumanStat* human = Human(Stat);
    const BaseHumanStat* base = Base(Stat);
    if (human != nullptr) {
        ExperienceLevel = human->experienceLevel;
        if (ExperienceLevel < 0 || ExperienceLevel >= kExperienceLevelCount) {
            DebugMessage("soldier %d: experience level %d is outside 0..%d; 0 is used", ID, ExperienceLevel,
                         kExperienceLevelCount - 1);
            ExperienceLevel = 0;
        }
        // The level indexes the experience table, which is why it was forced into range just
        // above. The points start at that level's own table entry, not at zero.
        ExperiencePoints = static_cast<uint32_t>(g_experienceTable[ExperienceLevel][0]);
        Skills = static_cast<uint32_t>(human->skills);
        // Levels are capped at 4: a stat value of 7 is stored as 4, while 3 stays 3.
        for (int i = 0; i < 4; ++i) SkillLevels[i] = human->skillLevels[i] <= 4 ? human->skillLevels[i] : 4;
        FirstName = human->firstName;
        Surname = human->surname;
        PortraitImage = human->portraitImage;
        Face = human->face;
        // The voice the soldier's own sounds come from (shared with the other soldiers who name
        // it; the sound manager owns it).
        if (!IsNoneName(human->soundBank) && g_pSoundManager != nullptr)
            SoundBank = g_pSoundManager->LoadSoundBank(human->soundBank, 1);
    }
    Flags |= HLOF_TURNED | 0x4;
    // The rotation goes through the turned form from the start, as every later one does, and the
    // placed facing is the one the soldier turns back to.
    if (def != nullptr && Instance != nullptr) SetStartRotation(&def->Rotation);
    UnitStateFlags |= UNITF_SOLDIERMADE;

    if (def != nullptr) {
        if (def->Priority >= kMinRank && def->Priority <= kMaxRank) {
            Priority = def->Priority;
        } else {
            DebugMessage("soldier %d: rank %d is outside %d..%d; 1 is used", ID, def->Priority, kMinRank, kMaxRank);
            Priority = 1;
        }
        // Field of view, sight range, hearing and two factors nothing else reads yet.
        FieldOfView = Override(def->StatOverride(1), base != nullptr ? base->viewAngle : 0.0f);
        VerticalFieldOfView = Override(def->StatOverride(2), base != nullptr ? base->verticalViewAngle : 0.0f);
        // The stat's range is scaled down to the record's unit first, so one multiplication serves
        // both. A stat value of 5000 becomes 50 and then 5000 again; a record value of 50 also
        // gives 5000. With neither, the range is 0.
        SightRange = Override(def->StatOverride(3), base != nullptr ? base->sightRange * 0.01f : 0.0f) * 100.0f;
        // A percentage turned into a factor: 80 gives 0.8. Without a base record the fallback of
        // 100 gives normal hearing, 1.0, where the sight values fall back to 0.
        HearingFactor = Override(def->StatOverride(4), base != nullptr ? base->hearing : 100.0f) * 0.01f;
        SpareFactor = Override(def->StatOverride(5), base != nullptr ? base->column16 : 0.0f) * 0.01f;
        ConspicuityFactor = def->StatOverride(6) * 0.01f;
        int32_t minimum = def->KindParam(kMinAlertnessWord).i;
        if (minimum < SLEEPING || minimum > ALARMED) {
            // Zero counts as "not given" and becomes PASSIVE silently; any other value outside the
            // range also becomes PASSIVE but is reported.
            if (minimum != 0)
                DebugMessage("soldier %d: minimum alertness %d is outside 1..4; PASSIVE is used", ID, minimum);
            minimum = PASSIVE;
        }
        MinAlertness = minimum;
        // The minimum only lifts the alertness. A soldier already above it keeps the higher value.
        if (Alertness < MinAlertness) SetAlertness(MinAlertness, 1);
        // A patrol whose path kind is 3 keeps its waypoint look-ahead from the start.
        if (def->KindParam(HLOKP_PATHKIND).i == 3) RouteFollowingWord = kRouteFollowingOn;
        const float range = def->KindParam(kConversationRangeWord).f;
        if (std::isfinite(range) && range >= 0.0f) {
            ConversationRange = range * kConversationRangeScale;
        } else {
            // A negative range would compare as its square; a NaN would set the flag and never match.
            DebugMessage("soldier %d: conversation range %g is not a distance; none is used", ID,
                         static_cast<double>(range));
        }
    }

    if (MoveMode != MOVE_WALK) {
        PreviousMoveMode = MoveMode;
        MoveMode = MOVE_WALK;
    }
    {
        MEM_OWNER("CHLOGrunt", "CHLOGrunt");
        // The parentheses set all slots to null, which the item loops use to recognise an empty
        // slot. The soldier owns this array and the two bit words below; the destructor frees
        // them.
        Items = new CHLOInventory*[kGruntItemSlots]();
        VisibleJoints = new uint32_t(0);
        SightCacheBits = new uint32_t(0);
    }
    // Must come after the alertness set-up above: for a soldier not on the player's side,
    // ResetState hands the current Alertness back to SetAlertness.
    ResetState(def);
    if (CAnimInstance* anim = GetAnimInstance()) {
        anim->SetLodSwitching(0);
        // The wound marks of the soldier's skin: room for 200, none shown until a wound adds them.
        anim->AllocateColourizeSkin(kColourizeSkinEntries);
    }
    RememberCarriedItems(def);
    if (Instance != nullptr) Instance->SetDamageCallback(&CHLOGrunt::OnInstanceDamage);
    // ResetState has already made a player-side soldier ALARMED, but it leaves the minimum alone.
    // Here the minimum is raised to match.
    if (IsPlayerSide() && MinAlertness < ALARMED) {
        MinAlertness = ALARMED;
        SetAlertness(ALARMED, 1);
    }
    PreferredJoint = 17;
    TargetJoint = 18;
    SearchJoint = 18;
    // Set after ResetState, which clears the other soldier flags. These two bits, JOINTSCAN and
    // CONSTRUCTED, are the ones its masks keep, so they survive later resets.
    GruntFlags |= GRUNTF_JOINTSCAN;
    GruntFlags2 |= GRUNTF2_CONSTRUCTED;
    LastPosture = StateRow().Posture;
    if (def != nullptr) {
        // Only a record with this option withholds the permission to move; a soldier made without
        // a record always gets it.
        if ((def->Flags & HLOCF_OPTION10) == 0) UnitStateFlags |= UNITF_CANMOVE;
    } else {
        UnitStateFlags |= UNITF_CANMOVE;
    }
    // The range is still 0 when there was no record or its value was refused, so such a soldier
    // does not get the conversation flag here.
    if (ConversationRange != 0.0f) SetConversationFlag(1);
    UpdateStruckByVehicles();
    Stamina = MaxStamina = base != nullptr ? base->stamina : 0.0f;
    BreathBase = RandFloatRange(90.0f, 110.0f);
    if (CAnimInstance* anim = GetAnimInstance()) anim->FindBreathingBone();
    SetupLookControllers();
    PlayFaceAnim(nullptr);
    PendingAction = -1;
    LoopSound = 0;
}

// Deletes the slot array but not the item objects its entries point to. The loop sound is given
// back first, while its handle is still there.
CHLOGrunt::~CHLOGrunt()
{
    MEM_OWNER("CHLOGrunt", "~CHLOGrunt");
    ReleaseLoopSound();
    delete[] Items;
    delete VisibleJoints;
    delete SightCacheBits;
    delete FaceController;
}

// The cast is valid only for an instance marked as animated, so that bit is tested first. Null is
// an ordinary answer, for example for a soldier without a model, and callers must expect it.
CAnimInstance* CHLOGrunt::GetAnimInstance() const
{
    if (Instance == nullptr || (Instance->stateFlags & INSTS_ANIMATED) == 0) return nullptr;
    return static_cast<CAnimInstance*>(Instance);
}

// Sitting has no start state of its own: the default returns the present state, so ResetState then
// asks for the state the soldier is already in.
int32_t CHLOGrunt::StartStateForMode() const
{
    switch (MoveMode) {
    case MOVE_CRAWL: return 79;
    case MOVE_KNEEL: return 18;
    case MOVE_WALK:
    case MOVE_RUN: return IsPlayerSide() ? 3 : 1;
    default: return MovementState;
    }
}

// Runs at construction with the record and at a restart with null. The links to vehicles, leader
// and strangling partners are simply dropped on this side; the other objects are not told.
void CHLOGrunt::ResetState(const _HLODEF* def)
{
    CarriedObject = nullptr;
    Vehicle = nullptr;
    BoardingVehicle = nullptr;
    Leader = nullptr;
    IdleLookTarget = FVEC3{};
    StrangleVictim = nullptr;
    Strangler = nullptr;
    HitSource = nullptr;
    HitAttacker = nullptr;
    HitStrength = 0.0f;
    SpeechSequence = nullptr;
    LookRange[0] = LookRange[1] = 200.0f;
    LookTimers[0] = 3000;
    LookTimers[1] = 60000;
    PreferredJoint = 17;
    InjuryLevel = 0;
    IdleLookEnabled = 0;
    GruntFlags &= GRUNTF_JOINTSCAN;
    GruntFlags2 = (GruntFlags2 & GRUNTF2_CONSTRUCTED) | GRUNTF2_FIDGETS;
    RegroundUntil = 0;
    KnockDownTime = 0;
    ItemSearchCursor = 0;

    int32_t alertness = Alertness;
    if (IsPlayerSide()) {
        if (def != nullptr) {
            // The record's mode is one higher than the enum: 3 gives MOVE_WALK (2). A 0 gives -1
            // here, which the range test below turns into MOVE_WALK.
            MoveMode = def->KindParam(10).i - 1;
        } else {
            MoveMode = MOVE_RUN;
        }
        alertness = ALARMED;
    } else {
        MoveMode = def != nullptr && def->KindParam(10).i > 0 ? def->KindParam(10).i - 1 : MOVE_WALK;
    }
    if (MoveMode < MOVE_CRAWL || MoveMode > MOVE_SIT) MoveMode = MOVE_WALK;
    // The mode the unit keeps while it idles.
    BaseMoveMode = MoveMode;
    SetAlertness(alertness, 0);
    UpperBodyState = 0;
    SetUpperBodyState(0);
    const int32_t start = StartStateForMode();
    SetMovementState(start);
    // Uses the state held after the change, not the one asked for, so the animation fits whatever
    // SetMovementState left in place.
    StartMovementStateAnim(MovementState, 0);
    if (HeldProp != nullptr) ReleaseRagDoll();
    HeldPropId = -1;
    if (IsPlayerSide()) SetRespawnOnDeath(0);
}

// The base resets first, then the soldier's own state. The last line replaces the start state
// ResetState chose with 2 or 0, so it has to stay at the end.
void CHLOGrunt::Reset()
{
    CHLOUnit::Reset();
    ResetState(nullptr);
    if (CAnimInstance* anim = GetAnimInstance()) anim->SetLodSwitching(1);
    SelectResetItem();
    Probe = CMovementProbe{};
    // The assignment above replaced the whole probe, including any gravity it had been given, so
    // gravity must be set again.
    Probe.SetGravity(9.81f);
    UpdateStruckByVehicles();
    SetMovementState(IsPlayerSide() ? 2 : 0);
}

void CHLOGrunt::Activate(int on)
{
    CHLOUnit::Activate(on);
    if (on) {
        MoveInfo.Reset();
        if (Alertness == SLEEPING && g_pSoundManager != nullptr) {
            // A second activation while asleep gives the old emitter back before starting another;
            // otherwise its handle would be overwritten and that snore could no longer be stopped.
            if (SnoreEmitter != 0) g_pSoundManager->ReleaseEmitter(&SnoreEmitter);
            FVEC3 at;
            GetPosition(&at);
            SnoreEmitter = g_pSoundManager->StartEmitter(SoundBank, kUnitSnoreSound, &at, hlogrunt::kSnoreRange);
        }
    } else if (Alertness == SLEEPING && SnoreEmitter != 0 && g_pSoundManager != nullptr) {
        g_pSoundManager->ReleaseEmitter(&SnoreEmitter);
        SnoreEmitter = 0;
    }
}

// Writes the dead values directly instead of going through damage. A DeathTime already restored is
// kept, because the IsDead queries measure from it; only a zero is replaced by the present time.
// The vehicle test comes last, when life, vehicle and state are final.
void CHLOGrunt::RestoreDead()
{
    Life = 0.0f;
    InjuryLevel = 5;
    Vehicle = nullptr;
    BoardingVehicle = nullptr;
    SetMovementState(kStateDead);
    if (DeathTime == 0) DeathTime = GameMilliseconds();
    UpdateStruckByVehicles();
}

// ---- State queries ----

int32_t CHLOGrunt::ComputeInjuryLevel(float life, float maxLife)
{
    // Without a maximum nothing can be divided by it: any life is unhurt, none is dead.
    if (maxLife <= 0.0f) return life > 0.0f ? 0 : 5;
    // Both lower bounds are inclusive. With a maximum of 80, a life of 60 (0.75) gives 0, 20
    // (0.25) gives 1, 10 gives 2, and 0 or less gives 5. Levels 3 and 4 are never returned.
    const float f = life / maxLife;
    if (f >= 0.75f) return 0;
    if (f >= 0.25f) return 1;
    if (f > 0.0f) return 2;
    return 5;
}

// Stores the value as given, without limiting it to MaxLife, and keeps InjuryLevel in step. It
// does not set the dead movement state itself; RestoreDead does that for a saved corpse.
void CHLOGrunt::SetLife(float value)
{
    Life = value;
    InjuryLevel = ComputeInjuryLevel(Life, MaxLife);
    UpdateStruckByVehicles();
}

void CHLOGrunt::Heal(float amount)
{
    CHLOUnit::Heal(amount);
    // The skin's wound marks go only above half of the stat's maximum: with 100, a life of 51
    // clears them and 50 keeps them. The injury level below is measured against MaxLife instead.
    if (Life > GetStatMaxLife() * 0.5f) {
        if (CAnimInstance* anim = GetAnimInstance(); anim != nullptr && anim->colourize != nullptr)
            anim->ResetColourizeSkin();
    }
    InjuryLevel = ComputeInjuryLevel(Life, MaxLife);
}

void CHLOGrunt::SetWaypoint(int32_t index)
{
    CHLOUnit::SetWaypoint(index);
    // Tests what the base left in Waypoint, not the index passed in. Only a soldier still
    // following waypoints is switched to holding its position; any other action goes on
    // undisturbed.
    if (Waypoint == -1 && Action == FOLLOW_WAYPOINTS) {
        RouteSearch.Reset();
        FacePending = 0;
        Action = HOLD_POSITION;
        ActionTime = GameMilliseconds();
    }
}

int CHLOGrunt::GetStatClass() const
{
    const BaseHumanStat* base = hlogrunt::Base(Stat);
    return base != nullptr ? base->notTargetable : 0;
}

// Answers 1 or 0 by query number, except 7, which returns the stat's own value; a number without a
// case gives 0. Queries 3 and 4 are not opposites: a soldier with no life whose death is still
// pending, or who is not yet in the dead state, answers 0 to both.
int CHLOGrunt::IsInState(int kind) const
{
    const int32_t s = MovementState;
    const HumanStat* human = hlogrunt::Human(Stat);
    switch (kind) {
    case 0: return IsOtherSide() && Vehicle == nullptr && (MoveMode == MOVE_WALK || MoveMode == MOVE_SIT) ? 1 : 0;
    case 1: {
        if (g_localPlayers[0].controlledUnit != this) return 0;
        return g_localPlayers[0].controlMode != 2 ? 1 : 0;
    }
    case 2: return IsInState(1) && RemoteControl != 0 ? 1 : 0;
    case 3: return Life != 0.0f ? 1 : 0;
    case 4: return Life == 0.0f && PendingDeath == 0 && s == kStateDead ? 1 : 0;
    case 5: return IsOtherSide() && (human == nullptr || human->characterType != 1) ? 1 : 0;
    case 6: return GetStatClass() == 0 ? 1 : 0;
    case 7: return GetStatClass();
    case 11: return (UnitStateFlags & UNITF_ONFIRE) != 0 ? 1 : 0;
    case 14: return s == 4 ? 1 : 0;
    case 15: return s == 55 || s == 57 || s == 58 || s == 59 || s == 61 || s == 62 ? 1 : 0;
    case 16: return HoldsPartSpentBurstWeapon();
    case 17: return (UpperBodyState >= 1 && UpperBodyState <= 6) || UpperBodyState == 36 || UpperBodyState == 37 ? 1 : 0;
    case 18: return IsInState(1) && g_localPlayers[0].camera != nullptr && g_localPlayers[0].camera->mode == 4 ? 1 : 0;
    case 19: return UpperBodyState >= 0 && UpperBodyState < kUpperBodyStateCount && UpperBodyStateTable[UpperBodyState].AimPose != 0 ? 1 : 0;
    case 20: return (GruntFlags & GRUNTF_STATEQUERY20) != 0 ? 1 : 0;
    case 21: return Vehicle != nullptr ? 1 : 0;
    case 22: return Vehicle != nullptr && Vehicle->GetCrewRole(this, nullptr) == kCrewRoleGunner ? 1 : 0;
    default: return 0;
    }
}

// A weapon in burst fire whose current magazine is neither spent nor full.
int CHLOGrunt::HoldsPartSpentBurstWeapon() const
{
    if (HasWeapon() == 0) return 0;
    const CHLOWeapon* weapon = AsWeapon(CurrentItem);
    if (weapon == nullptr || weapon->fireMode != FIRE_BURST) return 0;
    const int64_t magazine = weapon->RoundsPerMagazine();
    // Computed in 64 bits so that more shots than the magazine holds give a negative number
    // instead of wrapping. With 30 rounds, 12 shots leave 18 and answer 1; 0 shots or 30 shots
    // answer 0.
    const int64_t loaded = magazine - static_cast<int64_t>(weapon->shotsFired);
    return loaded > 0 && loaded != magazine ? 1 : 0;
}

// State 60 lies inside the range but does not count. State 56 counts here, although query 15 of
// IsInState leaves it out.
int CHLOGrunt::IsOnLadder() const { return MovementState >= 55 && MovementState <= 62 && MovementState != 60 ? 1 : 0; }

int CHLOGrunt::HasWeapon() const
{
    const WeaponStat* weapon = GetHeldWeaponStat();
    return weapon != nullptr && weapon->weaponClass != 14 && weapon->weaponClass != 15 ? 1 : 0;
}

const WeaponStat* CHLOGrunt::GetHeldWeaponStat() const
{
    return HeldWeapon;
}

// Aboard, a gunner holds its seat's gun and the rest of the crew nothing.
CHLO* CHLOGrunt::GetCurrentItem() const
{
    // This can differ from the CurrentItem field once the soldier is aboard. HasWeapon reads
    // HeldWeapon and does not pass through here, so it does not ask about the seat's gun.
    if (Vehicle == nullptr) return CurrentItem;
    int32_t seat = 0;
    if (Vehicle->GetCrewRole(this, &seat) != kCrewRoleGunner) return nullptr;
    return Vehicle->GetWeapon(Vehicle->SeatToWeaponIndex(seat));
}

void CHLOGrunt::SelectResetItem()
{
    if (Items == nullptr) return;
    CHLOInventory* choice = nullptr;
    for (int32_t i = 0; i < kGruntItemSlots && choice == nullptr; ++i) {
        const WeaponStat* weapon = Items[i] != nullptr ? Items[i]->GetWeaponStat() : nullptr;
        if (weapon == nullptr) continue;
        const int32_t c = weapon->weaponClass;
        // The first match in slot order wins, not the best weapon. A thrown projectile counts only
        // if its record does damage.
        if ((c >= 0 && c <= 5) || c == 7 || c == 8 || c == 10 || c == 12 ||
            (c == WEAPON_THROWN_PROJECTILE && weapon->damage != 0))
            choice = Items[i];
    }
    // Falls back to slot 0 alone. If that slot is empty nothing is selected, even when a later
    // slot holds an item.
    if (choice == nullptr) choice = Items[0];
    if (choice != nullptr) SelectItem(choice, 0);
}

float CHLOGrunt::GetTurnRate() const
{
    if (IsUnderLocalControl() && PlayerFreeLook() == 0 && g_localPlayers[0].controlledUnit == this &&
        IsFreeOfStickControl() == 0)
        return 360.0f;
    return StateRow().TurnRate;
}

void CHLOGrunt::StampWeaponUse()
{
    if (!IsUnderLocalControl() && HasWeapon() && CurrentItem != nullptr) CurrentItem->lastUseTime = GameMilliseconds();
}

float CHLOGrunt::GetLifeFraction() const
{
    const float most = GetStatMaxLife();
    return most > 0.0f ? Life / most : 0.0f;
}

int CHLOGrunt::GetJointPosition(int32_t joint, FVEC3* out) const
{
    CAnimInstance* anim = GetAnimInstance();
    if (anim == nullptr || out == nullptr) return 0;
    return anim->GetJointPosition(joint, *out);
}

void CHLOGrunt::GetVelocity(FVEC3* out) const
{
    if (out == nullptr) return;
    FVEC3 rotation;
    GetRotation(&rotation);
    // Facing plus the state's own direction of travel, turned from degrees into radians. Yaw 0
    // points along +z and 90 along +x, so a speed of 130 at 90 degrees gives about (130, 0, 0).
    // Height is always 0.
    const float yaw = (rotation.y + StateRow().MoveYaw) * 3.14159265f / 180.0f;
    *out = FVEC3{std::sin(yaw) * CurrentSpeed, 0.0f, std::cos(yaw) * CurrentSpeed};
}

float CHLOGrunt::GetMoveSpeed() const
{
    switch (MoveMode) {
    case MOVE_CRAWL: return 94.5f;
    case MOVE_KNEEL: return 100.0f;
    case MOVE_WALK: return 130.0f;
    case MOVE_SIT: return 0.0f;
    default: return 350.0f;
    }
}

int CHLOGrunt::IsAISuspended() const
{
    return MovementState == 337 || MovementState == 342 || (GruntFlags2 & GRUNTF2_AISUSPENDED) != 0 ? 1 : 0;
}

int CHLOGrunt::IsIncapacitated() const
{
    return CHLOUnit::IsIncapacitated() != 0 || MovementState == 337 || MovementState == 342 ? 1 : 0;
}

// ---- Accessors ----

int CHLOGrunt::IsStrangling() const { return StrangleVictim != nullptr || MovementState == 144 || MovementState == 168; }

int CHLOGrunt::IsBeingStrangled() const { return Strangler != nullptr || MovementState == 145 || MovementState == 167; }

void CHLOGrunt::SetStrangleVictim(CHLOGrunt* victim)
{
    StrangleVictim = victim;
    if (victim != nullptr) {
        DesiredTorsoRotation = TorsoRotation = DesiredHeadRotation = FVEC3{};
    }
}

// The time is stamped on release as well, since null passes through here too; it marks the last
// change of strangler. The rotations are cleared only when a hold begins.
void CHLOGrunt::SetStrangler(CHLOGrunt* strangler)
{
    Strangler = strangler;
    if (strangler != nullptr) DesiredTorsoRotation = TorsoRotation = DesiredHeadRotation = FVEC3{};
    StrangledTime = GameMilliseconds();
}

// Both this test and the next are strict, so at exactly 180000 ms after DeathTime neither holds.
int CHLOGrunt::IsDeadFor180s() const { return Life == 0.0f && GameMilliseconds() > DeathTime + 180000 ? 1 : 0; }
int CHLOGrunt::IsDeadUnder180s() const { return Life == 0.0f && GameMilliseconds() < DeathTime + 180000 ? 1 : 0; }
int CHLOGrunt::IsDeadUnder3s() const { return Life == 0.0f && GameMilliseconds() < DeathTime + 3000 ? 1 : 0; }

int CHLOGrunt::IsStanceState() const
{
    const int32_t s = MovementState;
    return (s >= 0 && s <= 3) || s == 5 || s == 6 || (s >= 17 && s <= 20) || (s >= 78 && s <= 81) ? 1 : 0;
}

int CHLOGrunt::IsStandingStill() const
{
    if ((UnitStateFlags & UNITF_STRAFING) != 0) return 0;
    const int32_t s = MovementState;
    if (s == 3 || s == 18 || s == 79) return 1;
    // These three states count as still only once the animation on layer 0 has stopped playing.
    // Without an animated model there is nothing to wait for, and they count at once.
    if (s == 2 || s == 17 || s == 78) {
        const CAnimInstance* anim = GetAnimInstance();
        return anim == nullptr || anim->IsLayerPlaying(0) == 0 ? 1 : 0;
    }
    return 0;
}

// TurnLimit 0 allows both directions, 1 only left and 2 only right; any other value allows
// neither.
int CHLOGrunt::MayTurnLeft() const { return StateRow().TurnLimit == 0 || StateRow().TurnLimit == 1 ? 1 : 0; }
int CHLOGrunt::MayTurnRight() const { return StateRow().TurnLimit == 0 || StateRow().TurnLimit == 2 ? 1 : 0; }

// Sets up a linear change: from 0.2 to 1.0 in 4 seconds gives a rate of 0.2 a second, and
// BurnIntensity itself stays as it is for now. Zero seconds jumps straight to the target, which
// also avoids dividing by zero. Asking for the present value stops a running change.
void CHLOGrunt::SetBurnIntensity(float target, float seconds)
{
    if (target == BurnIntensity) {
        BurnRate = 0.0f;
        BurnTime = 0.0f;
    } else if (seconds != 0.0f) {
        BurnRate = (target - BurnIntensity) / seconds;
        BurnTime = seconds;
    } else {
        BurnIntensity = target;
        BurnRate = 0.0f;
        BurnTime = 0.0f;
    }
}

void CHLOGrunt::SetDragging(int on)
{
    if (on) {
        GruntFlags |= GRUNTF_DRAGGING;
    } else {
        GruntFlags &= ~GRUNTF_DRAGGING;
        ReleaseLoopSound();
    }
}

void CHLOGrunt::ReleaseLoopSound()
{
    if (LoopSound != 0 && g_pSoundManager != nullptr) g_pSoundManager->ReleaseEmitter(&LoopSound);
    // Cleared even without a sound manager, so a repeated call finds no handle and does nothing.
    // SetDragging and the destructor can both call this.
    LoopSound = 0;
}

void CHLOGrunt::SetConversationFlag(int on)
{
    UnitStateFlags = on ? (UnitStateFlags | UNITF_CONVERSE) : (UnitStateFlags & ~UNITF_CONVERSE);
}

// ---- Operations other parts call on any object that may be a soldier ----

int CHLOGrunt::IsSurrendering(const CHLO* soldier)
{
    // Null or an object that is no soldier is treated as state 0, which lies outside the tested
    // states and so answers 0.
    const CHLOGrunt* grunt = AsGrunt(soldier);
    const int32_t state = grunt != nullptr ? grunt->MovementState : 0;
    return (state >= 136 && state <= 139) || state == 300 ? 1 : 0;
}

void CHLOGrunt::AddExperience(CHLO* soldier, int32_t points)
{
    if (CHLOGrunt* grunt = AsGrunt(soldier)) grunt->AddExperience(points);
}

void CHLOGrunt::CountEnemyKill(CHLO* soldier)
{
    if (CHLOGrunt* grunt = AsGrunt(soldier)) ++grunt->EnemyKillCount;
}

int32_t CHLOGrunt::GetUniformClass(const CHLO* soldier)
{
    const CHLOGrunt* grunt = AsGrunt(soldier);
    return grunt != nullptr ? grunt->UniformClass() : 1;
}

// Only records the task, replacing any earlier one; nothing starts here. The object pointer is
// kept but not owned.
void CHLOGrunt::SetTask(CHLO* soldier, int32_t task, CHLO* object)
{
    CHLOGrunt* grunt = AsGrunt(soldier);
    if (grunt == nullptr) return;
    grunt->Task = task;
    grunt->TaskObject = object;
}
