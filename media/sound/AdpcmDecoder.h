// The block ADPCM of the sound cache: 16-byte blocks of a filter and shift byte and either 30
// four-bit or 15 eight-bit samples, predicted in floating point by one of five filters. Two
// channels alternate block by block. One decoder serves every voice; the state of a stream
// lives in its read cursor.
#pragma once

#include <cstdint>

#include "media/sound/ReadCursor.h"

constexpr int kAdpcmBlockBytes = 16;
constexpr int kAdpcmSamplesPerBlock4Bit = 30;
constexpr int kAdpcmSamplesPerBlock8Bit = 15;

class CAdpcmDecoder {
public:
    // Decodes sampleCount / (samples per block) whole blocks from the cursor's data (never past
    // its end) into destination: consecutive samples, or with interleaved the blocks alternate
    // between the even (A, left) and odd (B, right) slots, A first. Returns the encoded bytes
    // consumed; the cursor's data pointer and histories move on. Modes other than the two
    // ADPCM modes decode nothing.
    int Decode(CReadCursor& cursor, int sampleCount, int16_t* destination, bool interleaved);

    // The prediction coefficients of filter 0 to 4.
    static const float kFilterK1[5];
    static const float kFilterK2[5];
};

// Decoded bytes for a count of encoded bytes, and encoded bytes for a count of decoded ones, in
// the mode (0 for any other mode).
int64_t AdpcmDecodedBytes(int mode, int64_t encodedBytes);
int64_t AdpcmEncodedBytes(int mode, int64_t decodedBytes);

// The decoder all sources share.
CAdpcmDecoder& SharedAdpcmDecoder();
