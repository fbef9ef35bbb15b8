/*
 * Runs two ways of stopping a soldier to demand papers, one tied to regions and one set off by an
 * offence. Both work on the unit's primary target, follow its papers state, and do not start while
 * the alarm is on. Accepted papers set a waiting time before the next check, while a target found
 * without papers or disobeying brings a reaction and the alarm. The region check works from lists
 * of regions, spoken lines and accepted item kinds that must be filled beforehand.
 * AIBrainEndCheckId closes a region check from outside and restarts the idle behaviour.
 */
#include "ai/brain/CheckIdBehaviours.h"

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "ai/AIBrain.h"
#include "ai/DetectionMonitor.h"
#include "ai/brain/AttackBehaviour.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/brain/IdleBehaviours.h"
#include "ai/brain/SoldierJudgement.h"
#include "objects/HLOGrunt.h"
#include "objects/SoldierPapers.h"
#include "player/LevelEvents.h"
#include "player/ScriptOperations.h"
#include "shell/screens/HUDMessages.h"
#include "world/RegionManager.h"
#include "objects/HLO.h"
#include "objects/Unit.h"

CBehaviourCheckId::CBehaviourCheckId(CHLOUnit* owner) : CBehaviour(owner)
{
    for (CheckIdSpeech& record : m_speech) record.bank = owner != nullptr ? owner->SoundBank : nullptr;
}

namespace checkid {

constexpr float kReachSq = 250000.0f;
constexpr float kLineRange = 600.0f;
constexpr float kOwnRange = 800.0f;
constexpr int32_t kExamineRule = 216;
constexpr int32_t kExamining = 230;  // SHOW_ME_YOUR_PASS
constexpr uint32_t kClearedMs = 30000;
constexpr uint32_t kRefusedMs = 2500;
constexpr uint32_t kGraceMs = 3000;
constexpr uint32_t kShowMs = 10000;
constexpr float kAskRange = 500.0f;
constexpr uint32_t kHudChallenge = 0xFC4D4ED0u;
constexpr uint32_t kHudAsk = 0xC742B4A3u;
constexpr uint32_t kHudCleared = 0x3F01D4EEu;
constexpr int32_t kChallengeLine = 725;
constexpr int32_t kClearedLine = 2972;

bool IsSoldier(const CHLO* object) { return object != nullptr && object->Type == HLOT_SOLDIER; }

// Callback for CheckIdRegions. The pointer must be the CBehaviourCheckId passed along with it,
// since a void pointer carries no type to check.
int AcceptsPapers(const void* checker, const CHLO* item)
{
    return static_cast<const CBehaviourCheckId*>(checker)->IsRequestedItem(item);
}

void SwitchMonitorOn()
{
    if (g_pDetectionMonitor != nullptr) g_pDetectionMonitor->RaiseAlarm(0);
}

void SayWith(CHLOUnit& unit, int32_t speech, CSoundBank* bank, float range)
{
    brain::Log(unit, "say", "%d", static_cast<int>(speech));
    ScriptOperations().UnitSay(unit.ID, speech, bank != nullptr ? bank : unit.SoundBank, range, nullptr);
}

// The hash -1 stands for no region, matching what SaveRegion writes for null.
const _REGION* LoadRegion(ByteReader& in)
{
    const int32_t hash = in.I32();
    // A hash that names no region of this level leaves none.
    return hash != -1 && g_pRegionManager != nullptr ? g_pRegionManager->FindRegion(static_cast<uint32_t>(hash)) : nullptr;
}

void SaveRegion(ByteWriter& out, const _REGION* region) { out.I32(region != nullptr ? static_cast<int32_t>(region->nameHash) : -1); }

}  // namespace checkid

