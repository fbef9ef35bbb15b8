// The environment sounds and emitters of the sound manager: the level's ambient sounds read from
// the environment file and the looping sounds that objects keep, each kind sharing four voices
// of its own among the nearest audible ones every frame.
#include <algorithm>
#include <cstring>
#include <string>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/RandomTables.h"
#include "Core/StrUtil.h"
#include "Core/TextScan.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundBank.h"
#include "media/sound/SoundEvent.h"
#include "media/sound/WaveDataSource.h"
#include "platform/os/Os.h"
#include "platform/sound/SoundDevice.h"

namespace sound_environment {

constexpr int kCandidates = 4;

// The four nearest candidates, nearest first; -1 marks an empty place.
struct CandidateList {
    float distance[kCandidates] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A place is empty by its item alone; the distance beside a -1 has no meaning and is not
    // compared.
    int item[kCandidates] = {-1, -1, -1, -1};

    // Goes before the first pair that is farther or empty; the fourth falls off.
    void Insert(float d, int what) {
        // Equal distances keep their order of arrival: with 10, 20, 20, 40 in the list, a new 20
        // goes to the last place and the 40 falls off.
        int at = 0;
        while (at < kCandidates && item[at] >= 0 && distance[at] <= d) ++at;
        if (at == kCandidates) return;
        for (int i = kCandidates - 1; i > at; --i) {
            distance[i] = distance[i - 1];
            item[i] = item[i - 1];
        }
        distance[at] = d;
        item[at] = what;
    }
    // Serves sounds without a position, which rank as distance 0. The latest one goes first, and
    // each one pushes the farthest candidate out of a full list.
    void InsertFront(int what) {
        for (int i = kCandidates - 1; i > 0; --i) {
            distance[i] = distance[i - 1];
            item[i] = item[i - 1];
        }
        distance[0] = 0.0f;
        item[0] = what;
    }
    // An answer of -1 means the item did not make the list, which the update methods take as the
    // signal to stop its voice.
    int Find(int what) const {
        for (int i = 0; i < kCandidates; ++i) {
            if (item[i] == what) return i;
        }
        return -1;
    }
    // Leaves a hole rather than closing the gap, so the other places keep their numbers. Both
    // update methods finish inserting before they drop anything, since Insert would treat the hole
    // as free.
    void Drop(int place) { item[place] = -1; }
};

// A record's name: a double-quoted string or a run up to a blank, cut to the buffer.
void ReadEnvName(const char** cursor, char* buffer, size_t size) {
    // A name that cannot be read becomes an empty string, so the caller has terminated text either
    // way.
    if (!ReadLabelledString(cursor, nullptr, buffer, size)) buffer[0] = '\0';
}

}  // namespace sound_environment

float CSoundManager::DistanceToListener(const FVEC3& point) const {
    return Vec3Length(Vec3Sub(point, m_listenerPositions[NearestListener(point)]));
}

// ---------------------------------------------------------------------------------------------
// Environment sounds

void CSoundManager::ClearEnvSounds() {
    // Assigned voices are stopped before the records are wiped, because m_envVoiceRecords holds
    // indices into those records. The device may have fewer voices than slots, hence the test
    // against m_voiceCount.
    for (int slot = 0; slot < kSoundEnvironmentVoices; ++slot) {
        const int voice = kSoundFirstEnvironmentVoice + slot;
        if (m_envVoiceRecords[slot] >= 0 && voice < m_voiceCount) StopVoice(voice);
        m_envVoiceRecords[slot] = -1;
    }
    for (CEnvSound& record : m_envSounds) record = CEnvSound{};
    m_envSoundCount = 0;
}

