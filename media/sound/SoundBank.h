// A sound bank: the 16-bit event ids that game code and level scripts play, each with its
// event. Banks come from ".sbk" files and from "BANK" chunks of the sound cache; the manager
// keeps them in one list, newest first, found by the hash of their name.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/sound/SoundEvent.h"

class ByteReader;
class CInformationBank;

class CSoundBank {
public:
    CSoundBank() = default;
    CSoundBank(const CSoundBank&) = delete;
    CSoundBank& operator=(const CSoundBank&) = delete;

    // Reads a ".sbk" file: the entry size (16), the information bank, then the events. Any
    // fault leaves the bank empty and answers false.
    bool Load(ByteReader& file, CInformationBank& information);
    // Reads the body of a "BANK" chunk, whose key and id range are stored with it.
    bool ReadFromSoundCache(ByteReader& chunk);

    // The chosen entry of the event, or null when the id is outside the bank's range, the bank
    // is empty, no event has the id or the event has no entries.
    const SoundEntry* FindEntry(uint16_t eventId) const;
    // The event with the id (first in file order), or null.
    const CSoundEvent* FindEvent(uint16_t eventId) const;

    uint32_t key = 0;
    CSoundBank* next = nullptr;

    uint16_t GetLowestId() const { return m_lowestId; }
    uint16_t GetHighestId() const { return m_highestId; }
    uint16_t GetEventCount() const { return static_cast<uint16_t>(m_ids.size()); }
    uint16_t GetEventId(int index) const { return m_ids[static_cast<size_t>(index)]; }
    const CSoundEvent& GetEvent(int index) const { return m_events[static_cast<size_t>(index)]; }

private:
    void Clear();

    uint16_t m_lowestId = 65535;
    uint16_t m_highestId = 0;
    std::vector<uint16_t> m_ids;
    std::vector<CSoundEvent> m_events;
};
