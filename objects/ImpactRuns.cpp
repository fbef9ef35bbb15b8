/*
 * Stages timed runs of impacts between two level markers. ImpactRunAdd claims a free line of the
 * effect table and stores the run's timing, its marker indices and the surface found under the
 * start. ImpactRunUpdate then works out from the game clock how many impacts should have landed by
 * now, makes up the difference and frees the line when its time is over. The markers are looked up
 * by index again on each update, so a run ends early if one is gone.
 */
#include "objects/ImpactRuns.h"

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Vector.h"
#include "media/sound/Sound.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "shell/EffectTable.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/Particle.h"
#include "world/ParticleManager.h"
#include "world/WaypointManager.h"

ImpactRunLog g_impactRunLog;

namespace impactruns {

constexpr uint32_t kSurfaceDust = 0x40;

const FVEC3* MarkerAt(int32_t index)
{
    if (g_pWaypointManager == nullptr || index < 0 || index >= g_pWaypointManager->GetCount()) return nullptr;
    return g_pWaypointManager->GetPosition(index);
}

// The surface under a point: a ray from 10 above to 10000 below it through the world.
uint16_t SurfaceBelow(const FVEC3& point)
{
    if (g_pEnvironment == nullptr) return 0;
    _HITINFO hit;
    const FVEC3 from{point.x, point.y + 10.0f, point.z};
    const FVEC3 to{point.x, point.y - 10000.0f, point.z};
    // A miss gives 0, which Impact reads as no surface: the impact is still counted but has
    // neither dust nor sound.
    if (g_pEnvironment->CastRayAllInstances(from, to, hit, 0) == 0 || !hit.triangle) return 0;
    return hit.triangle.Surface();
}

void Impact(const EffectLine& line, const FVEC3& at)
{
    ++g_impactRunLog.impacts;
    CSurfaceManager* surfaces = GetSurfaceManager();
    const _SURFACEPROP* surface = surfaces != nullptr && line.surface != 0 ? surfaces->GetSurface(line.surface) : nullptr;
    if (surface == nullptr) return;
    // Dust and sound are decided separately, so a surface can give either one, both or neither.
    if ((surface->flags & kSurfaceDust) != 0 && g_pParticleManager != nullptr) {
        if (CParticle* dust = g_pParticleManager->AddParticle(at, kDustParticleKind)) {
            dust->size = 150.0f;
            ++g_impactRunLog.dust;
        }
    }
    if (g_pSoundManager != nullptr && surface->soundBankHandle != nullptr && surface->values[0] > 0) {
        g_pSoundManager->PlaySound3D(static_cast<CSoundBank*>(surface->soundBankHandle), surface->values[0], &at, 400.0f, 0,
                                     7);
        ++g_impactRunLog.sounds;
    }
}

}  // namespace impactruns

int ImpactRunAdd(EffectTable* table, int32_t fromPoint, int32_t toPoint, uint32_t duration, uint32_t impacts,
                 uint32_t startTime)
{
    using namespace impactruns;
    if (table == nullptr) return 0;
    const FVEC3* from = MarkerAt(fromPoint);
    if (from == nullptr || MarkerAt(toPoint) == nullptr) {
        DebugMessage("ImpactRunAdd: marker %d or %d is not one of the level's", fromPoint, toPoint);
        return 0;
    }
    for (int i = 0; i < EffectTable::kLines; ++i) {
        EffectLine& line = table->lines[i];
        // A start marker of -1 means a free line. MarkerAt has already refused negative indices,
        // so a line taken here can't look free afterwards.
        if (line.fromWaypoint != -1) continue;
        line.startTime = startTime;
        line.fromWaypoint = fromPoint;
        line.toWaypoint = toPoint;
        line.duration = duration;
        line.impactCount = impacts;
        line.impactsDone = 0;
        // Sampled once at the start marker and kept for the whole run, even if the line crosses
        // other ground.
        line.surface = SurfaceBelow(*from);
        table->current = i;
        return 1;
    }
    return 0;
}

void ImpactRunUpdate(EffectTable* table)
{
    using namespace impactruns;
    if (table == nullptr) return;
    const uint32_t now = GameMilliseconds();
    for (int i = 0; i < EffectTable::kLines; ++i) {
        EffectLine& line = table->lines[i];
        // Skipping runs that haven't started also keeps the unsigned subtraction below from
        // wrapping.
        if (line.fromWaypoint == -1 || now < line.startTime) continue;
        const FVEC3* from = MarkerAt(line.fromWaypoint);
        const FVEC3* to = MarkerAt(line.toWaypoint);
        const uint32_t elapsed = now - line.startTime;
        if (from != nullptr && to != nullptr && line.impactCount > 0) {
            // The impacts due so far, each one step further along the line.
            const uint64_t due64 = line.duration > 0 ? static_cast<uint64_t>(line.impactCount) * elapsed / line.duration
                                                     : line.impactCount;
            // With 10 impacts over 2000 ms, 500 ms gives 10 * 500 / 2000 = 2 due. The product is
            // taken in 64 bits and capped before narrowing, so a late frame can't ask for more
            // than the run holds.
            const uint32_t due = due64 > line.impactCount ? line.impactCount : static_cast<uint32_t>(due64);
            const FVEC3 way = Vec3Sub(*to, *from);
            const float length = Vec3Length(way);
            const FVEC3 step = length > 0.0f ? Vec3Scale(way, 1.0f / static_cast<float>(line.impactCount)) : FVEC3{};
            while (line.impactsDone < due) {
                // Counted before placing, so the first impact lands one step past the start and
                // the last on the end marker.
                ++line.impactsDone;
                Impact(line, Vec3Add(*from, Vec3Scale(step, static_cast<float>(line.impactsDone))));
            }
        }
        // This comes after the loop so that a frame reaching the end still lands the remaining
        // impacts; a zero duration lands them all in one update.
        if (from == nullptr || to == nullptr || elapsed >= line.duration) {
            line = EffectLine{};
            if (table->current == i) table->current = -1;
            ++g_impactRunLog.finished;
        }
    }
}
