/*
 * Maps the toggle onto the monitor's otherSideAIOn flag, inverted: 1 stores 0 there, any other
 * value stores 1.
 */
#include "shell/screens/DetectionToggleCtrl.h"

#include "ai/DetectionMonitor.h"
#include "shell/GameLinks.h"

int CDetectionToggleCtrl::ReadSetting() const {
    return g_pDetectionMonitor && g_pDetectionMonitor->otherSideAIOn == 0;
}

void CDetectionToggleCtrl::WriteSetting(uint8_t value) {
    if (value == 1) {
        if (g_pDetectionMonitor) g_pDetectionMonitor->otherSideAIOn = 0;
        // Runs even when there is no monitor.
        GameLinks().ClearSideUnitTargets();
    } else if (g_pDetectionMonitor) {
        g_pDetectionMonitor->otherSideAIOn = 1;
    }
}
