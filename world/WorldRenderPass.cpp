#include "world/WorldRenderPass.h"

#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "world/Environment.h"
#include "world/Sky.h"

void RenderWorldViewport(CEnvironment& environment, int viewport, CRenderCamera& camera) {
    camera.MakeCurrent();
    camera.UpdateFrustum();
    environment.SetCurrentViewport(viewport);
    const FVEC3 eye = camera.position;
    if (CSky* sky = environment.GetSky()) sky->UpdateLights(camera.angles);
    environment.BeginFrame();
    environment.UpdateLightGlows(eye, viewport);
    environment.RenderSky(eye, 0);
    environment.FindVisibleZones();
    environment.AddLightGlows(eye, viewport);
    environment.Render();
    environment.SetViewport(viewport, camera);
}

CRenderDevice* WorldRenderDevice() {
    const CRenderContext* context = GetWorldRenderContext();
    if (context != nullptr && context->device != nullptr) return context->device;
    return g_pEnvironment != nullptr ? g_pEnvironment->GetDevice() : nullptr;
}
