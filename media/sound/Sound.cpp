/*
 * Fills the manager's two stores, a linked list of banks and a tree of wave data sources, and
 * looks names and ids up in them. SetSoundCache empties the list and walks the cache chunk by
 * chunk: sources go into the tree, banks to the front of the list, and the tree is linked once at
 * the end. LoadSoundBank adds one bank from its own file and looks its sample ids up in the tree,
 * so samples of a cache not read yet are reported missing.
 */
#include "media/sound/Sound.h"

#include <cstring>
#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/Catalogue.h"
#include "Core/DebugMessage.h"
#include "Core/FileHandle.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "media/sound/InformationBank.h"
#include "media/sound/SoundBank.h"
#include "media/sound/WaveDataSourceIMus.h"
#include "media/sound/WaveDataSourcePsf.h"
#include "media/sound/WaveDataSourcePsfStream.h"

CSoundManager* g_pSoundManager = nullptr;

namespace sound_manager {

// An empty file counts as read, without a FileRead call; a short read fails but leaves the vector
// resized.
bool ReadWholeFile(const char* name, std::vector<uint8_t>& bytes) {
    CFileCache2* file = FileOpen(name, 0);
    if (!file) return false;
    const uint32_t size = FileGetSize(file);
    bytes.resize(size);
    const bool ok = size == 0 || FileRead(bytes.data(), 1, size, file) == size;
    FileClose(file);
    return ok;
}

}  // namespace sound_manager

uint32_t SoundSampleId(const char* name) {
    if (!name) return CalcHashPJWBuffer("", 0);
    return CalcHashPJWBuffer(name, std::strlen(name));
}

uint32_t SoundEnvironmentSampleId(const char* name) {
    if (!name) return CalcHashPJWBuffer("", 0);
    const char* start = std::strrchr(name, '\\');
    if (!start) start = name;
    // The dot is sought only from the backslash on, so a dot in a folder name cannot end the name
    // early: "amb.1\wind.wav" hashes "\wind".
    const char* end = std::strrchr(start, '.');
    if (!end) end = name + std::strlen(name);
    return CalcHashPJWBuffer(start, static_cast<size_t>(end - start));
}

CSoundManager::CSoundManager(CTimeSource* timeSource)
    : m_timeSource(timeSource ? timeSource : &SystemTimeSource()) {
    const int64_t frequency = m_timeSource->Frequency();
    // Whole ticks only: 10000000 a second gives 10000, and a counter slower than 1000 a second
    // gives 1 instead of 0.
    m_ticksPerMs = frequency >= 1000 ? frequency / 1000 : 1;
}

CSoundManager::~CSoundManager() {
    // Voices stream from the sources, so they go before the sources are freed.
    ReleaseVoices();
    DeleteSources();
    DeleteBankList();
}

void CSoundManager::DeleteBankList() {
    interfaceBank = nullptr;
    impactBank = nullptr;
    explosionBank = nullptr;
    while (m_bankList) {
        // Read before the delete, as the link lives in the bank being freed.
        CSoundBank* next = m_bankList->next;
        delete m_bankList;
        m_bankList = next;
    }
}

void CSoundManager::DeleteSources() {
    m_sourceTree.DeleteSources();
    m_sourceRoot = nullptr;
    m_keptPassBytes = 0;
}

int CSoundManager::GetBankCount() const {
    int count = 0;
    for (CSoundBank* bank = m_bankList; bank; bank = bank->next) ++count;
    return count;
}

int CSoundManager::GetSourceCount() const { return m_sourceTree.Count(); }

CSoundBank* CSoundManager::FindBank(uint32_t key) const {
    for (CSoundBank* bank = m_bankList; bank; bank = bank->next) {
        if (bank->key == key) return bank;
    }
    return nullptr;
}

CWaveDataSource* CSoundManager::FindSource(uint32_t sampleId) const { return m_sourceTree.Find(sampleId); }

bool CSoundManager::HasSample(uint32_t sampleId) const {
    if (FindSource(sampleId)) return true;
    DebugMessage("Sample %08X is not in the sound cache", sampleId);
    return false;
}

uint32_t CSoundManager::GetSampleId(const char* name, int unused, int flag) const {
    (void)unused;
    (void)flag;
    // Zero stands for both an empty name and a sample the cache lacks; only the second is
    // reported, by HasSample.
    if (!name || !*name) return 0;
    const uint32_t id = SoundSampleId(name);
    return HasSample(id) ? id : 0;
}

