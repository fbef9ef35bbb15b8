// The readable sprite list of owimg and the ".img" and ".krn" files made from it.
//
// ".img" (little-endian): 4 bytes "OWIM" (not read by the game), version (16-bit), sprite count
// (16-bit), 2 reserved bytes, page count (16-bit, at most 17), 17 page names of 16 bytes; then
// one entry per sprite: page (16-bit), from version 2 a 256-byte name, x, y, width, height
// (16-bit), X and Y offsets (signed 16-bit) and 2 reserved bytes (zero).
// ".krn": the stride S (16-bit), then S x S signed bytes: the advance after glyph a when glyph b
// follows, at S x a + b.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ListSprite {
    int page = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int xOffset = 0, yOffset = 0;
    std::string name;
};

struct SpriteList {
    int version = 2;
    std::vector<std::string> pages;
    std::vector<ListSprite> sprites;
    // Kerning: the stride (0: none), each glyph's advance and the pair adjustments.
    int kerningStride = 0;
    std::vector<int> advances;
    struct Kern {
        int first, second, delta;
    };
    std::vector<Kern> kerns;
};

// false with a message naming the line.
bool ParseSpriteList(const std::string& text, SpriteList& list, std::string& error);
std::string FormatSpriteList(const SpriteList& list);
bool WriteImg(const SpriteList& list, std::vector<uint8_t>& out, std::string& error);
bool ReadImg(const std::vector<uint8_t>& data, SpriteList& list, std::string& error);
bool WriteKerning(const SpriteList& list, std::vector<uint8_t>& out, std::string& error);
// Reads a table back as advances (the pair entry most glyphs share) and adjustments.
bool ReadKerning(const std::vector<uint8_t>& data, SpriteList& list, std::string& error);
