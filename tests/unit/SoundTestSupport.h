// Helpers of the sound tests: a wave source of raw 16-bit data of a given length, and a record of
// the environment-sound section as a level's file writes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Core/Vector.h"
#include "media/sound/WaveDataSource.h"

namespace soundtest {

constexpr uint8_t kToneByte = 0x5A;

// Raw 16-bit data of a given length; it counts opens (a rewind is an open) and can refuse them.
class ToneSource : public CWaveDataSource {
public:
    ToneSource(uint32_t id, uint32_t rate, int64_t bytes) : m_bytes(bytes) {
        sampleId = id;
        sampleRate = rate;
    }
    bool ReadFromSoundCache(CSoundCacheReader&) override { return false; }
    int64_t GetRemaining(CReadCursor& cursor) override { return cursor.remaining > 0 ? cursor.remaining : 0; }
    bool Read(CReadCursor& cursor, void* destination, int64_t bytes) override {
        if (failReads || bytes > cursor.remaining) return false;
        std::memset(destination, kToneByte, static_cast<size_t>(bytes));
        cursor.remaining -= bytes;
        return true;
    }
    bool Open(CReadCursor& cursor) override {
        ++opens;
        if (opensAllowed >= 0 && opens > opensAllowed) return false;
        cursor.remaining = m_bytes;
        return true;
    }

    int opens = 0;
    int opensAllowed = -1;
    bool failReads = false;

private:
    int64_t m_bytes;
};

inline std::string EnvRecord(const std::string& name, FVEC3 p, int positional, float inner, float outer, int minDelay,
                             int maxDelay, int enabled = 1, float volume = 1.0f) {
    char line[512];
    std::snprintf(line, sizeof line, "snd \"%s\" none %g %g %g %d 0 %g %g %g %d %d %d\n", name.c_str(), p.x, p.y,
                  p.z, positional, inner, outer, volume, minDelay, maxDelay, enabled);
    return line;
}

}  // namespace soundtest
