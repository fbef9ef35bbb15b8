/*
 * Answers the alarm's level and times straight from the shared g_detectionAlarmStandIn; either
 * time pointer may be null.
 */
#include "ai/DetectionAlarmStandIn.h"

DetectionAlarmStandInAnswers g_detectionAlarmStandIn;

int32_t DetectionAlarmLevel() { return g_detectionAlarmStandIn.level; }

void DetectionAlarmTimes(float* remaining, float* total) {
    if (remaining) *remaining = g_detectionAlarmStandIn.remaining;
    if (total) *total = g_detectionAlarmStandIn.total;
}
