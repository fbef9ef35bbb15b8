// The game's sound manager: the bank list, the tree of wave data sources read from the sound
// cache, the interactive-music position the music source reads, and the voices: fixed ring
// buffers of the sound device that stream the sources, taken by priority, played under caller
// keys and mixed by distance and pan in software or placed through 3-D buffers.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Vector.h"
#include "media/sound/EnvSound.h"
#include "media/sound/MusicIntensity.h"
#include "media/sound/SoundCache.h"
#include "media/sound/SourceTree.h"
#include "media/sound/SoundEmitter.h"
#include "media/sound/SoundSequence.h"
#include "media/sound/SoundVoice.h"

class CSoundBank;
class CTimeSource;
class CWaveDataSource;
struct SoundEntry;
namespace plat {
enum class SoundResult;
class SoundDevice;
class SoundBuffer;
class SoundListener;
}  // namespace plat

// Called with the key of each voice StopSound stops, after it is stopped.
using SoundStopHook = int (*)(uint32_t key);

constexpr int kSoundMaxListeners = 4;
// Two seconds of 16-bit sound at 44100 Hz: the music voice stereo, the others mono.
constexpr uint32_t kSoundMusicRingBytes = 352800;
constexpr uint32_t kSoundVoiceRingBytes = 176400;
// The resource-memory category voice buffers are counted under.
constexpr int kSoundMemCategory = 42;

class CSoundManager {
public:
    // The refill checks and the ticks per millisecond read the given counter (the platform's
    // when null); it must outlive the manager.
    explicit CSoundManager(CTimeSource* timeSource = nullptr);
    ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // Frees every bank, then reads the cache "<name>" from disk: 1 when it was read or could not
    // be opened, 0 when a chunk had an unknown tag or could not be read (everything read
    // before it stays).
    int SetSoundCache(const char* fileName);
    // Loads "<name>.sbk" (the name as given when it already ends in ".sbk"), or returns the bank
    // already loaded under the name's key; null for an empty name or a failed load. The flag
    // has no further effect.
    CSoundBank* LoadSoundBank(const char* fileName, int flag);
    void DeleteBankList();
    // Frees the source tree.
    void DeleteSources();

    // Inserts at the leaf its id leads to, then rebalances the whole tree (see CSourceTree).
    void AddSource(CWaveDataSource* source) {
        if (!source) return;
        m_sourceTree.Insert(source);
        m_sourceRoot = m_sourceTree.Link();
    }
    CWaveDataSource* FindSource(uint32_t sampleId) const;
    // Whether the cache holds the sample; a miss is reported.
    bool HasSample(uint32_t sampleId) const;
    // The sample id of a name when the cache holds it, else 0 (0 for an empty name). The
    // second argument is not used.
    uint32_t GetSampleId(const char* name, int unused, int flag) const;

    CSoundBank* GetBankList() const { return m_bankList; }
    // For the start-up summary: the banks and sources loaded, and the voices started so far.
    int GetBankCount() const;
    int GetSourceCount() const;
    uint32_t GetSoundsStarted() const { return m_soundsStarted; }
    CSoundBank* FindBank(uint32_t key) const;
    CWaveDataSource* GetSourceRoot() const { return m_sourceRoot; }
    int GetCacheLevel() const { return m_cacheLevel; }
    void SetCacheLevel(int level) { m_cacheLevel = level; }
    uint32_t GetSegmentIndex() const { return m_segmentIndex; }
    void SetSegmentIndex(uint32_t index) { m_segmentIndex = index; }
    CMusicIntensity& GetMusicIntensity() { return m_musicIntensity; }
    // The bank event the music voice was last told to play, -1 for none.
    int GetMusicEvent() const { return m_musicEvent; }

