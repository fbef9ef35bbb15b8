// Stand-in for the AI director's particle scheduler (scheduleDelayedParticle) until it is built:
// a scheduled trail is only recorded.
#pragma once

#include <vector>

#include "Core/Vector.h"

// A short trail of explosion particles at the point, jittered by the spread, starting 1000 to
// 1500 ms later.
void scheduleDelayedParticle(const FVEC3& position, float spread);

struct DelayedParticleCall {
    FVEC3 position;
    float spread;
};
extern std::vector<DelayedParticleCall> g_delayedParticleCalls;
