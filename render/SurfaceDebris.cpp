#include "render/SurfaceDebris.h"

#include "Core/Angles.h"
#include "Core/FastTrig.h"
#include "Core/RandomTables.h"
#include "render/SurfaceProp.h"
#include "world/ParticleManager.h"

#include <cmath>

int CSurfaceDebris::Spawn(const FVEC3& hitPoint, const FVEC3& direction, const _SURFACEPROP& surface)
{
    const CSurfaceDebris& d = surface.debris;
    CParticleManager* particles = g_pParticleManager;
    if (particles == nullptr || d.variantCount <= 0) return 0;

    int chips = d.minCount;
    if (d.maxCount != d.minCount) chips = d.minCount + RandIntBelow(d.maxCount - d.minCount);

    FVEC3 angles;
    DirectionToAngles(direction, angles);
    constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

    int made = 0;
    for (int i = 0; i < chips; ++i) {
        CParticle* p = particles->AddParticle(hitPoint, kChunkParticleKind, 0);
        if (p == nullptr) break;
        ++made;

        const int variant = RandIntBelow(d.variantCount < kMaxVariants ? d.variantCount : kMaxVariants);
        p->sprite = static_cast<float>(d.sprites[variant]);
        p->SetPackedColour(d.colours[variant]);
        p->alpha = static_cast<float>(d.colours[variant] >> 24) / 255.0f;

        const float pitchOffset = RandFloatRange(-45.0f, 45.0f);
        const float yawOffset = RandFloatRange(-45.0f, 45.0f);
        const FVEC3 chipAngles{WrapAngle(angles.x + pitchOffset), WrapAngle(angles.y + yawOffset), 0.0f};
        FVEC3 chipDirection;
        AnglesToDirection(chipAngles, chipDirection);
        const float speed =
            d.slowSpeed + (d.fastSpeed - d.slowSpeed) * std::fabs(FastCos(2.0f * pitchOffset * kDegreesToRadians));
        p->velocity = Vec3Scale(chipDirection, speed);

        p->SetSize(RandFloatRange(d.minSize, d.maxSize), particles->GlobalSizeFactor());

        p->flags |= CParticle::FLAG_COLOUR_SET;
        if (d.debrisFlags & DEBRIS_HEAVY) {
            p->flags |= 0x40000;
            p->count *= 13;
            if (p->count != 0) p->flags |= 0x4;
        } else if (d.debrisFlags & DEBRIS_SPARKLE) {
            p->flags |= 0x22;
        }
    }
    return made;
}
