// The voice half of the sound manager: making the voices on the device, taking them by
// priority, streaming their sources through the two-second rings, keyed play and stop, and the
// software or 3-D mix.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MemBuffers.h"
#include "Core/RandomTables.h"
#include "Core/ServiceTrace.h"
#include "Core/TimeSource.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundBank.h"
#include "media/sound/SoundEvent.h"
#include "media/sound/WaveDataSource.h"
#include "platform/sound/SoundDevice.h"

namespace sound_voices {

constexpr uint32_t kRate = plat::kSoundMixRate;
// Voices 0 to 9 have fixed roles, so eleven leaves one ordinary voice. With fewer the start fails
// instead of shrinking the count.
constexpr int kMinimumVoices = 11;

// A voice starting on a source that decodes reads at once the ring's head: what plays in half a
// second at its frequency, more than a device reads ahead when play starts. Every later update
// reads on at least a quarter of a second's worth and keeps the head's lead over the last play
// cursor read, so the reading stays far ahead of play.
constexpr uint32_t kHeadMs = 500;
constexpr uint32_t kSliceMs = 250;
// Slices are whole pairs of blocks of either ADPCM format (a block decodes to 60 or 30 bytes),
// so that a source read in slices, two channels alternating block by block included, gives the
// same samples and ends in the same state as one read of the sum. Rings hold whole units.
constexpr uint64_t kSliceUnitBytes = 120;

// Rounds up, then caps at the ring: 11024 bytes become 92 units, 11040 bytes. The sum is made in
// 64 bits so that a large request cannot wrap before the cap.
uint32_t RoundUpToUnit(const CSoundVoice& voice, uint64_t bytes) {
    const uint64_t unit = kSliceUnitBytes;
    const uint64_t rounded = (bytes + unit - 1) / unit * unit;
    return static_cast<uint32_t>(std::min<uint64_t>(rounded, voice.bufferSize));
}

// The ring bytes that play in the given time at the voice's applied frequency, in whole slice
// units, at most the ring.
uint32_t RingBytesFor(const CSoundVoice& voice, uint32_t ms) {
    // A voice whose frequency was not set yet, or was refused (-1), is reckoned at the mix rate.
    const uint64_t hertz = voice.appliedFrequency > 0 ? static_cast<uint64_t>(voice.appliedFrequency) : kRate;
    // The division comes before the frame size, so the product is whole frames: 11025 Hz mono for
    // 500 ms is 5512 frames, 11024 bytes, rounded up to 11040.
    return RoundUpToUnit(voice, hertz * ms / 1000 * (voice.FrameBytes() ? voice.FrameBytes() : 2));
}

// The part of a ring a lock gave (up to two pieces), written front to back.
class LockedRegion {
public:
    LockedRegion(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes)
        : m_parts{static_cast<uint8_t*>(first), static_cast<uint8_t*>(second)}, m_sizes{firstBytes, secondBytes} {}
    uint32_t Left() const { return m_sizes[0] + m_sizes[1] - m_written; }
    // Reads bytes bytes of the source into the region.
    bool Read(CWaveDataSource& source, CReadCursor& cursor, uint32_t bytes) {
        // A request may span both pieces, so it is split where the first one ends. The write
        // position moves on after a piece has been read, so that after a failure Silence begins at
        // the failed piece and overwrites whatever the source left there.
        while (bytes > 0) {
            uint32_t part = 0;
            uint8_t* where = Where(part);
            if (!where) return false;
            if (!source.Read(cursor, where, part < bytes ? part : bytes)) return false;
            const uint32_t done = part < bytes ? part : bytes;
            m_written += done;
            bytes -= done;
        }
        return true;
    }
    // Leaves the next bytes as they are (they are owed and written later).
    void Skip(uint32_t bytes) { m_written += std::min(bytes, Left()); }
    // Where the next bytes go when they fit in one piece, else null.
    const uint8_t* Next(uint32_t bytes) const {
        // A copy source must be contiguous, so a pass split across the two pieces gives null and
        // is simply read again by later passes.
        uint32_t part = 0;
        const uint8_t* where = Where(part);
        return where && part >= bytes ? where : nullptr;
    }
    // Writes a copy of bytes bytes written before (they must not overlap what is to come).
    void Copy(const uint8_t* from, uint32_t bytes) {
        while (bytes > 0) {
            uint32_t part = 0;
            uint8_t* where = Where(part);
            if (!where) return;
            const uint32_t done = part < bytes ? part : bytes;
            std::memcpy(where, from, done);
            from += done;
            m_written += done;
            bytes -= done;
        }
    }
    // The largest count stands for the whole rest: the loop ends when Where finds no room, long
    // before the count runs out.
    void Silence() { Silence(UINT32_MAX); }
    // Silences at most bytes bytes of what is left.
    void Silence(uint32_t bytes) {
        while (bytes > 0) {
            uint32_t part = 0;
            uint8_t* where = Where(part);
            if (!where) return;
            const uint32_t done = part < bytes ? part : bytes;
            std::memset(where, 0, done);
            m_written += done;
            bytes -= done;
        }
    }

private:
    // Where the next byte goes and how many fit there; null when full. Pieces are whole sample
    // frames, so a read is never cut inside one.
    uint8_t* Where(uint32_t& bytes) const {
        // One running position serves both pieces: with pieces of 600 and 400 bytes, position 700
        // is byte 100 of the second, with 300 bytes of room.
        if (m_written < m_sizes[0]) {
            bytes = m_sizes[0] - m_written;
            return m_parts[0] + m_written;
        }
        const uint32_t inSecond = m_written - m_sizes[0];
        if (m_parts[1] && inSecond < m_sizes[1]) {
            bytes = m_sizes[1] - inSecond;
            return m_parts[1] + inSecond;
        }
        bytes = 0;
        return nullptr;
    }
    uint8_t* m_parts[2];
    uint32_t m_sizes[2];
    uint32_t m_written = 0;
};

// A whole pass of a looping fill over data an open gave, kept where the ring holds it so that
// later passes over the same data are copied. Only a pass that used the data up without an
// unknown filter to report is kept: the next step after it is always another open, which resets
// everything in the cursor but what is set here.
struct LoopPass {
    // Points into the locked ring, so it is valid until the unlock and no longer; a pass therefore
    // lives within a single fill.
    const uint8_t* at = nullptr;
    uint32_t bytes = 0;
    uint32_t openedPart = 0;
    int64_t remainingAfter = 0;

    void Keep(const uint8_t* where, uint32_t read, CReadCursor& cursor, CWaveDataSource& source) {
        // A pass is refused when it was not contiguous, when the cursor names no opened part, or
        // when data remains, because a copy of it would then not stand for a full read.
        if (!where || cursor.openedPart == 0 || cursor.unknownFilters != 0 || source.GetRemaining(cursor) > 0) return;
        at = where;
        bytes = read;
        openedPart = cursor.openedPart;
        remainingAfter = cursor.remaining;
    }
    bool Matches(uint32_t take, int64_t available, const CReadCursor& cursor) const {
        // Both sizes are compared because the last pass of a fill may be cut by the room left: a
        // take of 28200 from 30000 available must be read, so that the cursor stops in the middle
        // of the data.
        return at && take == bytes && available == bytes && cursor.openedPart == openedPart;
    }
};

// Silence for no gain, else the volume worked out for it, within the buffer's range.
int32_t VolumeFromGain(float gain, float hundredths) {
    // The software mix passes -5000 x (1 - gain), so a gain of 0.5 gives -2500 and a gain above 1
    // is capped at 0. Zero gain goes straight to the minimum instead of the -5000 that formula
    // would give.
    if (gain == 0.0f) return plat::kSoundVolumeMin;
    return static_cast<int32_t>(std::clamp(hundredths, static_cast<float>(plat::kSoundVolumeMin), 0.0f));
}

}  // namespace sound_voices

// ---------------------------------------------------------------------------------------------
// Device and voices

