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
#include "world/Portal.h"
#include "world/Shrubbery.h"
#include "world/WorldLinks.h"
#include "world/WorldQuery.h"
#include "world/WorldRenderStats.h"
#include "world/Zone.h"
#include "world/ZoneFrustum.h"

#include <algorithm>
#include <bit>
#include <vector>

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

// The instances a zone's walk lists to draw, with whether each one's leaf crosses the volume's
// edge. One walk at a time: a draw does not draw a zone itself.
struct ZoneWalk {
    std::vector<CEnvInstance*> listed;
    std::vector<uint8_t> straddles;
};

ZoneWalk& TheZoneWalk() {
    static ZoneWalk walk;
    return walk;
}

// Asks the processor for the whole instance ahead of its use.
inline void Prefetch(const CEnvInstance* instance) {
    const auto* bytes = reinterpret_cast<const char*>(instance);
    // The lines of the matrix, the render context, the lights and the render info: the run has
    // read the flags and the world sphere already.
    __builtin_prefetch(bytes + 64);
    __builtin_prefetch(bytes + 128);
    __builtin_prefetch(bytes + 192);
    __builtin_prefetch(bytes + 320);
    __builtin_prefetch(bytes + 384);
    __builtin_prefetch(bytes + 448);
}

inline bool IsHierarchical(const CEnvInstance& instance) {
    return instance.object != nullptr && instance.object->objectType == OTYPE_TRANSFORMANIM;
}

}  // namespace envinstancerender

inline void CEnvInstance::DrawTested(const BSPHERE& sphere, int crossing) {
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
    // A figure screened from the follow camera goes through its whole draw unseen.
    const bool withheld = device != nullptr && device->DrawsWithheld() == 0 && g_pEnvironment != nullptr &&
                          g_pEnvironment->IsScreened(this);
    if (withheld) {
        device->WithholdDraws(1);
        ++g_WorldRenderStats.instancesWithheld;
    }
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
            if (object->mesh != nullptr) {
                RenderEffect effect;
                const bool withEffect = renderInfo.ToEffect(effect);
                object->mesh->Draw(overrideTexture, withEffect ? &effect : nullptr, nullptr);
            }
        }
    }
    if (withheld) device->WithholdDraws(0);
    ++g_WorldRenderStats.instancesDrawn;
    renderStamp = s_renderFrame;
    renderTime = GameMilliseconds();
}

void CEnvInstance::Render(const ZoneFrustum* frustum, int mode) { RenderTested(frustum, mode); }

void CEnvInstance::Render(const ZoneFrustumSpheres& frustum, int mode) { RenderTested(&frustum, mode); }

template <class Frustum>
void CEnvInstance::RenderTested(const Frustum* frustum, int mode) {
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

    DrawTested(sphere, crossing);
}

void CEnvInstance::DrawSeen(const BSPHERE& sphere, int crossing) { DrawTested(sphere, crossing); }

