// Stand-in for the dynamics operations that the engine root and the level start call and that
// the dynamics manager does not have yet, until the dynamics issues replace it. Each call is written to the service trace; the registered kinds are counted.
#pragma once

#include <cstdint>

// Registers that many physics object kinds with the physics kit.
void RegisterPhysicsKinds(int32_t count);
int32_t RegisteredPhysicsKinds();
