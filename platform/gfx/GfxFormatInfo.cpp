/*
 * Answers size and layout questions by pure calculation, with no shared state, so calls may come
 * in any order. Texel and block sizes feed the pitch, which together with the row count gives the
 * size of a level. Vertex formats are decoded bit by bit into offsets, and the stride is what the
 * offset has reached at the end. Zero or false marks input that is not covered.
 */
#include "platform/gfx/GfxFormatInfo.h"

namespace plat {

uint32_t FormatBytesPerTexel(uint32_t format) {
    switch (format) {
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8:
    case FMT_Q8W8V8U8:
    case FMT_V16U16:
        return 4;
    case FMT_R8G8B8:
        return 3;
    case FMT_R5G6B5:
    case FMT_X1R5G5B5:
    case FMT_A1R5G5B5:
    case FMT_A4R4G4B4:
    case FMT_X4R4G4B4:
    case FMT_A8R3G3B2:
    case FMT_A8P8:
    case FMT_A8L8:
    case FMT_V8U8:
        return 2;
    case FMT_R3G3B2:
    case FMT_A8:
    case FMT_P8:
    case FMT_L8:
    case FMT_A4L4:
        return 1;
    default:
        return 0;
    }
}

bool IsCompressedFormat(uint32_t format) {
    return format == FMT_DXT1 || format == FMT_DXT2 || format == FMT_DXT3 || format == FMT_DXT4 ||
           format == FMT_DXT5;
}

uint32_t FormatBlockBytes(uint32_t format) {
    if (format == FMT_DXT1) return 8;
    return IsCompressedFormat(format) ? 16 : 0;
}

bool IsTextureFormat(uint32_t format) { return FormatBytesPerTexel(format) != 0 || IsCompressedFormat(format); }

bool IsDepthFormat(uint32_t format) {
    switch (format) {
    case FMT_D16_LOCKABLE:
    case FMT_D32:
    case FMT_D15S1:
    case FMT_D24S8:
    case FMT_D24X8:
    case FMT_D24X4S4:
    case FMT_D16:
        return true;
    default:
        return false;
    }
}

uint32_t LevelPitch(uint32_t format, uint32_t width) {
    // Partial blocks count as whole ones: a DXT1 row 5 texels wide takes (5 + 3) / 4 = 2 blocks,
    // so 16 bytes.
    if (IsCompressedFormat(format)) return ((width + 3) / 4) * FormatBlockBytes(format);
    return width * FormatBytesPerTexel(format);
}

uint32_t LevelRows(uint32_t format, uint32_t height) {
    return IsCompressedFormat(format) ? (height + 3) / 4 : height;
}

uint64_t LevelSize(uint32_t format, uint32_t width, uint32_t height) {
    // Textures are limited to 16384 texels a side elsewhere; this only guards the product.
    if (width > 65536 || height > 65536) return 0;
    // The cast comes before the multiplication because 65536 x 65536 texels of 4 bytes make 2^34,
    // too much for 32 bits.
    return static_cast<uint64_t>(LevelPitch(format, width)) * LevelRows(format, height);
}

uint32_t FullMipCount(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    // Each side halves, rounding down, and stays at 1 while the other shrinks: 8 x 2, 4 x 1, 2 x
    // 1, 1 x 1 gives 4.
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

bool DescribeVertexFormat(uint32_t fvf, VertexLayout& layout) {
    VertexLayout out;
    uint32_t offset = 0;
    switch (fvf & FVF_POSITION_MASK) {
    case FVF_XYZ: out.positionFloats = 3; break;
    case FVF_XYZRHW: out.positionFloats = 4; out.pretransformed = true; break;
    case FVF_XYZB1: out.positionFloats = 3; out.blendWeights = 1; break;
    case FVF_XYZB2: out.positionFloats = 3; out.blendWeights = 2; break;
    case FVF_XYZB3: out.positionFloats = 3; out.blendWeights = 3; break;
    case FVF_XYZB4: out.positionFloats = 3; out.blendWeights = 4; break;
    case FVF_XYZB5: out.positionFloats = 3; out.blendWeights = 5; break;
    default: return false;
    }
    out.position = 0;
    offset = (out.positionFloats + out.blendWeights) * 4;
    // The order of these tests is the order of the parts in memory. XYZ with normal and diffuse
    // puts them at 12 and 24, and the next part at 28.
    if (fvf & FVF_NORMAL) { out.normal = static_cast<int>(offset); offset += 12; }
    if (fvf & FVF_PSIZE) { out.pointSize = static_cast<int>(offset); offset += 4; }
    if (fvf & FVF_DIFFUSE) { out.diffuse = static_cast<int>(offset); offset += 4; }
    if (fvf & FVF_SPECULAR) { out.specular = static_cast<int>(offset); offset += 4; }
    const uint32_t sets = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    // The offset arrays hold eight entries, so this must come before the loop.
    if (sets > 8) return false;
    out.texCoordSets = static_cast<int>(sets);
    for (uint32_t i = 0; i < sets; ++i) {
        static const int kFloats[4] = {2, 3, 4, 1};
        // Each set has two bits from bit 16 up, and value 0 means two floats, not none.
        const int floats = kFloats[(fvf >> (16 + i * 2)) & 3];
        out.texCoord[i] = static_cast<int>(offset);
        out.texCoordFloats[i] = floats;
        offset += static_cast<uint32_t>(floats) * 4;
    }
    out.stride = offset;
    layout = out;
    return true;
}

uint32_t VertexFormatStride(uint32_t fvf) {
    VertexLayout layout;
    return DescribeVertexFormat(fvf, layout) ? layout.stride : 0;
}

uint32_t VerticesForPrimitives(uint32_t type, uint32_t count) {
    switch (type) {
    case PT_POINTLIST: return count;
    case PT_LINELIST: return count * 2;
    // A strip of no lines reads nothing, hence the separate case for zero.
    case PT_LINESTRIP: return count == 0 ? 0 : count + 1;
    case PT_TRIANGLELIST: return count * 3;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN: return count == 0 ? 0 : count + 2;
    default: return 0;
    }
}

}  // namespace plat
