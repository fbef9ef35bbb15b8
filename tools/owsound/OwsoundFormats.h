// owsound's writers of the sound formats, from their tables: ".sch" caches with their chunks,
// ".sbk" banks, streamed files and interactive-music files. They share nothing with the game's
// readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace owsound {

struct BankEntry {
    uint32_t sampleId = 0;
    std::string sampleName;
    float volume = 1.0f;
    float pitch = 0.0f;
    float weight = 1.0f;
};

struct BankEvent {
    uint16_t id = 0;
    std::vector<BankEntry> entries;
};

struct CacheChunk {
    uint32_t tag = 0;
    std::vector<uint8_t> body;
};

struct MusicSegmentOut {
    std::vector<uint8_t> data;  // the segment as it stands in the music file, header included
    uint16_t next[4] = {0, 0, 0, 0};
};

uint32_t Tag(const char* text);

// "PFSM": level, id, encoded length, rate | format << 16, data.
CacheChunk InMemoryChunk(int32_t level, uint32_t id, uint16_t rate, uint8_t format, const std::vector<uint8_t>& data);
// "PFST": level, id, length per channel, rate | format << 16 | name length << 24, name (with 0).
CacheChunk StreamChunk(int32_t level, uint32_t id, uint32_t lengthPerChannel, uint16_t rate, uint8_t format,
                       const std::string& fileName);
// "IMUS": id, name length | segment count << 8, name (with 0), {offset, next x 4} per segment.
CacheChunk MusicChunk(uint32_t id, const std::string& fileName, const std::vector<uint32_t>& offsets,
                      const std::vector<MusicSegmentOut>& segments);
// "BANK": key, lowest and highest id, count, 2 spare bytes, the ids, then per event its entries.
CacheChunk BankChunk(uint32_t key, const std::vector<BankEvent>& events);
// The whole cache with its header and a closing "EOF" chunk.
std::vector<uint8_t> CacheFile(const std::vector<CacheChunk>& chunks);
// ".sbk": entry size 16, the sample names, the events.
std::vector<uint8_t> BankFile(const std::vector<BankEvent>& events);
// A streamed file: 8 header bytes ("PSTR" and the length per channel), then the blocks.
std::vector<uint8_t> StreamFile(const std::vector<uint8_t>& blocks, uint32_t lengthPerChannel);
// One music segment: header (format byte at 3, block count at 4-7) and its ADPCM blocks, or
// the raw-PCM header, byte count and interleaved samples.
MusicSegmentOut AdpcmSegment(const std::vector<uint8_t>& blocks, bool eightBit);
MusicSegmentOut RawPcmSegment(const std::vector<int16_t>& interleaved);
// A 16-bit PCM WAV file.
std::vector<uint8_t> WavFile(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate);

}  // namespace owsound
