// The record a collision model's user data points to: which world instances the model stands for
// and the body it rides on. Pointer-sized words, kept in memory only.
#pragma once

#include <cstdint>

class CEnvInstance;
namespace plat {
struct PhysBody;
}

struct CDynModelOwner {
    CEnvInstance* instance = nullptr;
    // A further instance whose surroundings also count for world contacts (the zone last found in).
    CEnvInstance* secondInstance = nullptr;
    plat::PhysBody* body = nullptr;
    // Free for the kind (the vehicles keep a wheel record's address here).
    uintptr_t spare = 0;
};
