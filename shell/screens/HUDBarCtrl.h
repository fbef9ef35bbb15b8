// A HUD bar of local player 0's unit: its health with the armour behind it (mode 0), or, framed,
// the hold of a strangle or of an attacking guard dog (mode 2).
#pragma once

#include <cstdint>

#include "shell/gui/GUICustomCtrl.h"

namespace hud_bar_ctrl {
extern float g_holdReference;
}

class CHUDBarCtrl : public CGUICustomCtrl {
public:
    static constexpr int32_t kHealthMode = 0;
    static constexpr int32_t kHoldMode = 2;
    static constexpr uint32_t kArmourColour = 0x60FFFFFFu;

    explicit CHUDBarCtrl(int32_t mode) : m_mode(mode) {}

    void DrawContent(float x, float y, float width, float height, int32_t state) override;

    int32_t GetMode() const { return m_mode; }

    // The health of the unit held when a hold begins (kept as a whole number 0 to 65535): the
    // hold bar shows the partner's health against it.
    static void SetHoldReference(float health);
    static float GetHoldReference() { return hud_bar_ctrl::g_holdReference; }

private:
    void DrawHealth(float x, float y, float width, float height) const;
    void DrawHold(float x, float y, float width, float height) const;

    int32_t m_mode;
};
