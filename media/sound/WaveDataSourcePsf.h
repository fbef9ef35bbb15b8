// An in-memory sample ("PFSM" chunk): mono block ADPCM, decoded straight from its data.
#pragma once

#include <vector>

#include "media/sound/WaveDataSource.h"

class CWaveDataSourcePsf : public CWaveDataSource {
public:
    bool ReadFromSoundCache(CSoundCacheReader& reader) override;
    int64_t GetRemaining(CReadCursor& cursor) override;
    bool Read(CReadCursor& cursor, void* destination, int64_t bytes) override;
    bool Open(CReadCursor& cursor) override;
    bool DecodesOnRead() const override { return true; }

    uint8_t GetFormat() const { return m_format; }
    uint32_t GetDataLength() const { return static_cast<uint32_t>(m_data.size()); }

private:
    uint8_t m_format = 4;
    std::vector<uint8_t> m_data;
};

// The decoder mode of a "PFSM" or "PFST" format byte: 4 is 4-bit, anything else 8-bit.
int SoundFormatMode(uint8_t format);
