/*
 * Streams two-channel ADPCM from disk, decoding it piece by piece. ReadFromSoundCache keeps just
 * the file's name, length and format; Open gives the cursor its file and seeks past the header;
 * Read goes through ReadInterleavedAdpcm, which interactive music uses too. The work buffer there
 * is static, so two reads must not run at the same time.
 */
#include "media/sound/WaveDataSourcePsfStream.h"

#include "Core/ByteStream.h"
#include "media/sound/AdpcmDecoder.h"
#include "media/sound/SoundCache.h"
#include "media/sound/WaveDataSourcePsf.h"

bool ReadInterleavedAdpcm(CReadCursor& cursor, int16_t* destination, int64_t bytes) {
    static uint8_t work[kStreamWorkBytes];
    if (!cursor.file || !destination) return false;
    while (bytes > 0) {
        const int64_t piece = bytes < kStreamPieceBytes ? bytes : kStreamPieceBytes;
        const int64_t encoded = AdpcmEncodedBytes(cursor.mode, piece);
        // A piece too small to need encoded bytes ends the read as a success, with the rest of the
        // destination untouched; a negative or oversized count fails.
        if (encoded <= 0 || encoded > kStreamWorkBytes) return encoded == 0;
        if (std::fread(work, 1, static_cast<size_t>(encoded), cursor.file) != static_cast<size_t>(encoded)) {
            return false;
        }
        cursor.data = work;
        cursor.dataEnd = work + encoded;
        const int used = SharedAdpcmDecoder().Decode(cursor, static_cast<int>(piece / 2), destination, true);
        // The decoder reports bytes of both channels while remaining counts one: 3200 used takes
        // off 1600.
        cursor.remaining -= used / 2;
        // The next read of any stream overwrites the work buffer, so the cursor must not keep
        // pointing into it.
        cursor.data = nullptr;
        cursor.dataEnd = nullptr;
        destination += piece / 2;
        bytes -= piece;
    }
    return true;
}

bool CWaveDataSourcePsfStream::ReadFromSoundCache(CSoundCacheReader& reader) {
    const std::vector<uint8_t>* rest = reader.ReadRest();
    if (!rest) return false;
    const std::vector<uint8_t>& body = *rest;
    ByteReader chunk(body.data(), body.size());
    sampleId = chunk.U32();
    m_dataLength = chunk.U32();
    const uint32_t packed = chunk.U32();
    // The packed word holds the rate in bits 0-15, the format in bits 16-23 and the name's length
    // in the top 8 bits.
    sampleRate = packed & 0xFFFF;
    m_format = static_cast<uint8_t>((packed >> 16) & 0xFF);
    const uint32_t nameLength = packed >> 24;
    m_fileName = chunk.FixedString(nameLength);
    return chunk.Ok();
}

bool CWaveDataSourcePsfStream::Open(CReadCursor& cursor) {
    // A rewind keeps the open file; the seek below takes it back to the first block.
    if (!cursor.file) {
        cursor.file = OpenSoundDataFile(m_fileName, "Streamed sound");
        if (!cursor.file) return false;
    }
    if (std::fseek(cursor.file, 8, SEEK_SET) != 0) return false;
    cursor.remaining = m_dataLength;
    cursor.ClearHistory();
    cursor.mode = SoundFormatMode(m_format);
    cursor.openedPart = 1;
    cursor.unknownFilters = 0;
    cursor.unknownFiltersReported = false;
    return true;
}

int64_t CWaveDataSourcePsfStream::GetRemaining(CReadCursor& cursor) {
    // The count is for one channel, so the decoded size is doubled.
    const int64_t decoded = 2 * AdpcmDecodedBytes(cursor.mode, cursor.remaining);
    return decoded > 0 ? decoded : 0;
}

bool CWaveDataSourcePsfStream::Read(CReadCursor& cursor, void* destination, int64_t bytes) {
    const bool ok = ReadInterleavedAdpcm(cursor, static_cast<int16_t*>(destination), bytes);
    ReportUnknownFilters(cursor, sampleId);
    return ok;
}

void CWaveDataSourcePsfStream::Close(CReadCursor& cursor) { CloseCursorFile(cursor); }
