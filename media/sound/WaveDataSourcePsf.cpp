/*
 * Keeps a mono ADPCM sample in memory and decodes it on demand. ReadFromSoundCache copies the
 * encoded bytes out of the record, Open points a cursor at them with a fresh decoding state, and
 * Read takes what the shared decoder used off the remaining count. Cursors point into m_data, so
 * the source must outlive them and must not be loaded again while one is in use.
 */
#include "media/sound/WaveDataSourcePsf.h"

#include "Core/ByteStream.h"
#include "media/sound/AdpcmDecoder.h"
#include "media/sound/SoundCache.h"

int SoundFormatMode(uint8_t format) { return format == 4 ? kAdpcmMode4Bit : kAdpcmMode8Bit; }

bool CWaveDataSourcePsf::ReadFromSoundCache(CSoundCacheReader& reader) {
    const std::vector<uint8_t>* rest = reader.ReadRest();
    if (!rest) return false;
    const std::vector<uint8_t>& body = *rest;
    ByteReader chunk(body.data(), body.size());
    sampleId = chunk.U32();
    const uint32_t length = chunk.U32();
    const uint32_t rateAndFormat = chunk.U32();
    if (chunk.Failed() || length > chunk.Remaining()) return false;
    // The low 16 bits are the rate and the next 8 the format: 0x0004AC44 is 44100 Hz in format 4.
    sampleRate = rateAndFormat & 0xFFFF;
    m_format = static_cast<uint8_t>((rateAndFormat >> 16) & 0xFF);
    m_data.assign(body.begin() + static_cast<long>(chunk.Position()),
                  body.begin() + static_cast<long>(chunk.Position() + length));
    return true;
}

bool CWaveDataSourcePsf::Open(CReadCursor& cursor) {
    cursor.remaining = static_cast<int64_t>(m_data.size());
    cursor.data = m_data.data();
    cursor.dataEnd = m_data.data() + m_data.size();
    cursor.ClearHistory();
    cursor.mode = SoundFormatMode(m_format);
    cursor.openedPart = 1;
    cursor.unknownFilters = 0;
    cursor.unknownFiltersReported = false;
    return true;
}

int64_t CWaveDataSourcePsf::GetRemaining(CReadCursor& cursor) {
    const int64_t decoded = AdpcmDecodedBytes(cursor.mode, cursor.remaining);
    return decoded > 0 ? decoded : 0;
}

bool CWaveDataSourcePsf::Read(CReadCursor& cursor, void* destination, int64_t bytes) {
    // An empty request succeeds even without a destination, so this test comes before the null
    // check.
    if (bytes <= 0) return true;
    // The decoder counts 16-bit samples in an int, so half the byte count has to fit one.
    if (!destination || bytes / 2 > INT32_MAX) return false;
    const int used = SharedAdpcmDecoder().Decode(cursor, static_cast<int>(bytes / 2),
                                                 static_cast<int16_t*>(destination), false);
    cursor.remaining -= used;
    ReportUnknownFilters(cursor, sampleId);
    return true;
}
