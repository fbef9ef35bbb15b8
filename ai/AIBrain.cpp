#include "ai/AIBrain.h"

#include "Core/ByteStream.h"
#include "Core/ServiceTrace.h"
#include "objects/StatNames.h"

CHLOUnit* g_pCompanionUnit = nullptr;

CAIBrain::CAIBrain(CHLOUnit* unit) : m_unit(unit) {}

CAIBrain::~CAIBrain()
{
    if (g_pCompanionUnit == m_unit && m_type == kCompanionType) g_pCompanionUnit = nullptr;
}

void CAIBrain::AddRow(int32_t row)
{
    if (row < 0 || row >= kUnitAITypeCount) return;
    TraceStandInCall("ai", "CAIBrain::AddBehaviour row %d", static_cast<int>(row));
    for (const UnitAIBehaviour& b : UnitAITypes[row].behaviours) {
        if (b.type == kUnitAIBehaviourEnd || !AddBehaviour(b.type, b.priority, 1)) break;
    }
    if (row == kCompanionType) g_pCompanionUnit = m_unit;
}

int CAIBrain::AddBehaviour(int32_t type, int32_t priority, int32_t active)
{
    if (m_count >= kSlots) return 0;
    m_slots[m_count++] = Behaviour{type, priority, active};
    return 1;
}

const CAIBrain::Behaviour* CAIBrain::GetBehaviour(int32_t type) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_slots[i].type == type) return &m_slots[i];
    return nullptr;
}

int32_t CAIBrain::GetCurrentBehaviourType() const { return m_current < 0 ? kNoBehaviour : m_current; }

void CAIBrain::SetBehaviourPriority(int32_t type, int32_t priority)
{
    for (int i = 0; i < m_count; ++i)
        if (m_slots[i].type == type) m_slots[i].priority = priority;
}

void CAIBrain::Think() {}

void CAIBrain::Save(ByteWriter& out) const { out.Zeros(kSaveSize); }

void CAIBrain::Load(ByteReader& in) { in.Skip(kSaveSize); }