int64_t CSoundManager::ReadCounter() const { return m_timeSource->ReadCounter(); }

float CSoundManager::CurrentTimeScale() const { return g_pGameClock ? g_pGameClock->GetTimeScale() : 1.0f; }

// Makes the platform's device and hands it over to InitialiseWithDevice, which from then on owns
// it and releases it if the start fails.
int CSoundManager::Initialise(void* window) {
    plat::SoundDevice* device = nullptr;
    const plat::SoundResult result = plat::CreateSoundDevice(&device);
    if (!plat::SoundSucceeded(result) || !device) {
        DebugMessage("Sound: the sound device cannot be made (%s)", plat::SoundResultName(result));
        return 0;
    }
    return InitialiseWithDevice(device, window);
}

// Settles the voice count and whether 3-D is used. Caps that cannot be read count as no free 3-D
// buffers: 0 gives 16 voices without 3-D, 8 gives 16 with it, 20 gives 20 with ten ordinary ones,
// and 1000 is cut to 256.
void CSoundManager::ReadCaps() {
    plat::SoundCaps caps;
    uint32_t free3D = 0;
    if (m_device && plat::SoundSucceeded(m_device->GetCaps(&caps))) free3D = caps.freeHw3DAllBuffers;
    if (free3D == 0) {
        m_3d = false;
        m_voiceCount = 16;
    } else if (free3D < 15) {
        m_3d = true;
        m_voiceCount = 16;
    } else {
        m_3d = true;
        // Far beyond any device; keeps the count an int.
        m_voiceCount = static_cast<int>(std::min<uint32_t>(free3D, 256));
    }
    m_ordinaryCount = m_voiceCount - kSoundFirstOrdinaryVoice;
}

int CSoundManager::InitialiseWithDevice(plat::SoundDevice* device, void* window) {
    if (m_initialised || !device) {
        // The device is taken over even when the call is refused, so it is released here, unless
        // it is the very one in use. A repeated call on a running manager reports success.
        if (device && device != m_device) device->Release();
        return m_initialised ? 1 : 0;
    }
    m_device = device;
    // Whatever was made is given back on failure, so a refused start leaks nothing.
    const auto fail = [this](const char* what, plat::SoundResult result) {
        DebugMessage("Sound: %s failed (%s)", what, plat::SoundResultName(result));
        ReleaseVoices();
        return 0;
    };
    plat::SoundResult result = m_device->SetCooperativeLevel(window, plat::SoundCooperativeLevel::Priority);
    if (!plat::SoundSucceeded(result)) return fail("the cooperative level", result);
    ReadCaps();
    // The voices exist with null buffers before the device is asked for the first one, so that
    // ReleaseVoices can clean up after a failure at whatever point of the loop.
    m_voices.assign(static_cast<size_t>(m_voiceCount), CSoundVoice{});

    plat::SoundBufferDesc primary;
    primary.flags = plat::SOUNDBUFFER_PRIMARY | (m_3d ? plat::SOUNDBUFFER_CTRL3D : plat::SOUNDBUFFER_CTRLPAN);
    result = m_device->CreateSoundBuffer(primary, &m_primary);
    if (!plat::SoundSucceeded(result) || !m_primary) return fail("the primary buffer", result);
    plat::SoundFormat format;
    format.channels = 2;
    format.samplesPerSec = sound_voices::kRate;
    format.bitsPerSample = 16;
    result = m_primary->SetFormat(format);
    if (!plat::SoundSucceeded(result)) return fail("the primary format", result);

    for (int i = 0; i < m_voiceCount; ++i) {
        const bool music = i == kSoundMusicVoice;
        plat::SoundBufferDesc desc;
        desc.flags = plat::SOUNDBUFFER_LOCSOFTWARE | plat::SOUNDBUFFER_CTRLVOLUME | plat::SOUNDBUFFER_CTRLFREQUENCY |
                     plat::SOUNDBUFFER_GETCURRENTPOSITION2;
        // The music ring is stereo and keeps pan control even with 3-D on. The other voices get
        // either 3-D or pan, which matches the branch UpdateVoiceMix later takes on buffer3D.
        if (music) desc.flags |= plat::SOUNDBUFFER_CTRLPAN;
        else if (m_3d) desc.flags |= plat::SOUNDBUFFER_CTRL3D | plat::SOUNDBUFFER_MUTE3DATMAXDISTANCE;
        else desc.flags |= plat::SOUNDBUFFER_CTRLPAN;
        desc.bytes = music ? kSoundMusicRingBytes : kSoundVoiceRingBytes;
        desc.format.channels = music ? 2 : 1;
        desc.format.samplesPerSec = sound_voices::kRate;
        desc.format.bitsPerSample = 16;
        plat::SoundBuffer* buffer = nullptr;
        result = m_device->CreateSoundBuffer(desc, &buffer);
        if (!plat::SoundSucceeded(result) || !buffer) {
            // The fixed voices and one ordinary voice are required. A refusal at index 10 fails
            // the start, while one at index 13 leaves 13 voices, three of them ordinary.
            if (i < sound_voices::kMinimumVoices) return fail("a voice buffer", result);
            DebugMessage("Sound: the device gave %d voices of %d", i, m_voiceCount);
            m_voiceCount = i;
            m_ordinaryCount = i - kSoundFirstOrdinaryVoice;
            m_voices.resize(static_cast<size_t>(i));
            break;
        }
        CSoundVoice& voice = m_voices[static_cast<size_t>(i)];
        voice.buffer = buffer;
        voice.bufferSize = desc.bytes;
        voice.silentFrom = UINT32_MAX;
        // The frame size is written once here and survives reuse, since InitVoice leaves these
        // bits alone: 4 << 6 is 0x100 for stereo, 2 << 6 is 0x80 for mono. The ring's seconds are
        // measured from it.
        voice.flags = (music ? 4u : 2u) << SOUNDVOICE_FRAMEBYTES_SHIFT;
        MemStatAdd(kSoundMemCategory, static_cast<int>(desc.bytes));
    }

    if (m_3d) {
        for (int i = 0; i < m_voiceCount; ++i) {
            if (i == kSoundMusicVoice) continue;
            CSoundVoice& voice = m_voices[static_cast<size_t>(i)];
            voice.buffer3D = voice.buffer->Get3DBuffer();
            if (!voice.buffer3D) return fail("a voice's 3-D interface", plat::SoundResult::Unsupported);
        }
        m_listener = m_primary->GetListener();
        if (!m_listener) return fail("the listener", plat::SoundResult::Unsupported);
        // Deferred settings wait for the commit at the end of Update. A factor of 1 goes with
        // positions and distances that are scaled by 0.01 before they reach the device.
        m_listener->SetDistanceFactor(1.0f, plat::SoundApply::Deferred);
        m_listener->SetDopplerFactor(1.0f, plat::SoundApply::Deferred);
        m_listener->SetRolloffFactor(1.0f, plat::SoundApply::Deferred);
    }
    for (int i = 0; i < m_voiceCount; ++i) {
        CSoundVoice& voice = m_voices[static_cast<size_t>(i)];
        // The index decides the group: 0 is music, 1 to 4 emitters, 5 to 8 environment, 9 flat,
        // and from 10 on ordinary. TakeVoice searches the same ranges, so the two must change
        // together.
        if (i == kSoundMusicVoice) voice.group = SOUNDGROUP_MUSIC;
        else if (i < kSoundFirstEnvironmentVoice) voice.group = SOUNDGROUP_EMITTER;
        else if (i < kSoundFlatVoice) voice.group = SOUNDGROUP_ENVIRONMENT;
        else if (i == kSoundFlatVoice) voice.group = SOUNDGROUP_FLAT;
        else voice.group = SOUNDGROUP_ORDINARY;
        plat::SoundBufferCaps caps;
        voice.software = plat::SoundSucceeded(voice.buffer->GetCaps(&caps)) &&
                         (caps.flags & plat::SOUNDBUFFER_LOCSOFTWARE) != 0;
    }
    m_lastTimeScale = CurrentTimeScale();
    m_lastUpdateMs = GameMilliseconds();
    m_initialised = true;
    return 1;
}

