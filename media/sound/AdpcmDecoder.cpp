#include "media/sound/AdpcmDecoder.h"

#include <cmath>
#include <utility>

const float CAdpcmDecoder::kFilterK1[5] = {0.0f, 60.0f / 64.0f, 115.0f / 64.0f, 98.0f / 64.0f, 122.0f / 64.0f};
const float CAdpcmDecoder::kFilterK2[5] = {0.0f, 0.0f, -52.0f / 64.0f, -55.0f / 64.0f, -60.0f / 64.0f};

namespace adpcm_decoder {

// Halves go away from zero; the history keeps y itself. Worked out on the whole part and the
// exact fraction left (y minus its whole part loses nothing), so the decoding loop keeps it inline
// rather than calling the library's rounding twice a sample; it answers as std::round would for
// every float (checked over all of them), the values that round past the 16-bit range clamped.
inline int16_t RoundAndClamp(float y) {
    if (y >= 32766.5f) return 32767;
    if (y <= -32767.5f) return -32768;
    if (y != y) return static_cast<int16_t>(std::round(y));
    const int whole = static_cast<int>(y);
    const float part = y - static_cast<float>(whole);
    // Without branches: the fraction's side is as good as random sample to sample.
    return static_cast<int16_t>(whole + static_cast<int>(part >= 0.5f) - static_cast<int>(part <= -0.5f));
}

}  // namespace adpcm_decoder

int CAdpcmDecoder::Decode(CReadCursor& cursor, int sampleCount, int16_t* destination, bool interleaved) {
    int samplesPerBlock = 0;
    if (cursor.mode == kAdpcmMode4Bit) {
        samplesPerBlock = kAdpcmSamplesPerBlock4Bit;
    } else if (cursor.mode == kAdpcmMode8Bit) {
        samplesPerBlock = kAdpcmSamplesPerBlock8Bit;
    } else {
        return 0;
    }
    if (sampleCount <= 0 || !destination || !cursor.data || cursor.dataEnd < cursor.data) return 0;
    int blocks = sampleCount / samplesPerBlock;
    const int64_t available = (cursor.dataEnd - cursor.data) / kAdpcmBlockBytes;
    if (blocks > available) blocks = static_cast<int>(available);

    float a1 = cursor.history[0][0], a2 = cursor.history[0][1];
    float b1 = cursor.history[1][0], b2 = cursor.history[1][1];
    const uint8_t* in = cursor.data;
    int16_t x[kAdpcmSamplesPerBlock4Bit];
    for (int block = 0; block < blocks; ++block, in += kAdpcmBlockBytes) {
        int filter = in[0] >> 4;
        const int shift = in[0] & 15;
        if (filter > 4) {
            // Never written by the encoder; read as no prediction and counted for a report.
            ++cursor.unknownFilters;
            filter = 0;
        }
        if (cursor.mode == kAdpcmMode4Bit) {
            for (int i = 0; i < 15; ++i) {
                x[2 * i] = static_cast<int16_t>(static_cast<uint16_t>((in[1 + i] & 0x0F) << 12));
                x[2 * i + 1] = static_cast<int16_t>(static_cast<uint16_t>((in[1 + i] & 0xF0) << 8));
            }
        } else {
            for (int i = 0; i < 15; ++i) x[i] = static_cast<int16_t>(static_cast<uint16_t>(in[1 + i] << 8));
        }
        const float k1 = kFilterK1[filter];
        const float k2 = kFilterK2[filter];
        const float scale = 1.0f / static_cast<float>(1 << shift);
        int16_t* out;
        int step;
        if (interleaved) {
            // Block 2p fills the left slots of frames p*n .. p*n+n-1, block 2p+1 the right ones.
            out = destination + (block / 2) * samplesPerBlock * 2 + (block & 1);
            step = 2;
        } else {
            out = destination + block * samplesPerBlock;
            step = 1;
        }
        for (int i = 0; i < samplesPerBlock; ++i) {
            const float y = static_cast<float>(x[i]) * scale + k1 * a1 + k2 * a2;
            out[i * step] = adpcm_decoder::RoundAndClamp(y);
            a2 = a1;
            a1 = y;
        }
        if (interleaved) {
            // Each channel continues from its own previous block.
            std::swap(a1, b1);
            std::swap(a2, b2);
        }
    }
    cursor.history[0][0] = a1;
    cursor.history[0][1] = a2;
    cursor.history[1][0] = b1;
    cursor.history[1][1] = b2;
    const int consumed = blocks * kAdpcmBlockBytes;
    cursor.data = in;
    return consumed;
}

int64_t AdpcmDecodedBytes(int mode, int64_t encodedBytes) {
    if (mode == kAdpcmMode4Bit) return encodedBytes * 60 / 16;
    if (mode == kAdpcmMode8Bit) return encodedBytes * 30 / 16;
    return 0;
}

int64_t AdpcmEncodedBytes(int mode, int64_t decodedBytes) {
    if (mode == kAdpcmMode4Bit) return decodedBytes * 16 / 60;
    if (mode == kAdpcmMode8Bit) return decodedBytes * 16 / 30;
    return 0;
}

CAdpcmDecoder& SharedAdpcmDecoder() {
    static CAdpcmDecoder decoder;
    return decoder;
}
