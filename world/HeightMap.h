// The coarse terrain grid of an outdoor level ("<level>.hmp"): signed 16-bit heights in square
// cells of 100 units laid over the world box, answering ground heights and segment tests
// without casting rays. -32768 marks a blocked cell (no usable ground). Points outside the grid
// get the default height, the box minimum's y.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/Vector.h"

class CEnvironment;

constexpr int16_t kHeightMapBlocked = -32768;
constexpr float kHeightMapCell = 100.0f;
// Bytes of the file's header: version (2), cells along x (4), cells along z (4).
constexpr size_t kHeightMapHeaderBytes = 10;

class CHeightMap {
public:
    CHeightMap() = default;
    ~CHeightMap();
    CHeightMap(const CHeightMap&) = delete;
    CHeightMap& operator=(const CHeightMap&) = delete;

    // No heights, no cells (frees heights held before).
    void Init();
    // Takes the environment's world box and reads "<level>.hmp" through the file layer: 1, or 0
    // (missing, or refused with a report) with no heights kept.
    int Load(const CEnvironment& environment);
    // Reads a file's bytes over the box: 1, or 0 with a report naming the file (nothing kept).
    // A version above 1, sizes below 1, or sizes the bytes cannot hold are refused.
    int Read(const uint8_t* data, size_t size, const FVEC3& boxMinimum, const FVEC3& boxMaximum, const char* name);

    float GetHeight(const FVEC3& point) const;
    // The minimum corner of the cell holding the point, with the cell's height as y.
    void GetCellPoint(FVEC3& out, const FVEC3& point) const {
        const int32_t ix = CellIndex(point.x - boxMinimum.x);
        const int32_t iz = CellIndex(point.z - boxMinimum.z);
        out.x = static_cast<float>(ix) * kHeightMapCell + boxMinimum.x;
        out.z = static_cast<float>(iz) * kHeightMapCell + boxMinimum.z;
        out.y = heights != nullptr && InGrid(ix, iz) ? CellHeight(ix, iz) : boxMinimum.y;
    }
    // Where the segment first passes into or out of the ground (see the design notes); the end
    // without heights.
    void IntersectSegment(FVEC3& out, const FVEC3& start, const FVEC3& end) const;
    // How far the segment gets over open ground in x and z; the end without heights.
    void ClipToOpenGround(FVEC3& out, const FVEC3& start, const FVEC3& end) const;

    bool HasHeights() const { return heights != nullptr; }
    // The stored height of cell (ix, iz), which must lie in the grid.
    int16_t CellHeight(int32_t ix, int32_t iz) const { return heights[ix + iz * cellsX]; }

    int32_t cellsX = 0;
    int32_t cellsZ = 0;
    int16_t* heights = nullptr;  // cell (x, z) at x + z * cellsX
    FVEC3 boxMinimum{};
    FVEC3 boxMaximum{};
    FVEC3 boxSize{};

private:
    void SetBox(const FVEC3& minimum, const FVEC3& maximum);
    // The cell index of an offset from the box minimum (truncated toward zero; far offsets give
    // an index well outside any grid).
    static int32_t CellIndex(float offset);
    bool InGrid(int32_t ix, int32_t iz) const { return ix >= 0 && ix < cellsX && iz >= 0 && iz < cellsZ; }
    // The height a walk reads: an index outside the grid is taken as the last index.
    float WalkHeight(int32_t ix, int32_t iz) const;
};