// Ends a voice's use of its source. What the ring is still owed goes too, because those bytes
// could be read through this source and cursor alone; a debt left behind would be paid from the
// next sound.
void CSoundManager::CloseVoiceSource(CSoundVoice& voice) {
    if (voice.source) voice.source->Close(voice.cursor);
    voice.source = nullptr;
    voice.owedFrom = 0;
    voice.owedBytes = 0;
}

// Works on a half-built manager as well, hence the null checks. The voices' buffers are given back
// first, then the primary buffer, and the device that made them last.
void CSoundManager::ReleaseVoices() {
    for (CSoundVoice& voice : m_voices) {
        if (voice.buffer) {
            voice.buffer->Stop();
            voice.buffer->Release();
        }
        CloseVoiceSource(voice);
    }
    m_voices.clear();
    m_voiceCount = 0;
    m_ordinaryCount = 0;
    if (m_primary) m_primary->Release();
    m_primary = nullptr;
    m_listener = nullptr;
    if (m_device) m_device->Release();
    m_device = nullptr;
    m_initialised = false;
}

void CSoundManager::Purge() {
    // Halting closes the voices' cursors while their sources still exist, so this has to come
    // before DeleteSources.
    for (size_t i = 0; i < m_voices.size(); ++i) HaltVoice(static_cast<int>(i));
    DeleteSources();
    DeleteBankList();
    StopMusic();
    m_musicIntensity.Reset();
    m_musicBank = nullptr;
    for (SoundSequence& sequence : m_sequences) sequence.count = 0;
    ClearEnvSounds();
    ClearEmitters();
}

// Unlike Purge this keeps the loaded sources, the banks and the queued sequences; it halts the
// voices, music included, and clears the emitters.
void CSoundManager::ResetVoices() {
    for (size_t i = 0; i < m_voices.size(); ++i) HaltVoice(static_cast<int>(i));
    ClearEmitters();
}

// ---------------------------------------------------------------------------------------------
// Taking, starting and stopping voices

int CSoundManager::TakeVoice(int group, int priority) {
    // Finds a voice within the group's own range, so that one group cannot take voices from
    // another. It tries an idle voice, then one of lower priority, then for priority 15 the
    // oldest, and gives -1 if all three fail.
    int first = 0;
    int count = 0;
    switch (group) {
    case SOUNDGROUP_MUSIC: first = kSoundMusicVoice; count = 1; break;
    case SOUNDGROUP_EMITTER: first = kSoundFirstEmitterVoice; count = kSoundEmitterVoices; break;
    case SOUNDGROUP_ENVIRONMENT: first = kSoundFirstEnvironmentVoice; count = kSoundEnvironmentVoices; break;
    case SOUNDGROUP_FLAT: first = kSoundFlatVoice; count = 1; break;
    default: first = kSoundFirstOrdinaryVoice; count = m_ordinaryCount; break;
    }
    const int end = std::min(first + count, m_voiceCount);
    priority = std::clamp(priority, 0, 15);
    int chosen = -1;
    // A voice that is fading out is still active and so counts as busy; it can be taken by
    // priority alone.
    for (int i = first; i < end && chosen < 0; ++i) {
        if (!m_voices[static_cast<size_t>(i)].IsBusy()) chosen = i;
    }
    if (chosen < 0) {
        // The comparison is strict, so equals do not displace each other. With held priorities 7,
        // 3 and 5, a request of 5 takes the voice at 3, while a request of 3 takes none.
        int lowest = priority;
        for (int i = first; i < end; ++i) {
            const int held = m_voices[static_cast<size_t>(i)].Priority();
            if (held < lowest) {
                lowest = held;
                chosen = i;
            }
        }
    }
    // Getting here with priority 15 means that the group's voices are held at 15 too, so the one
    // started earliest gives way. Music and flat sounds ask for 15 and thus get their single
    // voice.
    if (chosen < 0 && priority >= 15) {
        for (int i = first; i < end; ++i) {
            if (chosen < 0 || m_voices[static_cast<size_t>(i)].startTime < m_voices[static_cast<size_t>(chosen)].startTime)
                chosen = i;
        }
    }
    if (chosen < 0) return -1;
    // The voice comes back idle and with default settings. The active bit is set by StartVoice, so
    // a caller has to start this voice before taking another, or it may be given the same one.
    HaltVoice(chosen);
    InitVoice(chosen, group, priority);
    return chosen;
}

void CSoundManager::InitVoice(int index, int group, int priority) {
    CSoundVoice& voice = m_voices[static_cast<size_t>(index)];
    voice.position = FVEC3{};
    voice.velocity = FVEC3{};
    voice.volume = 1.0f;
    voice.range = 1000.0f;
    voice.pitch = 1.0f;
    voice.stopOffset = -1;
    voice.frequency = 0;
    voice.key = 0;
    voice.group = group;
    // Clears bits 2 to 5 (positional, looping, playing second) and 9 to 14 (stopping, music
    // volume, priority). The active and reserved bits and the frame size stay. Flags for the new
    // sound must therefore be set after this call.
    voice.flags &= ~(0x3Cu | 0x7E00u);
    voice.flags |= static_cast<uint32_t>(std::clamp(priority, 0, 15)) << SOUNDVOICE_PRIORITY_SHIFT;
    // TakeVoice compares these times when it looks for the oldest voice.
    voice.startTime = GameMilliseconds();
    if (m_3d && voice.buffer3D) voice.buffer3D->SetMode(plat::Sound3DMode::Normal, plat::SoundApply::Deferred);
}

// Ends a voice at once, without a fade. The buffer stops before the source is closed, and the
// voice is then free for TakeVoice.
void CSoundManager::HaltVoice(int index) {
    CSoundVoice& voice = m_voices[static_cast<size_t>(index)];
    if (voice.buffer) voice.buffer->Stop();
    voice.flags &= ~(SOUNDVOICE_ACTIVE | SOUNDVOICE_RESERVED | SOUNDVOICE_STOPPING);
    CloseVoiceSource(voice);
}

// Music and flat voices end at once: UpdateMusic has no fade for a stopping voice, and PlaySound2D
// needs its single voice free immediately. Other groups are marked here and stay active until
// Update has faded them out.
void CSoundManager::StopVoice(int index) {
    CSoundVoice& voice = m_voices[static_cast<size_t>(index)];
    if (!voice.IsActive()) return;
    if (voice.group == SOUNDGROUP_MUSIC || voice.group == SOUNDGROUP_FLAT) HaltVoice(index);
    else voice.flags |= SOUNDVOICE_STOPPING;
}

