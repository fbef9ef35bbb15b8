/*
 * Turns an "IMUS" record into a file name and a segment table, then plays the table as a chain.
 * Open picks the next segment from the sound manager's segment index and the music intensity,
 * seeks to it, and sets the cursor's mode and remaining count from the segment's header.
 * GetRemaining turns that count into decoded bytes and Read uses it up. The segment index lives in
 * the sound manager, not in the source or the cursor, so opening again for a rewind is what moves
 * the music on.
 */
#include "media/sound/WaveDataSourceIMus.h"

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "media/sound/AdpcmDecoder.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundCache.h"
#include "media/sound/WaveDataSourcePsfStream.h"

uint8_t CWaveDataSourceIMus::ConvertOldFormat(uint8_t format) {
    // For example 0x60 becomes 0x30: bits 5 and 6 land on 4 and 5. An old bit 4 is dropped, since
    // neither mask lets it through.
    return static_cast<uint8_t>((format & 0x8F) | ((format >> 1) & 0x30));
}

bool CWaveDataSourceIMus::ReadFromSoundCache(CSoundCacheReader& reader) {
    const std::vector<uint8_t>* rest = reader.ReadRest();
    if (!rest) return false;
    const std::vector<uint8_t>& body = *rest;
    ByteReader chunk(body.data(), body.size());
    sampleId = chunk.U32();
    const uint32_t packed = chunk.U32();
    // Bits 0-7 hold the name's length and bits 8-16 the segment count, so 0x030C means a 12-byte
    // name and 3 segments.
    const uint32_t nameLength = packed & 0xFF;
    const uint32_t count = (packed >> 8) & 0x1FF;
    // The length must be proved here, because the name is scanned directly in the body and not
    // through the reader's own checks.
    if (chunk.Failed() || nameLength > chunk.Remaining()) return false;
    // The name carries its terminating zero within its length.
    const uint8_t* name = body.data() + chunk.Position();
    uint32_t end = 0;
    while (end < nameLength && name[end] != 0) ++end;
    if (end == nameLength) {
        DebugMessage("Music %08X: its file name does not end within its length", sampleId);
        return false;
    }
    m_fileName.assign(reinterpret_cast<const char*>(name), end);
    chunk.Skip(nameLength);
    // Segment 0 is where the music enters, so there must be one; every next index must name a
    // segment of the table.
    if (count == 0 || !chunk.CanRead(count, 12)) return false;
    // A segment takes 12 bytes: a 32-bit offset and four 16-bit indices.
    m_segments.resize(count);
    for (MusicSegment& segment : m_segments) {
        segment.offset = chunk.U32();
        for (uint16_t& next : segment.next) {
            next = chunk.U16();
            // Open indexes the table with these values unchecked and relies on this test.
            if (next >= count) {
                DebugMessage("Music %08X: next segment %u of %u segments", sampleId, next, count);
                return false;
            }
        }
    }
    return chunk.Ok();
}

