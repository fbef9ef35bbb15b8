// The HUD alarm lamps: while a unit tracks local player 0 and the alarm is up they blink red (or
// yellow), fast when the alarm was just raised and slowly as it runs out.
#pragma once

#include <cstdint>

#include "shell/gui/GUIGroupCtrl.h"

class CAlarmLampsCtrl : public CGUIGroupCtrl {
public:
    static constexpr uint32_t kLampIds[4] = {0xC0219B7Cu, 0xC0219B31u, 0xC021CDA7u, 0xC021CDEAu};

    void DrawContent(float x, float y, float width, float height, int32_t state) override;

    // Finds the four lamps among the children and starts the blink afresh.
    void SetUpLamps();

    uint32_t GetNextToggleTime() const { return m_nextToggle; }
    int32_t GetBlinkPhase() const { return m_phase; }
    // The blink interval for the remaining share of the alarm time, 100 to 999 ms.
    static uint32_t BlinkInterval(float remaining) {
        return static_cast<uint32_t>((1.0f - remaining) * 899.0f + 100.0f);
    }
    static uint32_t LampAlpha(float remaining) { return static_cast<uint32_t>(remaining * 134.0f + 120.0f); }

private:
    CGUIBaseCtrl* m_lamps[4] = {};
    uint32_t m_nextToggle = 0;
    int32_t m_phase = 0;
};
