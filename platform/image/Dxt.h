// The block-compressed formats DXT1 to DXT5: decoding of 4 x 4 blocks to ARGB texels, and a
// plain encoder for the levels the loader has to make itself (generated mips, resized images).
#pragma once

#include <cstdint>

namespace plat {

// 16 ARGB texels, row by row, from one block. DXT2 and DXT4 are read like DXT3 and DXT5
// (their colours are premultiplied; the texels are taken as they are).
void DecodeDxtBlock(uint32_t format, const uint8_t* block, uint32_t texels[16]);
// One block from 16 ARGB texels. DXT1 keeps 1-bit alpha: a texel with alpha below 128 becomes
// transparent black.
void EncodeDxtBlock(uint32_t format, const uint32_t texels[16], uint8_t* block);

}  // namespace plat
