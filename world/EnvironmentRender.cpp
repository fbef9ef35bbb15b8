// The environment's part of drawing one viewport: the per-frame reset, the light glows (their
// fades, the one occlusion ray a frame, and their sprites in the order table), the opaque pass
// through the zones, the late pass with the fog layers, and the fog a level script sets.
#include "world/Environment.h"

#include "Core/Clock.h"
#include "render/DecalManager.h"
#include "render/LateRenderer.h"
#include "render/Lights.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "shell/Kelm.h"
#include "world/EnvInstance.h"
#include "world/Glass.h"
#include "world/ParticleManager.h"
#include "world/Sky.h"
#include "world/WorldLinks.h"
#include "world/WorldQuery.h"
#include "world/SwarmManager.h"
#include "world/Weather.h"
#include "world/WorldRenderStats.h"
#include "world/Zone.h"
#include "world/ZoneFrustum.h"

// Draws one viewport in stages that share the order table, its entry heap and the current camera.
// BeginFrame empties the table and the statistics, the opaque stage walks the zones through their
// portals, and glows are queued as table entries to be drawn later. A glow's strength lives in its
// light record, per viewport: UpdateLightGlows moves it up or down and AddLightGlows turns it into
// a sprite. Entries must be queued after BeginFrame and before Render, which draws the table and
// then advances the frame counters that the next glow update compares against.
int CEnvironment::s_drawDistanceApplied = 0;

