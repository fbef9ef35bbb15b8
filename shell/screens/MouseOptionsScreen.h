// The PC screen of the mouse: horizontal and vertical sensitivity sliders (0..200, shown as
// 300 - sensitivity), the inversion and acceleration toggles and a defaults button. Each value is
// kept in the settings store when its control changes.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CMouseOptionsScreen : public CGUIScreen {
public:
    static constexpr uint32_t kHorizontalSliderId = 0xC6FE7DE6u;
    static constexpr uint32_t kVerticalSliderId = 0x985BE710u;
    static constexpr uint32_t kAccelToggleId = 0xDAB796A0u;
    static constexpr uint32_t kInvertToggleId = 0x35AA2323u;
    static constexpr uint32_t kDefaultsButtonId = 0x31833655u;

    CMouseOptionsScreen();

    int OnEvent(int32_t eventId, CGUIObject* sender) override;

    float GetHorizontalValue() const { return m_horizontal; }
    float GetVerticalValue() const { return m_vertical; }

private:
    float m_horizontal;
    float m_vertical;
};
