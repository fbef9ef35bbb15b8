// The block ADPCM decoder on any bytes: the mode, the interleaving and the sample count come
// from the input's front, the encoded data is the rest; then the size formulas on the result.
#include "FuzzSupport.h"

#include "media/sound/AdpcmDecoder.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const uint8_t steer = input.Byte();
    const int mode = steer & 3;
    const bool interleaved = (steer & 4) != 0;
    // Counts reach a few blocks past the data (the decoder must stop at its end) and no further,
    // so that a run does not spend its time clearing a large output.
    const size_t dataBlocks = input.RestSize() > 4 ? (input.RestSize() - 4) / 16 : 0;
    const int sampleCount = static_cast<int>(input.U32() % ((dataBlocks + 4) * 30 * 2));

    CReadCursor cursor;
    cursor.mode = mode;
    cursor.data = input.Rest();
    cursor.dataEnd = input.Rest() + input.RestSize();
    cursor.remaining = static_cast<int64_t>(input.RestSize());
    AdpcmDecodedBytes(cursor.mode, cursor.remaining);
    AdpcmEncodedBytes(cursor.mode, sampleCount * 2);
    // Room for what the count asks, both channels' slots included.
    std::vector<int16_t> out(static_cast<size_t>(sampleCount) * 2 + 64);
    SharedAdpcmDecoder().Decode(cursor, sampleCount, out.data(), interleaved);
    return 0;
}
