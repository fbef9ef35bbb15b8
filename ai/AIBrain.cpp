/*
 * Arbitrates between the behaviours a unit owns, runs the winner and stores their state. AddRow
 * fills the slots, Think switches and steps the current behaviour, and Save and Load carry flags,
 * priorities and behaviour data. Changes of the current slot go through SetCurrent, which keeps
 * the slot, its type and the unit's CurrentBehaviour in step but calls neither Start nor Stop.
 * Load creates no behaviours, so the brain must be filled before it is loaded.
 */
#include "ai/AIBrain.h"

#include <cstdio>

#include "ai/CollectiveManager.h"
#include "ai/DetectionMonitor.h"
#include "ai/nav/MovementObserver.h"
#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "objects/StatNames.h"
#include "objects/Unit.h"

CHLOUnit* g_pCompanionUnit = nullptr;

namespace aibrain {

// The record count and the current type, 4 bytes each. Each record then starts with active flag,
// type and priority, 12 bytes, followed by the behaviour's own data; Save, Load and GetSaveBytes
// all depend on these sizes.
constexpr int kHeadBytes = 8;
constexpr int kRecordHeadBytes = 12;

int32_t UnitId(const CHLOUnit* unit) { return CHLO::IdOf(unit); }

// The brain's choices for a tool's movement hook (the event log has them from AILogLine).
void Observe(const CHLOUnit* unit, const char* what, int32_t type)
{
    MovementObserverHook hook = GetMovementObserver();
    if (hook == nullptr || unit == nullptr) return;
    char text[64];
    std::snprintf(text, sizeof text, "%s %s", what, BehaviourName(type));
    hook(unit, "behaviour", text);
}

}  // namespace aibrain

CAIBrain::CAIBrain(CHLOUnit* unit) : m_unit(unit) {}

CAIBrain::~CAIBrain()
{
    MEM_OWNER("CAIBrain::DelBehaviour", "CAIBrain::~CAIBrain");
    for (Slot& slot : m_slots) {
        if (slot.behaviour == nullptr) continue;
        // Behaviours are deleted here without a call to Stop, the current one included.
        delete slot.behaviour;
        slot.behaviour = nullptr;
        slot.priority = -1;
        --m_count;
    }
    // Cleared only while it still names this unit, so a companion registered later by another
    // brain is kept. The test reads m_type, which AddRow does not set, so SetType must have been
    // given the same row.
    if (g_pCompanionUnit == m_unit && m_unit != nullptr && m_type == kCompanionType) g_pCompanionUnit = nullptr;
}

const char* CAIBrain::GetTypeName() const
{
    return m_type >= 0 && m_type < kUnitAITypeCount ? UnitAITypes[m_type].name : "";
}

void CAIBrain::AddRow(int32_t row)
{
    if (row < 0 || row >= kUnitAITypeCount) return;
    int added = 0;
    for (const UnitAIBehaviour& pair : UnitAITypes[row].behaviours) {
        // The end mark is tested first and is not counted. The limit counts pairs read, so a pair
        // that AddBehaviour refuses still uses up one of the 32.
        if (pair.type == kUnitAIBehaviourEnd || added++ >= kSlots) break;
        AddBehaviour(pair.type, pair.priority);
    }
    if (row == kCompanionType) g_pCompanionUnit = m_unit;
}

int CAIBrain::AddBehaviour(int32_t type, int32_t priority)
{
    // A duplicate is refused outright: the behaviour already present keeps its priority and active
    // flag.
    if (type < 0 || type >= kBehaviourTypes || FindBehaviour(type) >= 0) return -1;
    int free = -1;
    // The lowest free slot is taken, so one emptied by DelBehaviour is reused and slot order need
    // not be the order of adding. Slot order settles ties in Think and the order of records in
    // Save.
    for (int i = 0; i < kSlots && free < 0; ++i)
        if (m_slots[i].behaviour == nullptr) free = i;
    if (free < 0) return -1;
    CBehaviour* behaviour = nullptr;
    {
        MEM_OWNER("CAIBrain::AddBehaviour", "CAIBrain::AddBehaviour");
        behaviour = CreateBehaviour(type, m_unit);
    }
    if (behaviour == nullptr) return -1;
    m_slots[free] = Slot{behaviour, priority == -1 ? behaviour->GetDefaultPriority() : priority, 1};
    ++m_count;
    return free;
}

