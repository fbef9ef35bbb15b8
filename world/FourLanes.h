// Four floats, or four lane masks, in one register for the zone draw's plane tests: the compiler's
// own vector types, loaded from arrays that need not be aligned.
#pragma once

#include <cstdint>
#include <cstring>

namespace fourlanes {

using Four = float __attribute__((vector_size(16)));
using FourMask = int32_t __attribute__((vector_size(16)));

inline Four Load(const float* from) {
    Four four;
    std::memcpy(&four, from, sizeof four);
    return four;
}

inline Four Splat(float value) { return Four{value, value, value, value}; }

}  // namespace fourlanes
