// A per-frame list of 2-D texts placed by fractions of the screen: filled during the frame and
// emptied by its draw.
#pragma once

#include <cstdint>

class CTextDisplayDevice;
class CTextDisplayFont;

enum ScreenTextAlignment : uint8_t {
    STA_AT = 0,          // at the given x and y fractions
    STA_CENTRED_X = 1,   // centred across, at the y fraction
    STA_CENTRED_Y = 2,   // centred down, at the x fraction
};

struct ScreenTextItem {
    static constexpr int kTextSize = 120;
    char16_t text[kTextSize] = {};
    float x = 0.0f;
    float y = 0.0f;
    float scale = 100.0f;      // percent
    uint32_t colour = 0;
    uint8_t alignment = 0;
    uint32_t background = 0;   // a box is drawn when its alpha is not 0
};

class CScreenText {
public:
    explicit CScreenText(int32_t capacity);
    virtual ~CScreenText();
    CScreenText(const CScreenText&) = delete;
    CScreenText& operator=(const CScreenText&) = delete;

    void SetFont(CTextDisplayFont* font) { m_font = font; }
    void SetDevice(CTextDisplayDevice* device) { m_device = device; }
    void Clear() { m_count = 0; }
    // Both answer the new count; a full list takes no more until its next draw.
    int32_t Add(const char16_t* text, float x, float y, uint8_t alignment, float scale, uint32_t colour,
                uint32_t background);
    int32_t AddA(const char* text, float x, float y, uint8_t alignment, float scale, uint32_t colour,
                 uint32_t background);
    // Draws every item in the order added and empties the list.
    void Draw();

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    const ScreenTextItem& Item(int32_t index) const { return m_items[index]; }

protected:
    ScreenTextItem* NextItem();

    CTextDisplayFont* m_font = nullptr;
    CTextDisplayDevice* m_device = nullptr;
    ScreenTextItem* m_items = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

extern CScreenText* g_pScreenText;
