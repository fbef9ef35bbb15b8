/*
 * Parses an event's entries from a byte stream into a vector that a new load replaces, then picks
 * among them by a running sum of weights, so the pointers handed out last only until the next
 * load.
 */
#include "media/sound/SoundEvent.h"

#include "Core/ByteStream.h"
#include "Core/RandomTables.h"

bool CSoundEvent::Load(ByteReader& file, uint32_t entrySize) {
    const uint16_t count = file.U16();
    if (file.Failed() || entrySize < kSoundEntrySize || !file.CanRead(count, entrySize)) return false;
    m_entries.assign(count, SoundEntry{});
    for (SoundEntry& entry : m_entries) {
        entry.sampleId = file.U32();
        entry.volume = file.F32();
        entry.pitchVariation = file.F32();
        entry.weight = file.F32();
        file.Skip(entrySize - kSoundEntrySize);
    }
    return file.Ok();
}

bool CSoundEvent::ReadFromSoundCache(ByteReader& chunk) { return Load(chunk, kSoundEntrySize); }

const SoundEntry* CSoundEvent::ChooseWith(int r) const {
    if (m_entries.empty()) return nullptr;
    // Weights count against the number of entries, not their own sum: with weights 0.5 and 1.5, r
    // = 8191 gives d = 0.49995 and entry 0, r = 16384 gives 1.00003 and entry 1.
    const float d = static_cast<float>(m_entries.size()) * static_cast<float>(r) / 32767.0f;
    float sum = 0.0f;
    for (const SoundEntry& entry : m_entries) {
        if (sum <= d && d < sum + entry.weight) return &entry;
        sum += entry.weight;
    }
    return &m_entries[0];
}

const SoundEntry* CSoundEvent::Choose() const {
    if (m_entries.empty()) return nullptr;
    return ChooseWith(RandInt());
}

const SoundEntry* CSoundEvent::GetEntry(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) return nullptr;
    return &m_entries[static_cast<size_t>(index)];
}
