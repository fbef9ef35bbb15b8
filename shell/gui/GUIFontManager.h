// The GUI's fonts: at most ten, each named once.
#pragma once

#include <cstdint>

class ByteReader;
class CGUIFont;

class CGUIFontManager {
public:
    static constexpr int kMaxFonts = 10;

    CGUIFontManager() = default;
    ~CGUIFontManager();
    CGUIFontManager(const CGUIFontManager&) = delete;
    CGUIFontManager& operator=(const CGUIFontManager&) = delete;

    // The fonts section of a layout file; false when the file ends inside it.
    bool Load(ByteReader& reader, uint16_t version);
    // 1 when stored; 0 when a font of that name is present or every slot is taken.
    int Add(CGUIFont* font);
    // Exact comparison of names.
    CGUIFont* FindByName(const char* name) const;
    CGUIFont* FindById(uint32_t id) const;
    CGUIFont* Get(int slot) const { return slot >= 0 && slot < kMaxFonts ? m_fonts[slot] : nullptr; }
    int Count() const { return m_count; }

private:
    CGUIFont* m_fonts[kMaxFonts] = {};
    int m_count = 0;
};
