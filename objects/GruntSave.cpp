// The soldier's save section: the unit part, the soldier part (300 bytes, the words below in
// order), the brain's block and the animation block of its model. Other objects are named by
// identifier (-1 none) and found again on load.
#include <vector>

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/EventLog.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "ai/AIBrain.h"
#include "media/anim/AnimInstance.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOVehicle.h"
#include "objects/Stats.h"
#include "world/EnvInstance.h"
#include "objects/HLOManager.h"
#include "shell/SaveState.h"

namespace gruntsave {

const HLOSaveField kGruntFields[] = {
    {"MovementState", 'i'},   {"UpperBodyState", 'i'},  {"Vehicle", 'i'},         {"MovementStateTime", 'i'},
    {"GruntFlags", 'x'},      {"GruntFlags2", 'x'},     {"InjuryLevel", 'i'},     {"CurrentItem", 'i'},
    {"Uniform", 'i'},         {"Item0", 'i'},           {"Item1", 'i'},           {"Item2", 'i'},
    {"Item3", 'i'},           {"Item4", 'i'},           {"Item5", 'i'},           {"Item6", 'i'},
    {"Item7", 'i'},           {"Item8", 'i'},           {"Item9", 'i'},           {"Item10", 'i'},
    {"Item11", 'i'},          {"Item12", 'i'},          {"Item13", 'i'},          {"Item14", 'i'},
    {"Item15", 'i'},          {"Item16", 'i'},          {"Item17", 'i'},          {"Item18", 'i'},
    {"Item19", 'i'},          {"Item20", 'i'},          {"Item21", 'i'},          {"Item22", 'i'},
    {"Item23", 'i'},          {"Item24", 'i'},          {"DeathTime", 'i'},       {"ExperienceLevel", 'i'},
    {"ExperiencePoints", 'i'}, {"PendingExperience", 'i'}, {"EnemyKillCount", 'i'}, {"Skills", 'x'},
    {"SkillsUsed", 'x'},      {"Conspicuousness", 'i'}, {"Leader", 'i'},          {"CarriedObject", 'i'},
    {"NearbyFeature", 'i'},   {"StrafeSide", 'i'},      {"LadderIndex", 'i'},     {"Strangler", 'i'},
    {"StrangleVictim", 'i'},  {"Strangled", 'i'},       {"Dragging", 'i'},        {"StrangleCap", 'f'},
    {"PartnerX", 'f'},        {"PartnerY", 'f'},        {"PartnerZ", 'f'},        {"PartnerPitch", 'f'},
    {"PartnerYaw", 'f'},      {"PartnerRoll", 'f'},     {"WatchOffValue", 'i'},   {"Sneaking", 'i'},
    {"Exhausted", 'i'},       {"HatOff", 'i'},          {"Carrying", 'i'},        {"Stamina", 'f'},
    {"SaluteTarget", 'i'},    {"KnockDownTime", 'i'},   {"ConversationPartner", 'i'}, {"TrackedEnemy", 'i'},
    {"BurnIntensity", 'f'},   {"LinkedObject", 'i'},    {"LinkMode", 'i'},        {"DefenceValue", 'i'},
    {"HitAttacker", 'i'},     {"LastHitJoint", 'i'},    {"AttackPointSet", 'i'},
};
static_assert(sizeof kGruntFields / sizeof kGruntFields[0] * 4 == kGruntSaveSize, "the soldier part is 75 words");

constexpr int kBrainSize = CAIBrain::kSaveSize;
constexpr int kAnimationSize = static_cast<int>(kAnimInstanceSaveBytes);

CHLOGrunt* FindGrunt(int32_t id) { return AsGrunt(FindSavedObject(id)); }

int32_t Bit(uint32_t word, uint32_t bit) { return (word & bit) != 0 ? 1 : 0; }

bool Save(const CHLO* hlo, ByteWriter& out)
{
    const CHLOGrunt* soldier = AsGrunt(hlo);
    if (soldier == nullptr) return out.Zeros(HLORecordSize(HLOT_SOLDIER) - kHLOCommonSize) && out.Ok();
    soldier->SaveUnit(out);
    soldier->SaveGrunt(out);
    if (soldier->Brain != nullptr) soldier->Brain->Save(out);
    else out.Zeros(kBrainSize);
    if (const CAnimInstance* anim = soldier->GetAnimInstance()) anim->Save(out);
    else out.Zeros(kAnimationSize);
    return out.Ok();
}

void Restore(CHLO* hlo, ByteReader& in)
{
    CHLOGrunt* soldier = AsGrunt(hlo);
    if (soldier == nullptr) {
        in.Skip(HLORecordSize(HLOT_SOLDIER) - kHLOCommonSize);
        return;
    }
    soldier->RestoreUnit(in);
    soldier->RestoreGrunt(in);
}

CHLO* Construct(const _HLODEF& def, const StatHead* stat)
{
    MEM_OWNER("CHLOGrunt", "NewHLO_callback");
    return new CHLOGrunt(def, stat);
}

std::vector<HLOSaveField> AllFields()
{
    int32_t count = 0;
    const HLOSaveField* unit = CHLOUnit::SaveFields(&count);
    std::vector<HLOSaveField> fields(unit, unit + count);
    fields.insert(fields.end(), std::begin(kGruntFields), std::end(kGruntFields));
    return fields;
}

}  // namespace gruntsave

