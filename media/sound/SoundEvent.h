// One event of a sound bank: the entries it may play, each naming a sample of the sound cache
// with its volume, random pitch variation and weight.
#pragma once

#include <cstdint>
#include <vector>

class ByteReader;

// The 16-byte event entry, the same in files and in memory.
struct SoundEntry {
    uint32_t sampleId = 0;
    float volume = 1.0f;
    float pitchVariation = 0.0f;
    float weight = 1.0f;
};
constexpr uint32_t kSoundEntrySize = 16;

class CSoundEvent {
public:
    // Reads the entry count and that many entries of entrySize bytes (16: the caller checked).
    // False for a short read or a count that needs more bytes than are left.
    bool Load(ByteReader& file, uint32_t entrySize);
    // The same for an event of a "BANK" chunk of the sound cache.
    bool ReadFromSoundCache(ByteReader& chunk);

    // An entry picked at random by weight; null for an event without entries.
    const SoundEntry* Choose() const;
    // The pick for a given random draw r (0..32767): d = N x r / 32767, the first entry i with
    // s <= d < s + weight(i) on the running sum s, else entry 0.
    const SoundEntry* ChooseWith(int r) const;
    const SoundEntry* GetEntry(int index) const;
    uint16_t GetEntryCount() const { return static_cast<uint16_t>(m_entries.size()); }

private:
    std::vector<SoundEntry> m_entries;
};
