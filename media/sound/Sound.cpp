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

int Height(const CWaveDataSource* node) { return node ? node->treeHeight : 0; }

void UpdateHeight(CWaveDataSource* node) {
    const int l = Height(node->left);
    const int r = Height(node->right);
    node->treeHeight = 1 + (l > r ? l : r);
}

// A rotation changes the subtrees of the two nodes it turns; their heights follow at once, as
// the pass compares true heights further up.
CWaveDataSource* RotateRight(CWaveDataSource* node) {
    CWaveDataSource* top = node->left;
    node->left = top->right;
    top->right = node;
    node->settled = false;
    top->settled = false;
    UpdateHeight(node);
    UpdateHeight(top);
    return top;
}

CWaveDataSource* RotateLeft(CWaveDataSource* node) {
    CWaveDataSource* top = node->right;
    node->right = top->left;
    top->left = node;
    node->settled = false;
    top->settled = false;
    UpdateHeight(node);
    UpdateHeight(top);
    return top;
}

// Rebalances the subtree bottom-up and answers its height: the children first; a node whose
// children differ in height by two or more turns towards the shorter side (the taller child
// first turned the other way when its inner subtree is the taller); the heights are then
// taken as moved by one.
//
// A pass over a subtree depends on nothing but the subtree's shape, so a subtree in which the
// last pass turned nothing, and which nothing has changed since, would come out of this pass
// the same: it is skipped and answers the height it answered then. Only the path of a new
// source and the places of the last pass's rotations are walked again, which keeps the whole
// pass after each insertion to a few paths' length while the tree comes out exactly as the
// full walk makes it. `turned` is set when the subtree changed in this pass.
int Rebalance(CWaveDataSource*& node, bool& turned) {
    if (!node) return 0;
    if (node->settled) return node->settledHeight;
    bool below = false;
    int leftHeight = Rebalance(node->left, below);
    int rightHeight = Rebalance(node->right, below);
    bool rotated = false;
    if (leftHeight - rightHeight >= 2) {
        if (Height(node->left->right) > Height(node->left->left)) node->left = RotateLeft(node->left);
        node = RotateRight(node);
        --leftHeight;
        ++rightHeight;
        rotated = true;
    } else if (rightHeight - leftHeight >= 2) {
        if (Height(node->right->left) > Height(node->right->right)) node->right = RotateRight(node->right);
        node = RotateLeft(node);
        ++leftHeight;
        --rightHeight;
        rotated = true;
    }
    const int height = 1 + (leftHeight > rightHeight ? leftHeight : rightHeight);
    if (!rotated) UpdateHeight(node);
    if (!rotated && !below) {
        node->settled = true;
        node->settledHeight = height;
    }
    turned = turned || below || rotated;
    return height;
}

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
    const char* end = std::strrchr(start, '.');
    if (!end) end = name + std::strlen(name);
    return CalcHashPJWBuffer(start, static_cast<size_t>(end - start));
}

CSoundManager::CSoundManager(CTimeSource* timeSource)
    : m_timeSource(timeSource ? timeSource : &SystemTimeSource()) {
    const int64_t frequency = m_timeSource->Frequency();
    m_ticksPerMs = frequency >= 1000 ? frequency / 1000 : 1;
}

CSoundManager::~CSoundManager() {
    ReleaseVoices();
    DeleteSources();
    DeleteBankList();
}

void CSoundManager::DeleteBankList() {
    interfaceBank = nullptr;
    impactBank = nullptr;
    explosionBank = nullptr;
    while (m_bankList) {
        CSoundBank* next = m_bankList->next;
        delete m_bankList;
        m_bankList = next;
    }
}

void CSoundManager::DeleteSources() {
    delete m_sourceRoot;
    m_sourceRoot = nullptr;
}

int CSoundManager::GetBankCount() const {
    int count = 0;
    for (CSoundBank* bank = m_bankList; bank; bank = bank->next) ++count;
    return count;
}

