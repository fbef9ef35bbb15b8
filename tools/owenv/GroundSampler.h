// Samples a loaded world's ground into a height-map grid: a vertical cast at the minimum corner
// of every 100-unit cell over the world box (cells cover the whole box), the height of the first
// surface from the box top rounded to a whole unit; a cell with no ground below the box top is
// blocked. Shared by owenv hmp sample and the tests.
#pragma once

#include <cmath>
#include <string>

#include "tools/owenv/HmpWriter.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

namespace groundsampler {

// Grids larger than this along an axis are refused (a world box of 10 km).
constexpr int32_t kMaxCells = 10000;

inline bool Sample(CEnvironment& environment, hmpwriter::Grid& grid, std::string& error) {
    const FVEC3 minimum = environment.GetWorldMin();
    const FVEC3 maximum = environment.GetWorldMax();
    const double cellsX = std::ceil((static_cast<double>(maximum.x) - minimum.x) / 100.0);
    const double cellsZ = std::ceil((static_cast<double>(maximum.z) - minimum.z) / 100.0);
    if (!(cellsX >= 1.0 && cellsZ >= 1.0 && cellsX <= kMaxCells && cellsZ <= kMaxCells)) {
        error = "the world box gives no grid of 1 to " + std::to_string(kMaxCells) + " cells a side";
        return false;
    }
    grid = hmpwriter::Grid{};
    grid.cellsX = static_cast<int32_t>(cellsX);
    grid.cellsZ = static_cast<int32_t>(cellsZ);
    grid.heights.assign(static_cast<size_t>(grid.cellsX) * static_cast<size_t>(grid.cellsZ), hmpwriter::kBlocked);
    for (int32_t z = 0; z < grid.cellsZ; ++z) {
        for (int32_t x = 0; x < grid.cellsX; ++x) {
            _HITINFO hit;
            const float px = minimum.x + static_cast<float>(x) * 100.0f;
            const float pz = minimum.z + static_cast<float>(z) * 100.0f;
            if (environment.CastVerticalRay(px, pz, hit) == 0 || hit.instance == nullptr) continue;
            const double height = std::round(static_cast<double>(hit.hitPoint.y));
            const double kept = height < -32767.0 ? -32767.0 : (height > 32767.0 ? 32767.0 : height);
            grid.heights[static_cast<size_t>(x + z * grid.cellsX)] = static_cast<int16_t>(kept);
        }
    }
    return true;
}

}  // namespace groundsampler
