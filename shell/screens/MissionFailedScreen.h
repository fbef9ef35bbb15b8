// Shown when the mission fails: the picture fades out to black, the sound fades away, and the
// player may retry, load or quit to the front end. The screen itself fades in over it.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CMissionFailedScreen : public CGUIScreen {
public:
    static constexpr uint32_t kRetryId = 0x0AD7485Au;
    static constexpr uint32_t kQuitIds[2] = {0x475D6371u, 0x57479617u};
    static constexpr uint32_t kLoadId = 0xE173DA9Cu;
    static constexpr uint32_t kTimeUpTextId = 0x94B483B5u;
    static constexpr uint32_t kTimeUpString = 0x15F19F0Bu;
    static constexpr uint32_t kTimeUpPanelId = 0x9187A238u;

    void Draw() override;
    int OnEvent(int32_t eventId, CGUIObject* sender) override;

    float GetFade() const { return m_fade; }

private:
    float m_fade = 0.0f;
};

// The mission-end screens' own fade: the screen drawn with the device's screen alpha rising by
// 0.4 a second of real time, then the alpha back at 1.
void DrawScreenFadingIn(CGUIScreen& screen, float& fade);
