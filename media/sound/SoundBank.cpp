/*
 * Fills a bank's two parallel vectors, ids and events, from either a bank file or a cache chunk,
 * and looks events up by id. Both loaders clear the bank first; the file loader works out the id
 * range as it reads, while the cache loader takes the range stored in the chunk. A lookup turns
 * away ids outside that range, then scans the ids and uses the matching index into the events, so
 * the two vectors must keep the same length and order.
 */
#include "media/sound/SoundBank.h"

#include "Core/ByteStream.h"
#include "media/sound/InformationBank.h"

void CSoundBank::Clear() {
    // The range starts inverted so that the first id sets both ends: id 300 is below 65535 and
    // above 0.
    m_lowestId = 65535;
    m_highestId = 0;
    m_ids.clear();
    m_events.clear();
}

bool CSoundBank::Load(ByteReader& file, CInformationBank& information) {
    Clear();
    const uint16_t entrySize = file.U16();
    if (file.Failed() || entrySize != kSoundEntrySize) return false;
    if (!information.Load(file)) return false;
    const uint16_t count = file.U16();
    // Every event needs at least its id and its entry count.
    if (file.Failed() || !file.CanRead(count, 4)) return false;
    m_ids.reserve(count);
    m_events.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t id = file.U16();
        CSoundEvent event;
        if (file.Failed() || !event.Load(file, entrySize)) {
            Clear();
            return false;
        }
        if (id < m_lowestId) m_lowestId = id;
        if (id > m_highestId) m_highestId = id;
        m_ids.push_back(id);
        m_events.push_back(std::move(event));
    }
    return true;
}

bool CSoundBank::ReadFromSoundCache(ByteReader& chunk) {
    Clear();
    key = chunk.U32();
    const uint16_t lowest = chunk.U16();
    const uint16_t highest = chunk.U16();
    const uint16_t count = chunk.U16();
    chunk.Skip(2);
    // The ids, then per event at least its entry count.
    if (chunk.Failed() || !chunk.CanRead(count, 4)) return false;
    m_ids.resize(count);
    for (uint16_t& id : m_ids) id = chunk.U16();
    m_events.resize(count);
    for (CSoundEvent& event : m_events) {
        if (!event.ReadFromSoundCache(chunk)) {
            Clear();
            return false;
        }
    }
    m_lowestId = lowest;
    m_highestId = highest;
    return chunk.Ok();
}

const CSoundEvent* CSoundBank::FindEvent(uint16_t eventId) const {
    if (m_ids.empty() || eventId < m_lowestId || eventId > m_highestId) return nullptr;
    for (size_t i = 0; i < m_ids.size(); ++i) {
        // The pointer leads into m_events, so the next load invalidates it.
        if (m_ids[i] == eventId) return &m_events[i];
    }
    return nullptr;
}

const SoundEntry* CSoundBank::FindEntry(uint16_t eventId) const {
    const CSoundEvent* event = FindEvent(eventId);
    return event ? event->Choose() : nullptr;
}