int CAIBrain::DelBehaviour(int32_t type)
{
    const int slot = FindBehaviour(type);
    if (slot < 0) return 0;
    // Deleting the running behaviour stops it first: no current slot is left on a freed one.
    if (slot == m_current) {
        m_slots[slot].behaviour->Stop();
        SetCurrent(-1);
    }
    {
        MEM_OWNER("CAIBrain::DelBehaviour", "CAIBrain::DelBehaviour");
        delete m_slots[slot].behaviour;
    }
    // The null pointer alone marks the slot free. Its old priority and flag stay behind, so loops
    // over the slots must test the pointer first.
    m_slots[slot].behaviour = nullptr;
    --m_count;
    return 1;
}

int CAIBrain::FindBehaviour(int32_t type) const
{
    for (int i = 0; i < kSlots; ++i)
        if (m_slots[i].behaviour != nullptr && m_slots[i].behaviour->GetType() == type) return i;
    return -1;
}

CBehaviour* CAIBrain::GetBehaviour(int32_t type) const
{
    const int slot = FindBehaviour(type);
    return slot >= 0 ? m_slots[slot].behaviour : nullptr;
}

void CAIBrain::SetActive(int32_t type, int32_t active)
{
    const int slot = FindBehaviour(type);
    // Clearing the flag does not stop a running behaviour: Think looks at it only when choosing a
    // challenger.
    if (slot >= 0) m_slots[slot].active = active;
}

void CAIBrain::SetBehaviourPriority(int32_t type, int32_t priority)
{
    const int slot = FindBehaviour(type);
    if (slot >= 0) m_slots[slot].priority = priority;
}

int32_t CAIBrain::GetBehaviourPriority(int32_t type) const
{
    const int slot = FindBehaviour(type);
    return slot >= 0 ? m_slots[slot].priority : -1;
}

int32_t CAIBrain::IsBehaviourActive(int32_t type) const
{
    const int slot = FindBehaviour(type);
    return slot >= 0 ? m_slots[slot].active : 0;
}

void CAIBrain::SetCurrent(int slot)
{
    m_current = slot;
    // A behaviour's type never changes, so the type only changes with the slot.
    m_currentType = slot >= 0 && m_slots[slot].behaviour != nullptr ? m_slots[slot].behaviour->GetType() : kNoBehaviour;
    if (m_unit != nullptr) m_unit->CurrentBehaviour = m_currentType;
}

int CAIBrain::Think()
{
    // A challenger must strictly beat the current priority, so ties leave the current behaviour
    // running. With none running the bar is -1, and a behaviour with priority -1 or lower is never
    // chosen.
    int32_t best = m_current >= 0 ? m_slots[m_current].priority : -1;
    int chosen = -1;
    for (int i = 0; i < kSlots; ++i) {
        const Slot& slot = m_slots[i];
        if (slot.behaviour == nullptr || slot.active != 1 || slot.priority <= best) continue;
        // Suppose the current priority is 40 and slots 0, 1 and 2 hold 50, 50 and 60. Slot 0
        // accepts and raises the bar to 50, slot 1 is passed over unasked, and slot 2 wins if it
        // accepts. CanStart may therefore say yes without Start following.
        if (slot.behaviour->CanStart() != 0) {
            chosen = i;
            best = slot.priority;
        }
    }
    if (chosen >= 0) {
        const int32_t id = aibrain::UnitId(m_unit);
        if (m_current >= 0) {
            AILogLine("behaviour stopped %d %s", static_cast<int>(id), BehaviourName(GetCurrentBehaviourType()));
            aibrain::Observe(m_unit, "stopped", GetCurrentBehaviourType());
            // The old behaviour stops while it is still the current one. SetCurrent then runs
            // before Start, so the new behaviour starts with the unit's CurrentBehaviour already
            // naming it.
            m_slots[m_current].behaviour->Stop();
        }
        SetCurrent(chosen);
        AILogLine("behaviour chosen %d %s %d", static_cast<int>(id), BehaviourName(GetCurrentBehaviourType()),
                  static_cast<int>(best));
        m_slots[chosen].behaviour->Start();
        AILogLine("behaviour started %d %s", static_cast<int>(id), BehaviourName(GetCurrentBehaviourType()));
        aibrain::Observe(m_unit, "started", GetCurrentBehaviourType());
        if (g_pCollectiveManager != nullptr && m_unit != nullptr) g_pCollectiveManager->UpdateMembership(m_unit);
    }
    if (m_current < 0) return 1;
    // A behaviour started above gets its first Update in this same call.
    CBehaviour* current = m_slots[m_current].behaviour;
    // An Update result of 0 means the behaviour is done. The unit then has no current behaviour
    // until a later Think chooses one.
    if (current->Update() == 0) {
        AILogLine("behaviour stopped %d %s", static_cast<int>(aibrain::UnitId(m_unit)), BehaviourName(current->GetType()));
        aibrain::Observe(m_unit, "stopped", current->GetType());
        current->Stop();
        SetCurrent(-1);
    }
    return 1;
}

