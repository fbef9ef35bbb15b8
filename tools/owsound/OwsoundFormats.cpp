/*
 * Builds each format in memory with a ByteWriter and returns the bytes; nothing here touches the
 * disk. The chunk functions return a tag with a body, and CacheFile later puts tag and size in
 * front of each body, so a chunk's body never holds its own size. Music segments are built on
 * their own, and the caller supplies the offsets at which they will stand in the music file.
 * Counts and lengths are narrowed to their field widths without a check, so callers must keep
 * within them.
 */
#include "OwsoundFormats.h"

#include "Core/ByteStream.h"

namespace owsound {

// The first character lands in the lowest byte: "BANK" gives 0x4B4E4142. A shorter text leaves the
// upper bytes zero, so "EOF" gives 0x00464F45.
uint32_t Tag(const char* text) {
    uint32_t tag = 0;
    for (int i = 0; i < 4 && text[i]; ++i) tag |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
    return tag;
}

CacheChunk InMemoryChunk(int32_t level, uint32_t id, uint16_t rate, uint8_t format, const std::vector<uint8_t>& data) {
    ByteWriter out;
    out.I32(level);
    out.U32(id);
    out.U32(static_cast<uint32_t>(data.size()));
    // The rate fills the low 16 bits and the format the 8 above: rate 22050 (0x5622) with format 2
    // gives 0x00025622.
    out.U32(rate | static_cast<uint32_t>(format) << 16);
    out.Bytes(data.data(), data.size());
    return {Tag("PFSM"), out.Buffer()};
}

CacheChunk StreamChunk(int32_t level, uint32_t id, uint32_t lengthPerChannel, uint16_t rate, uint8_t format,
                       const std::string& fileName) {
    ByteWriter out;
    out.I32(level);
    out.U32(id);
    out.U32(lengthPerChannel);
    // The length counts the closing zero and has only the top 8 bits of the packed word, so a name
    // may have at most 254 characters.
    const uint32_t nameLength = static_cast<uint32_t>(fileName.size() + 1);
    out.U32(rate | static_cast<uint32_t>(format) << 16 | nameLength << 24);
    out.CString(fileName);
    return {Tag("PFST"), out.Buffer()};
}

CacheChunk MusicChunk(uint32_t id, const std::string& fileName, const std::vector<uint32_t>& offsets,
                      const std::vector<MusicSegmentOut>& segments) {
    ByteWriter out;
    out.U32(id);
    // The name length has the low 8 bits here, and the segment count starts right above it.
    out.U32(static_cast<uint32_t>(fileName.size() + 1) | static_cast<uint32_t>(segments.size()) << 8);
    out.CString(fileName);
    for (size_t i = 0; i < segments.size(); ++i) {
        // offsets must hold at least one value per segment, in the same order.
        out.U32(offsets[i]);
        for (uint16_t next : segments[i].next) out.U16(next);
    }
    return {Tag("IMUS"), out.Buffer()};
}

namespace formats {

void Entry(ByteWriter& out, const BankEntry& entry) {
    out.U32(entry.sampleId);
    out.F32(entry.volume);
    out.F32(entry.pitch);
    out.F32(entry.weight);
}

}  // namespace formats

CacheChunk BankChunk(uint32_t key, const std::vector<BankEvent>& events) {
    // The bounds start crossed so that the first event sets both; without events they stay 65535
    // and 0.
    uint16_t lowest = 65535, highest = 0;
    for (const BankEvent& event : events) {
        if (event.id < lowest) lowest = event.id;
        if (event.id > highest) highest = event.id;
    }
    ByteWriter out;
    out.U32(key);
    out.U16(lowest);
    out.U16(highest);
    out.U16(static_cast<uint16_t>(events.size()));
    out.Zeros(2);
    // The ids stand together ahead of the entries, and both loops run in the same order, so the
    // position of an id is what ties it to its entries.
    for (const BankEvent& event : events) out.U16(event.id);
    for (const BankEvent& event : events) {
        out.U16(static_cast<uint16_t>(event.entries.size()));
        for (const BankEntry& entry : event.entries) formats::Entry(out, entry);
    }
    return {Tag("BANK"), out.Buffer()};
}

std::vector<uint8_t> CacheFile(const std::vector<CacheChunk>& chunks) {
    ByteWriter body;
    for (const CacheChunk& chunk : chunks) {
        body.U32(chunk.tag);
        body.U32(static_cast<uint32_t>(chunk.body.size()));
        body.Bytes(chunk.body.data(), chunk.body.size());
    }
    body.U32(Tag("EOF"));
    body.U32(0);
    ByteWriter out;
    out.U32(0x00484353);
    // The size covers the chunks and the closing "EOF" chunk, but not these 8 header bytes; a
    // cache without chunks says 8.
    out.U32(static_cast<uint32_t>(body.Position()));
    out.Bytes(body.Buffer().data(), body.Buffer().size());
    return out.Buffer();
}

std::vector<uint8_t> BankFile(const std::vector<BankEvent>& events) {
    // The names, each sample once, in the order first met.
    std::vector<const BankEntry*> named;
    for (const BankEvent& event : events) {
        for (const BankEntry& entry : event.entries) {
            bool seen = false;
            for (const BankEntry* other : named) seen = seen || other->sampleId == entry.sampleId;
            // The pointers refer into events, which does not change during the call. Sameness goes
            // by id alone, so the first name met for an id is the one written.
            if (!seen) named.push_back(&entry);
        }
    }
    ByteWriter out;
    out.U16(16);
    out.U32(static_cast<uint32_t>(named.size()));
    for (const BankEntry* entry : named) {
        out.U32(entry->sampleId);
        out.U32(static_cast<uint32_t>(entry->sampleName.size()));
        out.Bytes(entry->sampleName.data(), entry->sampleName.size());
    }
    out.U16(static_cast<uint16_t>(events.size()));
    for (const BankEvent& event : events) {
        out.U16(event.id);
        out.U16(static_cast<uint16_t>(event.entries.size()));
        for (const BankEntry& entry : event.entries) formats::Entry(out, entry);
    }
    return out.Buffer();
}

std::vector<uint8_t> StreamFile(const std::vector<uint8_t>& blocks, uint32_t lengthPerChannel) {
    ByteWriter out;
    out.Bytes("PSTR", 4);
    out.U32(lengthPerChannel);
    out.Bytes(blocks.data(), blocks.size());
    return out.Buffer();
}

MusicSegmentOut AdpcmSegment(const std::vector<uint8_t>& blocks, bool eightBit) {
    ByteWriter out;
    // Three bytes of padding put the format byte at offset 3: 0x11 for 8-bit blocks, 0x01 for
    // 4-bit.
    out.Zeros(3);
    out.U8(static_cast<uint8_t>((eightBit ? 1 : 0) << 4 | 1));  // mode, layout marker 1
    // Divides by 32 because a left and a right block of 16 bytes go together: 320 bytes are 10
    // blocks per channel.
    out.U32(static_cast<uint32_t>(blocks.size() / 32) & 0xFFFFF);  // blocks per channel
    out.Bytes(blocks.data(), blocks.size());
    return {out.Buffer(), {0, 0, 0, 0}};
}

MusicSegmentOut RawPcmSegment(const std::vector<int16_t>& interleaved) {
    ByteWriter out;
    out.Zeros(3);
    out.U8(3 << 4 | 1);
    out.U32(0);
    out.U32(static_cast<uint32_t>(interleaved.size() * 2));
    for (int16_t sample : interleaved) out.I16(sample);
    return {out.Buffer(), {0, 0, 0, 0}};
}

std::vector<uint8_t> WavFile(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate) {
    ByteWriter out;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.Bytes("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header; 36 is 4 for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header.
    out.U32(36 + dataBytes);
    out.Bytes("WAVE", 4);
    out.Bytes("fmt ", 4);
    out.U32(16);
    out.U16(1);
    out.U16(channels);
    out.U32(rate);
    // Bytes per second: 22050 Hz in stereo is 22050 * 2 * 2 = 88200.
    out.U32(rate * channels * 2u);
    out.U16(static_cast<uint16_t>(channels * 2));
    out.U16(16);
    out.Bytes("data", 4);
    out.U32(dataBytes);
    for (int16_t sample : samples) out.I16(sample);
    return out.Buffer();
}

}  // namespace owsound
