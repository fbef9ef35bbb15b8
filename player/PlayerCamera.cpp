#include "player/PlayerCamera.h"

#include "Core/ServiceTrace.h"

CPlayerCamera* g_pViewportCameras[kViewportCameraCount] = {};

void CPlayerCamera::SetMode(int32_t newMode) {
    TraceStandInCall("player", "CPlayerCamera::SetMode %d %d", viewport, newMode);
    previousMode = mode;
    mode = newMode;
}

void CPlayerCamera::SetTarget(CHLO* object) {
    TraceStandInCall("player", "CPlayerCamera::SetTarget %d %s", viewport, object ? "unit" : "none");
    target = object;
}