// Starts an entry on a voice that has been initialised and given its flags, position and key. The
// result is 0 when the device or the source's open refuses; an unknown sample gives 1 although
// nothing plays.
int CSoundManager::StartVoice(int index, const SoundEntry& entry) {
    // A deferred change of silence takes effect at this point. The play calls that test m_silent
    // did so before coming here, so the sound now starting is still heard and the calls after it
    // see the new state.
    if (m_silentFlipPending) {
        m_silent = !m_silent;
        m_silentFlipPending = false;
    }
    CSoundVoice& voice = m_voices[static_cast<size_t>(index)];
    CWaveDataSource* source = FindSource(entry.sampleId);
    if (!source) return 1;
    voice.volume = entry.volume;
    uint32_t frequency = source->sampleRate;
    if (entry.pitchVariation != 0.0f) {
        const float rate = static_cast<float>(source->sampleRate);
        // A variation of 0.1 at 22050 Hz allows 20045 to 24255 Hz. The pick is made between
        // logarithms, so that equal ratios up and down weigh the same. The bounds are held to at
        // most 44100 and at least 8000.
        const float high = std::min(rate * (1.0f + entry.pitchVariation), 44100.0f);
        const float low = std::max(rate / (1.0f + entry.pitchVariation), 8000.0f);
        const float pick = RandFloatRange(std::log10(low), std::log10(high));
        frequency = static_cast<uint32_t>(std::clamp(std::pow(10.0f, pick), 0.0f, 1.0e6f));
    }
    voice.frequency = frequency;
    // A sample rate outside what a buffer plays is brought to the nearest it does.
    const float applied = std::clamp(static_cast<float>(frequency) * CurrentTimeScale(),
                                     static_cast<float>(plat::kSoundMinFrequency),
                                     static_cast<float>(plat::kSoundMaxFrequency));
    // The frequency must be applied before the fill, since the size of the ring's head is worked
    // out from the applied value.
    plat::SoundResult result = ApplyFrequency(voice, static_cast<uint32_t>(applied));
    if (plat::SoundSucceeded(result)) result = voice.buffer->SetCurrentPosition(0);
    if (!plat::SoundSucceeded(result)) {
        DebugMessage("Sound: voice %d refused its start (%s)", index, plat::SoundResultName(result));
        return 0;
    }
    if (m_3d && voice.buffer3D) {
        // Applied immediately, because the buffer starts playing below, before the next commit of
        // deferred settings.
        voice.buffer3D->SetMode((voice.flags & SOUNDVOICE_POSITIONAL) ? plat::Sound3DMode::Normal
                                                                      : plat::Sound3DMode::Disabled,
                                plat::SoundApply::Immediate);
    }
    CloseVoiceSource(voice);
    voice.source = source;
    voice.lastCursor = 0;
    voice.stopOffset = -1;
    // The voice has to be active before it is filled: when the fill fails it calls StopVoice,
    // which ignores inactive voices.
    voice.flags |= SOUNDVOICE_ACTIVE;
    if (!source->Open(voice.cursor)) {
        voice.flags &= ~SOUNDVOICE_ACTIVE;
        voice.source = nullptr;
        return 0;
    }
    // The fill comes first so that play starts on this sound's data, then the mix so that its
    // first moment has the right volume and place.
    FillVoice(index, -1);
    UpdateVoiceMix(index);
    // A failed fill has halted a music or flat voice, which is then not played. Another group's
    // voice is still active, just marked as stopping, and plays on while Update fades it.
    if (voice.IsActive()) {
        voice.buffer->Play(true);
        ++m_soundsStarted;
    }
    return 1;
}

// Writes the whole ring for a start (second -1) or one second of it for a refill. Where data runs
// out, a looping voice is rewound and continued; another voice gets silence and a stop offset.
void CSoundManager::FillVoice(int index, int second) {
    CSoundVoice& voice = m_voices[static_cast<size_t>(index)];
    // A refill carries on from the end of the start's fill.
    if (second >= 0) PayOwedFill(index, UINT32_MAX);
    // Paying the debt may itself have failed and halted the voice, which leaves it without a
    // source.
    if (!voice.source || !voice.buffer) return;
    const uint32_t secondBytes = voice.FrameBytes() * sound_voices::kRate;
    const uint32_t offset = second < 0 ? 0 : static_cast<uint32_t>(second) * secondBytes;
    const uint32_t bytes = second < 0 ? voice.bufferSize : secondBytes;
    void* first = nullptr;
    void* wrapped = nullptr;
    uint32_t firstBytes = 0;
    uint32_t wrappedBytes = 0;
    if (!plat::SoundSucceeded(voice.buffer->Lock(offset, bytes, &first, &firstBytes, &wrapped, &wrappedBytes))) {
        DebugMessage("Sound: voice %d cannot be locked; it stops", index);
        StopVoice(index);
        return;
    }
    sound_voices::LockedRegion region(first, firstBytes, wrapped, wrappedBytes);
    // A start locks the whole ring from its beginning, so the region's positions are ring
    // offsets. What is known silent is forgotten by every other fill, which may write over it.
    const uint32_t silentFrom = second < 0 ? voice.silentFrom : UINT32_MAX;
    // Set again below just by a start whose data ends within the ring, the one case in which the
    // tail is known to be silent.
    voice.silentFrom = UINT32_MAX;
    CWaveDataSource& source = *voice.source;
    const bool looping = (voice.flags & SOUNDVOICE_LOOPING) != 0;
    const int64_t left = source.GetRemaining(voice.cursor);
    // A start on a decoding source reads only the head now and owes the rest of its data.
    const uint32_t head = second < 0 && source.DecodesOnRead() ? sound_voices::RingBytesFor(voice, sound_voices::kHeadMs)
                                                               : UINT32_MAX;
    const auto owe = [&voice](uint32_t from, uint32_t bytes) {
        voice.owedFrom = from;
        voice.owedBytes = bytes;
    };
    // Three cases follow: nothing left, more data than room, and data that ends inside the region.
    // The last alone needs a rewind or a stop offset.
    bool stop = false;
    if (left <= 0) {
        region.Silence();
    } else if (left > region.Left()) {
        const uint32_t whole = region.Left();
        const uint32_t now = std::min(whole, head);
        if (!region.Read(source, voice.cursor, now)) {
            // A looping source that fails to read is rewound and goes on from its beginning at the
            // next fill, and the rest of this region keeps what it held. Without looping the voice
            // stops.
            if (!looping || !source.Open(voice.cursor)) stop = true;
        } else if (now < whole) {
            // The cursor now stands right after the head, where the owed bytes begin. PayOwedFill
            // relies on the two staying in step.
            owe(offset + now, whole - now);
        }
    } else {
        const uint32_t data = static_cast<uint32_t>(left);
        // A looping fill rewinds after its data, so it is read whole.
        const uint32_t now = looping ? data : std::min(data, head);
        // A whole pass over data a rewind opened decodes the same every time it is read from its
        // start: the fill's first such pass is copied for the later ones. A start's fill follows
        // the open, so its first read is such a pass when it reads all the data.
        const uint8_t* passAt = second < 0 && now == data ? region.Next(now) : nullptr;
        // A start opening on a part whose whole pass an earlier start kept copies it (a gunshot
        // fired again, a music restarted).
        const CWaveDataSource::KeptPass& kept = source.keptPass;
        // The part must match as well as the size, since another part of equal length would hold
        // other sound. The pass must also be contiguous and cover the data from its start, which
        // passAt stands for.
        const bool copyKept = passAt && voice.cursor.openedPart != 0 && kept.openedPart == voice.cursor.openedPart &&
                              kept.bytes.size() == now;
        if (copyKept) {
            region.Copy(kept.bytes.data(), now);
            // No read took place, so the cursor is set to what the read would have left. The loop
            // below, and later ServiceVoice, decide by the remainder whether more is to come.
            voice.cursor.remaining = kept.remainingAfter;
        }
        sound_voices::LoopPass pass;
        if (!copyKept && !region.Read(source, voice.cursor, now)) {
            stop = true;
        } else {
            pass.Keep(passAt, now, voice.cursor, source);
            // A source keeps its first such pass, and just if reading it costs a decode; the
            // budget is shared by the sources. The bytes are copied out because the ring's memory
            // goes back at the unlock.
            if (pass.at && !copyKept && source.DecodesOnRead() && source.keptPass.bytes.empty() &&
                m_keptPassBytes + pass.bytes <= kKeptPassBudget) {
                CWaveDataSource::KeptPass& keep = source.keptPass;
                keep.bytes.assign(pass.at, pass.at + pass.bytes);
                keep.openedPart = pass.openedPart;
                keep.remainingAfter = pass.remainingAfter;
                m_keptPassBytes += pass.bytes;
            }
        }
        if (!stop && looping) {
            // With 30000 bytes of data in a region of 88200, the first pass is read, the second
            // copied, and the third reads the last 28200, which leaves 1800 in the cursor for the
            // next refill.
            while (!stop && region.Left() > 0) {
                if (!source.Open(voice.cursor)) {
                    stop = true;
                    break;
                }
                const int64_t again = source.GetRemaining(voice.cursor);
                // A source that gives nothing after a rewind would loop for ever: the rest is
                // silence.
                if (again <= 0) {
                    region.Silence();
                    break;
                }
                const uint32_t take = static_cast<uint32_t>(std::min<int64_t>(again, region.Left()));
                if (pass.Matches(take, again, voice.cursor)) {
                    region.Copy(pass.at, take);
                    voice.cursor.remaining = pass.remainingAfter;
                    continue;
                }
                passAt = take == again ? region.Next(take) : nullptr;
                if (!region.Read(source, voice.cursor, take)) stop = true;
                else if (!pass.at) pass.Keep(passAt, take, voice.cursor, source);
            }
            // Data that ended exactly at the region's end is rewound now. ServiceVoice refills a
            // voice only while its source has something left, so a loop left at zero would get no
            // further refills.
            if (!stop && source.GetRemaining(voice.cursor) <= 0 && !source.Open(voice.cursor)) stop = true;
        } else if (!stop) {
            // The owed bytes are stepped over, so that the silence starts behind the data and not
            // behind the head.
            region.Skip(data - now);
            if (second < 0) {
                // The ring after the data is silence: only the part not silent already is written.
                region.Silence(silentFrom > data ? silentFrom - data : 0);
                // With 5000 bytes of data in a ring silent from 8000 on, the line above clears
                // 5000 to 8000; with 9000 bytes it clears nothing. In both cases the ring is now
                // silent from the end of the data.
                voice.silentFrom = data;
            } else {
                region.Silence();
            }
            // Data that fills the region to the ring's end gives an offset equal to the ring size,
            // which ServiceVoice counts as passed when the play cursor wraps.
            voice.stopOffset = static_cast<int32_t>(offset + data);
            if (now < data) owe(offset + now, data - now);
        }
    }
    // The region is silenced while it is still locked, since a voice that fades out goes on
    // playing the ring after the failure.
    if (stop) region.Silence();
    voice.buffer->Unlock(first, firstBytes, wrapped, wrappedBytes);
    if (stop) {
        DebugMessage("Sound: the source of voice %d cannot be read; it stops", index);
        StopVoice(index);
    }
}