    // ---- Device and voices ----
    // Opens the sound device (the null device when no audio device opens) and makes the voices;
    // 1, or 0 when the device, its primary buffer, its listener or fewer than 11 voices fail.
    int Initialise(void* window);
    // The same on a device the caller made; the manager owns it from here, failure or not.
    int InitialiseWithDevice(plat::SoundDevice* device, void* window);
    // The voice count and the 3-D switch from the device's free hardware 3-D buffers.
    void ReadCaps();
    bool IsInitialised() const { return m_initialised; }
    bool Is3D() const { return m_3d; }
    int GetVoiceCount() const { return m_voiceCount; }
    int GetOrdinaryVoiceCount() const { return m_ordinaryCount; }
    const CSoundVoice& GetVoice(int index) const { return m_voices[static_cast<size_t>(index)]; }
    plat::SoundDevice* GetDevice() const { return m_device; }

    // Level end: stops every voice at once, frees sources and banks, stops the music and resets
    // the intensity and the sequences.
    void Purge();
    // The lighter level end: stops every voice at once and keeps banks and sources.
    void ResetVoices();

    // ---- Playing ----
    int PlaySound3D(CSoundBank* bank, int eventId, const FVEC3* position, float range, uint32_t key, int priority);
    int PlaySound2D(CSoundBank* bank, int eventId, int useMusicVolume);
    uint32_t PlaySample3D(uint32_t sampleId, const FVEC3* position, float range, uint32_t key);
    void PlayMusic(CSoundBank* bank, int eventId, int unused, int useMusicVolume);
    void PlayMusicSample(uint32_t sampleId);
    void PlayMusicSampleLooped(uint32_t sampleId);
    int StopMusic();
    void PauseMusic(int paused);

    uint32_t NewSoundKey() { return m_nextKey++; }
    int IsSoundPlaying(uint32_t key) const;
    void StopSound(uint32_t key);
    // Every active positional ordinary voice of the (non-zero) key moves to the position.
    void SetSoundPosition(uint32_t key, const FVEC3& position) {
        if (key == 0) return;
        for (int i = kSoundFirstOrdinaryVoice; i < m_voiceCount; ++i) {
            CSoundVoice& voice = m_voices[static_cast<size_t>(i)];
            if (voice.IsActive() && (voice.flags & SOUNDVOICE_POSITIONAL) && voice.key == key) voice.position = position;
        }
    }
    void StopAllSounds();
    // Copies the list (a count above 12 is cut to 12) into an idle slot and plays its first
    // entry on an ordinary voice taken at priority 7; nothing without a slot or a voice.
    void PlaySequence(const SoundSequence& list);
    void UpdateSequences();
    const SoundSequence& GetSequence(int slot) const { return m_sequences[slot]; }
    void SetStopHook(SoundStopHook hook) { m_stopHook = hook; }

    int EnableSound(int on);
    void Pause(int paused);
    void SetSilent(int on, int deferred);
    bool IsSilent() const { return m_silent; }
    // The language mode of the speech (1 to 4, else 0), copied from the locale by the level script.
    void SetLanguageMode(int32_t mode) { m_languageMode = mode; }
    int32_t GetLanguageMode() const { return m_languageMode; }
    bool IsPaused() const { return m_paused; }
    void SetSoundVolume(float volume) { m_soundVolume = volume; }
    void SetMusicVolume(float volume) { m_musicVolume = volume; }
    float GetSoundVolume() const { return m_soundVolume; }
    float GetMusicVolume() const { return m_musicVolume; }

    // ---- Environment sounds and emitters ----
    // Reads the environment file's sound section up to "ENDENVS" after emptying the table; a
    // section without its end word is reported and keeps what was read. Always 1.
    int ReadEnvSounds(const char** cursor);
    void ClearEnvSounds();
    // Stores a record; past 50 a message box says so and the record is dropped.
    void AddEnvSound(const CEnvSound& record, const char* fileName);
    void EnableEnvSound(int index, int on);
    int IsEnvSoundEnabled(int index) const;
    // Sets the fade rate of an enabled sound (volume per second; positive fades out).
    void SetEnvSoundFade(int index, float rate);
    int GetEnvSoundCount() const { return m_envSoundCount; }
    const CEnvSound& GetEnvSound(int index) const { return m_envSounds[index]; }
    // The record an environment voice plays (0..3), or -1.
    int GetEnvVoiceRecord(int slot) const { return m_envVoiceRecords[slot]; }
    void UpdateEnvSounds();

