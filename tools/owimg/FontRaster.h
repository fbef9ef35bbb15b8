// Rasterises a TrueType font into one 256 x 256 page laid out for the game's standard glyph
// table (code to glyph index), with the sprite list and kerning that go with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SpriteList.h"

// pixelSize is the em size in pixels. The page is white with the coverage as alpha.
bool RasteriseFont(const std::string& fontPath, int pixelSize, const std::string& pageName, SpriteList& list,
                   std::vector<uint8_t>& rgba, std::string& error);