// Replaces the current records with those of the text at the cursor and leaves the cursor after
// the section. Each record opens with a word that is compared with ENDENVS and otherwise ignored.
// The answer is 1 on every path, a null cursor included, so it does not tell whether anything was
// read.
int CSoundManager::ReadEnvSounds(const char** cursor) {
    ClearEnvSounds();
    if (!cursor || !*cursor) return 1;
    for (;;) {
        char word[64];
        const char* before = *cursor;
        sscanf1(cursor, "%s", word);
        if (std::strcmp(word, "ENDENVS") == 0) break;
        // An empty word or a cursor that did not move means that the text has run out; without
        // this test the loop would not end on a section that lacks its end word.
        if (word[0] == '\0' || *cursor == before) {
            DebugMessage("Environment sounds: the section has no ENDENVS; %d sounds kept", m_envSoundCount);
            break;
        }
        char fileName[260];
        char secondName[260];
        sound_environment::ReadEnvName(cursor, fileName, sizeof fileName);
        // The second name, like the float read into unused below, is read just to move the cursor
        // past its field; dropping either read would shift the fields after it.
        sound_environment::ReadEnvName(cursor, secondName, sizeof secondName);
        CEnvSound record;
        int32_t positional = 0;
        float unused = 0.0f;
        int32_t enabled = 0;
        sscanf1(cursor, "%f%f%f", &record.position.x, &record.position.y, &record.position.z);
        sscanf1(cursor, "%d", &positional);
        sscanf1(cursor, "%f", &unused);
        sscanf1(cursor, "%f", &record.innerDistance);
        sscanf1(cursor, "%f", &record.outerDistance);
        sscanf1(cursor, "%f", &record.volume);
        sscanf1(cursor, "%d", &record.minDelay);
        sscanf1(cursor, "%d", &record.maxDelay);
        sscanf1(cursor, "%d", &enabled);
        record.positional = positional != 0 ? 1 : 0;
        record.enabled = enabled != 0 ? 1 : 0;
        record.currentVolume = record.volume;
        record.fadeRate = 0.0f;
        AddEnvSound(record, fileName);
    }
    return 1;
}

void CSoundManager::AddEnvSound(const CEnvSound& record, const char* fileName) {
    // A record too many is dropped with a message, but the reader goes on parsing, so the cursor
    // still reaches the end of the section.
    if (m_envSoundCount >= kEnvSoundMax) {
        plat::MessageBox("Too many sounds!", "Error", plat::MB_OK);
        return;
    }
    CEnvSound& stored = m_envSounds[m_envSoundCount++];
    stored = record;
    // Before the manager is initialised the record is stored without a sample id. Afterwards it is
    // kept even when its source is not found, so the indices of later records do not shift.
    if (!m_initialised) return;
    stored.sampleId = SoundEnvironmentSampleId(fileName ? fileName : "");
    if (!FindSource(stored.sampleId) && !IsDeveloperAccount()) {
        plat::MessageBox(fileName ? fileName : "",
                         "Environment sound failed to load: please report it", plat::MB_OK | plat::MB_ICONWARNING);
    }
}

void CSoundManager::EnableEnvSound(int index, int on) {
    if (index < 0 || index >= kEnvSoundMax) return;
    CEnvSound& record = m_envSounds[index];
    // Turning a record on from off brings back its full volume, while enabling one that is already
    // on leaves a running fade alone.
    if (on && !record.enabled) record.currentVolume = record.volume;
    record.enabled = on ? 1 : 0;
}

int CSoundManager::IsEnvSoundEnabled(int index) const {
    if (index < 0 || index >= kEnvSoundMax) return 0;
    return m_envSounds[index].enabled;
}

// The rate is volume lost per second: 0.5 takes a sound from 1.0 to silence in two seconds, a
// negative rate raises it and 0 holds it. A disabled record ignores the call.
void CSoundManager::SetEnvSoundFade(int index, float rate) {
    if (index < 0 || index >= kEnvSoundMax || !m_envSounds[index].enabled) return;
    m_envSounds[index].fadeRate = rate;
}

