/*
 * Serves reads of catalogue entries and disk files through one shared buffer and one global
 * handle. Open fixes the source and the base offset; Read turns the file's read position into a
 * stream position and copies from the buffer, and FillBuffer loads another block when that
 * position lies outside it. The buffer and the stream position outlive Close, so the next
 * catalogue entry can carry on from them. The free functions at the end work on the one handle,
 * and those that take a handle accept null.
 */
#include "Core/FileHandle.h"

#include "Core/Catalogue.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"

#include "platform/os/Os.h"

#include <zlib.h>

#include <cstring>
#include <new>

namespace {

CFileCache2* g_fileCache = nullptr;

}  // namespace

// A block size of 0 falls back to the default, because FillBuffer divides by it.
CFileCache2::CFileCache2(uint32_t blockSize)
    : m_blockSize(blockSize == 0 ? kBlockSize : blockSize)
{
    // The spare bytes behind the block let readers look a little past a buffer's end.
    MEM_OWNER("Catalog", "CFileCache2::CFileCache2");
    m_buffer = new uint8_t[m_blockSize + 64];
}

// Closes a disk file left open, but not m_stream, which the handle only borrows.
CFileCache2::~CFileCache2()
{
    if (m_disk) std::fclose(m_disk);
    MEM_OWNER("Catalog", "CFileCache2::~CFileCache2");
    delete[] m_buffer;
}

void CFileCache2::Reset(uint32_t flags, gzFile_s* stream)
{
    if (m_disk) {
        std::fclose(m_disk);
        m_disk = nullptr;
    }
    m_open = false;
    m_fromCatalogue = false;
    m_readPos = 0;
    m_size = 0;
    m_sizeKnown = false;
    m_buffered = 0;
    m_bufferStart = 0;
    m_entryBase = 0;
    m_flags = flags;
    m_stream = (flags & FILING_FROM_CATALOG) ? stream : nullptr;
    // A freshly opened catalogue's stream stands right behind its index.
    m_streamPos = CCatalog::kDataStart;
    m_catalogueStreamPos = CCatalog::kDataStart;
    m_source = BufferSource::Catalogue;
}

