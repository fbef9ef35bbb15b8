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

#include <algorithm>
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

// The instances a zone's walk draws, and which it has met already: a mark per index of the
// level's instance table, which the leaves carry beside their instances, so that an instance
// listed in several leaves is looked at once without reading it again. The marks of one walk are
// told apart from older ones by the walk's number. Leaves without indices keep the mark on the
// instance itself.
struct ZoneWalk {
    struct Entry {
        CEnvInstance* instance;
        bool straddles;
    };
    std::vector<Entry> drawn;
    std::vector<uint32_t> marks;
    uint32_t number = 0;

    bool FirstVisit(const COcTreeLeaf& leaf, uint32_t entry, CEnvInstance& instance) {
        if (leaf.indices == nullptr) {
            if (instance.visitStamp == CWorldQuery::s_visitStamp) return false;
            instance.visitStamp = CWorldQuery::s_visitStamp;
            return true;
        }
        const uint32_t index = leaf.indices[entry];
        if (index >= marks.size()) marks.resize(size_t{index} + 1 + index / 2, 0u);
        if (marks[index] == number) return false;
        marks[index] = number;
        return true;
    }
    void Add(CEnvInstance* instance, bool straddles) { drawn.push_back({instance, straddles}); }
};

// One walk at a time: a draw does not draw a zone itself.
ZoneWalk& BeginZoneWalk() {
    static ZoneWalk walk;
    walk.drawn.clear();
    if (++walk.number == 0) {
        // After four thousand million walks the numbers come round: old marks must not match.
        std::fill(walk.marks.begin(), walk.marks.end(), 0u);
        walk.number = 1;
    }
    return walk;
}

// Asks the processor for the whole instance ahead of its use.
void Prefetch(const CEnvInstance* instance) {
    if (instance == nullptr) return;
    const auto* bytes = reinterpret_cast<const char*>(instance);
    for (size_t at = 0; at < sizeof(CEnvInstance); at += 64) __builtin_prefetch(bytes + at);
}

// The same for the parts of its object that a draw reads.
void PrefetchObject(const CEnvInstance* instance) {
    if (instance == nullptr || instance->object == nullptr) return;
    const CEnvObject* object = instance->object;
    __builtin_prefetch(&object->objectType);
    __builtin_prefetch(&object->mesh);
    __builtin_prefetch(&object->objectFlags);
    __builtin_prefetch(&object->shadowNode);
}

bool IsHierarchical(const CEnvInstance& instance) {
    return instance.object != nullptr && instance.object->objectType == OTYPE_TRANSFORMANIM;
}

}  // namespace envinstancerender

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
    ++CWorldQuery::s_visitStamp;
    if (zone->octree != nullptr) {
        // The walk first lists the instances to draw, in the order it meets them (an instance in
        // several leaves at its first), each with whether its leaf crosses the volume's edge;
        // they are drawn in that order afterwards. A leaf lists its instances in no order of
        // memory and a draw reads most of an instance and of its object, so while one is drawn
        // those a few places further on are asked for.
        envinstancerender::ZoneWalk& walk = envinstancerender::BeginZoneWalk();
        const ZoneFrustumSpheres spheres(frustum);
        FVEC4 planes[ZoneFrustum::kMaxPlanes];
        zone->octree->WalkFrustum(frustum.ForOcTree(planes), [&walk](COcTree& leafNode, bool straddles) {
            const COcTreeLeaf& leaf = *leafNode.GetLeaf();
            if (leaf.instances == nullptr) return;
            for (uint32_t i = 0; i < leaf.count; ++i) {
                CEnvInstance* instance = leaf.instances[i];
                if (instance != nullptr && walk.FirstVisit(leaf, i, *instance)) walk.Add(instance, straddles);
            }
        });
        constexpr size_t kInstancesAhead = 8;
        constexpr size_t kObjectsAhead = 4;
        const size_t count = walk.drawn.size();
        for (size_t i = 0; i < count && i < kInstancesAhead; ++i) envinstancerender::Prefetch(walk.drawn[i].instance);
        for (size_t i = 0; i < count; ++i) {
            if (i + kInstancesAhead < count) envinstancerender::Prefetch(walk.drawn[i + kInstancesAhead].instance);
            if (i + kObjectsAhead < count) envinstancerender::PrefetchObject(walk.drawn[i + kObjectsAhead].instance);
            const envinstancerender::ZoneWalk::Entry& entry = walk.drawn[i];
            entry.instance->Render(spheres, entry.straddles ? kRenderTestFrustum : 0);
        }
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
