// A detection monitor in an alarm for the tests of what reads it (the HUD, the music): installed
// as the level's monitor for the scope, with the alarm's level and the share of its time-out that
// is left.
#pragma once

#include <cstdint>

#include "Core/Clock.h"
#include "ai/DetectionMonitor.h"

namespace alarmmonitor {

class ScopedAlarm {
public:
    explicit ScopedAlarm(int32_t on = 1, int32_t level = 1, float shareLeft = 0.5f) : m_saved(g_pDetectionMonitor)
    {
        g_pDetectionMonitor = &monitor;
        Set(on, level, shareLeft);
    }
    ~ScopedAlarm() { g_pDetectionMonitor = m_saved; }
    ScopedAlarm(const ScopedAlarm&) = delete;
    ScopedAlarm& operator=(const ScopedAlarm&) = delete;

    // The alarm's switch and level, and the time left as a share of the time-out from now.
    void Set(int32_t on, int32_t level, float shareLeft)
    {
        monitor.alarmOn = on;
        monitor.alarmLevel = level;
        uint32_t timeout = 0;
        monitor.GetAlarmTimes(&timeout, nullptr);
        monitor.lastHostileSightingTime =
            GameMilliseconds() + static_cast<uint32_t>(static_cast<float>(timeout) * shareLeft) - timeout;
        // Raised with that sighting: the time-out runs from the later of the two.
        monitor.alarmStartTime = monitor.lastHostileSightingTime;
    }

    CDetectionMonitor monitor;

private:
    CDetectionMonitor* m_saved;
};

}  // namespace alarmmonitor
