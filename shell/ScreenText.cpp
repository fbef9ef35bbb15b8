/*
 * Queues short texts in a fixed array and prints them through a borrowed font and device. Add and
 * AddA copy the text into the next free slot, so the caller's buffer may go away at once. Draw
 * turns the stored fractions into pixels, paints an optional box behind the text and sets the
 * count back to zero. Font and device must be set before Draw, or the queued texts are dropped.
 */
#include "shell/ScreenText.h"

#include "Core/MemTrack.h"
#include "render/TextDisplayRenderer.h"

CScreenText* g_pScreenText = nullptr;

CScreenText::CScreenText(int32_t capacity) {
    m_capacity = capacity > 0 ? capacity : 1;
    MEM_OWNER("ScreenText", "CScreenText::CScreenText");
    m_items = new ScreenTextItem[m_capacity];
}

CScreenText::~CScreenText() {
    MEM_OWNER("ScreenText", "CScreenText::~CScreenText");
    delete[] m_items;
}

ScreenTextItem* CScreenText::NextItem() { return m_count < m_capacity ? &m_items[m_count] : nullptr; }

int32_t CScreenText::Add(const char16_t* text, float x, float y, uint8_t alignment, float scale, uint32_t colour,
                         uint32_t background) {
    ScreenTextItem* item = NextItem();
    if (!item) return m_count;
    int i = 0;
    // Copies at most 119 units. The end mark must be written because a reused slot still holds its
    // earlier text. A null text gives an empty item.
    for (; text && text[i] != 0 && i < ScreenTextItem::kTextSize - 1; ++i) item->text[i] = text[i];
    item->text[i] = 0;
    item->x = x;
    item->y = y;
    item->alignment = alignment;
    item->scale = scale;
    item->colour = colour;
    item->background = background;
    return ++m_count;
}

int32_t CScreenText::AddA(const char* text, float x, float y, uint8_t alignment, float scale, uint32_t colour,
                          uint32_t background) {
    char16_t wide[ScreenTextItem::kTextSize] = {};
    for (int i = 0; text && text[i] != 0 && i < ScreenTextItem::kTextSize - 1; ++i) {
        // Going through unsigned char keeps high bytes positive: 0xE9 becomes 0x00E9, not 0xFFE9.
        wide[i] = static_cast<unsigned char>(text[i]);
    }
    return Add(wide, x, y, alignment, scale, colour, background);
}

void CScreenText::Draw() {
    if (m_count == 0) return;
    if (!m_font || !m_device) {
        m_count = 0;
        return;
    }
    const uint32_t previousColour = m_font->GetColour();
    const float previousScale = m_font->GetSpriteScale();
    const float width = static_cast<float>(m_device->GetScreenWidth());
    const float height = static_cast<float>(m_device->GetScreenHeight());
    for (int32_t i = 0; i < m_count; ++i) {
        const ScreenTextItem& item = m_items[i];
        m_font->SetColour(item.colour);
        m_font->SetSpriteScale(item.scale);
        const int32_t w = m_font->MeasureLine(item.text);
        const int32_t h = m_font->GetLineGlyphHeight(item.text);
        int32_t x = static_cast<int32_t>(width * item.x);
        int32_t y = static_cast<int32_t>(height * item.y);
        // The top bit is ignored. The two centrings are separate values, not flags, so 3 falls to
        // the default.
        switch (item.alignment & 0x7F) {
        case STA_CENTRED_X:
            x = static_cast<int32_t>((width - static_cast<float>(w)) * 0.5f);
            break;
        case STA_CENTRED_Y:
            y = static_cast<int32_t>((height - static_cast<float>(h)) * 0.5f);
            break;
        default:
            break;
        }
        // With x 270, y 240, w 100 and h 20 the box starts at 265, 220 and measures 110 by 25, so
        // it ends 5 below y.
        if (item.background >> 24) {
            m_device->DrawQuad(static_cast<float>(x - 5), static_cast<float>(y - h), static_cast<float>(w + 10),
                               static_cast<float>(h + 5), item.background);
        }
        m_device->SetBilinearFiltering(0);
        m_font->PrintW(item.text, x, y);
    }
    m_font->SetColour(previousColour);
    m_font->SetSpriteScale(previousScale);
    m_count = 0;
}
