// The sound cache reader: a ".sch" file of tagged chunks ("IMUS", "PFST", "PFSM", "BANK",
// "EOF"), read from disk. It tracks the file's byte total and what is left of the current
// chunk, so that no read crosses either.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFileCache2;

constexpr uint32_t kSoundCacheMagic = 0x00484353;  // "SCH" and a zero byte

constexpr uint32_t SoundChunkTag(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
constexpr uint32_t kChunkIMUS = SoundChunkTag('I', 'M', 'U', 'S');
constexpr uint32_t kChunkPFST = SoundChunkTag('P', 'F', 'S', 'T');
constexpr uint32_t kChunkPFSM = SoundChunkTag('P', 'F', 'S', 'M');
constexpr uint32_t kChunkBANK = SoundChunkTag('B', 'A', 'N', 'K');
constexpr uint32_t kChunkEOF = SoundChunkTag('E', 'O', 'F', '\0');

// A tag as printable text ("PFSM", or hex when it is not).
std::string SoundChunkTagText(uint32_t tag);

class CSoundCacheReader {
public:
    CSoundCacheReader() = default;
    CSoundCacheReader(const CSoundCacheReader&) = delete;
    CSoundCacheReader& operator=(const CSoundCacheReader&) = delete;
    ~CSoundCacheReader();

    // Opens the file through the filing system and checks its magic; the byte total is the
    // header's count, cut to what the file holds. False (file closed) otherwise.
    bool Open(const char* name);
    // Skips what is left of the current chunk and reads the next header: the tag, or "EOF"
    // when the total is used up or a header cannot be read.
    uint32_t NextChunk();
    // Reads exactly bytes bytes of the current chunk; false (nothing read) when the chunk or
    // the file has fewer left.
    bool Read(void* destination, uint32_t bytes);
    // Reads the rest of the current chunk into the reader's own buffer, kept from chunk to chunk
    // so that a cache's many small chunks allocate nothing; good until the next read. Null when
    // the file holds less than the chunk says.
    const std::vector<uint8_t>* ReadRest();
    void Close();

    bool IsOpen() const { return m_file != nullptr; }
    const std::string& GetName() const { return m_name; }
    // Where the current chunk's header stands in the file.
    uint64_t GetChunkOffset() const { return m_chunkOffset; }
    uint32_t GetChunkSize() const { return m_chunkSize; }

private:
    CFileCache2* m_file = nullptr;
    std::string m_name;
    uint64_t m_fileLeft = 0;
    uint64_t m_chunkLeft = 0;
    uint64_t m_position = 0;
    uint64_t m_chunkOffset = 0;
    uint32_t m_chunkSize = 0;
    std::vector<uint8_t> m_rest;
};