void CHLOGrunt::SaveGrunt(ByteWriter& out) const
{
    using namespace gruntsave;
    out.I32(MovementState);
    out.I32(UpperBodyState);
    // The vehicle ridden (its own section seats the soldier again on restore).
    out.I32(IdOf(Vehicle));
    out.U32(MovementStateTime);
    out.U32(GruntFlags);
    out.U32(GruntFlags2);
    out.I32(InjuryLevel);
    out.I32(IdOf(CurrentItem));
    out.I32(IdOf(GetWornUniform()));
    for (int i = 0; i < kGruntItemSlots; ++i) out.I32(Items != nullptr ? IdOf(Items[i]) : -1);
    out.U32(DeathTime);
    out.I32(ExperienceLevel);
    out.U32(ExperiencePoints);
    out.I32(PendingExperience);
    out.I32(EnemyKillCount);
    out.U32(Skills);
    out.U32(SkillsUsed);
    out.I32(Conspicuousness);
    out.I32(IdOf(Leader));
    out.I32(IdOf(CarriedObject));
    out.I32(IdOf(NearbyFeature));
    out.I32(StrafeSide);
    out.I32(LadderIndex);
    out.I32(IdOf(Strangler));
    out.I32(IdOf(StrangleVictim));
    out.I32(Bit(GruntFlags, GRUNTF_STRANGLED));
    out.I32(Bit(GruntFlags, GRUNTF_DRAGGING));
    out.F32(StrangleCap);
    WriteSaveVector(out, PartnerPosition);
    WriteSaveVector(out, PartnerRotation);
    out.I32(WatchOffValue);
    out.I32(Sneaking != 0 ? 1 : 0);
    out.I32(Exhausted != 0 ? 1 : 0);
    out.I32(Bit(GruntFlags2, GRUNTF2_HATOFF));
    out.I32(Bit(GruntFlags, GRUNTF_CARRYING));
    out.F32(Stamina);
    out.I32(IdOf(SaluteTarget));
    out.U32(KnockDownTime);
    out.I32(IdOf(ConversationPartner));
    out.I32(IdOf(TrackedEnemy));
    out.F32(BurnIntensity);
    out.I32(IdOf(LinkedObject));
    out.I32(LinkMode);
    out.I32(DefenceValue);
    out.I32(IdOf(HitAttacker));
    out.I32(LastHitJoint);
    out.I32(Bit(GruntFlags2, GRUNTF2_ATTACKPOINT));
}

