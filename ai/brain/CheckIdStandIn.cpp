/*
 * Keeps what an identity check is set up with: regions paired with speech records, requested item
 * kinds, and a mode with its time. CanStart answers 0, so the check never offers itself to the
 * brain. Both lists are dense arrays with a count: adding appends, removing shifts later entries
 * down, so an index holds until the next removal. None of this reaches a saved game.
 */
#include "ai/brain/CheckIdStandIn.h"

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/ServiceTrace.h"
#include "objects/HLO.h"
#include "objects/Unit.h"

CBehaviourCheckId::CBehaviourCheckId(CHLOUnit* owner) : CBehaviour(owner) {}

int CBehaviourCheckId::CanStart()
{
    TraceStandInCall("ai", "behaviour %s", BehaviourName(BEHAVIOUR_CHECKID));
    return 0;
}

void CBehaviourCheckId::Save(ByteWriter& out) const
{
    // Zeros fill the full size set for this type, and Load skips the same amount, so what follows
    // in the stream keeps its place.
    out.Zeros(static_cast<size_t>(BehaviourSaveSize(BEHAVIOUR_CHECKID)));
}

void CBehaviourCheckId::Load(ByteReader& in) { in.Skip(static_cast<size_t>(BehaviourSaveSize(BEHAVIOUR_CHECKID))); }

int CBehaviourCheckId::AddRegion(const _REGION* region, const CheckIdSpeech* speech)
{
    if (region == nullptr) return 0;
    // A region already listed answers 1 and keeps its first record; the speech passed now is
    // ignored.
    for (int32_t i = 0; i < m_regionCount; ++i)
        if (m_regions[i] == region) return 1;
    if (m_regionCount >= kRegions) {
        DebugMessage("ID check: a region past the %d the check keeps is refused", kRegions);
        return 0;
    }
    CheckIdSpeech record = speech != nullptr ? *speech : CheckIdSpeech{};
    // The bank is settled here, at adding time, so a later change of the owner's bank does not
    // reach this record.
    if (record.bank == nullptr && GetOwner() != nullptr) record.bank = GetOwner()->SoundBank;
    m_regions[m_regionCount] = region;
    m_speech[m_regionCount] = record;
    ++m_regionCount;
    return 1;
}

void CBehaviourCheckId::RemoveRegion(const _REGION* region)
{
    for (int32_t i = 0; i < m_regionCount; ++i) {
        if (m_regions[i] != region) continue;
        // Regions and records must move in step, since an index pairs them. Removing A from A, B,
        // C leaves B at 0 and C at 1, and slot 2 is cleared.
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

void CBehaviourCheckId::SetMode(int32_t mode)
{
    m_mode = mode;
    m_modeTime = GameMilliseconds();
}

int CBehaviourCheckId::IsRequestedItem(const CHLO* item) const
{
    if (item == nullptr) return 0;
    // The count bounds the search, so an item whose hash is 0 does not match a cleared slot.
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
