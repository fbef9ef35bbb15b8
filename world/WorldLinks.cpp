#include "world/WorldLinks.h"

#include "Core/DebugMessage.h"

namespace worldlinks {

CWorldLinks s_defaults;
CWorldLinks* s_installed = nullptr;
bool s_reportedObjects = false;
bool s_reportedCameras = false;

void ReportNoObjects() {
    if (s_reportedObjects) return;
    s_reportedObjects = true;
    DebugMessage("no game objects");
}

}  // namespace worldlinks

int32_t CWorldLinks::GetOwnerId(const CHLO* /*owner*/) {
    worldlinks::ReportNoObjects();
    return -1;
}

uint32_t CWorldLinks::GetOwnerFlags(const CHLO* /*owner*/) {
    worldlinks::ReportNoObjects();
    return 0;
}

CHLO* CWorldLinks::GetHLO(int32_t id) {
    if (id >= 0) worldlinks::ReportNoObjects();
    return nullptr;
}

int CWorldLinks::IsNightVision(int /*viewport*/) {
    if (!worldlinks::s_reportedCameras) {
        worldlinks::s_reportedCameras = true;
        DebugMessage("no camera manager");
    }
    return 0;
}

CEnvInstance* CWorldLinks::GetModelInstance(const CHLO* object) {
    if (object != nullptr) worldlinks::ReportNoObjects();
    return nullptr;
}

int CWorldLinks::AcceptsNoise(CHLO* /*listener*/, const NoiseEvent& /*noise*/) {
    worldlinks::ReportNoObjects();
    return 0;
}

float CWorldLinks::GetHearingFactor(CHLO* /*listener*/) { return 1.0f; }

void CWorldLinks::HearNoise(CHLO* /*listener*/, const NoiseEvent& /*noise*/) { worldlinks::ReportNoObjects(); }

CWorldLinks& WorldLinks() { return worldlinks::s_installed != nullptr ? *worldlinks::s_installed : worldlinks::s_defaults; }

void SetWorldLinks(CWorldLinks* links) { worldlinks::s_installed = links; }

void ResetWorldLinksReports() {
    worldlinks::s_reportedObjects = false;
    worldlinks::s_reportedCameras = false;
}
