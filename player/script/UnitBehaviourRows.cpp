// The unit behaviour rows: a level reaches into a unit's brain to switch behaviour types on and
// off, change their priorities and write the fields of single behaviours (idle, wait here,
// distracted, follow target, ID check, assault, investigate); it switches a unit's movement mode
// and sets or clears the unit's script-visible flags and words. Every row finds its unit through
// the HLO manager on each call and leaves alone an id of no unit, a unit without a brain or a
// brain without the behaviour the row writes.
#include "player/script/UnitQueryRows.h"

#include "Core/DebugMessage.h"
#include "ai/AIBrain.h"
#include "ai/brain/AssaultBehaviour.h"
#include "ai/brain/CheckIdBehaviours.h"
#include "ai/brain/FollowBehaviours.h"
#include "ai/brain/IdleBehaviours.h"
#include "ai/brain/WatchBehaviours.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/Unit.h"
#include "player/script/ScriptHandles.h"
#include "player/script/UnitRowHelpers.h"
#include "world/Region.h"

namespace behaviourrows {

// Unit flag bits the rows set (the unit code that reads them owns their meaning).
constexpr uint32_t kUnitFlagRouteFollower = 1u << 5;
constexpr uint32_t kUnitFlagB = 1u << 11;
constexpr uint32_t kUnitFlagD = 1u << 12;
constexpr uint32_t kUnitFlag16 = 1u << 16;
// While clear, a soldier's weapon readiness timer runs.
constexpr uint32_t kUnitFlagWeaponReady = 1u << 19;
// Vehicles start with it set; the local player's context actions read it.
constexpr uint32_t kUnitFlagH = 1u << 22;
// The soldier's second flags word: the bit its update-skip check tests.
constexpr uint32_t kGruntFlagE = 1u << 24;
// The soldier's third flags word: the alternative seated animations; the item handling outside
// vehicles.
constexpr uint32_t kGruntFlagF = 1u << 5;
constexpr uint32_t kGruntFlagG = 1u << 15;
// The two helpless movement states that count as captured.
constexpr int32_t kHelplessStateA = 145;
constexpr int32_t kHelplessStateB = 167;
// The wait-here mode answered for a unit without the behaviour.
constexpr int32_t kNoWaitMode = 2;

CAIBrain* BrainOf(int32_t id) {
    CHLOUnit* unit = unitrows::Unit(id);
    return unit != nullptr ? unit->Brain : nullptr;
}

template <class Kind>
Kind* BehaviourOf(int32_t id, int32_t type) {
    CAIBrain* brain = BrainOf(id);
    return brain != nullptr ? dynamic_cast<Kind*>(brain->GetBehaviour(type)) : nullptr;
}

CRegion* RegionAt(int32_t index) {
    if (index < 0 || g_pRegionManager == nullptr) return nullptr;
    return static_cast<CRegion*>(g_pRegionManager->GetRegion(index));
}

void SetBits(uint32_t& word, uint32_t bits, bool on) { word = on ? (word | bits) : (word & ~bits); }

OwHLO* SetUnitFlag(int32_t id, uint32_t bits, bool on) {
    CHLOUnit* unit = unitrows::Unit(id);
    if (unit != nullptr) SetBits(unit->UnitStateFlags, bits, on);
    return ToScript(unit);
}

bool IsCaptured(const CHLOUnit& unit) {
    const CHLOGrunt* soldier = AsGrunt(const_cast<CHLOUnit*>(&unit));
    return soldier != nullptr && (soldier->MovementState == kHelplessStateA || soldier->MovementState == kHelplessStateB);
}

void SetDistractedMode(int32_t id, int32_t mode) {
    if (auto* distracted = BehaviourOf<CBehaviourDistracted>(id, BEHAVIOUR_DISTRACTED)) distracted->SetMode(mode);
}

int32_t IsMode(int32_t id, int32_t mode) {
    const CHLOUnit* unit = unitrows::Unit(id);
    return unit != nullptr && unit->MoveMode == mode ? 1 : 0;
}

// Run and walk: a player-side unit rising from crawl or kneel needs room over its head (the
// unit's own collision off for the sweep); without it the unit stays low.
void RiseTo(int32_t id, int32_t mode) {
    CHLOUnit* unit = unitrows::Unit(id);
    if (unit != nullptr && unit->MoveMode != mode) unit->SetMovementMode(mode, 1);
}

// ---- Words of the unit ----

OwHLO* UnitSetWord(int32_t id, int32_t value) {
    CHLOUnit* unit = unitrows::Unit(id);
    if (unit != nullptr) unit->RemoteControl = value;
    return ToScript(unit);
}

OwHLO* UnitSetScriptFlagOn(int32_t id) {
    CHLOUnit* unit = unitrows::Unit(id);
    if (unit != nullptr) unit->AIEnabled = 1;
    return ToScript(unit);
}

OwHLO* UnitSetScriptFlagOff(int32_t id) {
    CHLOUnit* unit = unitrows::Unit(id);
    if (unit != nullptr) unit->AIEnabled = 0;
    return ToScript(unit);
}

// ---- The brain ----

void UnitEnableBehaviour(int32_t id, int32_t type) {
    if (CAIBrain* brain = BrainOf(id)) brain->EnableBehaviour(type);
}

void UnitDisableBehaviour(int32_t id, int32_t type) {
    if (CAIBrain* brain = BrainOf(id)) brain->DisableBehaviour(type);
}

void UnitSetBehaviourPriority(int32_t id, int32_t type, int32_t priority) {
    if (CAIBrain* brain = BrainOf(id)) brain->SetBehaviourPriority(type, priority);
}

int32_t UnitGetCurrentBehaviour(int32_t id) {
    const CHLOUnit* unit = unitrows::Unit(id);
    return unit != nullptr ? unit->GetCurrentBehaviourType() : 0;
}

// ---- Single behaviours ----

void UnitSetIdleValue(int32_t id, int32_t value) {
    if (auto* idle = BehaviourOf<CBehaviourIdle>(id, BEHAVIOUR_IDLE)) idle->SetPatrol(value);
}

// The assault behaviour keeps two points, 0 and 1; any other index is refused.
void UnitSetAssaultPoint(int32_t id, int32_t index, const float* position) {
    if (position == nullptr || (index != 0 && index != 1)) {
        if (unitrows::Unit(id) != nullptr) DebugMessage("UnitSetAssaultPoint: assault point %d refused", index);
        return;
    }
    if (auto* assault = BehaviourOf<CBehaviourAssault>(id, BEHAVIOUR_ASSAULT))
        if (!assault->SetPoint(index, FVEC3{position[0], position[1], position[2]}))
            DebugMessage("UnitSetAssaultPoint: unit %d's assault point is no number", id);
}

// The ID check's lists: six regions, each with its speech record (the default lines without
// one, the unit's own bank for none), and three requested item kinds (inventory items' statistics
// names); a region or kind is listed once, and one past the list's end is refused with a report.
void UnitCheckIdInRegion(int32_t id, int32_t region, const IdCheckLines* lines) {
    const CRegion* found = RegionAt(region);
    auto* check = BehaviourOf<CBehaviourCheckId>(id, BEHAVIOUR_CHECKID);
    if (found == nullptr || check == nullptr) return;
    if (lines == nullptr) {
        check->AddRegion(found, nullptr);
        return;
    }
    CheckIdSpeech speech;
    speech.bank = ToGame(lines->bank);
    for (int i = 0; i < 4; ++i) speech.lines[i] = lines->lines[i];
    check->AddRegion(found, &speech);
}

void UnitRemoveCheckIdRegion(int32_t id, int32_t region) {
    const CRegion* found = RegionAt(region);
    auto* check = BehaviourOf<CBehaviourCheckId>(id, BEHAVIOUR_CHECKID);
    if (found != nullptr && check != nullptr) check->RemoveRegion(found);
}

// The requested kind of an inventory item (not a weapon): its statistics name.
const CHLO* PapersItem(int32_t item) {
    const CHLO* found = unitrows::Object(item);
    return found != nullptr && found->Type == HLOT_INVENTORY ? found : nullptr;
}

void UnitSetCheckIdItem(int32_t id, int32_t item) {
    const CHLO* papers = PapersItem(item);
    auto* check = BehaviourOf<CBehaviourCheckId>(id, BEHAVIOUR_CHECKID);
    if (papers != nullptr && check != nullptr) check->AddItemKind(papers->StatNameHash);
}

void UnitClearCheckIdItem(int32_t id, int32_t item) {
    const CHLO* papers = PapersItem(item);
    auto* check = BehaviourOf<CBehaviourCheckId>(id, BEHAVIOUR_CHECKID);
    if (papers != nullptr && check != nullptr) check->RemoveItemKind(papers->StatNameHash);
}

void UnitSetCheckIdMode(int32_t id, int32_t mode) {
    if (auto* check = BehaviourOf<CBehaviourCheckId>(id, BEHAVIOUR_CHECKID)) check->SetMode(mode);
}

void UnitSetCheckIdValue(int32_t id, int32_t value) {
    if (auto* check = BehaviourOf<CBehaviourCheckId>(id, BEHAVIOUR_CHECKID)) check->SetValue(value);
}

// The level's value is the game time (ms) at which the investigation ends.
void UnitSetInvestigateValue(int32_t id, int32_t value) {
    if (auto* investigate = BehaviourOf<CBehaviourInvestigate>(id, BEHAVIOUR_INVESTIGATE))
        investigate->SetEndTime(static_cast<uint32_t>(value));
}

// The movement regions keep a unit's destinations inside them; a region is listed once, and the
// unit refuses a ninth with a report.
void DogSearchRegion(int32_t id, int32_t region) {
    CHLOUnit* unit = unitrows::Unit(id);
    const CRegion* found = RegionAt(region);
    if (unit != nullptr && found != nullptr) unit->AddSearchRegion(static_cast<int32_t>(found->nameHash));
}

void DogStopSearch(int32_t id, int32_t region) {
    CHLOUnit* unit = unitrows::Unit(id);
    const CRegion* found = RegionAt(region);
    if (unit != nullptr && found != nullptr) unit->RemoveSearchRegion(static_cast<int32_t>(found->nameHash));
}

OwHLO* UnitSetDistractedFlag(int32_t id, int32_t value) {
    CHLOUnit* unit = unitrows::Unit(id);
    if (unit != nullptr) unit->DistractedWord = value;
    return ToScript(unit);
}

int32_t UnitGetDistractedFlag(int32_t id) {
    const CHLOUnit* unit = unitrows::Unit(id);
    return unit != nullptr ? unit->DistractedWord : 0;
}

// The follow behaviour takes the target (following while there is one); without a target the
// unit's current move is cancelled too.
void UnitFollow(int32_t id, int32_t target) {
    if (auto* follow = BehaviourOf<CBehaviourFollowTarget>(id, BEHAVIOUR_FOLLOW_TARGET))
        follow->SetTarget(unitrows::Object(target));
}

void UnitStopFollow(int32_t id) {
    if (auto* follow = BehaviourOf<CBehaviourFollowTarget>(id, BEHAVIOUR_FOLLOW_TARGET)) follow->SetTarget(nullptr);
}

void UnitWaitHere(int32_t id, int32_t mode) {
    if (auto* wait = BehaviourOf<CBehaviourWaitHere>(id, BEHAVIOUR_WAIT_HERE)) wait->SetMode(mode);
}

int32_t UnitGetWaitMode(int32_t id) {
    const auto* wait = BehaviourOf<CBehaviourWaitHere>(id, BEHAVIOUR_WAIT_HERE);
    return wait != nullptr ? wait->GetMode() : kNoWaitMode;
}

void UnitStartDistracted(int32_t id, int32_t priority) {
    CHLOUnit* unit = unitrows::Unit(id);
    if (unit == nullptr || unit->Brain == nullptr || unit->Brain->GetBehaviour(BEHAVIOUR_DISTRACTED) == nullptr) return;
    unit->Brain->SetBehaviourPriority(BEHAVIOUR_DISTRACTED, priority);
    unit->DistractedWord = 1;
}

void UnitEndDistracted(int32_t id) {
    if (CHLOUnit* unit = unitrows::Unit(id)) unit->DistractedWord = 0;
}

void UnitSetDistractedMode2(int32_t id) { SetDistractedMode(id, MOVE_WALK); }
void UnitSetDistractedMode3(int32_t id) { SetDistractedMode(id, MOVE_RUN); }
void UnitSetDistractedMode1(int32_t id) { SetDistractedMode(id, MOVE_KNEEL); }
void UnitSetDistractedMode0(int32_t id) { SetDistractedMode(id, MOVE_CRAWL); }

// ---- Movement modes ----

int32_t UnitIsMovementMode1(int32_t id) { return IsMode(id, MOVE_KNEEL); }
int32_t UnitIsMovementMode0(int32_t id) { return IsMode(id, MOVE_CRAWL); }
int32_t UnitIsRunMode(int32_t id) { return IsMode(id, MOVE_RUN); }

void UnitSetRunMode(int32_t id) { RiseTo(id, MOVE_RUN); }
void UnitSetWalkMode(int32_t id) { RiseTo(id, MOVE_WALK); }

// Kneeling needs no head room; a captured soldier is left as he is.
void UnitSetKneelMode(int32_t id) {
    CHLOUnit* unit = unitrows::Unit(id);
    if (unit == nullptr || IsCaptured(*unit) || unit->MoveMode == MOVE_KNEEL) return;
    unit->SetMovementMode(MOVE_KNEEL, 0);
}

int32_t UnitSetCrawlMode(int32_t id) {
    CHLOUnit* unit = unitrows::Unit(id);
    if (unit == nullptr || unit->MoveMode == MOVE_CRAWL) return 0;
    const int32_t previous = unit->MoveMode;
    unit->SetMovementMode(MOVE_CRAWL, 0);
    return previous;
}

// The mode the unit returns to its base placement in.
int32_t UnitSetModeWord2(int32_t id) {
    CHLOUnit* unit = unitrows::Unit(id);
    if (unit == nullptr) return 0;
    unit->BaseMoveMode = MOVE_WALK;
    return 1;
}

int32_t UnitSetModeWord3(int32_t id) {
    CHLOUnit* unit = unitrows::Unit(id);
    if (unit == nullptr) return 0;
    unit->BaseMoveMode = MOVE_RUN;
    return 1;
}

// ---- Flags ----

// On clears the weapon-readiness bit (the timer runs); answers the new flags word.
int32_t UnitSetFlagA(int32_t id, int32_t on) {
    CHLOUnit* unit = unitrows::Unit(id);
    if (unit == nullptr) return 0;
    SetBits(unit->UnitStateFlags, kUnitFlagWeaponReady, on == 0);
    return static_cast<int32_t>(unit->UnitStateFlags);
}

OwHLO* UnitSetFlagB(int32_t id, int32_t on) { return SetUnitFlag(id, kUnitFlagB, on != 0); }
OwHLO* UnitSetTargetable(int32_t id, int32_t on) { return SetUnitFlag(id, UNITF_NOTTARGETABLE, on == 0); }
OwHLO* HLOSetFlag10000(int32_t id) { return SetUnitFlag(id, kUnitFlag16, true); }
OwHLO* HLOSetFlag20(int32_t id) { return SetUnitFlag(id, kUnitFlagRouteFollower, true); }
OwHLO* UnitSetFlagD(int32_t id, int32_t on) { return SetUnitFlag(id, kUnitFlagD, on != 0); }
OwHLO* UnitSetFlagH(int32_t id, int32_t on) { return SetUnitFlag(id, kUnitFlagH, on != 0); }

// The level's own values in the unit: kept for the level, read by nothing in the game.
OwHLO* UnitSetWordB(int32_t id, float value) {
    CHLOUnit* unit = unitrows::Unit(id);
    if (unit != nullptr) unit->ScriptTimedValue = value;
    return ToScript(unit);
}

OwHLO* UnitSetWordC(int32_t id, int32_t value) {
    CHLOUnit* unit = unitrows::Unit(id);
    if (unit != nullptr) unit->ScriptWords[0] = value;
    return ToScript(unit);
}

OwHLO* SetGruntFlag(int32_t id, uint32_t CHLOGrunt::*word, uint32_t bits, int32_t on) {
    CHLOGrunt* soldier = unitrows::Grunt(id);
    if (soldier != nullptr) SetBits(soldier->*word, bits, (on & 1) != 0);
    return ToScript(soldier);
}

OwHLO* UnitSetFlagE(int32_t id, int32_t on) { return SetGruntFlag(id, &CHLOGrunt::GruntFlags, kGruntFlagE, on); }
OwHLO* UnitSetFlagF(int32_t id, int32_t on) { return SetGruntFlag(id, &CHLOGrunt::GruntFlags2, kGruntFlagF, on); }
OwHLO* UnitSetFlagG(int32_t id, int32_t on) { return SetGruntFlag(id, &CHLOGrunt::GruntFlags2, kGruntFlagG, on); }

}  // namespace behaviourrows

