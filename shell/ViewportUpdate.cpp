#include "shell/ViewportUpdate.h"

#include "Core/Clock.h"
#include "ai/AIStandIn.h"
#include "ai/nav/Router.h"
#include "objects/ObjectsStandIn.h"
#include "player/PlayerStandIn.h"
#include "render/RenderCamera.h"
#include "shell/Kelm.h"
#include "world/Environment.h"

namespace viewportupdate {

constexpr float kMouseLookScale = 0.2f;
constexpr float kFovScale = 0.016666668f;
constexpr float kShakeRate = 2000.0f * 0.001f;

}  // namespace viewportupdate

void updateViewport(int32_t viewport, const MouseMovement& mouse) {
    const bool freeLook = PlayerCameraMode(viewport) == kFreeLookCameraMode;
    float look[3] = {0.0f, 0.0f, 0.0f};
    if (freeLook) {
        const float fov = g_pRenderCamera != nullptr ? g_pRenderCamera->GetFov() : 0.0f;
        const float scale = fov * viewportupdate::kFovScale;
        look[0] = mouse.x * viewportupdate::kMouseLookScale * scale;
        look[1] = -(mouse.y * viewportupdate::kMouseLookScale) * scale;
    }
    const uint32_t previousFlags = g_pEnvironment != nullptr ? g_pEnvironment->GetRenderFlags() : 0;
    if (g_pEnvironment != nullptr) g_pEnvironment->SetRenderFlags(kViewportStepRenderFlags);
    if (freeLook) {
        const float realTime = g_pRealClock != nullptr ? g_pRealClock->GetFrameTime() : 0.0f;
        CameraHistoryApplyShake(viewport, realTime * viewportupdate::kShakeRate, look);
    }
    SetRouterPlayerInstance(viewport, PlayerInstance());
    CameraHistoryViewportStep(viewport);
    if (g_pEnvironment != nullptr) g_pEnvironment->SetRenderFlags(previousFlags);
}