int CSoundManager::GetSourceCount() const {
    // The tree is balanced, so the walk's stack stays short.
    std::vector<const CWaveDataSource*> pending;
    if (m_sourceRoot) pending.push_back(m_sourceRoot);
    int count = 0;
    while (!pending.empty()) {
        const CWaveDataSource* source = pending.back();
        pending.pop_back();
        ++count;
        if (source->left) pending.push_back(source->left);
        if (source->right) pending.push_back(source->right);
    }
    return count;
}

CSoundBank* CSoundManager::FindBank(uint32_t key) const {
    for (CSoundBank* bank = m_bankList; bank; bank = bank->next) {
        if (bank->key == key) return bank;
    }
    return nullptr;
}

void CSoundManager::AddSource(CWaveDataSource* source) {
    if (!source) return;
    source->left = source->right = nullptr;
    source->treeHeight = 1;
    source->settled = false;
    // The nodes on the way down get a new subtree: their heights are made good on the way back.
    std::vector<CWaveDataSource*>& path = m_sourcePath;
    path.clear();
    CWaveDataSource** link = &m_sourceRoot;
    while (*link) {
        path.push_back(*link);
        link = source->sampleId < (*link)->sampleId ? &(*link)->left : &(*link)->right;
    }
    *link = source;
    for (auto node = path.rbegin(); node != path.rend(); ++node) {
        (*node)->settled = false;
        sound_manager::UpdateHeight(*node);
    }
    bool turned = false;
    sound_manager::Rebalance(m_sourceRoot, turned);
}

CWaveDataSource* CSoundManager::FindSource(uint32_t sampleId) const {
    CWaveDataSource* node = m_sourceRoot;
    while (node && node->sampleId != sampleId) node = sampleId < node->sampleId ? node->left : node->right;
    return node;
}

bool CSoundManager::HasSample(uint32_t sampleId) const {
    if (FindSource(sampleId)) return true;
    DebugMessage("Sample %08X is not in the sound cache", sampleId);
    return false;
}

uint32_t CSoundManager::GetSampleId(const char* name, int unused, int flag) const {
    (void)unused;
    (void)flag;
    if (!name || !*name) return 0;
    const uint32_t id = SoundSampleId(name);
    return HasSample(id) ? id : 0;
}

CSoundBank* CSoundManager::LoadSoundBank(const char* fileName, int flag) {
    (void)flag;
    if (!fileName || !*fileName) return nullptr;
    const uint32_t key = CalcHashPJWBuffer(fileName, std::strlen(fileName));
    if (CSoundBank* loaded = FindBank(key)) return loaded;
    std::string path = fileName;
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
    bank->key = key;
    bank->next = m_bankList;
    m_bankList = bank;
    return bank;
}

int CSoundManager::SetSoundCache(const char* fileName) {
    DeleteBankList();
    SuspendCatalogs();
    if (!m_cacheReader.Open(fileName)) {
        RestoreCatalogs();
        return 1;
    }
    const int result = ReadSoundCacheChunks();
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
                if (id != m_cacheLevel && id != -1) continue;
                MEM_OWNER("Sound", "CSoundManager::SetSoundCache");
                if (tag == kChunkPFST) source = new CWaveDataSourcePsfStream;
                else source = new CWaveDataSourcePsf;
            }
        } else if (tag == kChunkBANK) {
            std::vector<uint8_t> body;
            MEM_OWNER("Sound", "CSoundManager::SetSoundCache");
            CSoundBank* bank = new CSoundBank;
            if (m_cacheReader.ReadRest(body)) {
                ByteReader chunk(body.data(), body.size());
                readable = bank->ReadFromSoundCache(chunk);
            } else {
                readable = false;
            }
            if (readable) {
                bank->next = m_bankList;
                m_bankList = bank;
                continue;
            }
            delete bank;
        } else {
            DebugMessage("Sound cache %s: unknown chunk %s at offset %llu; reading stops", m_cacheReader.GetName().c_str(),
                         SoundChunkTagText(tag).c_str(),
                         static_cast<unsigned long long>(m_cacheReader.GetChunkOffset()));
            return 0;
        }
        if (source && readable && source->ReadFromSoundCache(m_cacheReader)) {
            AddSource(source);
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
