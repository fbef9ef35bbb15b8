// The dedication pages: six texts, each cross-faded in over the last; a text stands for
// 2000 ms + 50 ms a character after its fade-in began, Action skips it (not during a fade). After
// the last text the game resumes, fades in and moves to the next stage.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CGUITextCtrl;

class CDedicationScreen : public CGUIScreen {
public:
    static constexpr int32_t kTextCount = 6;
    static constexpr uint32_t kTextId = 0x216CD363u;
    static constexpr uint32_t kTextStrings[kTextCount] = {0x5DED122Du, 0x5DED129Bu, 0x5DED1240u,
                                                          0x5DED12C0u, 0x5DED121Bu, 0xAF61E3A8u};
    static constexpr float kFadeMs = 2000.0f;

    void Draw() override;
    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    void Update() override;

    int32_t GetCurrent() const { return m_current; }
    int32_t IsFading() const { return m_fading; }
    uint32_t GetEndTime() const { return m_endTime; }
    // The game time at which the current text's stand ends (its fade-out begins 2000 ms before).
    static uint32_t EndTimeFor(uint32_t nowMs, int32_t index);

private:
    void DrawText(CGUITextCtrl* text, int32_t index, int alpha);

    CGUIBaseCtrl* m_text = nullptr;
    int32_t m_previous = 0;
    int32_t m_current = 0;
    uint32_t m_endTime = 0;
    float m_fade = 0.0f;
    int32_t m_fading = 0;
    int32_t m_skip = 0;
};
