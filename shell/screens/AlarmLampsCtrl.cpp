/*
 * Draws up to four child lamps only while a unit tracks the controlled unit and the detection
 * alarm is up. The blink comes from leaving out the draw on every other phase.
 */
#include "shell/screens/AlarmLampsCtrl.h"

#include "Core/Clock.h"
#include "ai/DetectionMonitor.h"
#include "objects/HUDUnitReads.h"
#include "shell/screens/HUDStatus.h"

void CAlarmLampsCtrl::SetUpLamps() {
    for (int i = 0; i < 4; ++i) m_lamps[i] = FindChild(kLampIds[i]);
    m_nextToggle = 0;
    m_phase = 0;
}

void CAlarmLampsCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    if (!HLOUnitGetTrackingUnit(HUDControlledUnit()) || !DetectionAlarmUp()) return;
    const uint32_t colour = DetectionAlarmLevel() == 1 ? 0xFF0000u : 0xFFFF00u;
    float remaining = 0.0f;
    float total = 0.0f;
    DetectionAlarmTimes(&remaining, &total);
    // A time-out of none counts as an alarm about to end.
    float share = total > 0.0f ? remaining / total : 0.0f;
    // The negated test also turns a NaN share into 0.
    if (!(share >= 0.0f)) share = 0.0f;
    if (share > 1.0f) share = 1.0f;
    const uint32_t now = GameMilliseconds();
    if (now > m_nextToggle) {
        m_phase = !m_phase;
        // Half the time left gives 549 ms until the next flip.
        m_nextToggle = now + BlinkInterval(share);
    }
    if (!m_phase) return;
    // With the share held to 0 to 1, alpha runs from 120 to 254 and fits the top byte.
    const uint32_t argb = colour | (LampAlpha(share) << 24);
    for (CGUIBaseCtrl* lamp : m_lamps) {
        if (lamp) lamp->SetStateColour(argb, lamp->GetState());
    }
    CGUIGroupCtrl::DrawContent(x, y, width, height, state);
}
