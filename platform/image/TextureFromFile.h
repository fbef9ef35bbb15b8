// Textures made from a texture file held in memory, in place of the helper library the game was
// written for: the file is decoded, its texels converted to the format asked for (or kept in the
// file's own), scaled to the size asked for, given a colour key, filled down a box-filtered mip
// chain and copied into a new texture of the device. A format the device cannot hold is replaced
// by the nearest one it can (as the original helper did), so a texture is made wherever the
// device can make one at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxTypes.h"

namespace plat {

struct TextureFileOptions {
    uint32_t width = 0;       // 0: the file's own size
    uint32_t height = 0;
    uint32_t mipLevels = 1;   // 0: the whole chain
    uint32_t usage = 0;
    uint32_t format = FMT_UNKNOWN;  // FMT_UNKNOWN: the file's own format
    uint32_t pool = POOL_MANAGED;
    // ARGB texel value that becomes transparent black; 0 for none.
    uint32_t colourKey = 0;
};

// Makes a flat texture from the file (a cube file gives its first face). With a palette out the
// file's palette is written there (256 entries; a file without one gives none). On failure the
// result is an error code and error, when given, says why.
GfxResult CreateTextureFromFileInMemory(GfxDevice* device, const void* data, size_t size,
                                        const TextureFileOptions& options, GfxTexture** texture,
                                        PaletteEntry* paletteOut, std::string* error);

// Makes a cube texture from a DDS cube file; the edge is options.width (0: the file's own).
GfxResult CreateCubeTextureFromFileInMemory(GfxDevice* device, const void* data, size_t size,
                                            const TextureFileOptions& options, GfxTexture** texture,
                                            std::string* error);

// The formats tried, in order, when the device cannot hold the one asked for.
// Ends with FMT_UNKNOWN.
const uint32_t* FormatFallbacks(uint32_t format);

}  // namespace plat
