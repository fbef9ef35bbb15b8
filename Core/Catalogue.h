// Packed catalogues: single files that hold many data files behind an index of name hashes.
// While catalogue reading is on (the shipped configuration), every file opened by name is an
// entry of the current catalogue, read through a gzip stream, so a catalogue may be stored plain
// or compressed. One catalogue is current at a time, out of three slots: 0 the common data
// ("catalog.dat"), 1 the running level's ("mission.dat" by default), 2 the characters'
// ("chardata.dat").
//
// Layout (little-endian 32-bit numbers): 2600 index entries of {key, offset, size} at 0, a
// filler up to 0x8000, then the entries' bytes. The key is CalcHashNoCase of the entry's
// catalogue name (see CatalogName); 0 marks a free entry.
#pragma once

#include <cstddef>
#include <cstdint>

struct gzFile_s;

// The program-wide filing flags.
constexpr uint32_t FILING_FROM_CATALOG = 0x01;
// Use names exactly as passed (never set by the game).
constexpr uint32_t FILING_NAMES_AS_PASSED = 0x40;

uint32_t GetFilingFlags();
void SetFilingFlags(uint32_t flags);

class CCatalog {
public:
    struct Entry {
        uint32_t key;
        uint32_t offset;
        uint32_t size;
    };
    static constexpr int kEntryCount = 2600;
    static constexpr uint32_t kEntryBytes = 12;
    static constexpr uint32_t kIndexBytes = kEntryCount * kEntryBytes;  // 31,200
    static constexpr uint32_t kDataStart = 0x8000;
    static constexpr uint32_t kFillerBytes = kDataStart - kIndexBytes;  // 1,568
    static constexpr size_t kPathSize = 256;
    // Deflate's largest ratio of output to input bytes: the bound on what a compressed
    // catalogue of a given stored size can deliver.
    static constexpr uint64_t kMaxGzipExpansion = 1032;

    CCatalog() = default;
    ~CCatalog();
    CCatalog(const CCatalog&) = delete;
    CCatalog& operator=(const CCatalog&) = delete;

    // Opens the slot's file (a reopen takes the stored path, a fresh open the given name or the
    // slot's default) and reads its index. A file that cannot be opened or read leaves an empty
    // index, so nothing is found in it. Entries that point into the index or claim more bytes
    // than the file can deliver are reported and left out.
    void Open(int slot, const char* name, int reopen, int keepExisting);
    void Close();

    // Searches from the entry after the last hit, wrapping round. With advance the next search
    // starts behind the match. Free entries (key 0) never match.
    const Entry* FindEntry(uint32_t key, int advance);

    gzFile_s* GetStream() const { return m_stream; }
    const char* GetPath() const { return m_path; }
    uint32_t GetCount() const { return m_count; }
    const Entry* GetEntries() const { return m_entries; }

    static const char* DefaultName(int slot);

private:
    bool ReadIndex(uint64_t storedBytes);
    // The size of the catalogue file on disk (0 when it cannot be measured).
    static uint64_t StoredBytes(const char* resolvedPath);

    char m_path[kPathSize] = {};
    Entry m_entries[kEntryCount] = {};
    uint32_t m_count = 0;
    int m_cursor = -1;
    gzFile_s* m_stream = nullptr;
};

// The catalogue name of a path: the text after its last '\', '/' or ':'; for ".kan" and ".mvs"
// files the whole path after its last ':' without leading backslashes, so that those keep their
// folders. Written into out (cut to size - 1 characters).
void CatalogName(const char* path, char* out, size_t size);
// The index key under which a path is looked up.
uint32_t CatalogKey(const char* path);

// Sets the filing flags (catalogue reading when the letter switch 'd' is on) and creates the
// file handle. The engine root calls it.
void InitialiseFilingSystem();
void ShutdownFilingSystem();

// Makes the slot current and opens it (a null name takes the slot's default). Always 1.
int OpenCatalog(int slot, const char* name, int reopen, int keepExisting);
// Closes the current catalogue and returns its slot, or -1 when none was current.
int CloseCatalog();
// Makes the slot current and opens it again from its stored path, re-reading the index.
void ReopenCatalog(int slot);
int IsCatalogOpen();
// 1 when the current catalogue has an entry for the name (the search cursor stays).
int CatalogFindFile(const char* name);
// The current catalogue, or null; and its slot (-1 when none).
CCatalog* GetCurrentCatalog();
namespace catalogue {
extern int g_currentSlot;
}
// The slot of the current catalogue, -1 when none is open; for tests.
inline int GetCurrentCatalogSlot() { return catalogue::g_currentSlot; }

// Switch to disk reading and back (readers that must read a file from disk).
void SuspendCatalogs();
void RestoreCatalogs();
// The development mode of building catalogues is no part of this program: always 0.
int IsCatalogBuildMode();
