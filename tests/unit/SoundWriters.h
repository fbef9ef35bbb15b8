// Writers of the sound formats, written from their tables for the tests: ".sbk" banks, ".sch"
// caches and their chunks, streamed files and interactive-music files. Each can also write
// what the tables forbid, for the hostile cases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/ByteStream.h"

namespace soundtest {

struct Entry {
    uint32_t sampleId;
    float volume = 1.0f;
    float pitch = 0.0f;
    float weight = 1.0f;
};
struct Event {
    uint16_t id;
    std::vector<Entry> entries;
};
struct NamedSample {
    uint32_t id;
    std::string name;
};

inline void WriteEntry(ByteWriter& out, const Entry& entry) {
    out.U32(entry.sampleId);
    out.F32(entry.volume);
    out.F32(entry.pitch);
    out.F32(entry.weight);
}

// ".sbk": entry size, information bank, event count, events.
inline std::vector<uint8_t> SbkFile(const std::vector<NamedSample>& names, const std::vector<Event>& events,
                                    uint16_t entrySize = 16) {
    ByteWriter out;
    out.U16(entrySize);
    out.U32(static_cast<uint32_t>(names.size()));
    for (const NamedSample& sample : names) {
        out.U32(sample.id);
        out.U32(static_cast<uint32_t>(sample.name.size()));
        out.Bytes(sample.name.data(), sample.name.size());
    }
    out.U16(static_cast<uint16_t>(events.size()));
    for (const Event& event : events) {
        out.U16(event.id);
        out.U16(static_cast<uint16_t>(event.entries.size()));
        for (const Entry& entry : event.entries) {
            WriteEntry(out, entry);
            if (entrySize > 16) out.Zeros(entrySize - 16u);
        }
    }
    return out.Buffer();
}

struct Chunk {
    std::string tag;  // four characters ("EOF" gets its zero byte)
    std::vector<uint8_t> body;
    int64_t sizeOverride = -1;  // a lying size
};

// ".sch": magic, the byte count that follows (or a lie), then the chunks.
inline std::vector<uint8_t> SchFile(const std::vector<Chunk>& chunks, int64_t totalOverride = -1) {
    ByteWriter body;
    for (const Chunk& chunk : chunks) {
        char tag[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < 4 && i < chunk.tag.size(); ++i) tag[i] = chunk.tag[i];
        body.Bytes(tag, 4);
        body.U32(chunk.sizeOverride >= 0 ? static_cast<uint32_t>(chunk.sizeOverride)
                                         : static_cast<uint32_t>(chunk.body.size()));
        body.Bytes(chunk.body.data(), chunk.body.size());
    }
    ByteWriter out;
    out.Bytes("SCH", 4);
    out.U32(totalOverride >= 0 ? static_cast<uint32_t>(totalOverride) : static_cast<uint32_t>(body.Position()));
    out.Bytes(body.Buffer().data(), body.Buffer().size());
    return out.Buffer();
}

inline Chunk EofChunk() { return {"EOF", {}}; }

inline Chunk PfsmChunk(int32_t level, uint32_t id, uint16_t rate, uint8_t format, const std::vector<uint8_t>& data) {
    ByteWriter out;
    out.I32(level);
    out.U32(id);
    out.U32(static_cast<uint32_t>(data.size()));
    out.U32(rate | static_cast<uint32_t>(format) << 16);
    out.Bytes(data.data(), data.size());
    return {"PFSM", out.Buffer()};
}

inline Chunk PfstChunk(int32_t level, uint32_t id, uint32_t lengthPerChannel, uint16_t rate, uint8_t format,
                       const std::string& fileName) {
    ByteWriter out;
    out.I32(level);
    out.U32(id);
    out.U32(lengthPerChannel);
    out.U32(rate | static_cast<uint32_t>(format) << 16 | static_cast<uint32_t>(fileName.size()) << 24);
    out.Bytes(fileName.data(), fileName.size());
    return {"PFST", out.Buffer()};
}

struct Segment {
    uint32_t offset;
    uint16_t next[4];
};

// "IMUS": the name is written with its zero unless told not to.
inline Chunk ImusChunk(uint32_t id, const std::string& fileName, const std::vector<Segment>& segments,
                       bool terminate = true, int countOverride = -1) {
    ByteWriter out;
    out.U32(id);
    const uint32_t nameLength = static_cast<uint32_t>(fileName.size() + (terminate ? 1 : 0));
    const uint32_t count = countOverride >= 0 ? static_cast<uint32_t>(countOverride)
                                              : static_cast<uint32_t>(segments.size());
    out.U32(nameLength | count << 8);
    out.Bytes(fileName.data(), fileName.size());
    if (terminate) out.U8(0);
    for (const Segment& segment : segments) {
        out.U32(segment.offset);
        for (uint16_t next : segment.next) out.U16(next);
    }
    return {"IMUS", out.Buffer()};
}

inline Chunk BankChunk(uint32_t key, uint16_t lowest, uint16_t highest, const std::vector<Event>& events) {
    ByteWriter out;
    out.U32(key);
    out.U16(lowest);
    out.U16(highest);
    out.U16(static_cast<uint16_t>(events.size()));
    out.Zeros(2);
    for (const Event& event : events) out.U16(event.id);
    for (const Event& event : events) {
        out.U16(static_cast<uint16_t>(event.entries.size()));
        for (const Entry& entry : event.entries) WriteEntry(out, entry);
    }
    return {"BANK", out.Buffer()};
}

// One ADPCM block of filter 0 whose 4-bit samples all read as `value` x 4096 >> shift.
inline std::vector<uint8_t> ConstantBlock(int nibble, int shift) {
    std::vector<uint8_t> block(16, static_cast<uint8_t>((nibble & 15) | (nibble & 15) << 4));
    block[0] = static_cast<uint8_t>(shift & 15);
    return block;
}

}  // namespace soundtest
