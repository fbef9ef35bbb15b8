#include "shell/ViewportUpdate.h"

#include "Core/ServiceTrace.h"
#include "ai/nav/Router.h"
#include "media/camera/CameraManager.h"
#include "objects/PlayerObject.h"
#include "player/PlayerCamera.h"
#include "render/RenderCamera.h"
#include "shell/Kelm.h"
#include "world/Environment.h"

namespace viewportupdate {

constexpr float kMouseLookScale = 0.2f;
constexpr float kFovScale = 0.016666668f;

}  // namespace viewportupdate

// The viewport's camera history is its player camera: in the free look (mode 8, while no script
// has placed the camera) the look offset turns the free camera, yaw by its x and pitch by its y;
// a running shake is the camera manager's own shake of that camera. Then the player camera's
// per-frame update.
void updateViewport(int32_t viewport, const MouseMovement& mouse) {
    CPlayerCamera* const playerCamera = GetViewportCamera(viewport);
    const bool freeLook = playerCamera != nullptr && playerCamera->mode == kFreeLookCameraMode;
    float look[2] = {0.0f, 0.0f};
    if (freeLook) {
        const float fov = g_pRenderCamera != nullptr ? g_pRenderCamera->GetFov() : 0.0f;
        const float scale = fov * viewportupdate::kFovScale;
        look[0] = mouse.x * viewportupdate::kMouseLookScale * scale;
        look[1] = -(mouse.y * viewportupdate::kMouseLookScale) * scale;
    }
    const uint32_t previousFlags = g_pEnvironment != nullptr ? g_pEnvironment->GetRenderFlags() : 0;
    if (g_pEnvironment != nullptr) g_pEnvironment->SetRenderFlags(kViewportStepRenderFlags);
    if (freeLook && playerCamera->placedByScript == 0) {
        ServiceTrace("FreeLook %d %.3f %.3f", viewport, look[0], look[1]);
        if (g_pCameraManager != nullptr) g_pCameraManager->RotateCamera(FVEC3{look[1], look[0], 0.0f}, playerCamera->camera);
    }
    SetRouterPlayerInstance(viewport, PlayerInstance());
    ServiceTrace("PlayerCamera::Process %d", viewport);
    if (playerCamera != nullptr) playerCamera->Process();
    if (g_pEnvironment != nullptr) g_pEnvironment->SetRenderFlags(previousFlags);
}