// A zone's listed instances are looked at in runs: first what each needs (drawn already or
// switched off, its sphere and whether it is tested), then the tested spheres together against
// the volume, then the draws of those left, in the list's order. What decides an instance's draw
// is read at the start of its run instead of at its turn, which gives the same answers while the
// draws before it in the run leave it alone. A plain draw writes only its own instance and the
// device; so a draw that may run other code ends its run: an instance with a render callback is
// the last one a run takes, and after a hierarchical object's draw (its animation) the run is
// given up and the next one starts with the instance after it (whose object is only read at its
// draw). A linked instance, whose matrix is rebuilt before its own test, is drawn on its own at
// its turn.
void CEnvInstance::DrawListed(CEnvInstance* const* listed, const uint8_t* straddles, size_t count,
                              const ZoneFrustumSpheres& frustum) {
    constexpr size_t kRun = 32;
    // The lines a run reads of an instance (the flags; the render stamp and world sphere; the
    // link mode and render callback) are asked for this many places ahead, and a draw's whole
    // instance this many draws ahead.
    constexpr size_t kGatherAhead = 8;
    constexpr int kDrawAhead = 4;
    alignas(16) float x[kRun], y[kRun], z[kRun], r[kRun];
    CEnvInstance* run[kRun];
    uint32_t place[kRun];  // run[k]'s place in the list
    uint8_t drawn[kRun];
    size_t at = 0;
    while (at < count) {
        uint32_t wanted = 0;  // bit k: run[k] is drawn unless its test turns it away
        uint32_t tested = 0;  // bit k: run[k]'s sphere is tested
        size_t n = 0;
        CEnvInstance* alone = nullptr;
        int aloneMode = 0;
        for (; at < count && n < kRun; ++at) {
            if (at + kGatherAhead < count) {
                const CEnvInstance* ahead = listed[at + kGatherAhead];
                __builtin_prefetch(&ahead->flags);
                __builtin_prefetch(&ahead->worldSphere);
                __builtin_prefetch(&ahead->linkMode);
            }
            CEnvInstance* instance = listed[at];
            if (!instance->NeedsRender()) continue;
            const bool test = straddles[at] != 0;
            if ((instance->flags & INSTF_RUNTIME) == 0 && instance->linkMode != TRANSFORMMODE_ABSOLUTE) {
                alone = instance;
                aloneMode = test ? kRenderTestFrustum : 0;
                ++at;
                break;
            }
            const FVEC4& sphere = (instance->stateFlags & INSTS_SPHEREVALID) != 0 ? instance->worldSphere
                                                                                 : instance->GetWorldSphere();
            run[n] = instance;
            place[n] = static_cast<uint32_t>(at);
            x[n] = sphere.x;
            y[n] = sphere.y;
            z[n] = sphere.z;
            r[n] = sphere.w;
            wanted |= uint32_t{1} << n;
            if (test && (instance->stateFlags & INSTS_NOCULL) == 0) tested |= uint32_t{1} << n;
            ++n;
            if (instance->renderCallback != nullptr) {
                ++at;
                break;
            }
        }
        uint32_t out = 0, cut = 0;
        if (tested != 0) {
            for (size_t k = n; k % 4 != 0; ++k) x[k] = y[k] = z[k] = r[k] = 0.0f;
            frustum.TestSpheres(x, y, z, r, static_cast<int>(n), out, cut);
            out &= tested;
            cut &= tested;
        }
        int drawCount = 0;
        for (uint32_t left = wanted & ~out; left != 0; left &= left - 1) {
            drawn[drawCount++] = static_cast<uint8_t>(std::countr_zero(left));
        }
        for (int j = 0; j < drawCount && j < kDrawAhead; ++j) envinstancerender::Prefetch(run[drawn[j]]);
        for (int j = 0; j < drawCount; ++j) {
            if (j + kDrawAhead < drawCount) envinstancerender::Prefetch(run[drawn[j + kDrawAhead]]);
            const int k = drawn[j];
            CEnvInstance* instance = run[k];
            const BSPHERE sphere{FVEC3{x[k], y[k], z[k]}, r[k]};
            instance->DrawSeen(sphere, static_cast<int>((cut >> k) & 1u));
            if (envinstancerender::IsHierarchical(*instance)) {
                // Its animation may have changed the instances after it: they are read again.
                at = place[k] + 1;
                alone = nullptr;
                break;
            }
        }
        if (alone != nullptr) alone->Render(frustum, aloneMode);
    }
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

void CEnvInstance::MeasureLight(bool dynamics) {
    const CLights* lights = envinstancerender::LightsOf(*this);
    if (lights == nullptr) return;
    const FVEC4& sphere4 = GetWorldSphere();
    BSPHERE sphere;
    sphere.centre = FVEC3{sphere4.x, sphere4.y, sphere4.z};
    sphere.radius = sphere4.w;
    // An object that ignores light lists is lit as one with none: by the sun.
    const bool ownList = object == nullptr || (object->objectFlags & OBJF_IGNORELIGHTLIST) == 0;
    const int given = ownList ? std::min(activeLightCount, kMaxActiveLights) : 0;
    int firstSlot = 0;
    totalLight = lights->MeasureLightAt(sphere, activeLights, given, dynamics, strongestLights, lightStrengths, &firstSlot);
    litBySun = firstSlot;
}

float CEnvInstance::MeasureLightLevel(bool dynamics) {
    if (envinstancerender::LightsOf(*this) == nullptr) return 1.0f;
    MeasureLight(dynamics);
    return totalLight;
}

void CEnvInstance::RenderZone(const ZoneFrustum& frustum) {
    if (zone == nullptr) return;
    ++g_WorldRenderStats.zonesDrawn;
    if (zone->octree != nullptr) {
        // The walk first lists the instances to draw, in the order it meets them (an instance in
        // several leaves at its first), each with whether its leaf crosses the volume's edge;
        // they are drawn in that order afterwards, in runs (DrawListed).
        envinstancerender::ZoneWalk& walk = envinstancerender::TheZoneWalk();
        const ZoneFrustumSpheres spheres(frustum);
        const size_t count = zone->DrawTree().List(spheres, walk.listed, walk.straddles);
        DrawListed(walk.listed.data(), walk.straddles.data(), count, spheres);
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