int CBehaviourCheckId::CanStart()
{
    CHLOUnit& unit = *GetOwner();
    CHLO* t = unit.PrimaryTarget;
    // Mode 1 is set once papers are accepted and shuts the check off until the mode changes.
    if (!checkid::IsSoldier(t) || brain::AlarmOn() || m_mode == 1) return 0;
    m_target = t;
    if (brain::DistanceSq(brain::PositionOf(unit), brain::PositionOf(*t)) >= checkid::kReachSq) return 0;
    m_result = CheckIdRegions(t, this, &checkid::AcceptsPapers, m_regions, m_regionCount, &m_found);
    // Before m_modeTime, during the wait after judged papers, only result 3 may start the check;
    // afterwards any result above 0 does. Refused at 10000, the wait runs to 12500, so result 2 at
    // 11000 does not start it. The signed difference survives a wrap of the clock.
    if (static_cast<int32_t>(brain::Now() - m_modeTime) < 0) return m_result == 3 ? 1 : 0;
    return m_result > 0 ? 1 : 0;
}

// Turns the region last found into its slot, which is shared with m_speech. A region not in the
// list gives -1.
int32_t CBehaviourCheckId::FoundIndex() const
{
    for (int32_t i = 0; i < m_regionCount; ++i)
        if (m_regions[i] == m_found) return i;
    return -1;
}

void CBehaviourCheckId::SayLine(int32_t line)
{
    const int32_t k = FoundIndex();
    // A region outside the list has no record: the officer says nothing.
    if (k < 0) return;
    checkid::SayWith(*GetOwner(), m_speech[k].lines[line], m_speech[k].bank, checkid::kLineRange);
}

void CBehaviourCheckId::Start()
{
    CHLOUnit& unit = *GetOwner();
    m_alarmPhase = 0;
    brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
    m_papersSeen = 0;
    brain::Log(unit, "checkid", "challenge %d result %d", static_cast<int>(brain::IdOf(m_target)), static_cast<int>(m_result));
    // An answer of 1 means the level takes over the opening: the officer has turned already, but
    // neither speaks nor changes the papers state.
    if (brain::LevelActive() && AskLevel(EvIdCheckStartQuery::code, {brain::IdOf(m_target), unit.ID}) == 1) return;
    // Result 2 asks for papers, which Update then waits to see; result 1 only speaks a line and
    // sets the papers state to 0.
    if (m_result == 2) {
        SayLine(0);
        SetPapersShown(m_target, kPapersAsked);
    } else if (m_result == 1) {
        SayLine(1);
        SetPapersShown(m_target, 0);
    }
}

int CBehaviourCheckId::Update()
{
    using namespace checkid;
    CHLOUnit& unit = *GetOwner();
    // The check holds only for the target it began with; a changed or lost primary target ends it.
    if (unit.PrimaryTarget == nullptr || unit.PrimaryTarget != m_target) return 0;
    m_result = CheckIdRegions(m_target, this, &AcceptsPapers, m_regions, m_regionCount, &m_found);
    if (m_result == 3) {
        if (m_alarmPhase == 0) {
            brain::Log(unit, "checkid", "no papers %d", static_cast<int>(m_target->ID));
            unit.ReactToUnit(m_target, 0xFFFF);
            m_alarmPhase = 1;
            SwitchMonitorOn();
        }
        brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
        return 0;
    }
    CHLO* shown = GetShownItem(m_target);
    if (m_result == 2 && GetPapersShown(m_target) == kPapersShown && shown != nullptr) {
        const uint32_t now = brain::Now();
        // Shown papers are handled over several updates: the first marks them seen and may ask for
        // the examining action, later ones wait while that state lasts, and only then are they
        // judged.
        if (m_papersSeen == 0) {
            if (m_examine == 1) unit.RequestAction(kExamineRule);
            m_papersSeen = 1;
        } else if (!(AsGrunt(&unit) != nullptr && AsGrunt(&unit)->MovementState == kExamining && m_examine != 0)) {
            const int32_t accepted = IsRequestedItem(shown);
            SayLine(accepted != 0 ? 2 : 3);
            if (accepted != 0) {
                brain::SetAIState(unit, TURN_ON_SPOT_TO_BASE_ROTATION);
                // Accepted papers set both the 30 second wait and mode 1; refused ones set only
                // 2.5 seconds, so the same target can be challenged again soon.
                m_modeTime = now + kClearedMs;
                m_mode = 1;
            } else {
                brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
                m_modeTime = now + kRefusedMs;
            }
            m_examine = 1;
            brain::Log(unit, "checkid", "papers %d %s", static_cast<int>(m_target->ID), accepted != 0 ? "accepted" : "refused");
            TellLevel(EvIdCheckJudged::code, {m_target->ID, unit.ID, accepted != 0 ? 1 : 0});
            return 0;
        }
    }
    brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
    const FVEC3 p = brain::PositionOf(*m_target);
    // The check goes on while the target stands in any listed region, not just the found one;
    // outside all of them it ends without an alarm.
    for (int32_t i = 0; i < m_regionCount; ++i)
        if (IsPointInRegion(m_regions[i], p) != 0) return 1;
    brain::Log(unit, "checkid", "left %d", static_cast<int>(m_target->ID));
    return 0;
}

