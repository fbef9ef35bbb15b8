// The block ADPCM decoder against values worked by hand: the filters, the shift, rounding and
// clamping with an unclamped history, the interleaved slots and the size formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "media/sound/AdpcmDecoder.h"

namespace adpcm_decoder_test {

// A 4-bit block: filter and shift, then 30 nibbles, low nibble of each byte first.
std::vector<uint8_t> Block4(int filter, int shift, const std::vector<int>& nibbles) {
    std::vector<uint8_t> block(16, 0);
    block[0] = static_cast<uint8_t>((filter << 4) | shift);
    for (size_t i = 0; i < nibbles.size() && i < 30; ++i) {
        const uint8_t n = static_cast<uint8_t>(nibbles[i] & 15);
        block[1 + i / 2] |= (i % 2 == 0) ? n : static_cast<uint8_t>(n << 4);
    }
    return block;
}

std::vector<uint8_t> Block8(int filter, int shift, const std::vector<int>& bytes) {
    std::vector<uint8_t> block(16, 0);
    block[0] = static_cast<uint8_t>((filter << 4) | shift);
    for (size_t i = 0; i < bytes.size() && i < 15; ++i) block[1 + i] = static_cast<uint8_t>(bytes[i] & 255);
    return block;
}

std::vector<int16_t> DecodeMono(const std::vector<uint8_t>& data, int mode, int samples, CReadCursor& cursor) {
    cursor.mode = mode;
    cursor.data = data.data();
    cursor.dataEnd = data.data() + data.size();
    std::vector<int16_t> out(static_cast<size_t>(samples), 12345);
    CAdpcmDecoder decoder;
    decoder.Decode(cursor, samples, out.data(), false);
    return out;
}

TEST(AdpcmDecoder, BlocksDecodeToTheWorkedValues) {
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        int mode;
        float historyA[2];
        std::vector<int16_t> expectedFirst;
    };
    const Case cases[] = {
        // Filter 0, shift 12: a nibble reads as itself.
        {"nibbles 7 and 8", Block4(0, 12, {7, 8, 1, 15}), kAdpcmMode4Bit, {0, 0}, {7, -8, 1, -1}},
        // Shift 0: the nibble in the top four bits.
        {"shift 0", Block4(0, 0, {1, 8}), kAdpcmMode4Bit, {0, 0}, {4096, -32768}},
        // Filter 1 decays from an output of 1000: 937.5, 878.9, 823.97, 772.5.
        {"filter 1 decay", Block4(1, 12, {}), kAdpcmMode4Bit, {1000, 0}, {938, 879, 824, 772}},
        // Filter 2 from 100, 50: 1.796875 x 100 - 0.8125 x 50 = 139.0625; then 249.877 - 81.25 = 168.63.
        {"filter 2", Block4(2, 12, {}), kAdpcmMode4Bit, {100, 50}, {139, 169}},
        // 8-bit: the byte in the top eight bits; 0x7F << 8 >> 8 = 127, 0x80 = -128.
        {"8-bit", Block8(0, 8, {0x7F, 0x80, 0x01}), kAdpcmMode8Bit, {0, 0}, {127, -128, 1, 0}},
        // Halves round away from zero: 3 >> 1 = 1.5 -> 2, -3 / 2 -> -2 (nibble 13 = -3).
        {"halves", Block4(0, 13, {3, 13}), kAdpcmMode4Bit, {0, 0}, {2, -2}},
        // Just under and at a half, either side of zero: 8-bit shift 15 reads a byte as n / 128.
        {"63 and 64 / 128", Block8(0, 15, {63, 64, -63 & 255, -64 & 255}), kAdpcmMode8Bit, {0, 0}, {0, 1, 0, -1}},
        // At the ends of the range: 0.9375 x 34944 = 32760, plus a byte over two (shift 9).
        {"32766.5 rounds up to the top", Block8(1, 9, {13}), kAdpcmMode8Bit, {34944, 0}, {32767}},
        {"32765.5 rounds to 32766", Block8(1, 9, {11}), kAdpcmMode8Bit, {34944, 0}, {32766}},
        {"-32767.5 rounds down to the bottom", Block8(1, 9, {-15 & 255}), kAdpcmMode8Bit, {-34944, 0}, {-32768}},
        {"-32767 stays", Block8(1, 9, {-14 & 255}), kAdpcmMode8Bit, {-34944, 0}, {-32767}},
        // Filter numbers above 4 decode as filter 0.
        {"filter 9", Block4(9, 12, {7}), kAdpcmMode4Bit, {1000, 1000}, {7, 0}},
    };
    for (const Case& c : cases) {
        CReadCursor cursor;
        cursor.history[0][0] = c.historyA[0];
        cursor.history[0][1] = c.historyA[1];
        const int samples = c.mode == kAdpcmMode4Bit ? 30 : 15;
        const std::vector<int16_t> out = DecodeMono(c.block, c.mode, samples, cursor);
        for (size_t i = 0; i < c.expectedFirst.size(); ++i) {
            EXPECT_EQ(out[i], c.expectedFirst[i]) << c.what << " sample " << i;
        }
    }
    CReadCursor cursor;
    DecodeMono(Block4(9, 12, {}), kAdpcmMode4Bit, 30, cursor);
    EXPECT_EQ(cursor.unknownFilters, 1u);
}