namespace environmentrender {

// A glow light: in use, switched on, glowing.
constexpr uint32_t kGlowLight = LIGHT_IN_USE | LIGHT_ON | LIGHT_GLOW;
// The occlusion ray of a glow.
constexpr uint32_t kGlowRayFlags = QUERYF_ZONED | QUERYF_SKIPFLAGGED;
// A glow stays this far in front of the camera.
constexpr float kGlowCameraGap = 16.0f;
// Glows fade out over the nearest 80% of the order table's depth.
constexpr float kGlowDepthFade = 1.25f;
// The glow sprites' render mode and size factor.
constexpr int32_t kGlowShaderMode = 4;
constexpr float kGlowSpriteScale = 4.0f;
// The shader mode the weather and swarms start from.
constexpr int kLateShaderMode = 2;

// The four viewports use consecutive flag bits starting at LIGHT_GLOW_VISIBLE0, so callers must
// keep the viewport within 0 to 3.
uint32_t VisibleBit(int viewport) { return static_cast<uint32_t>(LIGHT_GLOW_VISIBLE0) << viewport; }

FVEC3 LightPosition(const LightRecord& light) {
    return FVEC3{light.light.position.x, light.light.position.y, light.light.position.z};
}

uint8_t ToByte(float value) {
    const float scaled = value * 255.0f;
    // The negated test sends NaN to 0 together with negatives. Other values are cut, not rounded:
    // 0.5 becomes 127.5 and then 127.
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

// Moves the fade one step towards 1 (visible) or 0.
void StepFade(float& fade, bool up, float step) {
    if (up) {
        fade = fade + step > 1.0f ? 1.0f : fade + step;
    } else if (fade > 0.0f) {
        // Stopping at exactly 0 lets callers test for the end of a fade. With a step of 0.25, a
        // fade of 0.1 lands on 0, not -0.15.
        fade = fade - step < 0.0f ? 0.0f : fade - step;
    }
}

}  // namespace environmentrender

void CEnvironment::BeginFrame() {
    // The table is cleared before the heap is reset, because it refers to entries allocated from
    // that heap.
    if (m_orderTable != nullptr) m_orderTable->Clear();
    if (m_orderHeap != nullptr) m_orderHeap->Reset();
    if (m_device != nullptr) m_device->SetAlphaBlend(0);
    g_WorldRenderStats = WorldRenderStats{};
}

void CEnvironment::UpdateLightGlows(const FVEC3& camera, int viewport) {
    if (m_effectSprites == nullptr || m_lights == nullptr || viewport < 0 || viewport >= kEnvViewports ||
        viewport > 3) {
        return;
    }
    const int count = m_lights->GetCapacity();
    if (count <= 0) return;
    const CRenderCamera* view = CRenderCamera::GetCurrent();
    const uint32_t bit = environmentrender::VisibleBit(viewport);
    // Without a clock the step is 0, so fades hold their value while the visibility bits still
    // change.
    const float step = kGlowFadeRate * (m_realClock != nullptr ? m_realClock->GetFrameTime() : 0.0f);
    const uint32_t frame = CLights::GetRenderFrame();
    // Each viewport resumes where its last call stopped. A cursor outside the present capacity
    // starts again at 0.
    int slot = m_glowCursor[viewport];
    if (slot < 0 || slot >= count) slot = 0;
    // At most one lap is made, so a call ends even if no light is in view.
    for (int visited = 0; visited < count; ++visited, slot = (slot + 1) % count) {
        LightRecord* light = m_lights->GetLight(slot);
        if (light == nullptr) continue;
        float& fade = light->glowLevel[viewport];
        // All three flags are required. A light that has lost one keeps fading by a step per visit
        // while its bit is set, and drops the bit on reaching 0.
        if ((light->flags & environmentrender::kGlowLight) != environmentrender::kGlowLight) {
            if ((light->flags & bit) != 0) {
                environmentrender::StepFade(fade, false, step);
                if (fade <= 0.0f) light->flags &= ~bit;
            }
            continue;
        }
        // Only a light stamped with the preceding render frame goes on to the view test: at frame
        // 120 its objectFrame must be 119. Others fade out without costing a ray.
        if (light->objectFrame + 1 != frame) {
            environmentrender::StepFade(fade, false, step);
            if (fade <= 0.0f) light->flags &= ~bit;
            continue;
        }
        const FVEC3 position = environmentrender::LightPosition(*light);
        const bool inView = view != nullptr && view->GetFrustum()->TestPoint(position) != 0;
        if (inView) {
            int visible = 0;
            // The stored answer for this light and viewport is used while it still holds for the
            // camera position. Otherwise one ray is cast and its result stored for later calls.
            if (!m_lights->GlowTestStillValid(slot, viewport, camera, &visible)) {
                ++g_WorldRenderStats.glowRays;
                visible = CastRay(nullptr, camera, position, environmentrender::kGlowRayFlags, nullptr, nullptr,
                                  nullptr);
                m_lights->StoreGlowTestPoint(slot, viewport, camera, visible);
            }
            if (!visible) {
                light->flags &= ~bit;
            } else if ((light->flags & bit) == 0) {
                light->flags |= bit;
                // A glow coming back into sight starts from 0, even if its earlier fade-out had
                // not finished.
                fade = 0.0f;
            }
        } else {
            // Off-screen lights are treated as hidden without a ray, and the loop goes on to the
            // next light.
            light->flags &= ~bit;
        }
        environmentrender::StepFade(fade, (light->flags & bit) != 0, step);
        if (inView) {
            // The first light in view ends the call, which limits it to one ray. The break skips
            // the loop's own increment, so the slot is advanced here and the next call begins with
            // the following light: with 8 slots, stopping at 7 stores 0.
            slot = (slot + 1) % count;
            break;
        }
    }
    m_glowCursor[viewport] = slot;
}

void CEnvironment::RenderSky(const FVEC3& camera, int argument) {
    if (m_sky != nullptr) m_sky->Render(camera, argument);
}

void CEnvironment::FindVisibleZones() {
    ++CWorldQuery::s_queryStamp;
    if (m_device != nullptr) m_device->SetFogEnable(1);
    if (m_lights != nullptr) m_lights->DisableObjectLights();
    // Runs ahead of the camera check, so glass is rendered and counted even when there is no
    // current camera.
    if (m_glassManager != nullptr) g_WorldRenderStats.glassQueued += static_cast<uint32_t>(m_glassManager->Render());
    CRenderCamera* camera = CRenderCamera::GetCurrent();
    if (camera == nullptr) return;
    ZoneFrustum frustum;
    // The zones work with a local copy, which leaves the camera's own frustum out of the portal
    // walk.
    frustum.CopyFrom(*camera->GetFrustum());
    if (m_viewZone != nullptr) m_viewZone->RenderThroughPortals(frustum);
    if (g_pRootZone != nullptr && m_rootInstance != nullptr && m_rootInstance->zone == g_pRootZone) {
        // Moving instances are drawn before they are rehomed, so this pass draws them from the
        // zone that still holds them.
        g_pRootZone->DrawMovingInstances(frustum);
        g_pRootZone->RehomeMovingInstances();
    }
}

void CEnvironment::AddLightGlows(const FVEC3& camera, int viewport) {
    if (m_lights == nullptr || viewport < 0 || viewport > 3) return;
    const uint32_t bit = environmentrender::VisibleBit(viewport);
    const float sizeFactor = m_device != nullptr && m_device->GetGlowMode() != 0 ? 2.0f : 1.0f;
    for (int slot = 0; slot < m_lights->GetCapacity(); ++slot) {
        const LightRecord* light = m_lights->GetLight(slot);
        if (light == nullptr) continue;
        const float fade = light->glowLevel[viewport];
        // A hidden glow is still queued until its fade reaches 0, which is what makes it die away
        // instead of vanishing.
        if ((light->flags & bit) == 0 && !(fade > 0.0f)) continue;
        const CColour& diffuse = light->deviceDiffuse;
        // The fade scales red, green and blue but not alpha.
        AddGlow(environmentrender::LightPosition(*light), camera, light->glowSize * sizeFactor, fade * diffuse.red,
                fade * diffuse.green, fade * diffuse.blue, diffuse.alpha, light->glowSprite);
    }
}

void CEnvironment::AddGlow(const FVEC3& light, const FVEC3& camera, float size, float red, float green, float blue,
                           float alpha, int sprite) {
    if (m_orderTable == nullptr || m_orderHeap == nullptr) return;
    const FVEC3 offset = Vec3Sub(light, camera);
    const float distance = Vec3Length(offset);
    // A light exactly at the camera gets a zero direction, avoiding a division by zero.
    const FVEC3 direction = distance > 0.0f ? Vec3Scale(offset, 1.0f / distance) : FVEC3{};
    // The sprite is pulled towards the camera by its size, so the size is capped to keep the gap.
    // A light 100 away with size 90 is cut to 84, placing the sprite 16 from the camera.
    if (size > distance - environmentrender::kGlowCameraGap) size = distance - environmentrender::kGlowCameraGap;
    const FVEC3 point = Vec3Sub(light, Vec3Scale(direction, size));
    const int bucketCount = static_cast<int>(m_orderTable->GetBucketCount());
    // One bucket before the point's own. This can give -1, which is placed in bucket 0 but kept
    // unclamped for the fade below.
    const int bucket = m_orderTable->GetBucket(point) - 1;
    if (bucket >= bucketCount || bucketCount <= 0) return;
    const int placed = bucket < 0 ? 0 : bucket;
    // With 100 buckets, bucket 40 gives 1 - 0.4 * 1.25 = 0.5, while bucket 90 gives a negative
    // fade and no entry is made. Bucket -1 goes slightly above 1, hence the upper limit.
    float fade = 1.0f - static_cast<float>(bucket) / static_cast<float>(bucketCount) * environmentrender::kGlowDepthFade;
    if (fade > 1.0f) fade = 1.0f;
    if (fade <= 0.0f) return;
    uint32_t colour;
    // In mode 1 the grey comes from the depth fade alone, and the colour passed in is not used.
    if (m_device != nullptr && m_device->GetGlowMode() == 1) {
        const uint32_t grey = environmentrender::ToByte(fade);
        colour = static_cast<uint32_t>(environmentrender::ToByte(alpha)) << 24 | grey << 16 | grey << 8 | grey;
    } else {
        // Packed as alpha, red, green, blue from the top byte down, with the depth fade applied to
        // the three colours only.
        colour = static_cast<uint32_t>(environmentrender::ToByte(alpha)) << 24 |
                 static_cast<uint32_t>(environmentrender::ToByte(fade * red)) << 16 |
                 static_cast<uint32_t>(environmentrender::ToByte(fade * green)) << 8 |
                 environmentrender::ToByte(fade * blue);
    }
    auto* entry = m_orderHeap->AllocEntry<GlowEntry>(ORDER_GLOW);
    // When the heap yields no entry the glow is dropped for this frame and left out of the
    // statistics.
    if (entry == nullptr) return;
    entry->sprites = m_effectSprites;
    entry->sprite = sprite;
    entry->shaderMode = environmentrender::kGlowShaderMode;
    entry->position = point;
    // A size of 10 gives a half size of 40.
    entry->halfSize = size * environmentrender::kGlowSpriteScale;
    entry->colour = colour;
    m_orderTable->Insert(static_cast<uint32_t>(placed), entry);
    ++g_WorldRenderStats.glowsQueued;
}

void CEnvironment::Render() {
    if (m_device != nullptr) {
        m_device->SetLighting(0);
        // Depth writes are off while the particle manager runs, and are turned on again with the
        // depth test for the late renderer.
        m_device->SetZWriteEnable(0);
    }
    if (m_particleManager != nullptr) {
        ParticleDrawView view;
        view.camera = CRenderCamera::GetCurrent();
        view.table = m_orderTable;
        view.heap = m_orderHeap;
        view.device = m_device;
        view.lights = m_lights;
        view.sprites = m_effectSprites;
        view.nightVision = WorldLinks().IsNightVision(m_currentViewport);
        m_particleManager->Render(view);
    }
    if (m_lateRenderer != nullptr) {
        if (m_device != nullptr) {
            m_device->SetZWriteEnable(1);
            m_device->SetZEnable(1);
        }
        m_lateRenderer->Render();
    }
    if (m_device != nullptr) m_device->SetSpecularEnable(0);
    // The glows queued earlier are drawn here, after the late renderer's work.
    if (m_orderTable != nullptr) m_orderTable->Render();
    // The decals lie on the instances this pass drew, so they go before the pass is counted done.
    if (g_pDecalManager != nullptr) g_pDecalManager->Render();
    if (m_device != nullptr) {
        m_device->SetShaderMode(environmentrender::kLateShaderMode);
        m_device->SetZWriteEnable(0);
    }
    if (g_pWeather != nullptr) g_pWeather->Render();
    if (g_pSwarmManager != nullptr) g_pSwarmManager->Render();
    const CRenderCamera* camera = CRenderCamera::GetCurrent();
    if (m_device != nullptr && camera != nullptr) m_fogController.Render(*m_device, *camera);
    // Set again after the fog layers, so the cones and flares do not depend on the state those
    // leave behind. Writes are then turned on for whatever draws next.
    if (m_device != nullptr) m_device->SetZWriteEnable(0);
    if (m_lights != nullptr) m_lights->DrawConesAndFlares();
    if (m_device != nullptr) m_device->SetZWriteEnable(1);
    // Advanced only after the drawing, so lights stamped during this pass are exactly one frame
    // behind at the next glow update. It counts calls of this method, so several viewports advance
    // it several times.
    CLights::AdvanceRenderFrame();
    // The viewport's list is emptied by zeroing its count, and the bounds check guards the array
    // index.
    if (m_currentViewport >= 0 && m_currentViewport < kScreenViewports) m_screened[m_currentViewport].count = 0;
    ++CEnvInstance::s_renderFrame;
}

void CEnvironment::SetFog(const SkySetup& record) {
    if (m_sky != nullptr) {
        m_sky->Apply(record);
        // Follows Apply so that the record's distances are the last ones set.
        m_sky->SetFogDistances(record.fogNear, record.fogFar);
    }
    const CRenderContext* context = GetWorldRenderContext();
    // The world render context's camera is preferred, with the current camera as the fallback if
    // the context or its camera is null.
    CRenderCamera* camera = context != nullptr && context->camera != nullptr ? context->camera : CRenderCamera::GetCurrent();
    // The far plane is set to the fog's far distance, so the view ends where the fog does.
    if (camera != nullptr) camera->SetFarDistance(record.fogFar);
    const CColour& noon = record.colours[3][2];
    // Alpha is forced to full. A colour of 0.5, 0.5, 1.0 packs to 0xFF7F7FFF.
    const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(environmentrender::ToByte(noon.red)) << 16 |
                            static_cast<uint32_t>(environmentrender::ToByte(noon.green)) << 8 |
                            environmentrender::ToByte(noon.blue);
    if (m_device != nullptr) m_device->SetFog(colour, record.fogNear, record.fogFar, 1.0f);
    // The sky receives the same packed colour as the device, so the two match where they meet.
    if (m_sky != nullptr) m_sky->SetFogColour(colour);
}