int CFileCache2::Open(const char* name)
{
    if (m_open || !name) return 0;
    const size_t length = std::strlen(name);
    if (length >= kNameSize) {
        DebugMessage("File name too long (%zu characters): %.60s...", length, name);
        return 0;
    }
    // The catalogue is searched by the upper-case name, while the disk open below gets the name as
    // passed in.
    char upper[kNameSize];
    for (size_t i = 0; i <= length; ++i) {
        char c = name[i];
        upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    m_flags = GetFilingFlags();

    if (m_flags & FILING_FROM_CATALOG) {
        CCatalog* catalog = GetCurrentCatalog();
        const CCatalog::Entry* entry = catalog ? catalog->FindEntry(CatalogKey(upper), 1) : nullptr;
        if (!entry) return 0;
        m_stream = catalog->GetStream();
        // After another catalogue entry the buffer stays valid, so an entry that begins inside the
        // buffered block needs no new fill.
        if (m_source != BufferSource::Catalogue) {
            // The buffer holds a disk file's bytes; the catalogue stream is where it was left.
            m_buffered = 0;
            m_streamPos = m_catalogueStreamPos;
            m_source = BufferSource::Catalogue;
        }
        m_entryBase = entry->offset;
        m_size = entry->size;
        m_sizeKnown = true;
        m_fromCatalogue = true;
    } else {
        std::FILE* file = plat::OpenFile(name, "rb");
        if (!file) return 0;
        // Saved only when leaving the catalogue: with a second disk file in a row, m_streamPos is
        // a disk position and would overwrite the saved one.
        if (m_source == BufferSource::Catalogue) m_catalogueStreamPos = m_streamPos;
        m_source = BufferSource::Disk;
        m_disk = file;
        m_bufferStart = 0;
        m_buffered = 0;
        m_entryBase = 0;
        m_streamPos = 0;
        m_size = 0;
        m_sizeKnown = false;
        m_fromCatalogue = false;
    }
    std::memcpy(m_name, upper, length + 1);
    m_readPos = 0;
    m_open = true;
    return 1;
}

bool CFileCache2::MeasureSize()
{
    if (m_sizeKnown) return true;
    if (!m_disk) return false;
    // The position is put back after measuring because FillBuffer reads on from m_streamPos
    // without a seek when it can.
    const long here = std::ftell(m_disk);
    if (std::fseek(m_disk, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(m_disk);
    std::fseek(m_disk, here < 0 ? 0 : here, SEEK_SET);
    if (end < 0) return false;
    m_size = static_cast<uint64_t>(end);
    if (m_size > 0xFFFFFFFEull) {
        DebugMessage("%s is larger than 4 GB; only its first 4 GB are read", m_name);
        m_size = 0xFFFFFFFEull;
    }
    m_sizeKnown = true;
    return true;
}

uint32_t CFileCache2::GetSize()
{
    if (!m_open) return 0;
    if (!MeasureSize()) return 0;
    return static_cast<uint32_t>(m_size);
}

bool CFileCache2::FillBuffer(uint64_t position)
{
    // A position less than one block ahead is reached by reading on, which spares a compressed
    // stream a costly seek. Otherwise the seek goes to the block boundary at or below it: with
    // 32768-byte blocks, position 100000 gives target 98304.
    if (position < m_streamPos || position >= m_streamPos + m_blockSize) {
        const uint64_t target = position - position % m_blockSize;
        ++m_stats.seeks;
        bool ok;
        if (m_fromCatalogue) {
            ok = m_stream && gzseek(m_stream, static_cast<z_off_t>(target), SEEK_SET) == static_cast<z_off_t>(target);
        } else {
            ok = m_disk && std::fseek(m_disk, static_cast<long>(target), SEEK_SET) == 0;
        }
        // Taking the block size off the largest value keeps m_streamPos + m_blockSize in the range
        // test above from wrapping round.
        if (!ok) {
            // The stream's position is no longer known; the next fill seeks again.
            m_streamPos = ~0ull - m_blockSize;
            m_buffered = 0;
            return false;
        }
        m_streamPos = target;
    }
    int got = 0;
    if (m_fromCatalogue) {
        got = m_stream ? gzread(m_stream, m_buffer, m_blockSize) : -1;
    } else {
        got = m_disk ? static_cast<int>(std::fread(m_buffer, 1, m_blockSize, m_disk)) : -1;
    }
    ++m_stats.fills;
    // A read error counts as an empty fill: m_streamPos stays put and Read stops.
    if (got < 0) got = 0;
    m_bufferStart = m_streamPos;
    m_streamPos += static_cast<uint64_t>(got);
    m_buffered = static_cast<uint32_t>(got);
    return got > 0;
}

uint32_t CFileCache2::Read(void* dest, uint32_t itemSize, uint32_t count)
{
    if (!m_open || itemSize == 0) return 0;
    if (!MeasureSize()) return 0;

    uint64_t request = static_cast<uint64_t>(itemSize) * count;
    uint8_t* out = static_cast<uint8_t*>(dest);
    uint64_t copied = 0;
    while (request > 0 && m_readPos < m_size) {
        // For an entry at 40000 and read position 500, byte 40500 is wanted; in a buffer that
        // starts at 32768 it has index 7732.
        const uint64_t wanted = m_entryBase + m_readPos;
        if (wanted < m_bufferStart || wanted >= m_bufferStart + m_buffered) {
            if (!FillBuffer(wanted)) break;
            // A short fill can end before the wanted byte, and the unsigned subtraction below
            // would then wrap.
            if (wanted < m_bufferStart || wanted >= m_bufferStart + m_buffered) break;
        }
        uint64_t available = m_bufferStart + m_buffered - wanted;
        uint64_t n = available;
        if (n > request) n = request;
        // The buffer may already hold bytes of the next entry, so the copy also stops at this
        // file's size.
        if (n > m_size - m_readPos) n = m_size - m_readPos;
        if (out) {
            std::memcpy(out, m_buffer + (wanted - m_bufferStart), static_cast<size_t>(n));
            out += n;
        }
        m_readPos += n;
        request -= n;
        copied += n;
    }
    // A last partial item is copied and moves the read position, but is not counted: 10 bytes left
    // with itemSize 4 return 2.
    return static_cast<uint32_t>(copied / itemSize);
}

int CFileCache2::Close()
{
    if (!m_open) return 0;
    if (m_fromCatalogue) {
        if (m_readPos < m_size) Read(nullptr, 1, static_cast<uint32_t>(m_size - m_readPos));
    } else if (m_disk) {
        std::fclose(m_disk);
        m_disk = nullptr;
    }
    m_readPos = 0;
    m_size = 0;
    m_sizeKnown = false;
    m_open = false;
    m_fromCatalogue = false;
    return 0;
}

void InitialiseFileCaches(uint32_t blockSize)
{
    // A repeated call keeps the existing handle and its block size.
    if (g_fileCache) return;
    MEM_OWNER("Catalog", "InitialiseFileCaches");
    g_fileCache = new CFileCache2(blockSize);
    g_fileCache->Reset(GetFilingFlags(), nullptr);
}

void ShutdownFileCaches()
{
    MEM_OWNER("Catalog", "ShutdownFileCaches");
    // Pointers handed out by GetFileCache and OpenFileHandle are invalid from here on.
    delete g_fileCache;
    g_fileCache = nullptr;
}

CFileCache2* GetFileCache()
{
    return g_fileCache;
}

CFileCache2* OpenFileHandle(const char* resolvedName)
{
    if (!g_fileCache) {
        DebugMessage("The filing system is not initialised; cannot open %s", resolvedName ? resolvedName : "(null)");
        return nullptr;
    }
    // The caller gets the shared handle, not one of its own: it must be closed before another open
    // can succeed, and must not be deleted.
    return g_fileCache->Open(resolvedName) ? g_fileCache : nullptr;
}

uint32_t FileRead(void* dest, uint32_t itemSize, uint32_t count, CFileCache2* handle)
{
    return handle ? handle->Read(dest, itemSize, count) : 0;
}

int FileClose(CFileCache2* handle)
{
    if (handle) handle->Close();
    return 0;
}

uint32_t FileGetSize(CFileCache2* handle)
{
    return handle ? handle->GetSize() : 0;
}