TEST(AdpcmDecoder, ClampsTheOutputButPredictsFromTheUnclampedValue) {
    // Filter 1 from a history of 40000: the first output 37500 is clamped; the next is predicted
    // from 37500 (35156.25, clamped), then 32958.98 (clamped) and 30899.05 -> 30899. A clamped
    // history would have given 32767 * 0.9375 = 30719 as the second output.
    CReadCursor cursor;
    cursor.history[0][0] = 40000.0f;
    const std::vector<int16_t> out = DecodeMono(Block4(1, 12, {}), kAdpcmMode4Bit, 30, cursor);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], 32767);
    EXPECT_EQ(out[2], 32767);
    EXPECT_EQ(out[3], 30899);
    EXPECT_NEAR(cursor.history[0][0], 40000.0f * std::pow(0.9375f, 30.0f), 0.05f);

    // Below the range too.
    CReadCursor low;
    low.history[0][0] = -40000.0f;
    EXPECT_EQ(DecodeMono(Block4(1, 12, {}), kAdpcmMode4Bit, 30, low)[0], -32768);
}

TEST(AdpcmDecoder, InterleavedBlocksFillTheirSlotsAndKeepEachChannelsHistory) {
    // Four blocks of constant nibbles 1, 2, 3, 4 (filter 0, shift 12) so each slot shows its block.
    std::vector<uint8_t> data;
    for (int b = 1; b <= 4; ++b) {
        const std::vector<uint8_t> block = Block4(0, 12, std::vector<int>(30, b));
        data.insert(data.end(), block.begin(), block.end());
    }
    CReadCursor cursor;
    cursor.mode = kAdpcmMode4Bit;
    cursor.data = data.data();
    cursor.dataEnd = data.data() + data.size();
    std::vector<int16_t> out(120 + 2, -1);
    CAdpcmDecoder decoder;
    EXPECT_EQ(decoder.Decode(cursor, 120, out.data(), true), 64);
    for (int frame = 0; frame < 60; ++frame) {
        EXPECT_EQ(out[frame * 2], frame < 30 ? 1 : 3) << frame;
        EXPECT_EQ(out[frame * 2 + 1], frame < 30 ? 2 : 4) << frame;
    }
    EXPECT_EQ(out[120], -1);  // nothing beyond the 60 frames
    EXPECT_EQ(cursor.data, data.data() + 64);

    // Left outputs 16 (nibble 1, shift 8), right 1792 (nibble 7, shift 4); then both continue
    // with filter 1 and zero nibbles, each from its own channel's last output.
    const std::vector<uint8_t> parts[] = {Block4(0, 8, std::vector<int>(30, 1)), Block4(0, 4, std::vector<int>(30, 7)),
                                          Block4(1, 12, {}), Block4(1, 12, {})};
    std::vector<uint8_t> pair;
    for (const std::vector<uint8_t>& part : parts) pair.insert(pair.end(), part.begin(), part.end());
    CReadCursor stereo;
    stereo.mode = kAdpcmMode4Bit;
    stereo.data = pair.data();
    stereo.dataEnd = pair.data() + pair.size();
    std::vector<int16_t> frames(120, 0);
    decoder.Decode(stereo, 120, frames.data(), true);
    EXPECT_EQ(frames[58], 16);
    EXPECT_EQ(frames[59], 1792);
    EXPECT_EQ(frames[60], 15);    // 16 x 0.9375
    EXPECT_EQ(frames[61], 1680);  // 1792 x 0.9375
}

