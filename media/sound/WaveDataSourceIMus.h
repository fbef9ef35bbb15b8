// Interactive music ("IMUS" chunk): a music file of segments, each block ADPCM or raw PCM in
// two channels. When a segment's data runs out the voice rewinds the source, and the segment
// that follows is the current one's next index for the whole part of the music intensity.
#pragma once

#include <string>
#include <vector>

#include "media/sound/WaveDataSource.h"

constexpr uint32_t kMusicMaxSegments = 511;

struct MusicSegment {
    uint32_t offset = 0;
    uint16_t next[4] = {0, 0, 0, 0};  // for intensity 1, 2, 3 and 4
};

class CWaveDataSourceIMus : public CWaveDataSource {
public:
    CWaveDataSourceIMus() { sampleRate = 44100; }

    bool ReadFromSoundCache(CSoundCacheReader& reader) override;
    int64_t GetRemaining(CReadCursor& cursor) override;
    bool Read(CReadCursor& cursor, void* destination, int64_t bytes) override;
    bool Open(CReadCursor& cursor) override;
    bool DecodesOnRead() const override { return true; }
    void Close(CReadCursor& cursor) override;

    const std::string& GetFileName() const { return m_fileName; }
    const std::vector<MusicSegment>& GetSegments() const { return m_segments; }
    // The header of the segment being played, byte 3 in the current layout.
    const uint8_t* GetSegmentHeader() const { return m_header; }

    // The older layout kept the mode in bits 5-6 of byte 3: they move to bits 4-5, bits 0-3 and
    // 7 stay and bit 6 is cleared. Used when the low four bits are all 0.
    static uint8_t ConvertOldFormat(uint8_t format);

private:
    std::string m_fileName;
    std::vector<MusicSegment> m_segments;
    uint8_t m_header[8] = {};
};
