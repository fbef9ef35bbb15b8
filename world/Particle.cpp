/*
 * Sets up, adjusts and releases one particle slot, mostly by writing flag bits beside the values
 * they govern. InitFromKind starts a slot from its kind's row and the setters then change it;
 * ComputeGrowthRate reads both sizes and the lifetime, so it belongs after them. Size factor and
 * time come from the global manager, with 1.0 and the game clock standing in when there is none.
 */
#include "world/Particle.h"

#include "Core/Clock.h"
#include "Core/RandomTables.h"
#include "world/ParticleKind.h"
#include "world/ParticleManager.h"

namespace particle_setters {

float sizeFactor() { return g_pParticleManager != nullptr ? g_pParticleManager->GetSizeFactor() : 1.0f; }
uint32_t nowMs() { return g_pParticleManager != nullptr ? g_pParticleManager->NowMs() : GameMilliseconds(); }

}  // namespace particle_setters

void CParticle::SetSize(float v)
{
    // Model drawing scales by size * 0.01, so 100 is full size. The bit is added here but not
    // taken away by a later 100.
    if (v != 100.0f) flags |= FLAG_SIZED;
    size = v * particle_setters::sizeFactor();
}

void CParticle::SetEndSize(float v) { endSize = v * particle_setters::sizeFactor(); }

void CParticle::SetLifetime(uint32_t ms)
{
    SetDuration(ms);
    birthTime = particle_setters::nowMs();
}

void CParticle::SetDuration(uint32_t ms)
{
    lifetime = ms;
    if (ms > 0) flags |= FLAG_TIMED;
}

// The rate is per second although lifetimes are in ms: 10 growing to 30 over 2000 ms gives 20 *
// 1000 / 2000 = 10.
void CParticle::ComputeGrowthRate()
{
    // An untimed particle has no span to grow over.
    growthRate = lifetime != 0 ? (endSize - size) * 1000.0f / static_cast<float>(lifetime) : 0.0f;
    flags |= FLAG_GROWING;
}

void CParticle::SetColour(float red, float green, float blue, float alpha)
{
    colour = PackParticleColour(red, green, blue, alpha);
    this->alpha = alpha;
    flags |= FLAG_COLOUR_SET;
}

uint32_t CParticle::SetPackedColour(uint32_t argb)
{
    colour = argb;
    alpha = static_cast<float>(argb >> 24) / 255.0f;
    flags |= FLAG_COLOUR_SET;
    return argb >> 24;
}

void CParticle::Free()
{
    Clear();
    if (g_pParticleManager != nullptr) g_pParticleManager->ParticleFreed();
}

void CParticle::Clear() { flags = (flags & KEPT_ON_FREE) | static_cast<uint32_t>(STATE_FREE) << STATE_SHIFT; }

void CParticle::InitFromKind(const _PARTICLEKIND& row)
{
    flags = (flags & ~static_cast<uint32_t>(ROW_FLAGS_MASK)) | (row.flags & ROW_FLAGS_MASK);
    model = nullptr;
    // The bit was just copied from the row. Such a kind keeps the slot's earlier colour, motion,
    // sizes and timing.
    if (flags & FLAG_KEEP_STATE) return;
    colour = PackParticleColour(row.red, row.green, row.blue, row.alpha);
    orientationRate = FVEC3{};
    orientation = FVEC3{};
    direction = FVEC3{};
    speed = 1.0f;
    deceleration = 1.0f;
    alpha = row.alpha;
    fadeFactor = row.fadeFactor;
    SetSize(row.size);
    SetEndSize(row.endSize);
    growthRate = row.growthRate;
    flags |= FLAG_GROWING;
    flags = (flags & ~static_cast<uint32_t>(DRAW_KIND_MASK)) |
            (static_cast<uint32_t>(row.drawKind) << DRAW_KIND_SHIFT & DRAW_KIND_MASK);
    lifetime = row.lifetime;
    if (row.lifetime != 0) flags |= FLAG_TIMED;
    angle = (flags & FLAG_RANDOM_ANGLE) ? RandFloat(359.0f) : 0.0f;
    if (flags & FLAG_SPINNING) spin = RandFloatRange(-30.0f, 30.0f);
}
