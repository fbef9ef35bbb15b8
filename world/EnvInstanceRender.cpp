// The render half of the per-instance steps: one instance's draw with its lights, and the zone
// drawing that walks a zone's octree and its portals with a narrowing frustum.
#include "world/EnvInstance.h"

#include "Core/BSphere.h"
#include "Core/Clock.h"
#include "render/LateRenderer.h"
#include "render/Lights.h"
#include "render/OrderTable.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/ShadowVolume.h"
#include "render/VAnimObject.h"
#include "render/VBufferObject.h"
#include "world/AnimatedInstanceLink.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/OcTree.h"
#include "world/Portal.h"
#include "world/Shrubbery.h"
#include "world/WorldLinks.h"
#include "world/WorldQuery.h"
#include "world/WorldRenderStats.h"
#include "world/Zone.h"
#include "world/ZoneFrustum.h"

WorldRenderStats g_WorldRenderStats;

namespace envinstancerender {

// Below this apparent size an instance is too small to draw (unless it is always drawn).
constexpr float kTinyApparentSize = 0.005f;
// Environment flag: the level lights every instance with its own lights (no fixed light).
constexpr uint32_t kEnvLightingOverride = 0x1;
// Render flags: zones in wireframe; device lighting allowed.
constexpr uint32_t kRenderWireframe = 0x40;
constexpr uint32_t kRenderLighting = 0x80;

CRenderContext* ContextOf(const CEnvInstance& instance) { return ContextOrWorld(instance.renderContext); }

CLights* LightsOf(const CEnvInstance& instance) {
    const CRenderContext* context = ContextOf(instance);
    if (context != nullptr && context->lights != nullptr) return context->lights;
    return g_pEnvironment != nullptr ? g_pEnvironment->GetLights() : nullptr;
}

CRenderDevice* DeviceOf(const CEnvInstance& instance) {
    const CRenderContext* context = ContextOf(instance);
    if (context != nullptr && context->device != nullptr) return context->device;
    return g_pEnvironment != nullptr ? g_pEnvironment->GetDevice() : nullptr;
}

uint32_t EnvironmentFlags() { return g_pEnvironment != nullptr ? g_pEnvironment->GetFlags() : 0; }
uint32_t RenderFlags() { return g_pEnvironment != nullptr ? g_pEnvironment->GetRenderFlags() : g_EnvRenderFlags; }

bool IsHierarchical(const CEnvInstance& instance) {
    return instance.object != nullptr && instance.object->objectType == OTYPE_TRANSFORMANIM;
}

}  // namespace envinstancerender

void CEnvInstance::Render(const ZoneFrustum* frustum, int mode) {
    if (!NeedsRender()) return;
    if ((flags & INSTF_RUNTIME) == 0 && linkMode != TRANSFORMMODE_ABSOLUTE) RebuildMatrix();
    const FVEC4& sphere4 = GetWorldSphere();
    BSPHERE sphere;
    sphere.centre = FVEC3{sphere4.x, sphere4.y, sphere4.z};
    sphere.radius = sphere4.w;

    int crossing = 0;
    if ((mode & kRenderInside) == 0 && (mode & kRenderTestFrustum) != 0 && frustum != nullptr &&
        (stateFlags & INSTS_NOCULL) == 0) {
        if (!frustum->TestSphere(sphere, &crossing)) return;
    }

    if (const CRenderCamera* camera = CRenderCamera::GetCurrent()) {
        // The depth is kept at least the near distance: a sphere around or behind the camera
        // (a floor under it, a wall beside it) must not come out tiny or negative.
        float depth = Vec3Dot(Vec3Sub(sphere.centre, camera->position), camera->forward);
        if (depth < camera->nearDistance) depth = camera->nearDistance > 0.0f ? camera->nearDistance : 1.0f;
        const float fov = camera->GetFov() > 0.0f ? camera->GetFov() : camera->GetReferenceFov();
        apparentSize = sphere.radius / depth * (camera->GetReferenceFov() / fov);
        if ((flags & INSTF_ALWAYSDRAW) == 0 && apparentSize < envinstancerender::kTinyApparentSize) return;
    }

    CRenderContext* context = envinstancerender::ContextOf(*this);
    if ((stateFlags & INSTS_LATEDRAW) != 0 && context != nullptr && context->orderTable != nullptr &&
        !context->orderTable->IsRendering() && context->lateRenderer != nullptr &&
        !context->lateRenderer->IsRendering()) {
        context->lateRenderer->Add(this, static_cast<uint32_t>(crossing));
        ++g_WorldRenderStats.instancesLate;
        return;
    }

    CRenderDevice* device = envinstancerender::DeviceOf(*this);
    if (device != nullptr) device->SetWorldMatrix(worldMatrix);
    if (renderCallback != nullptr) renderCallback(&renderInfo, this);
    litBySun = SetupLights();
    if (shrubList != -1 && g_pEnvironment != nullptr && g_pEnvironment->GetGardens() != nullptr) {
        g_pEnvironment->GetGardens()->DrawZone(shrubList, this);
    }

    if (object != nullptr) {
        if (envinstancerender::IsHierarchical(*this)) {
            AnimatedInstanceLink().Render(this, overrideTexture);
        } else if (object->objectType == OTYPE_VERTEXANIM && object->vertexAnim != nullptr) {
            object->vertexAnim->Draw(GetDrawnAnimFrame(), device, overrideTexture);
        } else {
            CEnvObject* shadow = object->shadowNode;
            if (shadow != nullptr && shadow->mesh != nullptr && (flags & INSTF_SHADOW) != 0 &&
                (flags & INSTF_FIXEDLIGHT) == 0) {
                FVEC3 light;
                if (CalcShadowLightVector(strongestLights[kStrongestLights - 1], light, inverseMatrix)) {
                    SetShadowLightPosition(light);
                    shadow->mesh->FileShadows();
                }
            }
            RenderEffect effect;
            const bool withEffect = renderInfo.ToEffect(effect);
            if (object->mesh != nullptr) object->mesh->Draw(overrideTexture, withEffect ? &effect : nullptr, nullptr);
        }
    }
    ++g_WorldRenderStats.instancesDrawn;
    renderStamp = s_renderFrame;
    renderTime = GameMilliseconds();
}

