/*
 * Writes RGBA pixels as a PNG using zlib, and reads the size back from a PNG's first bytes.
 * WritePngFile builds the filtered rows, compresses them in one go and lets Chunk wrap header,
 * data and end mark in order into one buffer, which goes to disk at the end. ReadPngSize works
 * alone and decodes no pixels.
 */
#include "PngFile.h"

#include <zlib.h>

#include <fstream>

namespace {

// Most significant byte first, the order PNG requires for its numbers.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    Put32(out, static_cast<uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so it starts after the length
    // just written.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    Put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool WritePngFile(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height)
{
    if (rgba.size() != static_cast<size_t>(width) * height * 4) return false;
    std::vector<uint8_t> raw;
    raw.reserve((static_cast<size_t>(width) * 4 + 1) * height);
    for (uint32_t y = 0; y < height; ++y) {
        // Each PNG row starts with a filter byte; 0 means the bytes follow unchanged. A row 256
        // pixels wide thus takes 1025 bytes.
        raw.push_back(0);
        const uint8_t* row = rgba.data() + static_cast<size_t>(y) * width * 4;
        raw.insert(raw.end(), row, row + static_cast<size_t>(width) * 4);
    }
    // Goes into compress2 as the buffer's capacity and comes out as the bytes used, hence the
    // resize afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
    packed.resize(packedSize);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, width);
    Put32(header, height);
    // Bit depth 8, colour type 6 (RGBA), then the standard compression and filter methods and no
    // interlacing.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

bool ReadPngSize(const std::string& path, uint32_t& width, uint32_t& height)
{
    std::ifstream file(path, std::ios::binary);
    // 8 signature bytes, 4 of length, 4 of chunk type, then width and height at 16 and 20. Both
    // outputs stay untouched when the check fails.
    uint8_t head[24] = {};
    if (!file.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    if (head[0] != 0x89 || head[1] != 'P' || head[12] != 'I' || head[13] != 'H') return false;
    width = static_cast<uint32_t>(head[16]) << 24 | head[17] << 16 | head[18] << 8 | head[19];
    height = static_cast<uint32_t>(head[20]) << 24 | head[21] << 16 | head[22] << 8 | head[23];
    return true;
}