// Runs in four steps: pick the nearest candidates, settle the voices that already have a record,
// start voices for the candidates left over, then advance the fades. While silent or paused the
// list stays empty, so the second step stops the assigned voices and the third starts none.
void CSoundManager::UpdateEnvSounds() {
    if (!m_initialised) return;
    const uint32_t now = GameMilliseconds();
    sound_environment::CandidateList candidates;
    if (!m_silent && !m_paused) {
        for (int i = 0; i < m_envSoundCount; ++i) {
            CEnvSound& record = m_envSounds[i];
            if (!record.enabled) continue;
            if (!record.positional) {
                candidates.InsertFront(i);
                continue;
            }
            const float d = DistanceToListener(record.position);
            bool candidate;
            // Records without delays use the outer distance alone. The others must come within the
            // inner distance to begin and then last until the outer one: with 100 and 300, a
            // listener at 200 hears nothing on the way in but stays in range on the way out.
            if (record.minDelay == 0 && record.maxDelay == 0) candidate = d < record.outerDistance;
            else candidate = (d < record.innerDistance && !record.inRange) || (d < record.outerDistance && record.inRange);
            record.inRange = candidate ? 1 : 0;
            if (candidate) candidates.Insert(d, i);
        }
    }

    for (int slot = 0; slot < kSoundEnvironmentVoices; ++slot) {
        const int index = kSoundFirstEnvironmentVoice + slot;
        const int assigned = m_envVoiceRecords[slot];
        if (assigned < 0 || index >= m_voiceCount) continue;
        const int place = candidates.Find(assigned);
        CSoundVoice& voice = m_voices[static_cast<size_t>(index)];
        if (place < 0) {
            StopVoice(index);
            m_envVoiceRecords[slot] = -1;
            continue;
        }
        CEnvSound& record = m_envSounds[assigned];
        if (!voice.IsActive()) {
            if (record.nextStart == 0) {
                // The voice has ended, so the next start is drawn once and kept in nextStart,
                // where 0 means not yet drawn. Delays of 2000 and 5000 give now + 2000 +
                // RandIntBelow(3000); a maximum not above the minimum gives a fixed delay.
                const int32_t low = std::max(record.minDelay, 0);
                const int32_t spread = record.maxDelay > low ? record.maxDelay - low : 0;
                record.nextStart = now + static_cast<uint32_t>(low) + static_cast<uint32_t>(RandIntBelow(spread));
                candidates.Drop(place);
            } else if (static_cast<int32_t>(record.nextStart - now) > 0) {
                // Still waiting, so the start loop must not see it. The signed difference survives
                // the clock's wrap: at 0xFFFFFFF0 a start due at 0x10 is 32 ms ahead. Once due,
                // the candidate stays in the list and is started below.
                candidates.Drop(place);
            }
        } else if (!voice.IsStopping()) {
            // A playing voice takes its volume from the record each update, which is how a fade
            // becomes audible. Dropping the candidate keeps it from being started a second time.
            voice.volume = record.currentVolume;
            voice.position = record.position;
            candidates.Drop(place);
        } else {
            // A voice on its way to a stop is left to finish; its record can be started again
            // after the voice has become inactive.
            candidates.Drop(place);
        }
    }

    for (int place = 0; place < sound_environment::kCandidates; ++place) {
        const int which = candidates.item[place];
        if (which < 0) continue;
        int slot = -1;
        for (int s = 0; s < kSoundEnvironmentVoices && slot < 0; ++s) {
            const int index = kSoundFirstEnvironmentVoice + s;
            if (index >= m_voiceCount) break;
            if (!m_voices[static_cast<size_t>(index)].IsActive() || m_envVoiceRecords[s] == which) slot = s;
        }
        if (slot < 0) continue;
        const int index = kSoundFirstEnvironmentVoice + slot;
        CEnvSound& record = m_envSounds[which];
        // The record may have held another slot; clearing that one keeps a record in one slot at a
        // time, so two slots never steer the same sound.
        for (int& other : m_envVoiceRecords) {
            if (other == which) other = -1;
        }
        m_envVoiceRecords[slot] = which;
        InitVoice(index, SOUNDGROUP_ENVIRONMENT, 15);
        CSoundVoice& voice = m_voices[static_cast<size_t>(index)];
        if (record.positional) voice.flags |= SOUNDVOICE_POSITIONAL;
        // With no maximum delay the sample loops without a break; otherwise it plays once and the
        // slot loop above draws the pause before the next start.
        if (record.maxDelay == 0) voice.flags |= SOUNDVOICE_LOOPING;
        voice.position = record.position;
        // Back to 0, so that a new delay is drawn when this play ends.
        record.nextStart = 0;
        voice.range = record.innerDistance;
        SoundEntry entry;
        entry.sampleId = record.sampleId;
        entry.volume = record.currentVolume;
        StartVoice(index, entry);
    }

    // A rate of 0.5 over a 20 ms frame takes 0.01 off the volume. Enabled records fade whether or
    // not they have a voice, so one that is out of range returns at its faded level.
    const float seconds = static_cast<float>(now - m_lastUpdateMs) * 0.001f;
    for (int i = 0; i < m_envSoundCount; ++i) {
        CEnvSound& record = m_envSounds[i];
        if (!record.enabled) continue;
        record.currentVolume = std::clamp(record.currentVolume - seconds * record.fadeRate, 0.0f, 1.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// Emitters

void CSoundManager::ClearEmitters() {
    for (CSoundEmitter& emitter : m_emitters) {
        const uint16_t generation = emitter.generation;
        emitter = CSoundEmitter{};
        // Handles given out before stay stale.
        emitter.generation = generation;
    }
    for (int& slot : m_emitterVoiceSlots) slot = -1;
}

// Turns a handle into its emitter, or null when it is stale. Handle 0x00030005 means slot index 4
// with generation 3; if that slot has since been given out again, its generation is 4 and the
// handle fails. An emitter waiting for release is refused too, so its owner can no longer change
// it.
CSoundEmitter* CSoundManager::ResolveEmitter(SoundEmitterHandle handle) {
    const uint32_t slot = (handle & 0xFFFFu);
    if (slot == 0 || slot > static_cast<uint32_t>(kSoundEmitterMax)) return nullptr;
    CSoundEmitter& emitter = m_emitters[slot - 1];
    if (!(emitter.flags & kEmitterInUse) || (emitter.flags & kEmitterReleaseRequested)) return nullptr;
    if (emitter.generation != static_cast<uint16_t>(handle >> 16)) return nullptr;
    return &emitter;
}

const CSoundEmitter* CSoundManager::FindEmitter(SoundEmitterHandle handle) const {
    return const_cast<CSoundManager*>(this)->ResolveEmitter(handle);
}

SoundEmitterHandle CSoundManager::StartEmitter(CSoundBank* bank, int eventId, const FVEC3* position, float range) {
    if (!bank || eventId < 0 || eventId > 0xFFFF) return 0;
    const SoundEntry* entry = bank->FindEntry(static_cast<uint16_t>(eventId));
    // Sample id 0 counts as no sound. The entry's volume is not passed on.
    if (!entry || entry->sampleId == 0) return 0;
    return StartSampleEmitter(entry->sampleId, position, range, 1.0f);
}

// Reserves a slot and fills it in; nothing is heard until UpdateEmitters finds the emitter near
// enough and gives it a voice. The answer is 0 when the sample has no source or the slots are all
// in use.
SoundEmitterHandle CSoundManager::StartSampleEmitter(uint32_t sampleId, const FVEC3* position, float range,
                                                     float volume) {
    (void)volume;  // emitters play at volume 1.0
    CWaveDataSource* source = FindSource(sampleId);
    if (!source) return 0;
    for (int slot = 0; slot < kSoundEmitterMax; ++slot) {
        CSoundEmitter& emitter = m_emitters[slot];
        if (emitter.flags & kEmitterInUse) continue;
        const uint16_t generation = static_cast<uint16_t>(emitter.generation + 1 == 0 ? 1 : emitter.generation + 1);
        emitter = CSoundEmitter{};
        emitter.generation = generation;
        emitter.flags = kEmitterInUse;
        if (position) {
            emitter.hasPosition = 1;
            emitter.position = *position;
        }
        // The bare pointer is used again whenever the emitter gains a voice, so the source has to
        // outlive the emitter.
        emitter.source = source;
        emitter.pitch = 1.0f;
        emitter.range = range;
        // A range of 100 is audible up to 900; a range of 3000 would give 27000 and is cut to
        // 20000.
        emitter.audibleDistance = std::min(range * 9.0f, 20000.0f);
        return (static_cast<uint32_t>(generation) << 16) | static_cast<uint32_t>(slot + 1);
    }
    return 0;
}

// A null position makes the emitter count as distance 0 when candidates are picked; the old
// coordinates stay stored.
void CSoundManager::SetEmitterPosition(SoundEmitterHandle handle, const FVEC3* position) {
    CSoundEmitter* emitter = ResolveEmitter(handle);
    if (!emitter) return;
    emitter->hasPosition = position ? 1 : 0;
    if (position) emitter->position = *position;
}

void CSoundManager::SetEmitterPitch(SoundEmitterHandle handle, float pitch) {
    CSoundEmitter* emitter = ResolveEmitter(handle);
    // Written as a negated comparison so that NaN is refused along with pitches above 8. An
    // emitter without a position keeps its pitch.
    if (!(pitch <= 8.0f) || !emitter || !emitter->hasPosition) return;
    emitter->pitch = pitch;
}

void CSoundManager::ReleaseEmitter(SoundEmitterHandle* handle) {
    if (!handle || *handle == 0) return;
    // The release is just marked here; the slot is freed by UpdateEmitters, which stops the voice
    // in the same pass, before the slot can be handed out again. The caller's handle becomes 0
    // even if it was stale.
    if (CSoundEmitter* emitter = ResolveEmitter(*handle)) emitter->flags |= kEmitterReleaseRequested;
    *handle = 0;
}

// Puts a source on a voice and starts it from the beginning, closing whatever source the voice
// had. A null source changes nothing and counts as success. The buffer must be filled and mixed
// before it plays, or it would begin with old contents and settings.
bool CSoundManager::StartVoiceSource(int index, CWaveDataSource* source) {
    if (!source) return true;
    CSoundVoice& voice = m_voices[static_cast<size_t>(index)];
    CloseVoiceSource(voice);
    voice.volume = 1.0f;
    voice.frequency = source->sampleRate;
    voice.flags &= ~SOUNDVOICE_STOPPING;
    // The voice remembers the source's own rate, while the buffer gets that rate cut to the limits
    // of the device.
    const uint32_t applied = std::clamp(source->sampleRate, plat::kSoundMinFrequency, plat::kSoundMaxFrequency);
    plat::SoundResult result = ApplyFrequency(voice, applied);
    if (plat::SoundSucceeded(result)) result = voice.buffer->SetCurrentPosition(0);
    if (!plat::SoundSucceeded(result)) return false;
    if (m_3d && voice.buffer3D) {
        voice.buffer3D->SetMode((voice.flags & SOUNDVOICE_POSITIONAL) ? plat::Sound3DMode::Normal
                                                                      : plat::Sound3DMode::Disabled,
                                plat::SoundApply::Immediate);
    }
    voice.source = source;
    voice.lastCursor = 0;
    voice.stopOffset = -1;
    voice.flags |= SOUNDVOICE_ACTIVE;
    if (!source->Open(voice.cursor)) {
        voice.flags &= ~SOUNDVOICE_ACTIVE;
        voice.source = nullptr;
        return false;
    }
    FillVoice(index, -1);
    UpdateVoiceMix(index);
    // Checked again because the first fill may already have ended the voice; then it is neither
    // played nor counted.
    if (voice.IsActive()) {
        voice.buffer->Play(true);
        ++m_soundsStarted;
    }
    return true;
}

// Works like the environment update without delays or fades: collect the nearest emitters, stop or
// refresh the voices in use, then give free slots to the candidates left over.
void CSoundManager::UpdateEmitters() {
    if (!m_initialised) return;
    sound_environment::CandidateList candidates;
    if (!m_silent && !m_paused) {
        for (int i = 0; i < kSoundEmitterMax; ++i) {
            CSoundEmitter& emitter = m_emitters[i];
            if (!(emitter.flags & kEmitterInUse)) continue;
            if (emitter.flags & kEmitterReleaseRequested) {
                // Freed here and not listed, so the loop below finds no place for it and stops its
                // voice. While silent or paused this loop is skipped and the slot stays taken.
                emitter.flags = 0;
                continue;
            }
            if (!emitter.hasPosition) {
                candidates.InsertFront(i);
                continue;
            }
            const float d = DistanceToListener(emitter.position);
            if (d < emitter.audibleDistance) candidates.Insert(d, i);
        }
    }
    for (int slot = 0; slot < kSoundEmitterVoices; ++slot) {
        const int index = kSoundFirstEmitterVoice + slot;
        const int assigned = m_emitterVoiceSlots[slot];
        if (assigned < 0 || index >= m_voiceCount) continue;
        const int place = candidates.Find(assigned);
        if (place < 0) {
            StopVoice(index);
            m_emitterVoiceSlots[slot] = -1;
            m_emitters[assigned].voice = -1;
            continue;
        }
        CSoundVoice& voice = m_voices[static_cast<size_t>(index)];
        // A running voice follows the emitter's position and pitch; its range and positional flag
        // are set when the voice is assigned.
        voice.position = m_emitters[assigned].position;
        voice.pitch = m_emitters[assigned].pitch;
        candidates.Drop(place);
    }
    for (int place = 0; place < sound_environment::kCandidates; ++place) {
        const int which = candidates.item[place];
        if (which < 0) continue;
        int slot = -1;
        for (int s = 0; s < kSoundEmitterVoices && slot < 0; ++s) {
            if (m_emitterVoiceSlots[s] < 0 && kSoundFirstEmitterVoice + s < m_voiceCount) slot = s;
        }
        // No slot is freed inside this loop, so once none is left the remaining candidates cannot
        // get one either.
        if (slot < 0) break;
        const int index = kSoundFirstEmitterVoice + slot;
        CSoundEmitter& emitter = m_emitters[which];
        m_emitterVoiceSlots[slot] = which;
        CSoundVoice& voice = m_voices[static_cast<size_t>(index)];
        // A voice still fading out keeps its buffer state; the new source replaces the old.
        const bool fading = voice.IsActive();
        if (!fading) InitVoice(index, SOUNDGROUP_EMITTER, 15);
        // A fading voice skips InitVoice and still carries the flags of its last sound, so they
        // are cleared by hand before the new ones are set.
        voice.flags &= ~(SOUNDVOICE_MUSICVOLUME | SOUNDVOICE_POSITIONAL);
        if (emitter.hasPosition) voice.flags |= SOUNDVOICE_POSITIONAL;
        voice.flags |= SOUNDVOICE_LOOPING;
        voice.position = emitter.position;
        voice.velocity = FVEC3{};
        voice.pitch = emitter.pitch;
        voice.range = emitter.range;
        emitter.voice = index;
        StartVoiceSource(index, emitter.source);
    }
}