// The whole fixed arrays are written, used or not, so the record has a constant length. The speech
// lines are not saved.
void CBehaviourCheckId::Save(ByteWriter& out) const
{
    brain::SaveObject(out, m_target);
    out.I32(m_result);
    checkid::SaveRegion(out, m_found);
    for (const _REGION* region : m_regions) checkid::SaveRegion(out, region);
    out.I32(m_alarmPhase);
    out.U32(m_modeTime);
    for (uint32_t kind : m_itemKinds) out.U32(kind);
    out.I32(m_itemKindCount);
    out.I32(m_regionCount);
    out.I32(m_mode);
    out.I32(m_papersSeen);
    out.I32(m_examine);
}

void CBehaviourCheckId::Load(ByteReader& in)
{
    m_target = brain::LoadObject(in);
    if (!checkid::IsSoldier(m_target)) m_target = nullptr;
    m_result = in.I32();
    if (m_result < 0 || m_result > 3) m_result = 0;
    m_found = checkid::LoadRegion(in);
    // All slots are read into locals first, because the counts come later in the stream and every
    // slot must be consumed to keep the reader in step.
    const _REGION* regions[kRegions];
    for (const _REGION*& region : regions) region = checkid::LoadRegion(in);
    m_alarmPhase = in.I32() != 0 ? 1 : 0;
    m_modeTime = in.U32();
    uint32_t kinds[kItemKinds];
    for (uint32_t& kind : kinds) kind = in.U32();
    const int32_t kindCount = in.I32();
    const int32_t regionCount = in.I32();
    m_mode = in.I32();
    m_papersSeen = in.I32() != 0 ? 1 : 0;
    m_examine = in.I32();
    // Counts beyond the lists are cut to them; regions that name nothing here are dropped, and
    // every region speaks the default lines in the unit's own bank again.
    m_itemKindCount = kindCount < 0 ? 0 : (kindCount > kItemKinds ? kItemKinds : kindCount);
    for (int32_t i = 0; i < kItemKinds; ++i) m_itemKinds[i] = i < m_itemKindCount ? kinds[i] : 0;
    const int32_t listed = regionCount < 0 ? 0 : (regionCount > kRegions ? kRegions : regionCount);
    m_regionCount = 0;
    for (int32_t i = 0; i < kRegions; ++i) {
        m_regions[i] = nullptr;
        m_speech[i] = CheckIdSpeech{};
        m_speech[i].bank = GetOwner() != nullptr ? GetOwner()->SoundBank : nullptr;
    }
    // Unknown regions are squeezed out so that the slots below the count are not null. Three saved
    // regions with the second unknown become two, in slots 0 and 1.
    for (int32_t i = 0; i < listed; ++i)
        if (regions[i] != nullptr) m_regions[m_regionCount++] = regions[i];
}

// Returns 1 for a region already listed, but keeps its first lines and ignores the new ones; 0
// means a null region or a full list. Null speech gives the default lines.
int CBehaviourCheckId::AddRegion(const _REGION* region, const CheckIdSpeech* speech)
{
    if (region == nullptr) return 0;
    for (int32_t i = 0; i < m_regionCount; ++i)
        if (m_regions[i] == region) return 1;
    if (m_regionCount >= kRegions) {
        DebugMessage("ID check: a region past the %d the check keeps is refused", kRegions);
        return 0;
    }
    CheckIdSpeech record = speech != nullptr ? *speech : CheckIdSpeech{};
    if (record.bank == nullptr && GetOwner() != nullptr) record.bank = GetOwner()->SoundBank;
    m_regions[m_regionCount] = region;
    m_speech[m_regionCount] = record;
    ++m_regionCount;
    return 1;
}