int CEnvInstance::SetupLights() {
    CLights* lights = envinstancerender::LightsOf(*this);
    if (lights == nullptr) return litBySun;
    const bool firstDrawThisFrame = renderStamp != s_renderFrame;
    lights->DisableObjectLights();
    const FVEC4& sphere4 = GetWorldSphere();
    BSPHERE sphere;
    sphere.centre = FVEC3{sphere4.x, sphere4.y, sphere4.z};
    sphere.radius = sphere4.w;
    if (object != nullptr && (object->objectFlags & OBJF_IGNORELIGHTLIST) != 0) activeLightCount = 0;

    const uint32_t environmentFlags = envinstancerender::EnvironmentFlags();
    const bool overrideOn = (environmentFlags & envinstancerender::kEnvLightingOverride) != 0;
    if ((flags & INSTF_FIXEDLIGHT) != 0 && !overrideOn && (stateFlags & INSTS_OWNLIGHTS) == 0) {
        // The light set's fixed light: its non-directional light.
        lights->EnableObjectLight(lights->GetNonDirectionalSlot());
    } else {
        if (activeLightCount == 0) {
            // The light set's default light: its first light, the sun.
            lights->EnableObjectLight(lights->GetSunSlot());
        } else {
            for (int i = 0; i < activeLightCount && i < kMaxActiveLights; ++i) lights->EnableObjectLight(activeLights[i]);
        }
        const int viewport = g_pEnvironment != nullptr ? g_pEnvironment->GetCurrentViewport() : 0;
        if (!overrideOn && WorldLinks().IsNightVision(viewport)) lights->EnableObjectLight(lights->GetNightVisionSlot());
        const int before = lights->GetObjectLightCount();
        lights->SelectObjectLights(sphere);
        const uint8_t* ids = lights->GetObjectLights();
        for (int i = before; i < lights->GetObjectLightCount(); ++i) {
            const int at = activeLightCount + (i - before);
            if (at >= 0 && at < kMaxActiveLights) activeLights[at] = ids[i];
        }
    }

    const int enabled = lights->GetObjectLightCount();
    if (CRenderDevice* device = envinstancerender::DeviceOf(*this)) {
        device->SetLighting(enabled > 0 && (envinstancerender::RenderFlags() & envinstancerender::kRenderLighting) != 0);
    }

    if (firstDrawThisFrame && ((flags & (INSTF_RUNTIME | INSTF_SHADOW)) != 0 ||
                               (object != nullptr && (object->objectFlags & OBJF_BUMPBASIS) != 0))) {
        int firstSlot = 0;
        totalLight = lights->RankObjectLights(sphere, strongestLights, lightStrengths, &firstSlot);
        litBySun = firstSlot;
        if (CRenderDevice* device = envinstancerender::DeviceOf(*this)) {
            device->SetCurrentObjectLights(strongestLights, lightStrengths);
        }
    }
    return litBySun;
}

void CEnvInstance::RenderZone(const ZoneFrustum& frustum) {
    if (zone == nullptr) return;
    ++g_WorldRenderStats.zonesDrawn;
    ++CWorldQuery::s_visitStamp;
    if (zone->octree != nullptr) {
        FVEC4 planes[ZoneFrustum::kMaxPlanes];
        struct Walk {
            const ZoneFrustum* frustum;
        } walk{&frustum};
        zone->octree->WalkFrustum(
            frustum.ForOcTree(planes),
            [](COcTree* leaf, void* user) {
                const ZoneFrustum* volume = static_cast<Walk*>(user)->frustum;
                const int mode = COcTree::LeafStraddles() ? kRenderTestFrustum : 0;
                ForEachNewLeafInstance(leaf, [&](CEnvInstance* instance) { instance->Render(volume, mode); });
            },
            &walk);
    }
    zone->DrawMovingInstances(frustum);
}

void CEnvInstance::RenderZoneWithFill(const ZoneFrustum& frustum) {
    CRenderDevice* device = envinstancerender::DeviceOf(*this);
    const int solid = (envinstancerender::RenderFlags() & envinstancerender::kRenderWireframe) == 0 ? 1 : 0;
    const uint32_t previous = device != nullptr ? device->SetFillMode(solid) : 0;
    RenderZone(frustum);
    if (device != nullptr && previous != 0) device->SetState(plat::RS_FILLMODE, previous);
}

void CEnvInstance::RenderThroughPortals(const ZoneFrustum& frustum) {
    if (zone == nullptr) return;
    CLights* lights = envinstancerender::LightsOf(*this);
    for (CPortal* portal = zone->portalList; portal != nullptr; portal = portal->nextPortal) {
        ZoneFrustum narrowed;
        if (!portal->IsVisible(frustum, &narrowed, nullptr)) continue;
        if (lights != nullptr) portal->SwitchLights(*lights);
        if (!portal->AcceptPass(CWorldQuery::s_queryStamp)) {
            ++g_WorldRenderStats.portalsRefused;
            continue;
        }
        ++g_WorldRenderStats.portalsPassed;
        if (portal->target != nullptr) portal->target->RenderThroughPortals(narrowed);
    }
    RenderZoneWithFill(frustum);
}
