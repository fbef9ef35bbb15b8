// Writers of small texture files for the tests, written from the file formats' header tables:
// DDS (flat, mipmapped, cube; uncompressed masks or a FourCC), TGA, BMP and PNG. Texels are
// given as ARGB words, top row first.
#pragma once

#include "Core/ByteStream.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace imagefile {

struct DdsSpec {
    uint32_t width = 4, height = 4;
    uint32_t mipCount = 1;   // levels written for each face
    bool cube = false;
    bool complexBit = false;  // the caps word's 0x8, as mipmapped and cube files carry it
    // Pixel format: either a FourCC ("DXT1" ...) or masks.
    uint32_t fourCC = 0;
    uint32_t pixelFlags = 0x41, bits = 32;
    uint32_t red = 0xFF0000, green = 0xFF00, blue = 0xFF, alpha = 0xFF000000u;
};

// The header (128 bytes) followed by the given level data, face by face.
inline std::vector<uint8_t> Dds(const DdsSpec& s, const std::vector<std::vector<uint8_t>>& levels) {
    ByteWriter w;
    w.U32(0x20534444);
    w.U32(124);
    w.U32(0x1007 | (s.mipCount > 1 ? 0x20000u : 0u));
    w.U32(s.height);
    w.U32(s.width);
    w.U32(0);  // pitch or linear size
    w.U32(0);  // depth
    w.U32(s.mipCount);
    w.Zeros(44);
    w.U32(32);
    w.U32(s.fourCC ? 4u : s.pixelFlags);
    w.U32(s.fourCC);
    w.U32(s.fourCC ? 0u : s.bits);
    w.U32(s.fourCC ? 0u : s.red);
    w.U32(s.fourCC ? 0u : s.green);
    w.U32(s.fourCC ? 0u : s.blue);
    w.U32(s.fourCC ? 0u : s.alpha);
    uint32_t caps = 0x1000;
    if (s.complexBit || s.cube || s.mipCount > 1) caps |= 0x8;
    if (s.mipCount > 1) caps |= 0x400000;
    w.U32(caps);
    w.U32(s.cube ? 0xFE00u : 0u);
    w.Zeros(12);
    for (const auto& level : levels) w.Bytes(level.data(), level.size());
    return w.Buffer();
}

// One level of 16-bit R5G6B5 texels of a single colour.
inline std::vector<uint8_t> Level565(uint32_t width, uint32_t height, uint16_t texel) {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < width * height; ++i) {
        out.push_back(static_cast<uint8_t>(texel));
        out.push_back(static_cast<uint8_t>(texel >> 8));
    }
    return out;
}

inline std::vector<uint8_t> Level8888(uint32_t width, uint32_t height, uint32_t argb) {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < width * height; ++i) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(argb >> (8 * k)));
    }
    return out;
}

// A DXT1 level whose every block is one colour (565), all texels index 0.
inline std::vector<uint8_t> LevelDxt1(uint32_t width, uint32_t height, uint16_t colour) {
    std::vector<uint8_t> out;
    const uint32_t blocks = ((width + 3) / 4) * ((height + 3) / 4);
    for (uint32_t b = 0; b < blocks; ++b) {
        out.push_back(static_cast<uint8_t>(colour));
        out.push_back(static_cast<uint8_t>(colour >> 8));
        out.push_back(0);  // second colour 0: four-colour block when the first is larger
        out.push_back(0);
        for (int i = 0; i < 4; ++i) out.push_back(0);
    }
    return out;
}

// Uncompressed true-colour TGA (type 2) of 24 or 32 bits, top-left origin.
inline std::vector<uint8_t> Tga(uint32_t width, uint32_t height, int bits, const std::vector<uint32_t>& argb) {
    ByteWriter w;
    w.U8(0);
    w.U8(0);
    w.U8(2);
    w.Zeros(5);
    w.U16(0);
    w.U16(0);
    w.U16(static_cast<uint16_t>(width));
    w.U16(static_cast<uint16_t>(height));
    w.U8(static_cast<uint8_t>(bits));
    w.U8(static_cast<uint8_t>(0x20 | (bits == 32 ? 8 : 0)));
    for (uint32_t c : argb) {
        w.U8(static_cast<uint8_t>(c));
        w.U8(static_cast<uint8_t>(c >> 8));
        w.U8(static_cast<uint8_t>(c >> 16));
        if (bits == 32) w.U8(static_cast<uint8_t>(c >> 24));
    }
    return w.Buffer();
}