CSoundBank* CSoundManager::LoadSoundBank(const char* fileName, int flag) {
    (void)flag;
    if (!fileName || !*fileName) return nullptr;
    // The key comes from the name as given, before the extension is added, so "hit" and "hit.sbk"
    // are hashed as different names and a loaded bank is found again only under the same spelling.
    const uint32_t key = CalcHashPJWBuffer(fileName, std::strlen(fileName));
    if (CSoundBank* loaded = FindBank(key)) return loaded;
    std::string path = fileName;
    // The length test comes first because size() - 4 would wrap round for a shorter name; "hit"
    // becomes "hit.sbk".
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".sbk") != 0) path += ".sbk";

    std::vector<uint8_t> bytes;
    if (!sound_manager::ReadWholeFile(path.c_str(), bytes)) {
        DebugMessage("Sound bank %s not found", path.c_str());
        return nullptr;
    }
    ByteReader file(bytes.data(), bytes.size());
    CInformationBank information;
    MEM_OWNER("Sound", "CSoundManager::LoadSoundBank");
    CSoundBank* bank = new CSoundBank;
    if (!bank->Load(file, information)) {
        DebugMessage("Sound bank %s is damaged: not loaded", path.c_str());
        delete bank;
        return nullptr;
    }
    // Entries are checked last to first; a missing sample is named, and the bank stays.
    for (int e = bank->GetEventCount() - 1; e >= 0; --e) {
        const CSoundEvent& event = bank->GetEvent(e);
        for (int i = event.GetEntryCount() - 1; i >= 0; --i) {
            const uint32_t id = event.GetEntry(i)->sampleId;
            if (!FindSource(id)) {
                const char* name = information.FindName(id);
                DebugMessage("Sound bank %s: sample %s (%08X) is not in the sound cache", path.c_str(),
                             name ? name : "?", id);
            }
        }
    }
    // Linked only now, so a failed load leaves the list as it was; the key is what FindBank
    // matches on the next call.
    bank->key = key;
    bank->next = m_bankList;
    m_bankList = bank;
    return bank;
}

int CSoundManager::SetSoundCache(const char* fileName) {
    // The banks go even when the new cache then fails to open; sources already in the tree stay.
    DeleteBankList();
    SuspendCatalogs();
    if (!m_cacheReader.Open(fileName)) {
        RestoreCatalogs();
        return 1;
    }
    // A result of 0 does not skip the linking below, so sources read before a bad chunk are still
    // linked in.
    const int result = ReadSoundCacheChunks();
    // The sources read went into the tree one by one; their links are set once, here.
    m_sourceRoot = m_sourceTree.Link();
    m_cacheReader.Close();
    RestoreCatalogs();
    return result;
}

int CSoundManager::ReadSoundCacheChunks() {
    for (;;) {
        const uint32_t tag = m_cacheReader.NextChunk();
        if (tag == kChunkEOF) return 1;
        CWaveDataSource* source = nullptr;
        bool readable = true;
        if (tag == kChunkIMUS) {
            MEM_OWNER("Sound", "CSoundManager::SetSoundCache");
            source = new CWaveDataSourceIMus;
        } else if (tag == kChunkPFST || tag == kChunkPFSM) {
            uint8_t level[4];
            if (!m_cacheReader.Read(level, sizeof level)) {
                readable = false;
            } else {
                const int32_t id = ByteReader(level, 4).I32();
                // Chunks marked -1 load at every cache level, others only at their own: at level
                // 0, ids 0 and -1 load and 1 is passed over with its body unread.
                if (id != m_cacheLevel && id != -1) continue;
                MEM_OWNER("Sound", "CSoundManager::SetSoundCache");
                if (tag == kChunkPFST) source = new CWaveDataSourcePsfStream;
                else source = new CWaveDataSourcePsf;
            }
        } else if (tag == kChunkBANK) {
            MEM_OWNER("Sound", "CSoundManager::SetSoundCache");
            CSoundBank* bank = new CSoundBank;
            if (const std::vector<uint8_t>* body = m_cacheReader.ReadRest()) {
                ByteReader chunk(body->data(), body->size());
                readable = bank->ReadFromSoundCache(chunk);
            } else {
                readable = false;
            }
            if (readable) {
                bank->next = m_bankList;
                m_bankList = bank;
                continue;
            }
            // With source still null, control falls through to the corrupt-chunk report below.
            delete bank;
        } else {
            DebugMessage("Sound cache %s: unknown chunk %s at offset %llu; reading stops", m_cacheReader.GetName().c_str(),
                         SoundChunkTagText(tag).c_str(),
                         static_cast<unsigned long long>(m_cacheReader.GetChunkOffset()));
            return 0;
        }
        // A source that reads fully belongs to the tree from here. Otherwise it is deleted below,
        // where a null left by a failed bank or level read does no harm.
        if (source && readable && source->ReadFromSoundCache(m_cacheReader)) {
            m_sourceTree.Insert(source);
            continue;
        }
        delete source;
        // The original ended the program here, reporting success; the game goes on with what
        // was read before the damaged chunk.
        DebugMessage("Sound cache %s is corrupt: chunk %s at offset %llu cannot be read; reading stops",
                     m_cacheReader.GetName().c_str(), SoundChunkTagText(tag).c_str(),
                     static_cast<unsigned long long>(m_cacheReader.GetChunkOffset()));
        return 0;
    }
}