int32_t CAIBrain::GetSaveBytes() const
{
    // The total is not limited to kSaveSize; Save compares against the area itself and uses this
    // figure in its message.
    int32_t bytes = aibrain::kHeadBytes;
    for (const Slot& slot : m_slots)
        if (slot.behaviour != nullptr) bytes += aibrain::kRecordHeadBytes + BehaviourSaveSize(slot.behaviour->GetType());
    return bytes;
}

void CAIBrain::Save(ByteWriter& out) const
{
    const size_t start = out.Position();
    // The records that fit the area, in slot order; a brain given more than its row's set may
    // need more room than the record keeps, and the rest is left out rather than overrun.
    int fitting = 0;
    int32_t bytes = aibrain::kHeadBytes;
    for (const Slot& slot : m_slots) {
        if (slot.behaviour == nullptr) continue;
        const int32_t need = aibrain::kRecordHeadBytes + BehaviourSaveSize(slot.behaviour->GetType());
        // Stopping here, even if a later, smaller record would fit, keeps the saved set a leading
        // run of the occupied slots. The writing loop relies on that when it stops after the first
        // fitting ones.
        if (bytes + need > kSaveSize) break;
        bytes += need;
        ++fitting;
    }
    if (fitting < static_cast<int>(m_count))
        DebugMessage("Save: unit %d's brain needs %d bytes; %d of its %u behaviours were left out",
                     static_cast<int>(aibrain::UnitId(m_unit)), static_cast<int>(GetSaveBytes()),
                     static_cast<int>(m_count) - fitting, m_count);
    out.U32(static_cast<uint32_t>(fitting));
    out.I32(GetCurrentBehaviourType());
    int written = 0;
    for (const Slot& slot : m_slots) {
        if (slot.behaviour == nullptr) continue;
        if (written++ >= fitting) break;
        out.I32(slot.active);
        out.I32(slot.behaviour->GetType());
        out.I32(slot.priority);
        // The behaviour must write exactly BehaviourSaveSize bytes, because Load steps from record
        // to record by that size.
        slot.behaviour->Save(out);
    }
    const size_t used = out.Position() - start;
    if (used < static_cast<size_t>(kSaveSize)) out.Zeros(kSaveSize - used);
}

void CAIBrain::Load(ByteReader& in)
{
    const size_t start = in.Position();
    const size_t end = start + kSaveSize;
    auto report = [this](const char* what, int32_t value) {
        DebugMessage("Load: unit %d's brain block %s %d; the rest keeps its defaults",
                     static_cast<int>(aibrain::UnitId(m_unit)), what, static_cast<int>(value));
    };
    if (in.Remaining() < static_cast<size_t>(kSaveSize)) {
        report("is cut short at", static_cast<int32_t>(in.Remaining()));
        in.Skip(kSaveSize);
        return;
    }
    const uint32_t count = in.U32();
    const int32_t current = in.I32();
    if (current == kNoBehaviour) {
        SetCurrent(-1);
    } else if (const int slot = FindBehaviour(current); slot >= 0) {
        // The saved behaviour becomes current again without a call to Start; its state comes from
        // its own record below. A type this brain lacks leaves the current slot as it was.
        SetCurrent(slot);
    }
    if (count > static_cast<uint32_t>(kSlots)) {
        report("counts", static_cast<int32_t>(count));
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            if (in.Position() + aibrain::kRecordHeadBytes > end) {
                report("passes its area at record", static_cast<int32_t>(i));
                break;
            }
            const int32_t active = in.I32();
            const int32_t type = in.I32();
            const int32_t priority = in.I32();
            // Checked before the size is asked for: without a known type the record's length is
            // unknown, so the records after it cannot be found.
            if (type < 0 || type >= kBehaviourTypes) {
                report("holds a record of type", type);
                break;
            }
            const size_t payload = static_cast<size_t>(BehaviourSaveSize(type));
            // If the payload would begin at offset 602 of the area and needs 16 bytes, it would
            // end at 618, past 608, and reading stops.
            if (in.Position() + payload > end) {
                report("passes its area with a record of type", type);
                break;
            }
            const int slot = FindBehaviour(type);
            if (slot < 0) {
                // The type is valid but absent from this brain, so its length is known and the
                // next record can still be read.
                in.Skip(payload);
                continue;
            }
            m_slots[slot].active = active;
            m_slots[slot].priority = priority;
            const size_t before = in.Position();
            m_slots[slot].behaviour->Load(in);
            // Puts the cursor at the next record however many bytes the behaviour's Load consumed.
            in.Seek(before + payload);
        }
    }
    // Runs after an early stop too, so whatever follows the brain's area is read from the right
    // place.
    in.Seek(end);
}
