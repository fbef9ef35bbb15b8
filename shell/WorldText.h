// Short texts that float at positions in the 3-D world ("Free!" above a freed unit): they fade out
// over their duration and may rise, or rise and grow. A ring of items; the 17th text of 16 takes
// the place of the oldest.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CTextDisplayDevice;
class CTextDisplayFont;

enum WorldTextMode : int32_t {
    WTM_STILL = 0,
    WTM_RISING = 1,
    WTM_RISING_GROWING = 2,
};

struct WorldTextItem {
    static constexpr int kTextSize = 64;
    char16_t text[kTextSize] = {};
    uint32_t startTime = 0;
    uint32_t duration = 0;
    FVEC3 position;
    float scale = 0.0f;       // percent
    uint8_t flags = 0;        // bit 0 active, bits 1-7 the mode

    bool IsActive() const { return (flags & 1) != 0; }
    int32_t Mode() const { return flags >> 1; }
};

class CWorldText {
public:
    static constexpr float kRisePerSecond = 50.0f;
    static constexpr float kGrowPerSecond = 10.0f;

    explicit CWorldText(int32_t count);
    ~CWorldText();
    CWorldText(const CWorldText&) = delete;
    CWorldText& operator=(const CWorldText&) = delete;

    void SetFont(CTextDisplayFont* font) { m_font = font; }
    void SetDevice(CTextDisplayDevice* device) { m_device = device; }
    void Clear();
    void Add(const char16_t* text, const FVEC3& position, uint32_t durationMs, int32_t mode);
    void Update();
    void Draw();

    int32_t Count() const { return m_count; }
    const WorldTextItem& Item(int32_t index) const { return m_items[index]; }
    int32_t AnyActive() const { return m_anyActive; }

private:
    CTextDisplayFont* m_font = nullptr;
    CTextDisplayDevice* m_device = nullptr;
    WorldTextItem* m_items = nullptr;
    int32_t m_writePosition = 0;
    int32_t m_count = 0;
    int32_t m_anyActive = 0;
};

extern CWorldText* g_pWorldText;
