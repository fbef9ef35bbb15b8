// Sound rows: the level's banks, sounds with and without a place, the environment sounds the
// ".env" file placed, emitters, the level's one sound-sequence list, the music voice and the
// interactive music's intensity. Each forwards to the sound manager with its fixed values.
#include "player/script/ScriptRows.h"

#include "media/sound/Sound.h"
#include "media/sound/SoundSequence.h"
#include "player/script/ScriptHandles.h"
#include "shell/GamePause.h"

namespace soundrows {

// The list SoundSequenceAdd fills and SoundSequencePlay hands to the sound manager whole.
SoundSequence g_sequence;

constexpr int kPlayPriority = 7;

// The environment sound the index names in the level's table, or null.
bool IsEnvSound(int32_t index) {
    return g_pSoundManager && index >= 0 && index < g_pSoundManager->GetEnvSoundCount();
}

int32_t PlayAt(OwSoundBank* bank, int32_t soundEvent, const FVEC3* position, float range) {
    // -1 is the levels' "nothing to play"; the sound manager would take it as played.
    if (!g_pSoundManager || soundEvent == -1) return 0;
    return g_pSoundManager->PlaySound3D(ToGame(bank), soundEvent, position, range, 0, kPlayPriority);
}

}  // namespace soundrows

OwSoundBank* script::SoundLoadBank(const char* fileName) {
    return g_pSoundManager ? ToScript(g_pSoundManager->LoadSoundBank(fileName, 1)) : nullptr;
}

OwSoundBank* script::SoundLoadMusicBank(const char* fileName) {
    return g_pSoundManager ? ToScript(g_pSoundManager->LoadSoundBank(fileName, 0)) : nullptr;
}

uint32_t script::SoundGetId(const char* name) {
    return g_pSoundManager && name ? g_pSoundManager->GetSampleId(name, 0, 1) : 0;
}

uint32_t script::SoundGetIdAny(const char* name) {
    return g_pSoundManager && name ? g_pSoundManager->GetSampleId(name, 0xffff, 0) : 0;
}

void script::SoundEnvOn(int32_t sound) {
    if (soundrows::IsEnvSound(sound)) g_pSoundManager->EnableEnvSound(sound, 1);
}

void script::SoundEnvOff(int32_t sound) {
    if (soundrows::IsEnvSound(sound)) g_pSoundManager->EnableEnvSound(sound, 0);
}

// The sound's value word is its fade rate (volume per second, positive fades out), which the
// sound manager takes only while the sound is on.
void script::SoundEnvSetValue(int32_t sound, int32_t value) {
    if (soundrows::IsEnvSound(sound)) g_pSoundManager->SetEnvSoundFade(sound, static_cast<float>(value));
}

int32_t script::SoundEnvIsOn(int32_t sound) {
    return soundrows::IsEnvSound(sound) ? g_pSoundManager->IsEnvSoundEnabled(sound) : 0;
}

int32_t script::SoundPlay(OwSoundBank* bank, int32_t soundEvent) {
    return soundrows::PlayAt(bank, soundEvent, nullptr, 0.0f);
}

uint32_t script::SoundStartEmitter(OwSoundBank* bank, int32_t soundEvent, const float* position, float range) {
    if (!g_pSoundManager) return 0;
    const FVEC3 at = position ? FVEC3{position[0], position[1], position[2]} : FVEC3{};
    return g_pSoundManager->StartEmitter(ToGame(bank), soundEvent, position ? &at : nullptr, range);
}

int32_t script::SoundPlaySample(uint32_t sampleId) {
    return g_pSoundManager ? static_cast<int32_t>(g_pSoundManager->PlaySample3D(sampleId, nullptr, 1000.0f, 0)) : 0;
}

uint32_t script::SoundStartSampleEmitter(uint32_t sampleId) {
    return g_pSoundManager ? g_pSoundManager->StartSampleEmitter(sampleId, nullptr, 400.0f, 1.0f) : 0;
}

void script::SoundReleaseEmitter(uint32_t* emitter) {
    // A stale handle (a timer restored from a save, an emitter already gone) is left alone.
    if (emitter && g_pSoundManager && g_pSoundManager->FindEmitter(*emitter) != nullptr)
        g_pSoundManager->ReleaseEmitter(emitter);
}

void script::SoundPlayMusicSampleA(uint32_t sampleId) {
    if (g_pSoundManager) g_pSoundManager->PlayMusicSample(sampleId);
}

void script::SoundPlayMusicSampleB(uint32_t sampleId) {
    if (g_pSoundManager) g_pSoundManager->PlayMusicSampleLooped(sampleId);
}

void script::SoundStopMusic() {
    if (g_pSoundManager) g_pSoundManager->StopMusic();
}

// 1 when the music voice plays the event afterwards; mode 1 plays it at the music volume.
int32_t script::SoundPlayMusic(OwSoundBank* bank, int32_t soundEvent, int32_t mode) {
    if (!g_pSoundManager || !bank) return 0;
    g_pSoundManager->PlayMusic(ToGame(bank), soundEvent, 0, mode);
    return g_pSoundManager->GetVoiceCount() > kSoundMusicVoice && g_pSoundManager->GetVoice(kSoundMusicVoice).IsActive()
               ? 1
               : 0;
}

int32_t script::SoundPlayDesc(OwSoundBank* bank, int32_t soundEvent, float x, float y, float z, float range) {
    const FVEC3 at{x, y, z};
    return soundrows::PlayAt(bank, soundEvent, &at, range);
}

int32_t script::SoundPlayAt(OwSoundBank* bank, int32_t soundEvent, const float* position, float range) {
    if (!position) return 0;
    const FVEC3 at{position[0], position[1], position[2]};
    return soundrows::PlayAt(bank, soundEvent, &at, range);
}

void script::SoundSequenceClear() { soundrows::g_sequence.count = 0; }

// The entry's first two words are the bank and its event (16 bits), as the sound manager reads them.
int32_t script::SoundSequenceAdd(OwSoundBank* bank, int32_t soundEvent, int32_t positioned, const float* position) {
    SoundSequence& list = soundrows::g_sequence;
    if (!g_pSoundManager || list.count < 0 || list.count >= kSoundSequenceEntries) return 0;
    SoundSequenceEntry& entry = list.entries[list.count];
    entry = SoundSequenceEntry{};
    entry.bank = ToGame(bank);
    entry.eventId = static_cast<uint16_t>(soundEvent);
    entry.flags = static_cast<uint32_t>(positioned) & kSoundSequencePositioned;
    if (positioned == 1 && position) entry.position = FVEC3{position[0], position[1], position[2]};
    ++list.count;
    return 1;
}

int32_t script::SoundSequencePlay() {
    if (!g_pSoundManager || soundrows::g_sequence.count <= 0) return 0;
    g_pSoundManager->PlaySequence(soundrows::g_sequence);
    return 1;
}

OwSoundBank* script::SoundGetInterfaceBank() {
    return g_pSoundManager ? ToScript(g_pSoundManager->interfaceBank) : nullptr;
}

void script::SoundSetMusicIntensity(float value) {
    if (g_pSoundManager) g_pSoundManager->GetMusicIntensity().Set(value);
}

// Holds the intensity where the level put it: it stops falling back, and the game's own rule for
// the intensity leaves it alone. No sound is silenced.
void script::SoundSetMuted(int32_t flag) {
    if (g_pSoundManager) g_pSoundManager->GetMusicIntensity().SetHold(flag != 0);
    g_scriptMusicMute = flag;
}

const SoundSequence& script::SoundSequenceList() { return soundrows::g_sequence; }
