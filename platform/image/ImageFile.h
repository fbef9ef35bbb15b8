// Decoding of texture files held in memory: DDS (flat and cube textures, mip levels, the
// uncompressed masks and DXT1 to DXT5) by our own reader, and PNG, TGA, JPEG and BMP through
// stb_image. Every size and offset is checked against the file; a damaged or truncated file is
// refused with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/GfxTypes.h"

namespace plat {

enum ImageFileType : uint32_t { IMAGEFILE_UNKNOWN = 0, IMAGEFILE_BMP, IMAGEFILE_PNG, IMAGEFILE_TGA, IMAGEFILE_JPEG,
                                IMAGEFILE_DDS };

// DDS header fields the loaders look at (byte offsets into the file).
constexpr uint32_t kDdsMagic = 0x20534444;  // "DDS "
constexpr uint32_t kDdsHeaderBytes = 128;   // magic and the 124-byte header
constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr uint32_t DDSCAPS_MIPMAP = 0x400000;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
constexpr uint32_t DDSCAPS2_CUBEMAP_ALLFACES = 0xFC00;

struct DecodedImage {
    ImageFileType type = IMAGEFILE_UNKNOWN;
    uint32_t width = 0, height = 0;  // level 0
    uint32_t faces = 1;              // 6 for a cube texture
    uint32_t levels = 1;             // levels held for each face
    // The format the file stores its texels in, as a texture created "in the file's own
    // format" gets it: a DDS file's format, P8 for a palettised BMP, R8G8B8 for 24-bit files ...
    uint32_t fileFormat = FMT_UNKNOWN;
    // The format of the surfaces below: the DDS format, P8 (indices, with the palette) for a
    // palettised BMP, else A8R8G8B8.
    uint32_t dataFormat = FMT_UNKNOWN;
    bool hasPalette = false;
    PaletteEntry palette[256];
    // face-major: surfaces[face * levels + level], each LevelSize(dataFormat, ...) bytes.
    std::vector<std::vector<uint8_t>> surfaces;

    const std::vector<uint8_t>& Surface(uint32_t face, uint32_t level) const { return surfaces[face * levels + level]; }
    uint32_t LevelWidth(uint32_t level) const { return width >> level ? width >> level : 1; }
    uint32_t LevelHeight(uint32_t level) const { return height >> level ? height >> level : 1; }
};

// The file's type by its first bytes: DDS, BMP, PNG and JPEG by their signatures; anything else
// is taken for TGA, which has none.
ImageFileType DetectImageFileType(const void* data, size_t size);

// Decodes the whole file. False with a message in error for a file it cannot read.
bool DecodeImageFile(const void* data, size_t size, DecodedImage& out, std::string& error);

}  // namespace plat