// Reads up to the given number of owed bytes into the ring. ServiceVoice calls it with a slice
// each time; before a refill it is called without a limit, because the refill reads on from the
// same cursor.
void CSoundManager::PayOwedFill(int index, uint32_t most) {
    CSoundVoice& voice = m_voices[static_cast<size_t>(index)];
    if (voice.owedBytes == 0) return;
    const uint32_t at = voice.owedFrom;
    const uint32_t owed = voice.owedBytes;
    const uint32_t bytes = std::min(owed, most);
    // Nothing more is owed unless this slice is read.
    voice.owedFrom = 0;
    voice.owedBytes = 0;
    // A short sample's owed part lies before the silence its start wrote; an owed part reaching
    // into what is known silent leaves nothing known.
    if (uint64_t{at} + owed > voice.silentFrom) voice.silentFrom = UINT32_MAX;
    if (!voice.source || !voice.buffer || bytes == 0) return;
    void* first = nullptr;
    void* wrapped = nullptr;
    uint32_t firstBytes = 0;
    uint32_t wrappedBytes = 0;
    if (!plat::SoundSucceeded(voice.buffer->Lock(at, bytes, &first, &firstBytes, &wrapped, &wrappedBytes))) {
        DebugMessage("Sound: voice %d cannot be locked; it stops", index);
        StopVoice(index);
        return;
    }
    sound_voices::LockedRegion region(first, firstBytes, wrapped, wrappedBytes);
    CWaveDataSource& source = *voice.source;
    if (region.Read(source, voice.cursor, bytes)) {
        voice.buffer->Unlock(first, firstBytes, wrapped, wrappedBytes);
        // Offset and cursor have both advanced by the slice: a debt of 20000 from 11040, less a
        // slice of 5520, becomes 14480 from 16560.
        if (bytes < owed) {
            voice.owedFrom = at + bytes;
            voice.owedBytes = owed - bytes;
        }
        return;
    }
    const bool looping = (voice.flags & SOUNDVOICE_LOOPING) != 0;
    // A successful rewind leaves the rest of the ring as it is, as in a whole fill.
    if (looping && source.Open(voice.cursor)) {
        voice.buffer->Unlock(first, firstBytes, wrapped, wrappedBytes);
        return;
    }
    // The read has failed and there was no rewind: the voice will stop, but it may still be heard
    // while it fades, so silence replaces the unread part of the slice.
    region.Silence();
    voice.buffer->Unlock(first, firstBytes, wrapped, wrappedBytes);
    // The start skipped the bytes of the later slices, so they still hold what the ring had before
    // this sound. They are silenced as well, under a second lock because they lie outside this
    // one.
    if (bytes < owed &&
        plat::SoundSucceeded(voice.buffer->Lock(at + bytes, owed - bytes, &first, &firstBytes, &wrapped, &wrappedBytes))) {
        sound_voices::LockedRegion(first, firstBytes, wrapped, wrappedBytes).Silence();
        voice.buffer->Unlock(first, firstBytes, wrapped, wrappedBytes);
    }
    DebugMessage("Sound: the source of voice %d cannot be read; it stops", index);
    StopVoice(index);
}

void CSoundManager::ServiceVoice(int index) {
    CSoundVoice& voice = m_voices[static_cast<size_t>(index)];
    // Pitch and time scale are applied afresh from the frequency picked at the start, so they do
    // not build up from call to call. This precedes the slice sizes, which depend on the applied
    // value.
    const float applied = std::clamp(static_cast<float>(voice.frequency) * CurrentTimeScale() * voice.pitch,
                                     static_cast<float>(plat::kSoundMinFrequency),
                                     static_cast<float>(plat::kSoundMaxFrequency));
    ApplyFrequency(voice, static_cast<uint32_t>(applied));
    if (voice.owedBytes > 0) {
        uint32_t most = sound_voices::RingBytesFor(voice, sound_voices::kSliceMs);
        const uint32_t lead = sound_voices::RingBytesFor(voice, sound_voices::kHeadMs);
        if (uint64_t{voice.lastCursor} + lead > voice.owedFrom) {
            // At 11025 Hz mono a slice is 5520 bytes and the lead 11040. With the cursor at 6000
            // and the debt starting at 11040, the lead reaches 17040, so 6000 bytes are read
            // instead of 5520.
            most = std::max(most, sound_voices::RoundUpToUnit(voice, uint64_t{voice.lastCursor} + lead - voice.owedFrom));
        }
        PayOwedFill(index, most);
        if (!voice.IsActive()) return;
    }

    const int64_t now = ReadCounter();
    // The cursor is looked at no more than once in 50 ms per voice. Frequency and owed slices
    // above are handled on each call regardless.
    if (now - voice.lastCheck < 50 * m_ticksPerMs) {
        m_cursorGate = true;
        return;
    }
    voice.lastCheck = now;
    // The gate is shared by the voices. A reading rejected below closes it, and the next call to
    // get this far, for whichever voice, opens it again without reading a cursor.
    if (!m_cursorGate) {
        m_cursorGate = true;
        return;
    }
    uint32_t play = 0;
    uint32_t write = 0;
    if (!plat::SoundSucceeded(voice.buffer->GetCurrentPosition(&play, &write))) return;
    const uint32_t size = voice.bufferSize;
    // The distance is taken round the ring: from 80000 to 5000 in a ring of 88200 is 13200.
    const uint32_t moved = play >= voice.lastCursor ? play - voice.lastCursor : play + size - voice.lastCursor;
    // A step back shows up as a huge step forward: 900 after 1000 gives 88100. Such a reading, or
    // a cursor that has not yet left 0, is dropped, and lastCursor stays as it was.
    if (moved > size / 2 || (play == voice.lastCursor && play == 0)) {
        m_cursorGate = false;
        return;
    }
    if (voice.stopOffset >= 0) {
        const uint32_t stop = static_cast<uint32_t>(voice.stopOffset);
        // Tests whether the stop lies from the last cursor up to, but not including, the new one,
        // across the wrap if need be. Going from 80000 to 5000 passes stops at 86000 and 4000 but
        // not one at 40000.
        const bool passed = play >= voice.lastCursor ? (stop >= voice.lastCursor && stop < play)
                                                     : (stop >= voice.lastCursor || stop < play);
        if (passed) {
            // Cleared so that the same end is not met again on the ring's next round while the
            // voice fades. An ordinary voice remains active here and carries on below.
            voice.stopOffset = -1;
            StopVoice(index);
            if (!voice.IsActive()) return;
        }
    }
    voice.lastCursor = play;
    const uint32_t secondBytes = voice.FrameBytes() * sound_voices::kRate;
    if (secondBytes == 0) return;
    const uint32_t second = play / secondBytes;
    const uint32_t held = voice.PlayingSecond();
    // Whatever the start still owes is read before the source is asked what it has left.
    if (second != held) PayOwedFill(index, UINT32_MAX);
    // Play has moved into another second, so the one just left may be overwritten: with 0 held and
    // play now in 1, second 0 is refilled and 1 is noted as playing. A used-up source leaves the
    // ring as it is.
    if (second != held && voice.source && voice.source->GetRemaining(voice.cursor) > 0) {
        FillVoice(index, static_cast<int>(held));
        voice.flags = (voice.flags & ~SOUNDVOICE_SECOND_MASK) | ((second & 3u) << SOUNDVOICE_SECOND_SHIFT);
    }
}

