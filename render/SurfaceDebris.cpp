/*
 * Turns a surface's debris record into particles. It picks a number of chips, scatters each around
 * the given direction and sets its look, speed, size and flags from the record.
 */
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
    // Equal counts skip the random draw, which would otherwise have a range of 0.
    if (d.maxCount != d.minCount) chips = d.minCount + RandIntBelow(d.maxCount - d.minCount);

    FVEC3 angles;
    DirectionToAngles(direction, angles);
    constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

    int made = 0;
    for (int i = 0; i < chips; ++i) {
        CParticle* p = particles->AddParticle(hitPoint, kChunkParticleKind);
        // The first refused particle ends the loop, so the result may be below the chosen number.
        if (p == nullptr) break;
        ++made;

        // Capped so that the index stays inside the four-entry arrays.
        const int variant = RandIntBelow(d.variantCount < kMaxVariants ? d.variantCount : kMaxVariants);
        // The chunk kind's first sprite is 0, so the sheet's sprite number is the frame.
        p->frame = static_cast<float>(d.sprites[variant]);
        p->SetPackedColour(d.colours[variant]);

        const float pitchOffset = RandFloatRange(-45.0f, 45.0f);
        const float yawOffset = RandFloatRange(-45.0f, 45.0f);
        const FVEC3 chipAngles{WrapAngle(angles.x + pitchOffset), WrapAngle(angles.y + yawOffset), 0.0f};
        FVEC3 chipDirection;
        AnglesToDirection(chipAngles, chipDirection);
        // Chips near the aim fly fastest: pitch offset 0 gives fastSpeed, and 45 degrees either
        // way gives about slowSpeed.
        const float speed =
            d.slowSpeed + (d.fastSpeed - d.slowSpeed) * std::fabs(FastCos(2.0f * pitchOffset * kDegreesToRadians));
        // The vector already holds the speed, hence the factor 1 below.
        p->direction = Vec3Scale(chipDirection, speed);
        p->speed = 1.0f;

        p->SetSize(RandFloatRange(d.minSize, d.maxSize));

        if (d.debrisFlags & DEBRIS_HEAVY) {
            p->flags |= CParticle::FLAG_WANDERING;
            p->lifetime *= 13;
            // A lifetime of 0 stays 0 and is not timed.
            if (p->lifetime != 0) p->flags |= CParticle::FLAG_TIMED;
        } else if (d.debrisFlags & DEBRIS_SPARKLE) {
            p->flags |= CParticle::FLAG_BALLISTIC | CParticle::FLAG_MOVING;
        }
    }
    return made;
}
