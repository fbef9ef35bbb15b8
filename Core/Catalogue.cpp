/*
 * Turns file paths into hashed keys and looks them up in the index of the current catalogue.
 * OpenCatalog picks one of three slots, has it open its gzip stream and read its index, then hands
 * flags and stream to the file cache through ResetHandle. Searches build a name with CatalogName,
 * hash it in CatalogKey and scan with FindEntry. The shared flag word decides whether Open touches
 * the disk, so InitialiseFilingSystem must set it before the first catalogue is opened.
 */
#include "Core/Catalogue.h"

#include "Core/ByteStream.h"
#include "Core/CommandSwitch.h"
#include "Core/DebugMessage.h"
#include "Core/FileHandle.h"
#include "Core/Hash.h"

#include "platform/os/Os.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace catalogue {
int g_currentSlot = -1;
}

namespace {

using catalogue::g_currentSlot;

uint32_t g_filingFlags = 0;
uint32_t g_savedFilingFlags = 0;
CCatalog g_catalogs[3];
// Points into g_catalogs or is null, and changes together with g_currentSlot, which is -1 exactly
// when this is null.
CCatalog* g_current = nullptr;

// Reading in 32 KB requests from a stream whose own buffer is half that makes zlib deliver
// straight into the handle's buffer instead of copying through its own.
constexpr unsigned kStreamBufferSize = 16384;

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool HasFolderKeepingExtension(const char* path)
{
    const char* dot = nullptr;
    for (const char* p = path; *p; ++p) {
        // A later separator cancels the dot, so "maps.kan\door" counts as having no extension.
        if (*p == '.') dot = p;
        else if (*p == '\\' || *p == '/' || *p == ':') dot = nullptr;
    }
    if (!dot) return false;
    char ext[5] = {};
    for (int i = 0; i < 4; ++i) {
        if (!dot[i]) return false;
        ext[i] = UpperAscii(dot[i]);
    }
    if (dot[4]) return false;
    return std::strcmp(ext, ".KAN") == 0 || std::strcmp(ext, ".MVS") == 0;
}

// Needed after the stream changes, so that the cache is given the new one, or null once no
// catalogue is current.
void ResetHandle()
{
    if (CFileCache2* cache = GetFileCache()) cache->Reset(g_filingFlags, g_current ? g_current->GetStream() : nullptr);
}

}  // namespace

uint32_t GetFilingFlags() { return g_filingFlags; }
void SetFilingFlags(uint32_t flags) { g_filingFlags = flags; }

void CatalogName(const char* path, char* out, size_t size)
{
    if (!out || size == 0) return;
    out[0] = 0;
    if (!path) return;
    const char* start = path;
    // For example, "d:\lev\a.kan" gives "lev\a.kan", while "d:\lev\a.bin" gives "a.bin".
    if (HasFolderKeepingExtension(path)) {
        if (const char* colon = std::strrchr(path, ':')) start = colon + 1;
        while (*start == '\\') ++start;
    } else {
        for (const char* p = path; *p; ++p) {
            if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
        }
    }
    std::snprintf(out, size, "%s", start);
}

uint32_t CatalogKey(const char* path)
{
    // Names are cut at 511 characters, so longer ones that differ only after that share a key. A
    // null path hashes the empty string.
    char name[CCatalog::kPathSize * 2];
    CatalogName(path, name, sizeof(name));
    for (char* p = name; *p; ++p) *p = UpperAscii(*p);
    return CalcHashNoCase(name);
}

CCatalog::~CCatalog()
{
    Close();
}

const char* CCatalog::DefaultName(int slot)
{
    switch (slot) {
    case 0: return "catalog.dat";
    case 1: return "mission.dat";
    case 2: return "chardata.dat";
    default: return "";
    }
}

void CCatalog::Close()
{
    if (m_stream) gzclose(m_stream);
    m_stream = nullptr;
}

void CCatalog::Open(int slot, const char* name, int reopen, int /*keepExisting*/)
{
    // A slot that never had a path cannot be reopened from it and is treated as a fresh open.
    if (reopen && m_path[0] == 0) reopen = 0;
    if (!reopen) std::snprintf(m_path, sizeof(m_path), "%s", name ? name : DefaultName(slot));

    Close();
    std::memset(m_entries, 0, sizeof(m_entries));
    m_count = 0;
    m_cursor = -1;
    // The path is already stored and the index empty here, so a reopen after the flag is set can
    // still find the file.
    if (!(g_filingFlags & FILING_FROM_CATALOG)) return;

    std::string resolved = plat::ResolvePath(m_path);
    gzFile stream = gzopen(resolved.c_str(), "rb");
    if (!stream) {
        // Holds a full 255-character path, the three characters of ".gz" and the terminator.
        char gzPath[kPathSize + 3];
        std::snprintf(gzPath, sizeof(gzPath), "%s.gz", m_path);
        resolved = plat::ResolvePath(gzPath);
        stream = gzopen(resolved.c_str(), "rb");
        if (!stream) {
            DebugMessage("Catalogue %s (or %s) cannot be opened", m_path, gzPath);
            return;
        }
        // The compressed name is the catalogue's path from now on, so a reopen finds it again.
        if (std::strlen(gzPath) >= sizeof(m_path)) {
            DebugMessage("Catalogue path %s is too long", gzPath);
            gzclose(stream);
            return;
        }
        std::memcpy(m_path, gzPath, std::strlen(gzPath) + 1);
    }
    gzbuffer(stream, kStreamBufferSize);
    // Must be set before ReadIndex, which reads from the member.
    m_stream = stream;
    if (!ReadIndex(StoredBytes(resolved.c_str()))) {
        std::memset(m_entries, 0, sizeof(m_entries));
        Close();
        return;
    }
    // Counts index positions, free ones included, since FindEntry walks the whole table. It stays
    // 0 on each failure above, which makes every search return null.
    m_count = kEntryCount;
}

