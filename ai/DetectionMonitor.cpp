#include "ai/DetectionMonitor.h"

CDetectionMonitor* g_pDetectionMonitor = nullptr;
