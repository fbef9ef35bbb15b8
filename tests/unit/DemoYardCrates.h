// Crates tumbling in the built demo level's yard, as the dynamics benchmark and the tests place
// them: three in four over the open ground between the terrace and the track bed, one in four over
// the apron's ramp, deck and slope; every fortieth starts a layer higher, on top of the first ones.
#pragma once

#include <memory>
#include <vector>

#include "Core/RandomTables.h"
#include "Core/Vector.h"
#include "dynamics/SimpleDynObject.h"
#include "platform/physics/Physics.h"

namespace yardcrates {

inline FVEC3 CrateStart(int i) {
    const int layer = i / 40;
    const int k = i % 40;
    if (k % 4 == 3) {
        const int j = k / 4;  // 0..9 along the ramp, deck and slope
        return FVEC3{680.0f + 120.0f * static_cast<float>(j % 2), 300.0f + 120.0f * static_cast<float>(layer),
                     330.0f + 55.0f * static_cast<float>(j)};
    }
    const int j = k - k / 4;  // 0..29 over the ground
    return FVEC3{-400.0f + 120.0f * static_cast<float>(j % 5), 150.0f + 120.0f * static_cast<float>(layer),
                 -150.0f + 110.0f * static_cast<float>(j / 5)};
}

// Throws every object up and spins it, so that the objects keep tumbling.
inline void ThrowUp(const std::vector<std::unique_ptr<CSimpleDynObject>>& objects) {
    for (const auto& object : objects) {
        plat::PhysBody* body = object->GetBody();
        plat::PhysBodyEnable(body);
        plat::PhysBodySetLinearVelocity(body, plat::PhysVec3{RandFloatRange(-1, 1), 4.0f, RandFloatRange(-1, 1)});
        plat::PhysBodySetAngularVelocity(body,
                                         plat::PhysVec3{RandFloatRange(-3, 3), RandFloatRange(-3, 3), RandFloatRange(-3, 3)});
    }
}

}  // namespace yardcrates
