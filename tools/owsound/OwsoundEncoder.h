// owsound's block ADPCM encoder: for each 16-byte block it tries every filter and shift, quantises
// the samples against the decoder's own floating-point prediction, and keeps the pair with the
// smallest error. Two channels are written as alternating left and right blocks.
#pragma once

#include <cstdint>
#include <vector>

namespace owsound {

struct EncoderHistory {
    float y1 = 0.0f;
    float y2 = 0.0f;
};

// 4-bit (30 samples a block) or 8-bit (15 samples a block); the last block is padded with zeros.
std::vector<uint8_t> EncodeMono(const std::vector<int16_t>& samples, bool eightBit);
// Alternating blocks of the left and right channels (both of the same length).
std::vector<uint8_t> EncodeStereo(const std::vector<int16_t>& left, const std::vector<int16_t>& right, bool eightBit);

}  // namespace owsound