TEST(AdpcmDecoder, DecodesOnlyWholeBlocksWithinTheData) {
    std::vector<uint8_t> data = Block4(0, 12, std::vector<int>(30, 1));
    const std::vector<uint8_t> second = Block4(0, 12, std::vector<int>(30, 2));
    data.insert(data.end(), second.begin(), second.end());
    struct Case {
        int mode, samples, dataBytes, consumed;
    };
    const Case cases[] = {
        {kAdpcmMode4Bit, 29, 32, 0},   // less than a block: nothing
        {kAdpcmMode4Bit, 59, 32, 16},  // one whole block, the remainder left
        {kAdpcmMode4Bit, 90, 32, 32},  // only two blocks of data
        {kAdpcmMode4Bit, 60, 31, 16},  // the second block is cut short
        {kAdpcmMode8Bit, 29, 32, 16},
        {kRawPcmMode, 60, 32, 0},
        {2, 60, 32, 0},
    };
    for (const Case& c : cases) {
        CReadCursor cursor;
        cursor.mode = c.mode;
        cursor.data = data.data();
        cursor.dataEnd = data.data() + c.dataBytes;
        std::vector<int16_t> out(static_cast<size_t>(c.samples), -7);
        CAdpcmDecoder decoder;
        EXPECT_EQ(decoder.Decode(cursor, c.samples, out.data(), false), c.consumed) << c.mode << " " << c.samples;
        if (c.mode == kAdpcmMode4Bit && c.samples == 59) {
            EXPECT_EQ(out[30], -7);
        }
    }
}

TEST(AdpcmDecoder, SizeFormulas) {
    struct Case {
        int mode;
        int64_t encoded, decoded, encodedForDecoded;
    };
    const Case cases[] = {
        {kAdpcmMode4Bit, 16, 60, 16},  {kAdpcmMode4Bit, 17, 63, 16},   {kAdpcmMode4Bit, 0, 0, 0},
        {kAdpcmMode8Bit, 16, 30, 16},  {kAdpcmMode8Bit, 47040, 88200, 47040},
        {kAdpcmMode4Bit, 47040, 176400, 47040}, {kRawPcmMode, 16, 0, 0},
        // Large streams do not overflow.
        {kAdpcmMode4Bit, 1'000'000'000, 3'750'000'000LL, 1'000'000'000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AdpcmDecodedBytes(c.mode, c.encoded), c.decoded) << c.mode << " " << c.encoded;
        EXPECT_EQ(AdpcmEncodedBytes(c.mode, c.decoded), c.encodedForDecoded) << c.mode << " " << c.decoded;
    }
    EXPECT_EQ(AdpcmEncodedBytes(kAdpcmMode4Bit, 176400), 47040);
    EXPECT_EQ(AdpcmEncodedBytes(kAdpcmMode8Bit, 176400), 94080);
}

}  // namespace adpcm_decoder_test
