#include "dynamics/DynamicsStandIn.h"

#include "Core/ServiceTrace.h"

namespace {

int32_t s_dynamicsKinds = 0;
int32_t s_dynamicsLoading = 0;

}  // namespace

void RegisterPhysicsKinds(int32_t count) {
    TraceStandInCall("dynamics", "RegisterPhysicsKinds %d", count);
    s_dynamicsKinds = count;
}

int32_t RegisteredPhysicsKinds() { return s_dynamicsKinds; }

void SetDynamicsLoading(int32_t on) {
    TraceStandInCall("dynamics", "SetDynamicsLoading %d", on);
    s_dynamicsLoading = on;
}

int32_t IsDynamicsLoading() { return s_dynamicsLoading; }

void UpdateDynamics() {
    TraceStandInCall("dynamics", "CDynamicsManager::Update");
}

void FreeRagDollMemory() {
    TraceStandInCall("dynamics", "FreeRagDollMemory");
}
