// Shown when the mission is complete: the mission's name, save, continue and quit; in a timed run
// the time used, with continue leading back to the front end. On a stage whose results are shown
// elsewhere the screen is skipped and the next stage follows at once.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CMissionCompleteScreen : public CGUIScreen {
public:
    static constexpr uint32_t kMissionNameId = 0x8DD69A13u;
    static constexpr uint32_t kTimeTextId = 0xB84CF26Cu;
    static constexpr uint32_t kTimeString = 0x432A8889u;
    static constexpr uint32_t kPanelId = 0xFF77E328u;
    static constexpr uint32_t kQuitId = 0x455DE37Cu;
    static constexpr uint32_t kSaveId = 0x27F88CC7u;
    static constexpr uint32_t kContinueId = 0xE28823B8u;
    static constexpr uint32_t kLastLevelIds[2] = {0x9B693712u, 0x9B6937A4u};

    void Draw() override;
    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    int AcceptsPointer() const override { return 1; }

    float GetFade() const { return m_fade; }
    // " mm:ss" after the text, in at most size - 1 characters.
    static void FormatTimeUsed(const char16_t* text, uint32_t seconds, char16_t* out, size_t size);

private:
    void Enter();

    float m_fade = 0.0f;
};
