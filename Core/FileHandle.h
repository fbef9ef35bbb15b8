// The filing system's one file handle. It serves entries of the current packed catalogue and
// loose disk files alike, through one shared 32 KB buffer, so readers never know where their
// bytes come from. There is exactly one handle: a second open while a file is open fails, and
// a reader closes its file before the next is opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct gzFile_s;

class CFileCache2 {
public:
    static constexpr uint32_t kBlockSize = 32768;
    static constexpr size_t kNameSize = 256;

    // Counters for diagnostics and tests: buffer fills and stream seeks since creation.
    struct Stats {
        uint64_t fills = 0;
        uint64_t seeks = 0;
    };

    explicit CFileCache2(uint32_t blockSize = kBlockSize);
    ~CFileCache2();
    CFileCache2(const CFileCache2&) = delete;
    CFileCache2& operator=(const CFileCache2&) = delete;

    // Opens a resolved name: an entry of the current catalogue while the filing flags say so,
    // else a disk file. 1, or 0 when the name is not found, cannot be opened or the handle is
    // in use.
    int Open(const char* name);
    // Copies up to itemSize x count bytes from the read position (skips them when dest is null)
    // and returns the number of whole items read.
    uint32_t Read(void* dest, uint32_t itemSize, uint32_t count);
    // Catalogue entries are read to their end so that the stream stands where the next entry
    // in storage order begins. Always 0.
    int Close();
    // The open file's size; a disk file is measured on first use.
    uint32_t GetSize();
    // Forgets the buffer and takes up the filing flags and the given catalogue stream, whose
    // next byte is the first behind the index. Called on every catalogue open, close and reopen.
    void Reset(uint32_t flags, gzFile_s* stream);

    bool IsOpen() const { return m_open; }
    bool IsCatalogueFile() const { return m_open && m_fromCatalogue; }
    const char* GetName() const { return m_name; }
    uint32_t GetReadPosition() const { return static_cast<uint32_t>(m_readPos); }
    // The offset of the next byte the catalogue stream delivers (diagnostics and tests).
    uint64_t GetCatalogueStreamPosition() const {
        return m_source == BufferSource::Catalogue ? m_streamPos : m_catalogueStreamPos;
    }
    const Stats& GetStats() const { return m_stats; }

private:
    enum class BufferSource { None, Catalogue, Disk };

    bool FillBuffer(uint64_t position);
    bool MeasureSize();

    char m_name[kNameSize] = {};
    uint8_t* m_buffer = nullptr;
    uint32_t m_blockSize = kBlockSize;
    uint32_t m_buffered = 0;
    uint64_t m_bufferStart = 0;
    uint64_t m_entryBase = 0;
    uint64_t m_streamPos = 0;
    uint64_t m_readPos = 0;
    uint64_t m_size = 0;
    bool m_sizeKnown = false;
    // The handle's own in-use flag: an empty file must not make the handle look free.
    bool m_open = false;
    bool m_fromCatalogue = false;
    gzFile_s* m_stream = nullptr;
    std::FILE* m_disk = nullptr;
    uint32_t m_flags = 0;
    // What the buffer and the stream position belong to. A disk file read in between must not
    // leave its bytes or its position to be taken for catalogue data afterwards.
    BufferSource m_source = BufferSource::None;
    uint64_t m_catalogueStreamPos = 0;
    Stats m_stats;
};

// Creates and releases the one handle (the filing system's start-up and shut-down).
void InitialiseFileCaches(uint32_t blockSize = CFileCache2::kBlockSize);
void ShutdownFileCaches();
// The one handle, or null before InitialiseFileCaches.
CFileCache2* GetFileCache();

// Opens a resolved name on the handle; null when the handle is in use or the open fails.
CFileCache2* OpenFileHandle(const char* resolvedName);
uint32_t FileRead(void* dest, uint32_t itemSize, uint32_t count, CFileCache2* handle);
int FileClose(CFileCache2* handle);
uint32_t FileGetSize(CFileCache2* handle);
