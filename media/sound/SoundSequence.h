// A short run of bank events played one after another on one ordinary voice; the caller fills
// one in this layout and hands it to PlaySequence.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CSoundBank;

constexpr int kSoundSequenceEntries = 12;
constexpr uint32_t kSoundSequencePositioned = 0x1;

struct SoundSequenceEntry {
    CSoundBank* bank = nullptr;
    uint16_t eventId = 0;
    uint32_t flags = 0;  // bit 0: positioned
    FVEC3 position;
    uint32_t key = 0;
};

struct SoundSequence {
    int count = 0;  // 0: idle
    SoundSequenceEntry entries[kSoundSequenceEntries];
    int voice = -1;
};
