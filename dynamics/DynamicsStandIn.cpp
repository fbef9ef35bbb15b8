/*
 * Keeps the most recently registered kind count; a new call replaces it rather than adding.
 */
#include "dynamics/DynamicsStandIn.h"

#include "Core/ServiceTrace.h"

namespace {

int32_t s_dynamicsKinds = 0;

}  // namespace

void RegisterPhysicsKinds(int32_t count) {
    TraceStandInCall("dynamics", "RegisterPhysicsKinds %d", count);
    s_dynamicsKinds = count;
}

int32_t RegisteredPhysicsKinds() { return s_dynamicsKinds; }
