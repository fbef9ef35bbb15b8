// Facts about formats and flexible vertex formats that both backends and the resources need:
// sizes of texels and compressed blocks, pitches and level sizes, and the layout of a vertex.
#pragma once

#include <cstdint>

#include "platform/gfx/GfxTypes.h"

namespace plat {

// Bytes per texel of an uncompressed format; 0 for compressed, depth and unknown formats.
uint32_t FormatBytesPerTexel(uint32_t format);
// True for the DXT1 to DXT5 block formats.
bool IsCompressedFormat(uint32_t format);
// Bytes of one 4 x 4 block: 8 for DXT1, 16 for DXT2 to DXT5, 0 otherwise.
uint32_t FormatBlockBytes(uint32_t format);
// True when textures of the format can be created (colour formats the layer can hold).
bool IsTextureFormat(uint32_t format);
bool IsDepthFormat(uint32_t format);
// Bytes per row of the level (per row of blocks for compressed formats); 0 for unknown formats.
uint32_t LevelPitch(uint32_t format, uint32_t width);
// Rows of the level's storage (rows of blocks for compressed formats).
uint32_t LevelRows(uint32_t format, uint32_t height);
// Size in bytes of one level; 0 for unknown formats or a size too large to hold.
uint64_t LevelSize(uint32_t format, uint32_t width, uint32_t height);
// Number of levels of a full chain down to 1 x 1.
uint32_t FullMipCount(uint32_t width, uint32_t height);

// Layout of one vertex of a flexible vertex format; offsets are -1 where the part is absent.
struct VertexLayout {
    uint32_t stride = 0;
    int position = -1;       // 3 floats (4 with XYZRHW)
    int positionFloats = 0;  // 3 or 4
    int blendWeights = 0;    // number of blend floats after the position
    int normal = -1;
    int pointSize = -1;
    int diffuse = -1;   // ARGB word
    int specular = -1;  // ARGB word
    int texCoordSets = 0;
    int texCoord[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int texCoordFloats[8] = {};
    bool pretransformed = false;
};
// False (layout untouched) for a format the layer cannot draw: no position, or more than
// eight texture-coordinate sets.
bool DescribeVertexFormat(uint32_t fvf, VertexLayout& layout);
// The stride of the format; 0 when it cannot be described.
uint32_t VertexFormatStride(uint32_t fvf);

// Vertices a draw of the primitive type and count reads; 0 for an unknown type.
uint32_t VerticesForPrimitives(uint32_t type, uint32_t count);

}  // namespace plat