// Regions and lines shift down together, since one index serves both. Removing slot 0 of three
// moves slots 1 and 2 to 0 and 1 and clears slot 2.
void CBehaviourCheckId::RemoveRegion(const _REGION* region)
{
    for (int32_t i = 0; i < m_regionCount; ++i) {
        if (m_regions[i] != region) continue;
        for (int32_t j = i + 1; j < m_regionCount; ++j) {
            m_regions[j - 1] = m_regions[j];
            m_speech[j - 1] = m_speech[j];
        }
        --m_regionCount;
        m_regions[m_regionCount] = nullptr;
        m_speech[m_regionCount] = CheckIdSpeech{};
        return;
    }
}

int CBehaviourCheckId::AddItemKind(uint32_t statNameHash)
{
    for (int32_t i = 0; i < m_itemKindCount; ++i)
        if (m_itemKinds[i] == statNameHash) return 1;
    if (m_itemKindCount >= kItemKinds) {
        DebugMessage("ID check: an item kind past the %d the check keeps is refused", kItemKinds);
        return 0;
    }
    m_itemKinds[m_itemKindCount++] = statNameHash;
    return 1;
}

void CBehaviourCheckId::RemoveItemKind(uint32_t statNameHash)
{
    for (int32_t i = 0; i < m_itemKindCount; ++i) {
        if (m_itemKinds[i] != statNameHash) continue;
        for (int32_t j = i + 1; j < m_itemKindCount; ++j) m_itemKinds[j - 1] = m_itemKinds[j];
        m_itemKinds[--m_itemKindCount] = 0;
        return;
    }
}

// Setting the time to now ends any wait that was running, as CanStart compares against it. Mode 1
// still blocks the check.
void CBehaviourCheckId::SetMode(int32_t mode)
{
    m_mode = mode;
    m_modeTime = GameMilliseconds();
}

// A null item or an empty list of kinds gives 0.
int CBehaviourCheckId::IsRequestedItem(const CHLO* item) const
{
    if (item == nullptr) return 0;
    for (int32_t i = 0; i < m_itemKindCount; ++i)
        if (m_itemKinds[i] == item->StatNameHash) return 1;
    return 0;
}

const _REGION* CBehaviourCheckId::GetRegion(int32_t index) const
{
    return index >= 0 && index < m_regionCount ? m_regions[index] : nullptr;
}

const CheckIdSpeech* CBehaviourCheckId::GetSpeech(int32_t index) const
{
    return index >= 0 && index < m_regionCount ? &m_speech[index] : nullptr;
}

// ---- The suspicious check -------------------------------------------------------------------

int CBehaviourCheckIdSuspicious::CanStart()
{
    CHLOUnit& unit = *GetOwner();
    CHLO* t = unit.PrimaryTarget;
    if (!checkid::IsSoldier(t) || static_cast<int32_t>(brain::Now() - m_nextCheck) < 0 || brain::AlarmOn()) return 0;
    m_target = t;
    return CheckOffence(t) != 0 ? 1 : 0;
}

void CBehaviourCheckIdSuspicious::Start()
{
    using namespace checkid;
    CHLOUnit& unit = *GetOwner();
    unit.LockedOnTarget = 1;
    brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
    SayWith(unit, kChallengeLine, nullptr, kOwnRange);
    ShowHUDMessage(kHudChallenge, 0.0f);
    // The papers state is cleared so that an earlier showing does not count for this check; Update
    // sets it to asked once the target is near.
    SetPapersShown(m_target, 0);
    if (m_target != nullptr && m_target->IsUnit()) CHLOUnit::MoveToUnit(static_cast<CHLOUnit*>(m_target), &unit);
    // Zero marks the stage before the papers are asked for; Update chooses its stage by it.
    m_askedTime = 0;
    m_startTime = brain::Now();
    brain::Log(unit, "checkid", "suspicious %d", static_cast<int>(brain::IdOf(m_target)));
}

