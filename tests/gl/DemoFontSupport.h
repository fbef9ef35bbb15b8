// The demo font for the pictures that print text: its sheet and kerning made in memory from the
// sprite list in the checkout's data/fonts, as the data build makes them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/SpriteRender.h"
#include "render/TextRender.h"

namespace glfont {

// The demo font's sources in the checkout. CTest names the checkout (the compiler cache makes
// __FILE__ relative to the build folder, so it cannot be used for this).
inline std::filesystem::path FontFolder()
{
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    return std::filesystem::weakly_canonical(std::filesystem::path(source ? source : ".") / "data/fonts");
}

// The demo font's sheet and kerning, made in memory from its sprite list as the data build does.
inline bool LoadDemoFont(CSpriteRender& sprites, CTextRender& text)
{
    std::ifstream file(FontFolder() / "DemoFont.txt");
    if (!file) return false;
    std::vector<uint8_t> sheet(284, 0);
    auto u16 = [&](uint32_t v) {
        sheet.push_back(static_cast<uint8_t>(v & 0xFF));
        sheet.push_back(static_cast<uint8_t>(v >> 8));
    };
    std::vector<int> advances;
    std::vector<std::vector<int>> kerns;
    int stride = 0, count = 0;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "sprite") {
            int page, x, y, w, h, ox, oy;
            words >> page >> x >> y >> w >> h >> ox >> oy;
            u16(static_cast<uint32_t>(page));
            sheet.insert(sheet.end(), 256, 0);
            for (int v : {x, y, w, h, ox, oy, 0}) u16(static_cast<uint32_t>(v) & 0xFFFF);
            ++count;
        } else if (key == "kerning") {
            words >> stride;
            advances.assign(static_cast<size_t>(stride), 0);
        } else if (key == "advance") {
            int g, a;
            words >> g >> a;
            advances[static_cast<size_t>(g)] = a;
        } else if (key == "kern") {
            int a, b, d;
            words >> a >> b >> d;
            kerns.push_back({a, b, d});
        }
    }
    sheet[4] = 2;
    sheet[6] = static_cast<uint8_t>(count & 0xFF);
    sheet[7] = static_cast<uint8_t>(count >> 8);
    sheet[10] = 1;
    std::memcpy(&sheet[12], "DemoFont0", 9);
    const std::string folder = FontFolder().string() + "/";
    if (!sprites.ReadFromMemory(sheet.data(), static_cast<uint32_t>(sheet.size()), folder.c_str(), 0)) return false;
    std::vector<uint8_t> table(2 + static_cast<size_t>(stride * stride));
    table[0] = static_cast<uint8_t>(stride & 0xFF);
    table[1] = static_cast<uint8_t>(stride >> 8);
    for (int a = 0; a < stride; ++a) {
        for (int b = 0; b < stride; ++b) table[2 + static_cast<size_t>(a * stride + b)] = static_cast<uint8_t>(advances[a]);
    }
    for (const std::vector<int>& k : kerns) table[2 + static_cast<size_t>(k[0] * stride + k[1])] += static_cast<uint8_t>(k[2]);
    text.SetUp(&sprites, 0, 255, 8, 0);
    return text.LoadKerningFromMemory(table.data(), static_cast<uint32_t>(table.size())) == 1;
}

}  // namespace glfont
