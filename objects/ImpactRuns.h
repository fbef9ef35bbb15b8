// Impact runs: the strafing fire a level stages along a line between two of its markers. Each run
// of the game's effect table spreads its impacts over its duration, each one step further along
// the line, with the dust and the sound of the surface under the line's start.
#pragma once

#include <cstdint>

struct EffectTable;

constexpr int32_t kDustParticleKind = 9;

// 1 when a free slot took the run; 0 when all sixteen are in use, or either marker index is not
// one the waypoint manager holds (reported).
int ImpactRunAdd(EffectTable* table, int32_t fromPoint, int32_t toPoint, uint32_t duration, uint32_t impacts,
                 uint32_t startTime);
// Once per in-game frame: the impacts due of every run whose start has come; a run whose time is
// over, or whose marker is gone, is freed.
void ImpactRunUpdate(EffectTable* table);

// What the runs did (tools and tests read it).
struct ImpactRunLog {
    int32_t impacts = 0;
    int32_t dust = 0;
    int32_t sounds = 0;
    int32_t finished = 0;
};
extern ImpactRunLog g_impactRunLog;