// Measures the file as stored, before decompression. A result of 0 makes the limit in ReadIndex 0,
// so every used entry is dropped.
uint64_t CCatalog::StoredBytes(const char* resolvedPath)
{
    std::FILE* file = std::fopen(resolvedPath, "rb");
    if (!file) return 0;
    long end = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) end = std::ftell(file);
    std::fclose(file);
    return end < 0 ? 0 : static_cast<uint64_t>(end);
}

bool CCatalog::ReadIndex(uint64_t storedBytes)
{
    // Static to keep 32 KB off the stack; calls share it, so they must not overlap.
    static uint8_t index[kDataStart];
    const int got = gzread(m_stream, index, kDataStart);
    if (got != static_cast<int>(kDataStart)) {
        DebugMessage("Catalogue %s is damaged: its index is incomplete (%d of %u bytes)", m_path,
                     got < 0 ? 0 : got, kDataStart);
        return false;
    }
    // The most bytes the catalogue can deliver: a plain file holds what it stores; a compressed
    // one cannot give more than deflate's largest expansion of its stored bytes.
    uint64_t limit = gzdirect(m_stream) ? storedBytes : storedBytes * kMaxGzipExpansion;
    // Caps the limit at what a 32-bit offset can address.
    if (limit > 0xFFFFFFFFull) limit = 0xFFFFFFFFull;

    ByteReader reader(index, kIndexBytes);
    int inIndex = 0;
    int pastEnd = 0;
    for (Entry& entry : m_entries) {
        entry.key = reader.U32();
        entry.offset = reader.U32();
        entry.size = reader.U32();
        if (entry.key == 0) continue;
        // An entry inside the index cannot be read; one that claims more bytes than the file
        // holds would have its readers ask for memory the file can never fill.
        if (entry.offset < kDataStart) {
            ++inIndex;
            // A zero key turns the entry into a free one, which searches skip.
            entry = Entry{0, 0, 0};
        } else if (static_cast<uint64_t>(entry.offset) + entry.size > limit) {
            // The sum is formed in 64 bits: offset 0xFFFFFFF0 with size 0x20 gives 0x100000010 and
            // is caught, where 32 bits would wrap to 0x10.
            ++pastEnd;
            entry = Entry{0, 0, 0};
        }
    }
    if (inIndex) DebugMessage("Catalogue %s: %d index entries point into the index and are ignored", m_path, inIndex);
    if (pastEnd) {
        DebugMessage("Catalogue %s: %d index entries claim more bytes than the file holds and are ignored", m_path,
                     pastEnd);
    }
    return reader.Ok();
}

const CCatalog::Entry* CCatalog::FindEntry(uint32_t key, int advance)
{
    if (m_count == 0 || key == 0) return nullptr;
    // A match at the last index, 2599, leaves the cursor at 2600, which restarts at 0 here. With
    // one key at 5 and 900, advancing searches from the start return 5, 900, then 5 again.
    int index = (m_cursor < 0 || m_cursor >= static_cast<int>(m_count)) ? 0 : m_cursor;
    for (uint32_t tried = 0; tried < m_count; ++tried) {
        if (m_entries[index].key == key) {
            if (advance) m_cursor = index + 1;
            return &m_entries[index];
        }
        if (++index >= static_cast<int>(m_count)) index = 0;
    }
    return nullptr;
}

void InitialiseFilingSystem()
{
    g_filingFlags = IsCommandSwitchSet('d') ? FILING_FROM_CATALOG : 0;
    InitialiseFileCaches();
    // Comes after the caches are created, because ResetHandle does nothing without one.
    ResetHandle();
}

void ShutdownFilingSystem()
{
    for (CCatalog& catalog : g_catalogs) catalog.Close();
    g_current = nullptr;
    g_currentSlot = -1;
    ShutdownFileCaches();
}

int OpenCatalog(int slot, const char* name, int reopen, int keepExisting)
{
    if (slot < 0 || slot > 2) {
        DebugMessage("Catalogue slot %d does not exist", slot);
        return 0;
    }
    // The slot that was current before keeps its stream open; only the chosen one is closed and
    // reopened. The result is 1 even when the file cannot be opened.
    g_current = &g_catalogs[slot];
    g_currentSlot = slot;
    g_current->Open(slot, name, reopen, keepExisting);
    ResetHandle();
    return 1;
}

int CloseCatalog()
{
    // Read before it is cleared. The closed slot keeps its path, so the returned number can be
    // passed to ReopenCatalog.
    const int slot = g_currentSlot;
    if (g_current) g_current->Close();
    g_current = nullptr;
    g_currentSlot = -1;
    ResetHandle();
    return slot;
}

void ReopenCatalog(int slot)
{
    std::printf("reopening catalog %d\n", slot);
    OpenCatalog(slot, nullptr, 1, slot == 2 ? 1 : 0);
}

int IsCatalogOpen()
{
    // Tells that a slot is current, not that its file could be opened.
    return g_current ? 1 : 0;
}

int CatalogFindFile(const char* name)
{
    if (!g_current || !name) return 0;
    return g_current->FindEntry(CatalogKey(name), 0) ? 1 : 0;
}

CCatalog* GetCurrentCatalog() { return g_current; }

void SuspendCatalogs()
{
    // There is one saved word, so suspend and restore must come in pairs that do not nest. The
    // streams stay open meanwhile.
    g_savedFilingFlags = g_filingFlags;
    g_filingFlags &= ~FILING_FROM_CATALOG;
}

void RestoreCatalogs()
{
    g_filingFlags = g_savedFilingFlags;
}

int IsCatalogBuildMode()
{
    return 0;
}
