// The game's sound manager. This much of it holds the sound data: the bank list, the tree of
// wave data sources read from the sound cache, and the interactive-music position the music
// source reads. Voices, playing and the per-frame updates join it with the sound device.
#pragma once

#include <cstdint>

#include "media/sound/MusicIntensity.h"
#include "media/sound/SoundCache.h"

class CSoundBank;
class CWaveDataSource;

class CSoundManager {
public:
    CSoundManager();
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

    // Inserts at the leaf its id leads to, then rebalances the whole tree.
    void AddSource(CWaveDataSource* source);
    CWaveDataSource* FindSource(uint32_t sampleId) const;
    // Whether the cache holds the sample; a miss is reported.
    bool HasSample(uint32_t sampleId) const;
    // The sample id of a name when the cache holds it, else 0 (0 for an empty name). The
    // second argument is not used.
    uint32_t GetSampleId(const char* name, int unused, int flag) const;

    CSoundBank* GetBankList() const { return m_bankList; }
    CSoundBank* FindBank(uint32_t key) const;
    CWaveDataSource* GetSourceRoot() const { return m_sourceRoot; }
    int GetCacheLevel() const { return m_cacheLevel; }
    void SetCacheLevel(int level) { m_cacheLevel = level; }
    uint32_t GetSegmentIndex() const { return m_segmentIndex; }
    void SetSegmentIndex(uint32_t index) { m_segmentIndex = index; }
    CMusicIntensity& GetMusicIntensity() { return m_musicIntensity; }

private:
    // Reads the chunks of an open cache; 1, or 0 for an unknown tag or an unreadable chunk.
    int ReadSoundCacheChunks();

    int m_cacheLevel = 0;
    CSoundBank* m_bankList = nullptr;
    CWaveDataSource* m_sourceRoot = nullptr;
    CSoundCacheReader m_cacheReader;
    CMusicIntensity m_musicIntensity;
    uint32_t m_segmentIndex = 0;
};

// The one sound manager, created by the shell.
extern CSoundManager* g_pSoundManager;
// The id of a sample name: the PJW-style buffer hash of its bytes as given.
uint32_t SoundSampleId(const char* name);
// The id an environment sound's name hashes to: from its last backslash (included) to its
// last dot (excluded); the whole name when it has neither.
uint32_t SoundEnvironmentSampleId(const char* name);
