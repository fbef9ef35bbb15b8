// The particle ring's draw pass, once per viewport inside the environment's late pass: sprites
// are handed to the viewport's order table to be drawn back to front with the other transparent
// things, model particles are drawn at once through their object's mesh.
#include <algorithm>

#include "Core/Clock.h"
#include "render/Colour.h"
#include "render/Lights.h"
#include "render/OrderTable.h"
#include "render/OrderTableEntry.h"
#include "render/OrderTableHeap.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/VBufferObject.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/ParticleManager.h"
#include "world/RenderEffect.h"
#include "world/WorldRenderStats.h"

namespace particle_draw {

constexpr int32_t kNightGlowMode = 13;
constexpr uint32_t kAdditiveMode = 4;
constexpr uint32_t kAdditiveOverride = 0x1;

// Splits a colour word with alpha in the top byte, then red, green and blue, into 0..1 floats:
// 0x80FF0000 gives red 1, green and blue 0, alpha 128 / 255, about 0.5.
CColour unpack(uint32_t argb)
{
    return CColour{static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                   static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
}

}  // namespace particle_draw

void CParticleManager::Render(const ParticleDrawView& view)
{
    m_consideredCount = 0;
    if (m_particles == nullptr) return;
    // A missing clock counts as paused. Dying particles are still drawn while paused and skipped
    // once the clock runs.
    const bool paused = m_clock == nullptr || m_clock->IsRunning() == 0;
    uint32_t met = 0;
    // Stops early once as many occupied slots have been met as the live count says: with 3 live in
    // a ring of 1000, the walk ends after the third. Dying slots must count as met, since Kill
    // leaves the live count alone and only Free lowers it. A full ring is walked to its end.
    for (uint32_t i = 0; i < m_capacity && !(met == m_liveCount && m_liveCount < m_capacity); ++i) {
        CParticle& p = m_particles[i];
        const uint32_t state = p.State();
        if (state == CParticle::STATE_FREE) continue;
        ++met;
        if (state == CParticle::STATE_DYING && !paused) continue;
        if ((p.flags & CParticle::FLAG_NIGHT_ONLY) != 0 && view.nightVision == 0) continue;
        const uint32_t drawKind = p.DrawKind();
        // These two draw kinds are left out here, and so do not enter the considered count either.
        if (drawKind == 2 || drawKind == 3) continue;
        ++m_consideredCount;
        if (drawKind == 1) {
            DrawModel(p, view);
        } else {
            DrawSprite(p, view);
        }
    }
}

// Works out the sprite's depth bucket, final colour and mode, then files an entry of the matching
// type in the order table. Nothing reaches the device here, so the entry must carry all that the
// later drawing needs.
void CParticleManager::DrawSprite(CParticle& p, const ParticleDrawView& view) const
{
    using namespace particle_draw;
    if (view.table == nullptr || view.heap == nullptr || view.camera == nullptr) return;
    if (view.camera->IsBehind(p.position) != 0) return;
    const int placed = view.table->GetBucket(p.position);
    const uint32_t buckets = view.table->GetBucketCount();
    if (placed < 0 || static_cast<uint32_t>(placed) >= buckets) return;
    // Bucket 0 is never used for a sprite; one placed there goes into bucket 1. The distance fade
    // below still works from the original placement.
    const uint32_t bucket = placed == 0 ? 1u : static_cast<uint32_t>(placed);

    // A kind number past the table falls back to row 0, so the lookup stays inside the array.
    const _PARTICLEKIND& row = m_kinds[p.kind < PT_KIND_COUNT ? p.kind : 0];
    // The fraction of the frame is dropped: first sprite 40 with frame 2.7 shows sprite 42.
    const int32_t sprite = row.firstSprite + static_cast<int32_t>(p.frame);
    int32_t mode = row.renderMode;
    uint32_t colour = p.colour;
    if ((p.flags & CParticle::FLAG_LIT) != 0) {
        const CColour lit = unpack(colour);
        const CColour ambient = view.lights != nullptr ? view.lights->GetSceneAmbient() : CColour{1, 1, 1, 1};
        // Lit sprites take the scene ambient on all four channels, alpha included. Without a light
        // set the ambient is white and the colour stays as it was.
        colour = PackParticleColour(lit.red * ambient.red, lit.green * ambient.green, lit.blue * ambient.blue,
                                    lit.alpha * ambient.alpha);
    } else if ((p.flags & CParticle::FLAG_NIGHT_GLOW) != 0 && view.nightVision != 0) {
        const CColour c = unpack(colour);
        // The brightest channel becomes green and half of it red and blue: a maximum of 0.8 gives
        // 0.4, 0.8, 0.4. The masks keep the original alpha byte. A lit particle never gets here,
        // as its branch is taken first.
        const float v = std::max({c.red, c.green, c.blue});
        colour = (colour & 0xFF000000u) | (PackParticleColour(0.5f * v, v, 0.5f * v, 0.0f) & 0x00FFFFFFu);
        mode = kNightGlowMode;
    }
    if ((p.flags & CParticle::FLAG_DISTANCE_FADE) != 0 && view.device != nullptr) {
        uint32_t fogColour = 0;
        float fogStart = 0.0f, fogEnd = 0.0f, density = 0.0f;
        view.device->GetFog(fogColour, fogStart, fogEnd, density);
        // The bucket's fraction of the table serves as depth, compared with the fog start as a
        // fraction of the fog end. With fog from 500 to 1000 and bucket 750 of 1000, start is 0.5
        // and depth 0.75, so alpha 255 drops to 127.
        const float depth = static_cast<float>(placed) / static_cast<float>(buckets);
        const float start = fogEnd != 0.0f ? fogStart / fogEnd : 1.0f;
        // A start of 1 or more means no fade, which also covers a fog end of zero and keeps the
        // division below away from zero.
        if (start < depth && start < 1.0f) {
            const auto alpha = static_cast<uint32_t>(static_cast<float>(colour >> 24) *
                                                     (1.0f - (depth - start) / (1.0f - start)));
            colour = (colour & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24);
        }
    }

    const bool alternative = (p.flags & CParticle::FLAG_ALT_BLEND) != 0;
    const bool turned = (p.flags & (CParticle::FLAG_RANDOM_ANGLE | CParticle::FLAG_TURNING)) != 0;
    SpriteEntry* entry = nullptr;
    // Oriented entries take precedence over turned ones, and the alternative blend has no effect
    // on them. In each branch a failed allocation drops the sprite for this pass.
    if ((p.flags & CParticle::FLAG_ORIENTED) != 0) {
        auto* oriented = view.heap->AllocEntry<OrientedSpriteEntry>(ORDER_ORIENTED_SPRITE);
        if (oriented == nullptr) return;
        // Written back to the particle, not just to the entry: the sprite angle replaces its
        // stored z orientation.
        if (turned) p.orientation.z = p.angle;
        oriented->angles[0] = p.orientation.x;
        oriented->angles[1] = p.orientation.y;
        oriented->angles[2] = p.orientation.z;
        entry = oriented;
    } else if (turned) {
        auto* rotated = view.heap->AllocEntry<RotatedSpriteEntry>(alternative ? ORDER_ROTATED_SPRITE_NO_DEPTH
                                                                              : ORDER_ROTATED_SPRITE);
        if (rotated == nullptr) return;
        rotated->angle = p.angle;
        entry = rotated;
    } else {
        entry = view.heap->AllocEntry<SpriteEntry>(alternative ? ORDER_SPRITE_NO_DEPTH : ORDER_SPRITE);
        if (entry == nullptr) return;
    }
    // The fields shared by the three entry types are filled through the base pointer, before the
    // entry is filed.
    entry->sprites = view.sprites;
    entry->sprite = sprite;
    entry->shaderMode = mode;
    entry->position = p.position;
    entry->scale = p.size;
    entry->colour = colour;
    view.table->Insert(bucket, entry);
    ++g_WorldRenderStats.particlesQueued;
}

// Draws at once, in a fixed order: matrix, lights, override, mesh, then the depth-write and light
// state is put back for whatever follows.
void CParticleManager::DrawModel(CParticle& p, const ParticleDrawView& view)
{
    using namespace particle_draw;
    if (p.model == nullptr) return;
    // With the fixed-matrix flag the stored matrix is used as it stands, so position, orientation
    // and size do not affect it here. Otherwise it is rebuilt from them on every draw.
    if ((p.flags & CParticle::FLAG_FIXED_MATRIX) == 0) {
        p.matrix.Identity();
        if ((p.flags & CParticle::FLAG_SIZED) != 0) p.matrix.ScaleUniform(p.size * 0.01f);
        // Rotations do not commute, so changing the z, x, y order would turn models differently.
        p.matrix.RotateZ(p.orientation.z);
        p.matrix.RotateX(p.orientation.x);
        p.matrix.RotateY(p.orientation.y);
        p.matrix.SetTranslation(p.position);
    }
    CRenderDevice* device = view.device;
    const bool lit = (p.flags & CParticle::FLAG_LIT) != 0;
    if (device != nullptr) {
        device->SetWorldMatrix(p.matrix);
        // Replaces the selection left by the previously drawn object before the branches below
        // choose their own.
        const ObjectLightSelection none;
        device->SetCurrentObjectLights(none.ids, none.weights);
    }
    // The particle's own light instance wins; without one, a lit model gets the sun alone at full
    // weight.
    if (lit && p.lightInstance != nullptr) {
        p.lightInstance->SetupLights();
    } else if (lit && view.lights != nullptr) {
        // A negative slot means it has not been looked up yet; the answer is kept in the manager
        // for later draws.
        if (m_sunSlot < 0) m_sunSlot = view.lights->GetFirstSlot();
        view.lights->DisableObjectLights();
        view.lights->EnableObjectLight(m_sunSlot);
        if (device != nullptr) {
            ObjectLightSelection sun;
            sun.ids[0] = static_cast<uint8_t>(m_sunSlot);
            sun.weights[0] = 1.0f;
            device->SetCurrentObjectLights(sun.ids, sun.weights);
            device->SetLighting(1);
        }
    } else if (!lit) {
        // The light set's object lights are still the last drawn object's: a mesh part with an
        // alpha page is drawn later from the order table, lit by the list it was filed with, and
        // those lights (a lamp far off) would darken the unlit model to black.
        if (view.lights != nullptr) view.lights->DisableObjectLights();
        if (device != nullptr) device->SetLighting(0);
    }

    RenderEffect override;
    const bool overridden =
        ParticleModelOverride(p, m_kinds[p.kind < PT_KIND_COUNT ? p.kind : 0].renderMode, NowMs(), override);
    // The late pass draws with depth writes off for the sprites it queues, but a solid model (a
    // thrown grenade, a spent case) must keep its depth: the held-back instances and the order
    // table draw after it and would paint over it. A faded or tinted model stays see-through.
    const bool solid = !overridden && device != nullptr;
    // The call hands back the earlier setting, which is restored after the mesh is drawn.
    const uint32_t depthWrites = solid ? device->SetZWriteEnable(1) : 0u;
    if (p.model->mesh != nullptr) p.model->mesh->Draw(nullptr, overridden ? &override : nullptr, nullptr);
    if (solid) device->SetZWriteEnable(static_cast<int>(depthWrites));
    ++g_WorldRenderStats.particleModelsDrawn;
    // Switches off the object lights enabled for this model, so they do not carry over to what is
    // drawn next.
    if (lit && view.lights != nullptr) view.lights->DisableObjectLights();
}

// Decides whether a model is drawn with a colour override, and fills it. An explicitly set colour
// wins over the timed fade; when neither applies the answer is false and the override stays at its
// defaults. The row colour written by InitFromKind does not count by itself, as only the colour
// setters or the row's flags raise that bit.
bool ParticleModelOverride(const CParticle& p, int32_t renderMode, uint32_t now, RenderEffect& out)
{
    using namespace particle_draw;
    out = RenderEffect{};
    if ((p.flags & CParticle::FLAG_COLOUR_SET) != 0) {
        out.kind = kRenderEffectFade | (renderMode == static_cast<int32_t>(kAdditiveMode) ? kAdditiveOverride : 0u);
        out.colour = p.colour;
        return true;
    }
    const uint32_t fadingAndTimed = CParticle::FLAG_FADING | CParticle::FLAG_TIMED;
    if ((p.flags & fadingAndTimed) != fadingAndTimed) return false;
    // Unsigned subtraction keeps the age right even when the millisecond counter wraps between
    // birth and now.
    const uint32_t age = now - p.birthTime;
    const float left = p.lifetime != 0 ? 1.0f - static_cast<float>(age) / static_cast<float>(p.lifetime) : 0.0f;
    // White with alpha falling over the lifetime: at 500 of 2000 ms, 0.75 * 255 gives 191. Past
    // the end the fraction would be negative, so it is held at 0 before the unsigned conversion.
    const auto alpha = static_cast<uint32_t>(std::max(left, 0.0f) * 255.0f);
    out.kind = kRenderEffectFade;
    out.colour = (std::min(alpha, 255u) << 24) | 0x00FFFFFFu;
    return true;
}
