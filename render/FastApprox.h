// The bit-level approximations the scene code uses where the original avoided a division or a
// square root per item: the order table's depth buckets and the lights' intensity estimates.
// Their results feed bucket numbers and rankings, so they are kept exactly as the game had them.
#pragma once

#include <cstdint>
#include <cstring>

#include "Core/Vector.h"

inline uint32_t FloatToBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float BitsToFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The length of d from one Newton step of the inverse square root (0x5F3759DF).
inline float FastLength(const FVEC3& d)
{
    const float s = Vec3Dot(d, d);
    if (s <= 0.0f) return 0.0f;
    const int32_t bits = static_cast<int32_t>(FloatToBits(s));
    float y = BitsToFloat(static_cast<uint32_t>(0x5F3759DF - (bits >> 1)));
    y = y * (1.5f - 0.5f * s * y * y);
    return 1.0f / y;
}

// 1 / x from the bit-level guess 0x7F000000 - bits, refined once.
inline float FastReciprocal(float x)
{
    float y = BitsToFloat(0x7F000000u - FloatToBits(x));
    return y * (2.0f - y * x);
}