    SoundEmitterHandle StartEmitter(CSoundBank* bank, int eventId, const FVEC3* position, float range);
    SoundEmitterHandle StartSampleEmitter(uint32_t sampleId, const FVEC3* position, float range, float volume);
    void SetEmitterPosition(SoundEmitterHandle handle, const FVEC3* position);
    void SetEmitterPitch(SoundEmitterHandle handle, float pitch);
    // Requests the release and clears the caller's handle.
    void ReleaseEmitter(SoundEmitterHandle* handle);
    // The emitter a handle names, or null when it is 0 or stale.
    const CSoundEmitter* FindEmitter(SoundEmitterHandle handle) const;
    // The emitter an emitter voice plays (0..3), or -1.
    int GetEmitterVoiceSlot(int slot) const { return m_emitterVoiceSlots[slot]; }
    void UpdateEmitters();
    // Starts the voice on a source at its own rate and volume 1.0: true for a null source,
    // false when the device refused or the source would not open.
    bool StartVoiceSource(int index, CWaveDataSource* source);

    // ---- Settings the shell and the screens write ----
    // The master fade: with mode 1 the volume moves by rate x frame time within 0..1 at every
    // update; any other mode (5 in the game) holds it. It scales every voice, the music too.
    void SetMasterFade(float volume, float rate, int mode);
    float GetMasterVolume() const { return m_masterVolume; }
    float GetMasterFadeRate() const { return m_masterFadeRate; }
    int GetMasterFadeMode() const { return m_masterFadeMode; }
    // The language of the speech banks, 0 to 4 (anything else is 0).
    void SetSpeechLanguage(int language) { m_speechLanguage = language >= 0 && language <= 4 ? language : 0; }
    int GetSpeechLanguage() const { return m_speechLanguage; }
    // The shell sets the listeners only while this is 1 (1 at start).
    void SetListenerUpdate(int on) { m_listenerUpdate = on ? 1 : 0; }
    int GetListenerUpdate() const { return m_listenerUpdate; }
    // Starts a frame's listeners: none until the next Update gives them.
    void BeginListeners() { m_listenerCount = 0; }
    // The game's fixed banks, set by the shell and the objects; freeing the banks clears them.
    CSoundBank* interfaceBank = nullptr;
    CSoundBank* impactBank = nullptr;
    CSoundBank* explosionBank = nullptr;

    // ---- Per frame ----
    void UpdateMusic();
    void Update(int listenerCount, const FVEC3* positions, const FVEC3* angles);

    // ---- Voice steps (the environment sounds and emitters use them too) ----
    // The voice of the group to use at the priority, reset; -1 when none can be had.
    int TakeVoice(int group, int priority);
    void InitVoice(int index, int group, int priority);
    // Fades an ordinary voice out; a music or flat voice stops at once.
    void StopVoice(int index);
    // Stops the buffer at once and forgets the source.
    void HaltVoice(int index);
    // 1 when the voice started or the sample is not in the cache, 0 when the device refused.
    int StartVoice(int index, const SoundEntry& entry);
    // Refills one second of the ring (0 or 1), or with -1 the whole ring. The whole ring from a
    // source that decodes gets its head at once and owes the rest (see PayOwedFill); a refill
    // first reads whatever is still owed, so the source is read in the same order either way.
    void FillVoice(int index, int second);
    // Reads up to `most` bytes (whole decoder blocks) of what the voice's start still owes its
    // ring. A failed read ends the fill as the whole fill would have ended: a looping voice
    // rewinds its source, any other gets silence for the rest and stops.
    void PayOwedFill(int index, uint32_t most);
    void ServiceVoice(int index);
    void UpdateVoiceMix(int index);
    // The listener nearest the point (listener 0 with fewer than two).
    int NearestListener(const FVEC3& point) const;
    // The listener's front and top vectors from its angles (pitch, yaw, roll in degrees).
    static void ListenerOrientation(const FVEC3& angles, FVEC3& front, FVEC3& top);

private:
    // Reads the chunks of an open cache; 1, or 0 for an unknown tag or an unreadable chunk.
    int ReadSoundCacheChunks();

