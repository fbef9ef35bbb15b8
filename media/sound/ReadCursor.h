// A voice's read position in a wave data source. Each voice holds one, so several voices can
// play the same source; the ADPCM decoder takes its state from it and writes it back.
#pragma once

#include <cstdint>
#include <cstdio>

// Decoder modes.
constexpr int kAdpcmMode4Bit = 0;
constexpr int kAdpcmMode8Bit = 1;
constexpr int kRawPcmMode = 3;

class CReadCursor {
public:
    // Left in the source; its unit depends on the source kind (encoded bytes, or for raw PCM
    // the bytes themselves).
    int64_t remaining = 0;
    // The open streamed or music file, or none.
    std::FILE* file = nullptr;
    // The next encoded byte, and the end of the encoded bytes it may read up to.
    const uint8_t* data = nullptr;
    const uint8_t* dataEnd = nullptr;
    // The two previous outputs of channel A and of channel B: [channel][0] is the last.
    float history[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    int mode = kAdpcmMode4Bit;
    // Which data the last open put the cursor on (sources with one kind of data say 1, music
    // its segment + 1); 0: not known, so two opens are never taken to give the same data.
    uint32_t openedPart = 0;
    // Blocks met with a filter number above 4 since the cursor was opened, and whether that
    // was reported already.
    uint32_t unknownFilters = 0;
    bool unknownFiltersReported = false;

    void ClearHistory() {
        history[0][0] = history[0][1] = history[1][0] = history[1][1] = 0.0f;
    }
};