int CBehaviourCheckIdSuspicious::Update()
{
    using namespace checkid;
    CHLOUnit& unit = *GetOwner();
    if (m_target == nullptr || !m_target->IsUnit()) return 0;
    const uint32_t now = brain::Now();
    const CHLOUnit& target = *static_cast<const CHLOUnit*>(m_target);
    if (m_askedTime == 0) {
        // The target has 3 seconds to halt. Started at 1000, nothing is judged up to 4000; from
        // 4001 any speed above 0 brings the alarm.
        if (now - m_startTime <= kGraceMs) return 1;
        if (target.CurrentSpeed > 0.0f) {
            brain::Log(unit, "checkid", "moved %d", static_cast<int>(m_target->ID));
            unit.ReactToUnit(m_target, 0xFFFF);
            SwitchMonitorOn();
            return 0;
        }
        // Until the unit is within 500 units no papers are asked for, and the target must stand
        // still all that time.
        if (brain::DistanceSq(brain::PositionOf(unit), brain::PositionOf(target)) <= kAskRange * kAskRange) {
            brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
            m_askedTime = now;
            ShowHUDMessage(kHudAsk, 0.0f);
            SetPapersShown(m_target, kPapersAsked);
            brain::Log(unit, "checkid", "ask %d", static_cast<int>(m_target->ID));
        }
        return 1;
    }
    // This comes before the look at the papers, so papers first noticed after the 10 seconds no
    // longer help. Asked at 5000, the last good moment is 15000.
    if (now - m_askedTime > kShowMs) {
        brain::Log(unit, "checkid", "no papers %d", static_cast<int>(m_target->ID));
        unit.ReactToUnit(m_target, 0xFFFF);
        SwitchMonitorOn();
        return 0;
    }
    if (GetPapersShown(m_target) == kPapersShown && GetShownItem(m_target) != nullptr) {
        SayWith(unit, kClearedLine, nullptr, kOwnRange);
        ShowHUDMessage(kHudCleared, 0.0f);
        brain::SetAIState(unit, TURN_ON_SPOT_TO_BASE_ROTATION);
        m_nextCheck = now + kClearedMs;
        brain::Log(unit, "checkid", "papers %d accepted", static_cast<int>(m_target->ID));
        return 0;
    }
    return 1;
}

void CBehaviourCheckIdSuspicious::Stop() { GetOwner()->LockedOnTarget = 0; }

void CBehaviourCheckIdSuspicious::Save(ByteWriter& out) const
{
    brain::SaveObject(out, m_target);
    // A zero word fills the 4 bytes that Load skips; both must change together.
    out.I32(0);
    out.U32(m_nextCheck);
    out.U32(m_startTime);
    out.U32(m_askedTime);
}

void CBehaviourCheckIdSuspicious::Load(ByteReader& in)
{
    m_target = brain::LoadObject(in);
    if (!checkid::IsSoldier(m_target)) m_target = nullptr;
    in.Skip(4);
    m_nextCheck = in.U32();
    m_startTime = in.U32();
    m_askedTime = in.U32();
}

// Each behaviour is looked up and tested on its own, so a brain holding only one of them still
// gets that part done.
void AIBrainEndCheckId(CHLO* unit)
{
    if (unit == nullptr || !unit->IsUnit()) return;
    CAIBrain* brain = static_cast<CHLOUnit*>(unit)->Brain;
    if (brain == nullptr) return;
    if (auto* check = dynamic_cast<CBehaviourCheckId*>(brain->GetBehaviour(BEHAVIOUR_CHECKID))) check->EndCheck();
    if (auto* idle = dynamic_cast<CBehaviourIdle*>(brain->GetBehaviour(BEHAVIOUR_IDLE))) idle->Restart();
    AILogLine("end check %d", static_cast<int>(unit->ID));
}