// ---------------------------------------------------------------------------------------------
// Mixing

int CSoundManager::NearestListener(const FVEC3& point) const {
    // Index 0 is given for no listener too, so the result can index the listener arrays without a
    // check. On equal distances the lower index wins.
    if (m_listenerCount < 2) return 0;
    int nearest = 0;
    float best = Vec3LengthSq(Vec3Sub(point, m_listenerPositions[0]));
    for (int i = 1; i < m_listenerCount; ++i) {
        const float d = Vec3LengthSq(Vec3Sub(point, m_listenerPositions[i]));
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

void CSoundManager::ListenerOrientation(const FVEC3& angles, FVEC3& front, FVEC3& top) {
    // Roll about Z, then pitch about X, then yaw about Y: front and top are where the rotation
    // takes the Z and Y axes. A yaw of 90 faces +X, as the software pan measures it.
    const float p = angles.x * kDegreesToRadians;
    const float y = angles.y * kDegreesToRadians;
    const float r = angles.z * kDegreesToRadians;
    const float sp = std::sin(p), cp = std::cos(p);
    const float sy = std::sin(y), cy = std::cos(y);
    const float sr = std::sin(r), cr = std::cos(r);
    // At yaw 90 with no pitch or roll, front is (1, 0, 0) and top (0, 1, 0). A positive pitch
    // looks down: pitch 90 at yaw 0 gives front (0, -1, 0) and top (0, 0, 1).
    front = FVEC3{sy * cp, -sp, cy * cp};
    top = FVEC3{cr * sy * sp - sr * cy, cr * cp, cr * cy * sp + sr * sy};
}

// Sends a voice's place and volume to the device. With a 3-D buffer the device works out distance
// and direction; otherwise attenuation and pan are computed here, and a voice too far away is
// stopped.
void CSoundManager::UpdateVoiceMix(int index) {
    CSoundVoice& voice = m_voices[static_cast<size_t>(index)];
    const bool musicVolume = (voice.flags & SOUNDVOICE_MUSICVOLUME) != 0;
    const bool positional = (voice.flags & SOUNDVOICE_POSITIONAL) != 0;
    const int nearest = NearestListener(voice.position);
    if (m_3d && voice.buffer3D) {
        const float gain = (musicVolume ? m_musicVolume : m_soundVolume) * voice.volume * m_masterVolume;
        if (!positional) {
            voice.buffer3D->SetMode(plat::Sound3DMode::Disabled, plat::SoundApply::Deferred);
        } else if (!voice.IsStopping()) {
            FVEC3 position = voice.position;
            FVEC3 velocity = voice.velocity;
            if (m_listenerCount >= 2) {
                // The device has one listener, standing at listener 0, so the voice is moved to
                // keep its offset from the nearest one. With listener 0 at the origin, listener 1
                // at x = 1000 and a voice at x = 1200, it is placed at x = 200.
                position = Vec3Add(Vec3Sub(position, m_listenerPositions[nearest]), m_listenerPositions[0]);
                velocity = FVEC3{};
            }
            const float scale = 0.01f;
            voice.buffer3D->SetPosition(position.x * scale, position.y * scale, position.z * scale,
                                        plat::SoundApply::Deferred);
            voice.buffer3D->SetVelocity(velocity.x * scale, velocity.y * scale, velocity.z * scale,
                                        plat::SoundApply::Deferred);
            voice.buffer3D->SetMinDistance(voice.range * scale, plat::SoundApply::Deferred);
            // A range of 1000 gives a minimum of 10 and a maximum of 200 in device units, where
            // the cap of 20000 applies; a range of 100 gives 1 and 50.
            voice.buffer3D->SetMaxDistance(std::min(voice.range * 50.0f, 20000.0f) * scale, plat::SoundApply::Deferred);
        }
        // A gain of 1 gives -500, 0.5 gives -1000 and 0.1 gives -5000, so this branch does not
        // reach full volume. The zero test comes first because the formula divides by the gain.
        ApplyVolume(voice, gain == 0.0f ? plat::kSoundVolumeMin : sound_voices::VolumeFromGain(gain, -500.0f / gain));
        return;
    }
    float gain = m_soundVolume * voice.volume;
    if (voice.group == SOUNDGROUP_MUSIC && !m_silent) gain = (musicVolume ? m_musicVolume : m_soundVolume) * voice.volume;
    gain *= m_masterVolume;
    float attenuation = 1.0f;
    int32_t pan = 0;
    if (positional) {
        const FVEC3& listener = m_listenerPositions[nearest];
        const FVEC3 offset = Vec3Sub(voice.position, listener);
        const float distance = Vec3Length(offset);
        const float range = voice.range;
        if (distance > 10.0f * range) {
            StopVoice(index);
            return;
        }
        // Full volume up to the range, then a straight line down to nothing at ten times the
        // range: with a range of 1000, a distance of 5500 gives 0.5.
        if (distance >= range) attenuation = 1.0f - (distance - range) / (10.0f * range - range);
        // The arguments are x before z, so that a heading of 0 is +Z and 90 is +X, the same
        // measure as the listener's yaw.
        float heading = std::atan2(offset.x, offset.z) * kRadiansToDegrees;
        if (heading < 0.0f) heading += 360.0f;
        const float difference = AngleDifference(m_listenerAngles[nearest].y, heading);
        // The sideways part of the offset, not the bare angle, sets the pan: a sound 1000 units
        // straight to one side gives 3000 in size, and from 2000 units on it stays at 6000.
        const float p = std::clamp(distance * std::sin(difference * kDegreesToRadians), -2000.0f, 2000.0f);
        pan = static_cast<int32_t>(3.0f * p);
    }
    const float heard = attenuation * gain;
    ApplyVolume(voice, sound_voices::VolumeFromGain(heard, -5000.0f * (1.0f - heard)));
    ApplyPan(voice, pan);
}

plat::SoundResult CSoundManager::ApplyFrequency(CSoundVoice& voice, uint32_t hertz) {
    if (voice.appliedFrequency == hertz) return plat::SoundResult::Ok;
    const plat::SoundResult result = voice.buffer->SetFrequency(hertz);
    // A refused value is recorded as unknown, so the next call tries the device again even with
    // the same frequency. Volume and pan below are handled in the same way.
    voice.appliedFrequency = plat::SoundSucceeded(result) ? hertz : -1;
    return result;
}

void CSoundManager::ApplyVolume(CSoundVoice& voice, int32_t hundredthsOfDecibel) {
    if (voice.appliedVolume == hundredthsOfDecibel) return;
    voice.appliedVolume = plat::SoundSucceeded(voice.buffer->SetVolume(hundredthsOfDecibel)) ? hundredthsOfDecibel : INT32_MIN;
}

void CSoundManager::ApplyPan(CSoundVoice& voice, int32_t pan) {
    if (voice.appliedPan == pan) return;
    voice.appliedPan = plat::SoundSucceeded(voice.buffer->SetPan(pan)) ? pan : INT32_MIN;
}

// ---------------------------------------------------------------------------------------------
// Playing

int CSoundManager::PlaySound3D(CSoundBank* bank, int eventId, const FVEC3* position, float range, uint32_t key,
                               int priority) {
    if (!m_soundEnabled || !bank || !m_initialised) return 0;
    // Event -1 asks for no sound and counts as success, while other ids outside 16 bits fail.
    if (eventId == -1) return 1;
    if (eventId < 0 || eventId > 0xFFFF) return 0;
    const SoundEntry* entry = bank->FindEntry(static_cast<uint16_t>(eventId));
    if (!entry) return 0;
    // Silence is tested after the lookup, so a missing event is reported as 0 even while silent.
    if (m_silent) return 1;
    const int index = TakeVoice(SOUNDGROUP_ORDINARY, priority);
    if (index < 0) return 0;
    CSoundVoice& voice = m_voices[static_cast<size_t>(index)];
    // Set after TakeVoice, which clears these fields, and before StartVoice, which reads them for
    // the 3-D mode and the first mix. Without a position the voice stays unplaced, at its own
    // volume.
    if (position) {
        voice.flags |= SOUNDVOICE_POSITIONAL;
        voice.position = *position;
        voice.range = range;
    }
    voice.key = key;
    return StartVoice(index, *entry);
}

int CSoundManager::PlaySound2D(CSoundBank* bank, int eventId, int useMusicVolume) {
    // Traced as asked, before any answer of the device, so that the interface sounds can be
    // checked without one.
    ServiceTrace("SoundManager::PlaySound2D %d", eventId);
    if (!m_soundEnabled || !bank || !m_initialised) return 0;
    if (eventId < 0 || eventId > 0xFFFF) return 0;
    const SoundEntry* entry = bank->FindEntry(static_cast<uint16_t>(eventId));
    if (!entry) return 0;
    if (m_silent) return 1;
    // There is one flat voice, so a new interface sound cuts off the one before it.
    StopVoice(kSoundFlatVoice);
    const int index = TakeVoice(SOUNDGROUP_FLAT, 15);
    if (index < 0) return 0;
    if (useMusicVolume) m_voices[static_cast<size_t>(index)].flags |= SOUNDVOICE_MUSICVOLUME;
    return StartVoice(index, *entry);
}

uint32_t CSoundManager::PlaySample3D(uint32_t sampleId, const FVEC3* position, float range, uint32_t key) {
    if (sampleId == 0) return 0;
    // Results differ by case: the sample id while sound is disabled, 1 for a start or for silence,
    // 0 for a refusal. Callers can rely on no more than zero or not zero.
    if (!m_soundEnabled) return sampleId;
    if (!m_initialised) return 0;
    if (m_silent) return 1;
    const int index = TakeVoice(SOUNDGROUP_ORDINARY, 7);
    if (index < 0) return 0;
    CSoundVoice& voice = m_voices[static_cast<size_t>(index)];
    if (position) {
        voice.flags |= SOUNDVOICE_POSITIONAL;
        voice.position = *position;
        voice.range = range;
    }
    voice.key = key;
    // The other fields keep their defaults: full volume and no pitch variation, so the sample
    // plays at its own rate.
    SoundEntry entry;
    entry.sampleId = sampleId;
    return static_cast<uint32_t>(StartVoice(index, entry));
}

void CSoundManager::PlayMusic(CSoundBank* bank, int eventId, int unused, int useMusicVolume) {
    (void)unused;
    if (!m_soundEnabled || !bank || !m_initialised) return;
    // Bank and event are remembered before the event is checked, so a bad event replaces them
    // while the music already playing goes on.
    m_musicBank = bank;
    m_musicEvent = eventId;
    if (eventId < 0 || eventId > 0xFFFF) return;
    const SoundEntry* entry = bank->FindEntry(static_cast<uint16_t>(eventId));
    if (!entry) return;
    m_segmentIndex = 0;
    StopMusic();
    const int index = TakeVoice(SOUNDGROUP_MUSIC, 15);
    if (index < 0) return;
    CSoundVoice& voice = m_voices[static_cast<size_t>(index)];
    // TakeVoice cleared the flags, so looping is set after it; it must precede StartVoice, whose
    // fill decides by it whether to rewind or to end in silence.
    voice.flags |= SOUNDVOICE_LOOPING;
    if (useMusicVolume) voice.flags |= SOUNDVOICE_MUSICVOLUME;
    StartVoice(index, *entry);
}

// Plays a sample once at the music volume. The remembered music bank and event are left as they
// are.
void CSoundManager::PlayMusicSample(uint32_t sampleId) {
    if (sampleId == 0 || !m_soundEnabled || !m_initialised) return;
    StopMusic();
    const int index = TakeVoice(SOUNDGROUP_MUSIC, 15);
    if (index < 0) return;
    m_voices[static_cast<size_t>(index)].flags |= SOUNDVOICE_MUSICVOLUME;
    SoundEntry entry;
    entry.sampleId = sampleId;
    StartVoice(index, entry);
}

void CSoundManager::PlayMusicSampleLooped(uint32_t sampleId) {
    if (sampleId == 0 || !m_soundEnabled || !m_initialised) return;
    StopMusic();
    const int index = TakeVoice(SOUNDGROUP_MUSIC, 15);
    if (index < 0) return;
    m_voices[static_cast<size_t>(index)].flags |= SOUNDVOICE_MUSICVOLUME | SOUNDVOICE_LOOPING;
    SoundEntry entry;
    entry.sampleId = sampleId;
    StartVoice(index, entry);
}

// The result tells whether the manager is running, not whether music was playing.
int CSoundManager::StopMusic() {
    if (!m_initialised) return 0;
    StopVoice(kSoundMusicVoice);
    return 1;
}

void CSoundManager::PauseMusic(int paused) {
    if (!m_initialised) return;
    CSoundVoice& voice = m_voices[kSoundMusicVoice];
    // The buffer alone is stopped. The voice stays active and keeps its source and cursor, so that
    // it can carry on later; a voice that ended meanwhile is not started again.
    if (paused) voice.buffer->Stop();
    else if (voice.IsActive()) voice.buffer->Play(true);
}

// ---------------------------------------------------------------------------------------------
// Keys and global state

int CSoundManager::IsSoundPlaying(uint32_t key) const {
    // Key 0 marks a sound without a key, so it matches nothing here or in StopSound.
    if (key == 0) return 0;
    for (int i = kSoundFirstOrdinaryVoice; i < m_voiceCount; ++i) {
        const CSoundVoice& voice = m_voices[static_cast<size_t>(i)];
        // A sound that is fading out no longer counts as playing, although its voice is still
        // busy.
        if (voice.IsActive() && !voice.IsStopping() && voice.key == key) return 1;
    }
    for (const SoundSequence& sequence : m_sequences) {
        for (int i = 0; i < sequence.count; ++i) {
            // Entries still waiting count as playing. The one now sounding has already left the
            // list and is found through its voice instead.
            if (sequence.entries[i].key == key) return 1;
        }
    }
    return 0;
}

void CSoundManager::StopSound(uint32_t key) {
    if (key == 0) return;
    // By index: the hook may stop further sounds.
    for (int i = kSoundFirstOrdinaryVoice; i < m_voiceCount; ++i) {
        const CSoundVoice& voice = m_voices[static_cast<size_t>(i)];
        if (!voice.IsActive() || voice.key != key) continue;
        StopVoice(i);
        if (m_stopHook) m_stopHook(key);
    }
}

void CSoundManager::StopAllSounds() {
    ServiceTrace("SoundManager::StopAllSounds");
    // Begins at the flat voice, so music, emitter and environment voices play on.
    for (int i = kSoundFlatVoice; i < m_voiceCount; ++i) {
        CSoundVoice& voice = m_voices[static_cast<size_t>(i)];
        if (!voice.IsActive()) continue;
        StopVoice(i);
        // With no volume left, the next Update halts an ordinary voice at its first fade step
        // instead of after a tenth of a second.
        voice.volume = 0.0f;
    }
    // Without this, UpdateSequences would start the next entry as soon as the voice became idle.
    for (SoundSequence& sequence : m_sequences) sequence.count = 0;
}

void CSoundManager::PlaySequence(const SoundSequence& list) {
    if (!m_soundEnabled || !m_initialised || list.count <= 0) return;
    SoundSequence* slot = nullptr;
    for (SoundSequence& sequence : m_sequences) {
        if (sequence.count == 0) {
            slot = &sequence;
            break;
        }
    }
    // With no free slot, or no voice below, the request is dropped. The count is written after
    // both are found, so a failure leaves the slot idle.
    if (!slot) return;
    const int voice = TakeVoice(SOUNDGROUP_ORDINARY, 7);
    if (voice < 0) return;
    // Entries beyond the twelfth are cut off. The list is copied, so the caller's own may go once
    // this returns.
    slot->count = std::min(list.count, kSoundSequenceEntries);
    for (int i = 0; i < slot->count; ++i) slot->entries[i] = list.entries[i];
    slot->voice = voice;
    PlayNextInSequence(*slot);
}

void CSoundManager::PlayNextInSequence(SoundSequence& sequence) {
    const SoundSequenceEntry next = sequence.entries[0];
    // The entry is taken off the list before it is tried. One whose event is not found is thus
    // skipped, and UpdateSequences goes on with the one after it, while a null bank ends the whole
    // sequence.
    for (int i = 1; i < sequence.count; ++i) sequence.entries[i - 1] = sequence.entries[i];
    --sequence.count;
    if (!next.bank) {
        sequence.count = 0;
        return;
    }
    const SoundEntry* entry = next.bank->FindEntry(next.eventId);
    if (!entry || sequence.voice < 0 || sequence.voice >= m_voiceCount) return;
    CSoundVoice& voice = m_voices[static_cast<size_t>(sequence.voice)];
    // The sequence goes on using its voice, so the voice is reset in place instead of taken anew.
    // Group and priority are passed back in because the reset clears the priority along with the
    // last entry's flags.
    InitVoice(sequence.voice, voice.group, voice.Priority());
    if (next.flags & kSoundSequencePositioned) {
        voice.flags |= SOUNDVOICE_POSITIONAL;
        voice.position = next.position;
    }
    voice.key = next.key;
    StartVoice(sequence.voice, *entry);
}

void CSoundManager::UpdateSequences() {
    for (SoundSequence& sequence : m_sequences) {
        if (sequence.count == 0 || sequence.voice < 0 || sequence.voice >= m_voiceCount) continue;
        if (!m_voices[static_cast<size_t>(sequence.voice)].IsActive()) PlayNextInSequence(sequence);
    }
}

// The volume given is where a fade begins, and the rate is per second: volume 0, rate 0.5 and mode
// 1 reach full volume in two seconds. Other modes hold the volume.
void CSoundManager::SetMasterFade(float volume, float rate, int mode) {
    m_masterVolume = std::clamp(volume, 0.0f, 1.0f);
    m_masterFadeRate = rate;
    m_masterFadeMode = mode;
}

// Blocks new play calls and gives the earlier state back, so that a caller can restore it. Sounds
// already playing are not stopped.
int CSoundManager::EnableSound(int on) {
    const int previous = m_soundEnabled ? 1 : 0;
    m_soundEnabled = on != 0;
    return previous;
}

void CSoundManager::Pause(int paused) {
    const bool now = paused != 0;
    // A repeated call with the same state must not restart or stop buffers again.
    if (now == m_paused) return;
    m_paused = now;
    // Music is left out, having PauseMusic for itself. Stopped buffers keep their voices active,
    // so that the right ones resume.
    for (int i = kSoundMusicVoice + 1; i < m_voiceCount; ++i) {
        CSoundVoice& voice = m_voices[static_cast<size_t>(i)];
        if (m_paused) voice.buffer->Stop();
        else if (voice.IsActive()) voice.buffer->Play(true);
    }
}

void CSoundManager::SetSilent(int on, int deferred) {
    if (!deferred) {
        m_silent = on != 0;
        m_silentFlipPending = false;
    } else {
        // Stored as a flip, which StartVoice carries out. Asking for the state already held sets
        // no flip and cancels one still waiting.
        m_silentFlipPending = (on != 0) != m_silent;
    }
}

// ---------------------------------------------------------------------------------------------
// Per frame

void CSoundManager::UpdateMusic() {
    if (m_initialised && m_voices[kSoundMusicVoice].IsActive()) {
        ServiceVoice(kSoundMusicVoice);
        // Asked again because servicing may have reached the end of the music and halted the
        // voice.
        if (m_voices[kSoundMusicVoice].IsActive()) UpdateVoiceMix(kSoundMusicVoice);
    }
    m_musicIntensity.Update(GameFrameTime());
}

// Takes in the listeners first, since the emitters, the environment sounds and the voice mixes
// that follow are worked out against them. Sequences come after the voices, so that a voice that
// ended in this call can start its next entry at once.
void CSoundManager::Update(int listenerCount, const FVEC3* positions, const FVEC3* angles) {
    if (!m_initialised) return;
    m_listenerCount = std::clamp(listenerCount, 0, kSoundMaxListeners);
    for (int i = 0; i < m_listenerCount; ++i) {
        m_listenerPositions[i] = positions ? positions[i] : FVEC3{};
        m_listenerAngles[i] = angles ? angles[i] : FVEC3{};
    }
    if (m_3d && m_listener) {
        const FVEC3& position = m_listenerPositions[0];
        m_listener->SetPosition(position.x * 0.01f, position.y * 0.01f, position.z * 0.01f, plat::SoundApply::Deferred);
        m_listener->SetVelocity(0.0f, 0.0f, 0.0f, plat::SoundApply::Deferred);
        FVEC3 front, top;
        ListenerOrientation(m_listenerAngles[0], front, top);
        m_listener->SetOrientation(front.x, front.y, front.z, top.x, top.y, top.z, plat::SoundApply::Deferred);
    }
    const float frameTime = GameFrameTime();
    if (m_masterFadeMode == 1) m_masterVolume = std::clamp(m_masterVolume + m_masterFadeRate * frameTime, 0.0f, 1.0f);
    UpdateEnvSounds();
    UpdateEmitters();
    for (int i = kSoundMusicVoice + 1; i < m_voiceCount; ++i) {
        CSoundVoice& voice = m_voices[static_cast<size_t>(i)];
        if (!voice.IsActive()) continue;
        if (voice.IsStopping()) {
            // Fades at 10 per second, so a volume of 1 is gone in a tenth of a second, six frames
            // at 60 a second. The voice is serviced and mixed as usual until then.
            voice.volume -= 10.0f * frameTime;
            if (voice.volume <= 0.0f) {
                voice.volume = 0.0f;
                HaltVoice(i);
                continue;
            }
        }
        ServiceVoice(i);
        if (voice.IsActive()) UpdateVoiceMix(i);
    }
    UpdateSequences();
    // Listener and voice settings were deferred above, so that they take effect together and not
    // one by one in the middle of a frame.
    if (m_3d && m_listener) m_listener->CommitDeferredSettings();
    m_lastUpdateMs = GameMilliseconds();
    m_lastTimeScale = CurrentTimeScale();
}
