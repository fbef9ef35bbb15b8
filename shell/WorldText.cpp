/*
 * Holds a fixed ring of timed texts and draws them in the world. Add fills the slot at the write
 * position, Update moves the texts and retires those whose time is up, and Draw prints what is
 * still active. Draw relies on the flag that Update sets, so when no text was active before, a new
 * one first shows after the next Update.
 */
#include "shell/WorldText.h"

#include "Core/Clock.h"
#include "Core/MemTrack.h"
#include "render/TextDisplayRenderer.h"

CWorldText* g_pWorldText = nullptr;

namespace {

constexpr int32_t kWorldTextShaderMode = 4;


}  // namespace

CWorldText::CWorldText(int32_t count) {
    // At least one slot, so that the remainder taken in Add never divides by zero.
    m_count = count > 0 ? count : 1;
    MEM_OWNER("WorldText", "CWorldText::CWorldText");
    m_items = new WorldTextItem[m_count];
    Clear();
}

CWorldText::~CWorldText() {
    MEM_OWNER("WorldText", "CWorldText::~CWorldText");
    delete[] m_items;
}

void CWorldText::Clear() {
    // Only the active bit is dropped; the old text and mode stay in the slot until Add overwrites
    // them.
    for (int32_t i = 0; i < m_count; ++i) m_items[i].flags &= static_cast<uint8_t>(~1u);
    m_writePosition = 0;
    m_anyActive = 0;
}

void CWorldText::Add(const char16_t* text, const FVEC3& position, uint32_t durationMs, int32_t mode) {
    WorldTextItem& item = m_items[m_writePosition];
    item.position = position;
    item.startTime = GameMilliseconds();
    int i = 0;
    // Copies at most 63 units, leaving room for the terminator; a null text becomes an empty one.
    for (; text && text[i] != 0 && i < WorldTextItem::kTextSize - 1; ++i) item.text[i] = text[i];
    item.text[i] = 0;
    item.duration = durationMs;
    // Packs the mode above the active bit: mode 2 gives 2 * 2 + 1 = 5, and Mode() shifts 5 back to
    // 2.
    item.flags = static_cast<uint8_t>((mode & 0x7F) * 2 + 1);
    item.scale = 200.0f;
    m_writePosition = (m_writePosition + 1) % m_count;
}

void CWorldText::Update() {
    const uint32_t now = GameMilliseconds();
    const float dt = GameFrameTime();
    int32_t anyActive = 0;
    for (int32_t i = 0; i < m_count; ++i) {
        WorldTextItem& item = m_items[i];
        if (!item.IsActive()) continue;
        // Set before the expiry test, so the flag outlives the last text by one Update; Draw then
        // finds nothing active and prints nothing.
        anyActive = 1;
        // The unsigned difference stays right when the millisecond counter wraps round between
        // start and now.
        if (now - item.startTime > item.duration) {
            item.flags &= static_cast<uint8_t>(~1u);
            continue;
        }
        if (item.Mode() == WTM_RISING || item.Mode() == WTM_RISING_GROWING) item.position.y += dt * kRisePerSecond;
        if (item.Mode() == WTM_RISING_GROWING) item.scale += dt * kGrowPerSecond;
    }
    m_anyActive = anyActive;
}

void CWorldText::Draw() {
    if (!m_anyActive || !m_font) return;
    const uint32_t now = GameMilliseconds();
    const float previousScale = m_font->GetSpriteScale();
    const int32_t previousLighting = m_device ? m_device->SetLighting(0) : 0;
    const int32_t previousShader = m_device ? m_device->SetShaderMode(kWorldTextShaderMode) : 0;
    for (int32_t i = 0; i < m_count; ++i) {
        const WorldTextItem& item = m_items[i];
        if (!item.IsActive()) continue;
        // The share of the duration left, as a byte; a text past its time (or without one) is
        // drawn fully faded rather than with a wrapped-round brightness.
        float left = item.duration ? 1.0f - static_cast<float>(now - item.startTime) / static_cast<float>(item.duration)
                                   : 0.0f;
        if (left < 0.0f) left = 0.0f;
        if (left > 1.0f) left = 1.0f;
        // With 250 of 1000 ms gone, 0.75 is left and the fade is 191, or 0xBF; the multiplication
        // below copies it into two bytes of the colour, giving 0xBFBF00.
        const uint32_t fade = static_cast<uint32_t>(left * 255.0f) & 0xFF;
        m_font->SetColour(fade * 0x10100u);
        m_font->SetSpriteScale(item.scale);
        m_font->PrintInWorld(item.text, item.position, 1);
    }
    m_font->SetSpriteScale(previousScale);
    m_font->SetSpriteScaleMode(0);
    if (m_device) {
        m_device->SetLighting(previousLighting);
        m_device->SetShaderMode(previousShader);
    }
}