void FillUnitBehaviourRows(GameFuncs& t) {
    using namespace behaviourrows;
    t.UnitSetWord = &UnitSetWord;
    t.UnitSetScriptFlagOn = &UnitSetScriptFlagOn;
    t.UnitSetScriptFlagOff = &UnitSetScriptFlagOff;
    t.UnitEnableBehaviour = &UnitEnableBehaviour;
    t.UnitDisableBehaviour = &UnitDisableBehaviour;
    t.UnitSetBehaviourPriority = &UnitSetBehaviourPriority;
    t.UnitSetIdleValue = &UnitSetIdleValue;
    t.UnitSetAssaultPoint = &UnitSetAssaultPoint;
    t.UnitCheckIdInRegion = &UnitCheckIdInRegion;
    t.UnitRemoveCheckIdRegion = &UnitRemoveCheckIdRegion;
    t.UnitSetCheckIdItem = &UnitSetCheckIdItem;
    t.UnitClearCheckIdItem = &UnitClearCheckIdItem;
    t.UnitSetCheckIdMode = &UnitSetCheckIdMode;
    t.UnitSetCheckIdValue = &UnitSetCheckIdValue;
    t.DogSearchRegion = &DogSearchRegion;
    t.DogStopSearch = &DogStopSearch;
    t.UnitSetDistractedFlag = &UnitSetDistractedFlag;
    t.UnitGetDistractedFlag = &UnitGetDistractedFlag;
    t.UnitFollow = &UnitFollow;
    t.UnitStopFollow = &UnitStopFollow;
    t.UnitWaitHere = &UnitWaitHere;
    t.UnitGetWaitMode = &UnitGetWaitMode;
    t.UnitStartDistracted = &UnitStartDistracted;
    t.UnitEndDistracted = &UnitEndDistracted;
    t.UnitGetCurrentBehaviour = &UnitGetCurrentBehaviour;
    t.UnitSetFlagA = &UnitSetFlagA;
    t.UnitSetFlagB = &UnitSetFlagB;
    t.UnitSetTargetable = &UnitSetTargetable;
    t.HLOSetFlag10000 = &HLOSetFlag10000;
    t.HLOSetFlag20 = &HLOSetFlag20;
    t.UnitSetDistractedMode2 = &UnitSetDistractedMode2;
    t.UnitSetDistractedMode3 = &UnitSetDistractedMode3;
    t.UnitSetDistractedMode1 = &UnitSetDistractedMode1;
    t.UnitIsMovementMode1 = &UnitIsMovementMode1;
    t.UnitSetDistractedMode0 = &UnitSetDistractedMode0;
    t.UnitIsMovementMode0 = &UnitIsMovementMode0;
    t.UnitSetRunMode = &UnitSetRunMode;
    t.UnitIsRunMode = &UnitIsRunMode;
    t.UnitSetWalkMode = &UnitSetWalkMode;
    t.UnitSetKneelMode = &UnitSetKneelMode;
    t.UnitSetCrawlMode = &UnitSetCrawlMode;
    t.UnitSetFlagD = &UnitSetFlagD;
    t.UnitSetWordB = &UnitSetWordB;
    t.UnitSetWordC = &UnitSetWordC;
    t.UnitSetFlagE = &UnitSetFlagE;
    t.UnitSetFlagF = &UnitSetFlagF;
    t.UnitSetFlagG = &UnitSetFlagG;
    t.UnitSetFlagH = &UnitSetFlagH;
    t.UnitSetModeWord2 = &UnitSetModeWord2;
    t.UnitSetModeWord3 = &UnitSetModeWord3;
    t.UnitSetInvestigateValue = &UnitSetInvestigateValue;
}
