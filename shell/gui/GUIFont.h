// One GUI font: a name, its id and the text renderer over its glyph sheet ("<name>.img", with
// the kerning table "<name>.krn" when there is one).
#pragma once

#include <cstdint>

class CGUITextRenderer;

class CGUIFont {
public:
    static constexpr int kNameSize = 100;

    CGUIFont() = default;
    ~CGUIFont();
    CGUIFont(const CGUIFont&) = delete;
    CGUIFont& operator=(const CGUIFont&) = delete;

    // Takes the name without folder and extension, and its id.
    void SetName(const char* path);
    // Reads the glyph sheet of the path (name as given, ".img" added by the renderer); 1, or 0
    // when it cannot be read, leaving the font without text.
    int LoadFont(const char* path);
    void UnLoadFont();

    const char* GetName() const { return m_name; }
    uint32_t GetId() const { return m_id; }
    // Null while the font is not loaded.
    CGUITextRenderer* GetTextRender() const { return m_text; }

private:
    CGUITextRenderer* m_text = nullptr;
    char m_name[kNameSize] = {};
    uint32_t m_id = 0;
};
