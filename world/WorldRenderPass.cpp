/*
 * Draws one viewport's world in a fixed order: camera and sky lights first, then the sky, visible
 * zones, glows and trails, and last the environment's own Render.
 */
#include "world/WorldRenderPass.h"

#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "world/Environment.h"
#include "render/Lights.h"
#include "world/Sky.h"
#include "world/TrailManager.h"
#include "world/WorldLinks.h"

void RenderWorldViewport(CEnvironment& environment, int viewport, CRenderCamera& camera) {
    camera.MakeCurrent();
    camera.UpdateFrustum();
    environment.SetCurrentViewport(viewport);
    const FVEC3 eye = camera.position;
    // Has to run before the trails read ambient colour 0 below, or they would take the colour left
    // from an earlier pass.
    if (CSky* sky = environment.GetSky()) sky->UpdateLights(camera.angles);
    environment.BeginFrame();
    environment.UpdateLightGlows(eye, viewport);
    environment.RenderSky(eye, 0);
    environment.FindVisibleZones();
    environment.AddLightGlows(eye, viewport);
    // The trails go into the order table before it is drawn; lit ones take the ambient colour of
    // the light set's first light (the sun, which the sky colours).
    if (g_pTrailManager != nullptr && environment.GetOrderTable() != nullptr && environment.GetOrderHeap() != nullptr) {
        const CLights* lights = environment.GetLights();
        // Without a light set the trails get full white.
        const CColour ambient = lights != nullptr ? lights->GetAmbient(0) : CColour{1.0f, 1.0f, 1.0f, 1.0f};
        g_pTrailManager->Render(*environment.GetOrderTable(), *environment.GetOrderHeap(), camera, ambient,
                                WorldLinks().IsNightVision(viewport));
    }
    environment.Render();
    // Stored only after drawing, so the steps above run with whatever view was set earlier.
    environment.SetViewport(viewport, camera);
}

CRenderDevice* WorldRenderDevice() {
    // A context without a device counts as none; callers must handle a null result.
    const CRenderContext* context = GetWorldRenderContext();
    if (context != nullptr && context->device != nullptr) return context->device;
    return g_pEnvironment != nullptr ? g_pEnvironment->GetDevice() : nullptr;
}
