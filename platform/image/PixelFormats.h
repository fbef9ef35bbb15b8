// Conversion of texel rows between the texture formats of the graphics layer and one working
// form: 32-bit ARGB words (alpha in the top byte). Every image path of the texture loader goes
// through the working form when it has to change format, size or mip levels.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/GfxTypes.h"

namespace plat {

// True when the format can be read into and written from the working form (P8 needs a
// palette to be read and is only written from indices, never from colours).
bool CanDecodeFormat(uint32_t format);
bool CanEncodeFormat(uint32_t format);

// Reads a width x height level stored in the format (rows of LevelPitch bytes, blocks for the
// compressed formats) into width x height ARGB words. P8 takes the palette (null: grey ramp).
// False for a format it cannot read or data shorter than the level.
bool DecodeLevel(uint32_t format, const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                 const PaletteEntry* palette, std::vector<uint32_t>& argb);
// Writes ARGB words as a level of the format, rows of LevelPitch bytes. False for a format it
// cannot write.
bool EncodeLevel(uint32_t format, const std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                 std::vector<uint8_t>& out);

// The next smaller mip level by averaging 2 x 2 texels (a side of 1 stays 1).
void BoxHalve(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height, std::vector<uint32_t>& out,
              uint32_t& outWidth, uint32_t& outHeight);
// The image at another size, each texel the average of the source texels under it (at least
// the nearest one when enlarging).
void BoxResize(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height, uint32_t newWidth,
               uint32_t newHeight, std::vector<uint32_t>& out);
// Same for palette indices: the nearest source texel.
void PointResize(const std::vector<uint8_t>& indices, uint32_t width, uint32_t height, uint32_t newWidth,
                 uint32_t newHeight, std::vector<uint8_t>& out);

}  // namespace plat