    int m_cacheLevel = 0;
    CSoundBank* m_bankList = nullptr;
    CWaveDataSource* m_sourceRoot = nullptr;
    CSourceTree m_sourceTree;  // the tree's shape; m_sourceRoot and the sources' links follow it
    CSoundCacheReader m_cacheReader;
    CMusicIntensity m_musicIntensity;
    uint32_t m_segmentIndex = 0;

    // The voices' buffers and the device go; the tables stay.
    void ReleaseVoices();
    void CloseVoiceSource(CSoundVoice& voice);
    // Takes the first entry off the sequence and starts it on the sequence's voice.
    void PlayNextInSequence(SoundSequence& sequence);
    CSoundEmitter* ResolveEmitter(SoundEmitterHandle handle);
    // Empties the emitters and their voice assignments.
    void ClearEmitters();
    float DistanceToListener(const FVEC3& point) const;
    // Give the voice's buffer a frequency, volume or pan unless it already has it.
    static plat::SoundResult ApplyFrequency(CSoundVoice& voice, uint32_t hertz);
    static void ApplyVolume(CSoundVoice& voice, int32_t hundredthsOfDecibel);
    static void ApplyPan(CSoundVoice& voice, int32_t pan);
    float CurrentTimeScale() const;
    int64_t ReadCounter() const;

    CTimeSource* m_timeSource = nullptr;
    bool m_initialised = false;
    bool m_paused = false;
    bool m_3d = true;
    bool m_silent = false;
    int32_t m_languageMode = 0;
    bool m_silentFlipPending = false;
    float m_soundVolume = 0.75f;
    float m_musicVolume = 0.75f;
    uint32_t m_nextKey = 1;
    plat::SoundDevice* m_device = nullptr;
    plat::SoundBuffer* m_primary = nullptr;
    plat::SoundListener* m_listener = nullptr;
    uint32_t m_lastUpdateMs = 0;
    float m_lastTimeScale = 1.0f;
    std::vector<CSoundVoice> m_voices;
    int m_ordinaryCount = 0;
    int m_voiceCount = 0;
    int m_listenerCount = 0;
    FVEC3 m_listenerPositions[kSoundMaxListeners];
    FVEC3 m_listenerAngles[kSoundMaxListeners];
    bool m_soundEnabled = true;
    SoundStopHook m_stopHook = nullptr;
    int64_t m_ticksPerMs = 10000;
    // One gate for all voices' cursor reads.
    bool m_cursorGate = true;
    // Decoded bytes the sources keep of passes read whole (CWaveDataSource::keptPass), at most
    // kKeptPassBudget; given back when the sources go.
    static constexpr uint64_t kKeptPassBudget = 8u << 20;
    uint64_t m_keptPassBytes = 0;
    SoundSequence m_sequences[2];
    float m_masterVolume = 1.0f;
    float m_masterFadeRate = 0.0f;
    int m_masterFadeMode = 5;
    int m_speechLanguage = 0;
    int m_listenerUpdate = 1;
    CEnvSound m_envSounds[kEnvSoundMax];
    int m_envSoundCount = 0;
    int m_envVoiceRecords[kSoundEnvironmentVoices] = {-1, -1, -1, -1};
    CSoundEmitter m_emitters[kSoundEmitterMax];
    int m_emitterVoiceSlots[kSoundEmitterVoices] = {-1, -1, -1, -1};
    CSoundBank* m_musicBank = nullptr;
    int m_musicEvent = -1;
    uint32_t m_soundsStarted = 0;
};

// The one sound manager, created by the shell.
extern CSoundManager* g_pSoundManager;
// The id of a sample name: the PJW-style buffer hash of its bytes as given.
uint32_t SoundSampleId(const char* name);
// The id an environment sound's name hashes to: from its last backslash (included) to its
// last dot (excluded); the whole name when it has neither.
uint32_t SoundEnvironmentSampleId(const char* name);
