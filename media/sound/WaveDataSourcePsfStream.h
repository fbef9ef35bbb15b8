// A sample streamed from a file on disk ("PFST" chunk): two channels of block ADPCM stored as
// alternating left and right blocks after an 8-byte header. Pieces of at most 176400 decoded
// bytes pass through one work buffer that all streams share.
#pragma once

#include <string>

#include "media/sound/WaveDataSource.h"

constexpr int64_t kStreamPieceBytes = 176400;
constexpr int64_t kStreamWorkBytes = 94080;

class CWaveDataSourcePsfStream : public CWaveDataSource {
public:
    bool ReadFromSoundCache(CSoundCacheReader& reader) override;
    int64_t GetRemaining(CReadCursor& cursor) override;
    bool Read(CReadCursor& cursor, void* destination, int64_t bytes) override;
    bool Open(CReadCursor& cursor) override;
    bool DecodesOnRead() const override { return true; }
    void Close(CReadCursor& cursor) override;

    const std::string& GetFileName() const { return m_fileName; }
    uint32_t GetDataLength() const { return m_dataLength; }
    uint8_t GetFormat() const { return m_format; }

private:
    uint32_t m_dataLength = 0;  // per channel, encoded bytes
    uint8_t m_format = 4;
    std::string m_fileName;
};

// Reads two-channel ADPCM from the cursor's file into the destination in pieces through the
// shared work buffer; remaining falls by half the encoded bytes used. False on a short read.
bool ReadInterleavedAdpcm(CReadCursor& cursor, int16_t* destination, int64_t bytes);
