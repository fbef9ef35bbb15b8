/*
 * Appends each scheduled trail to g_delayedParticleCalls in call order and writes a trace line
 * with the same four values; no particle is spawned here.
 */
#include "ai/ParticleSchedulerStandIn.h"

#include "Core/ServiceTrace.h"

std::vector<DelayedParticleCall> g_delayedParticleCalls;

void scheduleDelayedParticle(const FVEC3& position, float spread) {
    g_delayedParticleCalls.push_back({position, spread});
    TraceStandInCall("ai", "scheduleDelayedParticle %g %g %g %g", static_cast<double>(position.x),
                     static_cast<double>(position.y), static_cast<double>(position.z), static_cast<double>(spread));
}
