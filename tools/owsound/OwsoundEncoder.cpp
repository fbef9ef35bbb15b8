/*
 * Turns 16-bit samples into 16-byte blocks, each a header byte and 15 bytes of codes. The two
 * public functions pad the samples to whole blocks and walk through them; EncodeBlock searches for
 * the best parameters, and Try plays the decoder for one candidate. EncoderHistory carries the
 * last two decoded values from block to block, so the blocks of a channel must be encoded in order
 * and each channel needs a history of its own.
 */
#include "OwsoundEncoder.h"

#include <cmath>
#include <limits>

namespace owsound {

namespace encoder {

// The five prediction filters (table value / 64) of the format.
const float kK1[5] = {0.0f, 60.0f / 64.0f, 115.0f / 64.0f, 98.0f / 64.0f, 122.0f / 64.0f};
// Filter 0 predicts nothing and filter 1 looks back one value only, as their zero entries show.
const float kK2[5] = {0.0f, 0.0f, -52.0f / 64.0f, -55.0f / 64.0f, -60.0f / 64.0f};

// Clamps before the cast, because converting an out-of-range float to int16_t is undefined.
int16_t Output(float y) {
    const float r = std::round(y);
    if (r > 32767.0f) return 32767;
    if (r < -32768.0f) return -32768;
    return static_cast<int16_t>(r);
}

// The codes array is sized for a 4-bit block; an 8-bit block fills only the first 15.
struct Trial {
    double error = 0.0;
    int codes[30] = {};
    EncoderHistory history;
};

// Quantises one block with one filter and shift, predicting exactly as the decoder will.
Trial Try(const int16_t* target, int count, bool eightBit, int filter, int shift, EncoderHistory history) {
    Trial trial;
    const float scale = 1.0f / static_cast<float>(1 << shift);
    const int lowest = eightBit ? -128 : -8;
    const int highest = eightBit ? 127 : 7;
    // A code sits at the top of a 16-bit word and is then scaled down by the shift. With 4-bit
    // codes and shift 10, a target of 12 over a prediction of 0 wants 12 * 1024 / 4096 = 3, and
    // decodes as (3 << 12) / 1024 = 12.
    const int bits = eightBit ? 8 : 12;
    for (int i = 0; i < count; ++i) {
        const float prediction = kK1[filter] * history.y1 + kK2[filter] * history.y2;
        const double wanted = (static_cast<double>(target[i]) - prediction) * (1 << shift) / (1 << bits);
        long code = std::lround(wanted);
        if (code < lowest) code = lowest;
        if (code > highest) code = highest;
        const int16_t x = static_cast<int16_t>(static_cast<uint16_t>(code << bits));
        const float y = static_cast<float>(x) * scale + kK1[filter] * history.y1 + kK2[filter] * history.y2;
        const double diff = static_cast<double>(target[i]) - Output(y);
        trial.error += diff * diff;
        trial.codes[i] = static_cast<int>(code);
        history.y2 = history.y1;
        // The history keeps the unrounded, unclamped value, while the error is measured on the
        // rounded output.
        history.y1 = y;
        // A history far outside the sample range would ring on into later blocks.
        if (std::fabs(y) > 40000.0f) trial.error += 1e12;
    }
    trial.history = history;
    return trial;
}

void EncodeBlock(const int16_t* target, bool eightBit, EncoderHistory& history, std::vector<uint8_t>& out) {
    const int count = eightBit ? 15 : 30;
    Trial best;
    best.error = std::numeric_limits<double>::max();
    int bestFilter = 0, bestShift = 0;
    for (int filter = 0; filter < 5; ++filter) {
        // At the largest shift one code step equals one sample step.
        for (int shift = 0; shift <= (eightBit ? 8 : 12); ++shift) {
            const Trial trial = Try(target, count, eightBit, filter, shift, history);
            // On a tie the earlier pair stays, so silence after a zero history gets filter 0 and
            // shift 0.
            if (trial.error < best.error) {
                best = trial;
                bestFilter = filter;
                bestShift = shift;
            }
        }
    }
    // The next block must predict from what this block decodes to, so only the winner's history is
    // passed on.
    history = best.history;
    out.push_back(static_cast<uint8_t>(bestFilter << 4 | bestShift));
    if (eightBit) {
        for (int i = 0; i < 15; ++i) out.push_back(static_cast<uint8_t>(best.codes[i] & 0xFF));
    } else {
        for (int i = 0; i < 15; ++i) {
            // The earlier sample takes the low half: codes 3 and -2 give 0xE3.
            out.push_back(static_cast<uint8_t>((best.codes[2 * i] & 0xF) | (best.codes[2 * i + 1] & 0xF) << 4));
        }
    }
}

std::vector<int16_t> Padded(const std::vector<int16_t>& samples, size_t perBlock) {
    std::vector<int16_t> padded = samples;
    // Rounds up to whole blocks: 31 samples become 60 at 30 a block, and no samples stay none.
    padded.resize((samples.size() + perBlock - 1) / perBlock * perBlock, 0);
    return padded;
}

}  // namespace encoder

std::vector<uint8_t> EncodeMono(const std::vector<int16_t>& samples, bool eightBit) {
    const size_t perBlock = eightBit ? 15 : 30;
    const std::vector<int16_t> padded = encoder::Padded(samples, perBlock);
    std::vector<uint8_t> out;
    EncoderHistory history;
    for (size_t i = 0; i < padded.size(); i += perBlock) encoder::EncodeBlock(&padded[i], eightBit, history, out);
    return out;
}

std::vector<uint8_t> EncodeStereo(const std::vector<int16_t>& left, const std::vector<int16_t>& right, bool eightBit) {
    const size_t perBlock = eightBit ? 15 : 30;
    const std::vector<int16_t> l = encoder::Padded(left, perBlock);
    std::vector<int16_t> r = encoder::Padded(right, perBlock);
    // The right channel is cut or zero-filled to the left one's length, which keeps &r[i] in
    // range.
    r.resize(l.size(), 0);
    std::vector<uint8_t> out;
    EncoderHistory leftHistory, rightHistory;
    for (size_t i = 0; i < l.size(); i += perBlock) {
        encoder::EncodeBlock(&l[i], eightBit, leftHistory, out);
        encoder::EncodeBlock(&r[i], eightBit, rightHistory, out);
    }
    return out;
}

}  // namespace owsound