// A bottom-up BMP of 24 bits, or of 8 bits with the given palette (ARGB words) and indices.
inline std::vector<uint8_t> Bmp24(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
    const uint32_t stride = (width * 3 + 3) & ~3u;
    ByteWriter w;
    w.U8('B');
    w.U8('M');
    w.U32(54 + stride * height);
    w.U32(0);
    w.U32(54);
    w.U32(40);
    w.I32(static_cast<int32_t>(width));
    w.I32(static_cast<int32_t>(height));
    w.U16(1);
    w.U16(24);
    w.U32(0);
    w.U32(stride * height);
    w.I32(2835);
    w.I32(2835);
    w.U32(0);
    w.U32(0);
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t y = height - 1 - row;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = argb[y * width + x];
            w.U8(static_cast<uint8_t>(c));
            w.U8(static_cast<uint8_t>(c >> 8));
            w.U8(static_cast<uint8_t>(c >> 16));
        }
        w.Zeros(stride - width * 3);
    }
    return w.Buffer();
}

inline std::vector<uint8_t> Bmp8(uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
                                 const std::vector<uint8_t>& indices) {
    const uint32_t stride = (width + 3) & ~3u;
    const uint32_t offset = 54 + static_cast<uint32_t>(palette.size()) * 4;
    ByteWriter w;
    w.U8('B');
    w.U8('M');
    w.U32(offset + stride * height);
    w.U32(0);
    w.U32(offset);
    w.U32(40);
    w.I32(static_cast<int32_t>(width));
    w.I32(static_cast<int32_t>(height));
    w.U16(1);
    w.U16(8);
    w.U32(0);
    w.U32(stride * height);
    w.I32(2835);
    w.I32(2835);
    w.U32(static_cast<uint32_t>(palette.size()));
    w.U32(0);
    for (uint32_t c : palette) {
        w.U8(static_cast<uint8_t>(c));
        w.U8(static_cast<uint8_t>(c >> 8));
        w.U8(static_cast<uint8_t>(c >> 16));
        w.U8(0);
    }
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t y = height - 1 - row;
        for (uint32_t x = 0; x < width; ++x) w.U8(indices[y * width + x]);
        w.Zeros(stride - width);
    }
    return w.Buffer();
}

inline void PngChunk(ByteWriter& w, const char* type, const std::vector<uint8_t>& data) {
    const uint32_t length = static_cast<uint32_t>(data.size());
    w.U8(static_cast<uint8_t>(length >> 24));
    w.U8(static_cast<uint8_t>(length >> 16));
    w.U8(static_cast<uint8_t>(length >> 8));
    w.U8(static_cast<uint8_t>(length));
    std::vector<uint8_t> crcData(type, type + 4);
    crcData.insert(crcData.end(), data.begin(), data.end());
    w.Bytes(crcData.data(), crcData.size());
    const uint32_t crc = static_cast<uint32_t>(crc32(0, crcData.data(), static_cast<uInt>(crcData.size())));
    w.U8(static_cast<uint8_t>(crc >> 24));
    w.U8(static_cast<uint8_t>(crc >> 16));
    w.U8(static_cast<uint8_t>(crc >> 8));
    w.U8(static_cast<uint8_t>(crc));
}

// An 8-bit RGBA PNG.
inline std::vector<uint8_t> Png(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
    ByteWriter w;
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    w.Bytes(signature, 8);
    std::vector<uint8_t> header;
    for (uint32_t v : {width, height}) {
        for (int k = 3; k >= 0; --k) header.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PngChunk(w, "IHDR", header);
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = argb[y * width + x];
            raw.insert(raw.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
                                   static_cast<uint8_t>(c >> 24)});
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
    packed.resize(size);
    PngChunk(w, "IDAT", packed);
    PngChunk(w, "IEND", {});
    return w.Buffer();
}

}  // namespace imagefile
