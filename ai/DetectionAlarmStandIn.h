// Stand-in for what the HUD reads of the detection monitor's alarm (until the AI subsystem's
// monitor exists): its level (1 red, else yellow) and its times, remaining and total. Whether
// the alarm is up comes from DetectionAlarmUp (ai/AIStandIn.h). Answers are neutral unless a
// test sets g_detectionAlarmStandIn.
#pragma once

#include <cstdint>

struct DetectionAlarmStandInAnswers {
    int32_t level = 0;
    float remaining = 0.0f;
    float total = 0.0f;
};
extern DetectionAlarmStandInAnswers g_detectionAlarmStandIn;

int32_t DetectionAlarmLevel();
// CDetectionMonitor::GetAlarmTimes.
void DetectionAlarmTimes(float* remaining, float* total);
