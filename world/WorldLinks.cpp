/*
 * Answers the world's questions about game objects and cameras when nothing else has been
 * installed. WorldLinks chooses between the installed object and the built-in defaults on every
 * call, so a replacement takes effect at the next question. The object defaults give an empty or
 * neutral answer, and two shared flags hold each missing-owner message back after its first use
 * until the reset clears them.
 */
#include "world/WorldLinks.h"

#include "Core/DebugMessage.h"
#include "media/camera/CameraManager.h"
#include "render/RenderCamera.h"
#include "world/Environment.h"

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

void ReportNoCameras() {
    if (s_reportedCameras) return;
    s_reportedCameras = true;
    DebugMessage("no camera manager");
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

// A negative id already means nobody, so it gets null without a report; the null checks in the
// other methods work the same way.
CHLO* CWorldLinks::GetHLO(int32_t id) {
    if (id >= 0) worldlinks::ReportNoObjects();
    return nullptr;
}

int CWorldLinks::IsNightVision(int /*viewport*/) {
    // Night vision is the player camera's; until one is installed no viewport has it. The camera
    // manager has nothing to do with it, so nothing is reported.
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

int32_t CWorldLinks::GetLastBlast(const CHLO* /*unit*/) {
    worldlinks::ReportNoObjects();
    return -1;
}

void CWorldLinks::SetLastBlast(CHLO* /*unit*/, int32_t /*number*/) { worldlinks::ReportNoObjects(); }

void CWorldLinks::Hit(CHLO* /*unit*/, const FVEC3& /*direction*/, float /*damage*/, CHLO* /*source*/) {
    worldlinks::ReportNoObjects();
}

// Unlike the object questions, this one gets a real answer from the default as soon as a camera
// manager exists.
void CWorldLinks::ShakeFromBlast(const FVEC3& position, float radius, uint32_t blastFlags) {
    if (g_pCameraManager == nullptr) {
        worldlinks::ReportNoCameras();
        return;
    }
    g_pCameraManager->ShakeFromBlast(position, radius, blastFlags);
}

CWorldLinks& WorldLinks() { return worldlinks::s_installed != nullptr ? *worldlinks::s_installed : worldlinks::s_defaults; }

// The pointer is stored, not owned: the object must stay alive while installed, and null brings
// the defaults back.
void SetWorldLinks(CWorldLinks* links) { worldlinks::s_installed = links; }

void ResetWorldLinksReports() {
    worldlinks::s_reportedObjects = false;
    worldlinks::s_reportedCameras = false;
}

// Viewports without an active camera are skipped, so the positions are packed and an index is not
// a viewport number. Once a camera manager exists its count stands, even 0; the environment is
// asked only when there is none.
int CWorldLinks::GetCameraPositions(FVEC3* positions, int most) {
    int count = 0;
    if (g_pCameraManager != nullptr) {
        for (int32_t viewport = 0; viewport < CCameraManager::kViewports && count < most; ++viewport) {
            const int32_t camera = g_pCameraManager->GetActiveCamera(viewport);
            if (camera >= 0) positions[count++] = g_pCameraManager->GetCameraPosition(camera);
        }
        return count;
    }
    if (g_pEnvironment == nullptr) return 0;
    for (int i = 0; i < kEnvViewports && count < most; ++i) {
        const CRenderCamera* camera = g_pEnvironment->GetViewportCamera(i);
        if (camera != nullptr) positions[count++] = camera->position;
    }
    return count;
}

bool CWorldLinks::GetObjectPosition(const CHLO* object, FVEC3& /*out*/) {
    if (object != nullptr) worldlinks::ReportNoObjects();
    return false;
}

int32_t CWorldLinks::GetSide(const CHLO* object) {
    if (object != nullptr) worldlinks::ReportNoObjects();
    return 0;
}