bool CWaveDataSourceIMus::Open(CReadCursor& cursor) {
    cursor.openedPart = 0;
    CSoundManager* manager = g_pSoundManager;
    if (!manager) return false;
    // The index is the manager's and may have been left by music with a longer table; one out of
    // range restarts at segment 0.
    uint32_t current = manager->GetSegmentIndex();
    if (current >= m_segments.size()) current = 0;
    // The intensity is clamped before it becomes an index: a value set just now, not yet kept in
    // range by the intensity's update, may be anything (no number counts as the lowest).
    const float intensity = manager->GetMusicIntensity().Get();
    // An intensity of 2.7 gives 2 and so next[1]; 0.3 gives 1 and 9.0 gives 4.
    const int whole = intensity >= 4.0f ? 4 : intensity >= 1.0f ? static_cast<int>(intensity) : 1;
    const uint32_t index = m_segments[current].next[whole - 1];
    // The index is stored before the file is touched, so an Open that fails further down has still
    // moved the music on.
    manager->SetSegmentIndex(index);

    // A rewind finds the file already open and only seeks in it.
    if (!cursor.file) {
        cursor.file = OpenSoundDataFile(m_fileName, "I-Music");
        if (!cursor.file) {
            DebugMessage("I-Music file %s not found!", m_fileName.c_str());
            return false;
        }
    }
    std::FILE* file = cursor.file;
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long fileSize = std::ftell(file);
    const MusicSegment& segment = m_segments[index];
    if (fileSize < 0 || std::fseek(file, static_cast<long>(segment.offset), SEEK_SET) != 0 ||
        std::fread(m_header, 1, 8, file) != 8) {
        DebugMessage("I-Music file %s: segment %u at %u lies outside the file", m_fileName.c_str(), index,
                     segment.offset);
        return false;
    }
    // The conversion is written back into the header, so the mode below and GetSegmentHeader both
    // see the current layout.
    if ((m_header[3] & 0x0F) == 0) m_header[3] = ConvertOldFormat(m_header[3]);
    cursor.mode = (m_header[3] >> 4) & 7;
    cursor.ClearHistory();
    cursor.unknownFilters = 0;
    cursor.unknownFiltersReported = false;
    const uint64_t dataStart = static_cast<uint64_t>(segment.offset) + 8;
    uint64_t dataBytes = 0;
    // Raw PCM has a 4-byte length after the header, counting the bytes of both channels together.
    if (cursor.mode == kRawPcmMode) {
        uint8_t count[4];
        if (std::fread(count, 1, 4, file) != 4) return false;
        cursor.remaining = static_cast<int64_t>(ByteReader(count, 4).U32());
        dataBytes = 4 + static_cast<uint64_t>(cursor.remaining);
    } else {
        // The low 20 bits count 16-byte blocks per channel: 100 blocks leave 1600 bytes remaining
        // and take 3200 bytes of the file.
        const uint32_t blocks = ByteReader(m_header + 4, 4).U32() & 0xFFFFF;
        cursor.remaining = static_cast<int64_t>(blocks) * 16;
        dataBytes = 2 * static_cast<uint64_t>(cursor.remaining);
    }
    // The sum is made in 64 bits, so a large offset or length cannot wrap round and pass.
    if (dataStart + dataBytes > static_cast<uint64_t>(fileSize)) {
        DebugMessage("I-Music file %s: segment %u needs %llu bytes past the file's end", m_fileName.c_str(), index,
                     static_cast<unsigned long long>(dataStart + dataBytes - static_cast<uint64_t>(fileSize)));
        cursor.remaining = 0;
        return false;
    }
    // Stored one higher than the index, so that 0, set on entry, still means that no segment is
    // open.
    cursor.openedPart = index + 1;
    return true;
}

int64_t CWaveDataSourceIMus::GetRemaining(CReadCursor& cursor) {
    // Raw PCM counts output bytes already; the ADPCM count is for one channel and is doubled after
    // decoding.
    if (cursor.mode == kRawPcmMode) return cursor.remaining > 0 ? cursor.remaining : 0;
    const int64_t decoded = 2 * AdpcmDecodedBytes(cursor.mode, cursor.remaining);
    return decoded > 0 ? decoded : 0;
}

bool CWaveDataSourceIMus::Read(CReadCursor& cursor, void* destination, int64_t bytes) {
    if (cursor.mode == kRawPcmMode) {
        if (!cursor.file || !destination || bytes < 0) return false;
        if (std::fread(destination, 1, static_cast<size_t>(bytes), cursor.file) != static_cast<size_t>(bytes)) {
            return false;
        }
        cursor.remaining -= bytes;
        return true;
    }
    const bool ok = ReadInterleavedAdpcm(cursor, static_cast<int16_t*>(destination), bytes);
    ReportUnknownFilters(cursor, sampleId);
    return ok;
}

void CWaveDataSourceIMus::Close(CReadCursor& cursor) { CloseCursorFile(cursor); }
