// Comparisons that several geometry and mesh tests share: vectors within a tolerance, and index
// lists compared as sets of triangles.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "Core/Vector.h"

namespace geomtest {

inline void ExpectVec(const FVEC3& actual, float x, float y, float z, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

using Triangle = std::array<uint16_t, 3>;

// A triangle with its smallest index first, so that rotations compare equal but windings do not.
inline Triangle Canonical(uint16_t a, uint16_t b, uint16_t c)
{
    Triangle t{a, b, c};
    while (t[0] != std::min({a, b, c})) t = {t[1], t[2], t[0]};
    return t;
}

// The triangles of an indexed triangle list.
inline std::multiset<Triangle> ListTriangles(const std::vector<uint16_t>& list)
{
    std::multiset<Triangle> out;
    for (size_t i = 0; i + 2 < list.size(); i += 3) out.insert(Canonical(list[i], list[i + 1], list[i + 2]));
    return out;
}

}  // namespace geomtest
