/*
 * Traces each posted noise and appends a copy of its request to a list, reporting success without
 * any ranking or expiry.
 */
#include "world/NoiseEventStandIn.h"

#include "Core/ServiceTrace.h"

CNoiseEventManager* g_pNoiseEventManager = nullptr;

int CNoiseEventManager::AddEvent(const NoiseEventRequest& request) {
    TraceStandInCall("noise events", "CNoiseEventManager::AddEvent kind %d radius %.1f duration %u", request.kind,
                     static_cast<double>(request.radius), request.duration);
    m_requests.push_back(request);
    return 1;
}
