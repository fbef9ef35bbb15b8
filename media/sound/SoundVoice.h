// One voice of the sound manager: a looping two-second ring buffer of the sound device, the
// wave data source it streams and where in that source it reads, and how it is placed and mixed.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "media/sound/ReadCursor.h"

namespace plat {
class SoundBuffer;
class Sound3DBuffer;
}  // namespace plat
class CWaveDataSource;

// The flags word of a voice.
enum SoundVoiceFlags : uint32_t {
    SOUNDVOICE_ACTIVE = 0x1,
    SOUNDVOICE_RESERVED = 0x2,  // cleared with the active bit; either makes the voice busy
    SOUNDVOICE_POSITIONAL = 0x4,
    SOUNDVOICE_LOOPING = 0x8,
    SOUNDVOICE_SECOND_SHIFT = 4,  // bits 4-5: the second of the ring now playing
    SOUNDVOICE_SECOND_MASK = 0x30,
    SOUNDVOICE_FRAMEBYTES_SHIFT = 6,  // bits 6-8: 2 mono, 4 stereo
    SOUNDVOICE_FRAMEBYTES_MASK = 0x1C0,
    SOUNDVOICE_STOPPING = 0x200,
    SOUNDVOICE_MUSICVOLUME = 0x400,
    SOUNDVOICE_PRIORITY_SHIFT = 11,  // bits 11-14: priority 0..15
    SOUNDVOICE_PRIORITY_MASK = 0x7800,
};

// The voice groups and the first voice of each.
enum SoundVoiceGroup : int {
    SOUNDGROUP_ORDINARY = 0,
    SOUNDGROUP_FLAT = 1,
    SOUNDGROUP_EMITTER = 2,
    SOUNDGROUP_ENVIRONMENT = 3,
    SOUNDGROUP_MUSIC = 4,
};
constexpr int kSoundMusicVoice = 0;
constexpr int kSoundFirstEmitterVoice = 1;
constexpr int kSoundEmitterVoices = 4;
constexpr int kSoundFirstEnvironmentVoice = 5;
constexpr int kSoundEnvironmentVoices = 4;
constexpr int kSoundFlatVoice = 9;
constexpr int kSoundFirstOrdinaryVoice = 10;

struct CSoundVoice {
    uint32_t flags = 0;
    plat::SoundBuffer* buffer = nullptr;
    plat::Sound3DBuffer* buffer3D = nullptr;  // none for the music voice or without 3-D
    CWaveDataSource* source = nullptr;
    CReadCursor cursor;
    FVEC3 position;
    FVEC3 velocity;
    int32_t stopOffset = -1;  // ring offset where the data ends, -1 for none
    uint32_t lastCursor = 0;
    float volume = 1.0f;
    float range = 1000.0f;
    uint32_t frequency = 0;
    float pitch = 1.0f;
    uint32_t key = 0;
    int group = SOUNDGROUP_ORDINARY;
    uint32_t startTime = 0;
    uint32_t bufferSize = 0;
    bool software = false;
    int64_t lastCheck = 0;  // counter value of the last refill check
    // What the start's fill still owes the ring: owedBytes bytes of the source, to be read from
    // ring offset owedFrom on (0: nothing). The read cursor stands where they begin.
    uint32_t owedFrom = 0;
    uint32_t owedBytes = 0;
    // Every byte of the ring from here to its end is silence as this manager last wrote it
    // (UINT32_MAX: nothing known). A short sample's start then writes silence only where the
    // ring held something else, not over the whole rest of the ring each time.
    uint32_t silentFrom = UINT32_MAX;
    // What the buffer was last given, so that a value unchanged since the last frame is not
    // sent to the device again (-1 and the lowest int: not known).
    int64_t appliedFrequency = -1;
    int32_t appliedVolume = INT32_MIN;
    int32_t appliedPan = INT32_MIN;

    bool IsActive() const { return (flags & SOUNDVOICE_ACTIVE) != 0; }
    bool IsBusy() const { return (flags & (SOUNDVOICE_ACTIVE | SOUNDVOICE_RESERVED)) != 0; }
    bool IsStopping() const { return (flags & SOUNDVOICE_STOPPING) != 0; }
    int Priority() const { return static_cast<int>((flags & SOUNDVOICE_PRIORITY_MASK) >> SOUNDVOICE_PRIORITY_SHIFT); }
    uint32_t FrameBytes() const { return (flags & SOUNDVOICE_FRAMEBYTES_MASK) >> SOUNDVOICE_FRAMEBYTES_SHIFT; }
    uint32_t PlayingSecond() const { return (flags & SOUNDVOICE_SECOND_MASK) >> SOUNDVOICE_SECOND_SHIFT; }
};