void CHLOGrunt::RestoreGrunt(ByteReader& in)
{
    using namespace gruntsave;
    const int32_t state = in.I32();
    const int32_t upper = in.I32();
    const int32_t vehicle = in.I32();
    const uint32_t stateTime = in.U32();
    GruntFlags = in.U32();
    GruntFlags2 = in.U32();
    InjuryLevel = in.I32();
    const int32_t held = in.I32();
    const int32_t uniform = in.I32();
    int32_t itemIds[kGruntItemSlots];
    for (int i = 0; i < kGruntItemSlots; ++i) itemIds[i] = in.I32();
    RestoreItems(held, uniform, itemIds);
    // The vehicle's own section seats its crew again (the soldier's link is set there).
    (void)vehicle;
    DeathTime = in.U32();
    ExperienceLevel = in.I32();
    ExperiencePoints = in.U32();
    PendingExperience = in.I32();
    EnemyKillCount = in.I32();
    Skills = in.U32();
    SkillsUsed = in.U32();
    Conspicuousness = in.I32();
    Leader = FindGrunt(in.I32());
    CarriedObject = FindSavedObject(in.I32());
    NearbyFeature = FindSavedObject(in.I32());
    StrafeSide = in.I32();
    if (StrafeSide < 0 || StrafeSide > 2) StrafeSide = 2;
    LadderIndex = in.I32();
    Strangler = FindGrunt(in.I32());
    StrangleVictim = FindGrunt(in.I32());
    in.I32();
    in.I32();
    StrangleCap = in.F32();
    PartnerPosition = ReadSaveVector(in);
    PartnerRotation = ReadSaveVector(in);
    WatchOffValue = in.I32();
    Sneaking = in.I32();
    Exhausted = in.I32();
    in.I32();
    in.I32();
    Stamina = in.F32();
    SaluteTarget = FindGrunt(in.I32());
    KnockDownTime = in.U32();
    ConversationPartner = FindGrunt(in.I32());
    TrackedEnemy = FindGrunt(in.I32());
    BurnIntensity = in.F32();
    LinkedObject = FindSavedObject(in.I32());
    LinkMode = in.I32();
    DefenceValue = in.I32();
    CHLO* attacker = FindSavedObject(in.I32());
    const int32_t joint = in.I32();
    // The last attacker is taken back only while it still lives.
    if (attacker != nullptr && attacker->IsUnit() && static_cast<CHLOUnit*>(attacker)->Life > 0.0f) {
        HitAttacker = attacker;
        LastHitJoint = joint;
    }
    in.I32();
    if (state < 0 || state >= kMovementStateCount)
        DebugMessage("soldier %d: saved movement state %d is outside 0..%d; the soldier stands", ID, state,
                     kMovementStateCount - 1);
    // The animation block brings the state's animation back: the started mark and the state's
    // start time stay as saved.
    const uint32_t started = UnitStateFlags & UNITF_ANIMSTARTED;
    SetMovementState(state);
    SetUpperBodyState(upper);
    if (Brain != nullptr) Brain->Load(in);
    else in.Skip(kBrainSize);
    if (CAnimInstance* anim = GetAnimInstance()) anim->Load(in);
    else in.Skip(kAnimationSize);
    // A hat knocked off before the save stays off: the level start hung it again.
    if (CAnimInstance* anim = GetAnimInstance(); anim != nullptr && (GruntFlags2 & GRUNTF2_HATOFF) != 0) {
        const int connector = anim->FindConnector(GetNameHash("BIP01 HAT CONNECTOR"));
        if (connector >= 0) anim->AttachToConnector(connector, nullptr);
    }
    // A soldier saved dead lies dead again; what dying did happened before the save. One saved
    // out of the world (a crew member who died with his vehicle, hidden with it) stays in the
    // state and the look he was saved in: laid down again he would show up beside the wreck.
    if (Life == 0.0f) {
        if ((Flags & HLOF_ACTIVE) != 0) {
            RestoreDead();
        } else {
            InjuryLevel = 5;
            Vehicle = nullptr;
            BoardingVehicle = nullptr;
        }
    }
    UnitStateFlags |= started;
    MovementStateTime = stateTime;
}

void CHLOGrunt::RestoreItems(int32_t held, int32_t uniform, const int32_t* itemIds)
{
    if (Items == nullptr) return;
    // What the player's soldier carried from the level's own set-up before the restore: an item
    // the set-up gave again that the save does not hold is named in the event log, so a play
    // shows the saved kit replacing the start's (a charge planted before the save stays planted).
    std::vector<int32_t> before;
    if (IsLocallyControlled() != 0) {
        for (int i = 0; i < kGruntItemSlots; ++i)
            if (Items[i] != nullptr) before.push_back(Items[i]->ID);
    }
    // The slots are laid anew from the saved identifiers; an identifier that names no item
    // (or names one twice) leaves its slot empty.
    for (int i = 0; i < kGruntItemSlots; ++i) {
        if (Items[i] != nullptr) Items[i]->carried = 0;
        Items[i] = nullptr;
    }
    CurrentItem = nullptr;
    for (int i = 0; i < kGruntItemSlots; ++i) {
        CHLOInventory* item = AsInventory(FindSavedObject(itemIds[i]));
        if (item == nullptr || SlotOf(item) >= 0) continue;
        Items[i] = item;
        item->carried = 1;
        item->usedFlag = item->StatType() == STAT_UNIFORM ? 0 : item->usedFlag;
        if (item->Instance != nullptr) item->Instance->Disable();
        item->Activate(0);
    }
    for (const int32_t id : before) {
        if (FindItemById(id) == nullptr)
            EventLogLine("player", "unit %d item %d: carried before the restore, not after", static_cast<int>(ID),
                         static_cast<int>(id));
    }
    if (CHLOInventory* worn = FindItemById(uniform)) WearUniform(worn);
    CHLOInventory* inHand = FindItemById(held);
    // Taking the item may change the stance and enter the state again; the state's animation
    // came back with the save, so its started mark and start time stay as saved.
    const uint32_t started = UnitStateFlags & UNITF_ANIMSTARTED;
    const uint32_t stateTime = MovementStateTime;
    SelectItem(inHand, 0);
    UnitStateFlags = (UnitStateFlags & ~UNITF_ANIMSTARTED) | started;
    MovementStateTime = stateTime;
}

HLOKindEntry CHLOGrunt::KindEntry()
{
    static const std::vector<HLOSaveField> fields = gruntsave::AllFields();
    HLOKindEntry entry;
    entry.className = "CHLOGrunt";
    entry.construct = &gruntsave::Construct;
    entry.save = &gruntsave::Save;
    entry.restore = &gruntsave::Restore;
    entry.saveFields = fields.data();
    entry.saveFieldCount = static_cast<int32_t>(fields.size());
    return entry;
}
