/*
 * Answers ground heights and segment tests from a grid of 100-unit cells. Read fills the grid from
 * bytes, and Load feeds it a level's file. The segment tests share CellWalk, which steps from one
 * cell boundary to the next while the caller compares the stored heights, so no rays are cast.
 * Without heights the queries fall back to the box minimum's y or the segment's end.
 */
#include "world/HeightMap.h"

#include <cmath>
#include <cstring>

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/MemTrack.h"
#include "world/Environment.h"

namespace heightmap {

// A walk through the cells a segment crosses, in cell units from the box minimum. Progress is
// measured along the walk axis (x, or z when the segment has no x extent).
class CellWalk {
public:
    // Positions and extents are turned from units into cells (x 0.01), while y stays in units.
    // Progress runs from 0 to length, so progress / length is the fraction of the whole segment
    // walked.
    CellWalk(const CHeightMap& map, const FVEC3& start, const FVEC3& end, bool xAxisOnly)
        : m_start(start), m_end(end) {
        m_fx = (start.x - map.boxMinimum.x) * 0.01f;
        m_fz = (start.z - map.boxMinimum.z) * 0.01f;
        m_dx = (end.x - start.x) * 0.01f;
        m_dz = (end.z - start.z) * 0.01f;
        const float along = (m_dx != 0.0f || xAxisOnly) ? m_dx : m_dz;
        length = std::fabs(along);
        ix = CellOf(m_fx);
        iz = CellOf(m_fz);
    }
    // The negated comparisons catch NaN as well, so the cast gets only values an int32_t can hold;
    // any other value would make it undefined. An offset of -50 units is -0.5 cells and gives cell
    // 0.
    static int32_t CellOf(float cells) {
        // Truncation toward zero, with far points kept well outside any grid.
        if (!(cells > -1.0e9f)) return -1000000000;
        if (!(cells < 1.0e9f)) return 1000000000;
        return static_cast<int32_t>(cells);
    }
    // Steps to the next x or z cell boundary: progress and y advance, and the index of the
    // boundary crossed moves by one in the segment's direction.
    void Step() {
        float tx = 2.0f;
        float tz = 2.0f;
        bool haveX = false;
        bool haveZ = false;
        if (m_dx != 0.0f) {
            // Going up, the next boundary is the cell's upper edge, going down its lower edge.
            // From 2.5 cells with an extent of 4, the boundary is 3, tx is 0.125, progress becomes
            // 0.5 and ix becomes 3.
            const float boundary = static_cast<float>(m_dx > 0.0f ? ix + 1 : ix);
            tx = (boundary - m_fx) / m_dx;
            haveX = true;
        }
        if (m_dz != 0.0f) {
            const float boundary = static_cast<float>(m_dz > 0.0f ? iz + 1 : iz);
            tz = (boundary - m_fz) / m_dz;
            haveZ = true;
        }
        previous = progress;
        float t;
        // When both boundaries are met at once, x is crossed first and the next step crosses z at
        // the same t, so a walk through a corner also visits the cell between.
        if (haveX && (!haveZ || tx <= tz)) {
            t = tx;
            ix += m_dx > 0.0f ? 1 : -1;
        } else if (haveZ) {
            t = tz;
            iz += m_dz > 0.0f ? 1 : -1;
        } else {
            t = 1.0f;
        }
        if (t < m_t) t = m_t;  // rounding never walks backwards
        m_t = t;
        progress = t * length;
        y = m_start.y + t * (m_end.y - m_start.y);
    }
    // start + (progress before the last step) / length x (end - start).
    FVEC3 EntryOfPreviousCell() const {
        // A walk of length 0 would divide by zero here; it gives the start instead.
        const float f = length > 0.0f ? previous / length : 0.0f;
        return Vec3Lerp(m_start, m_end, f);
    }

    int32_t ix = 0;
    int32_t iz = 0;
    float length = 0.0f;
    float progress = 0.0f;
    float previous = 0.0f;
    float y = 0.0f;

private:
    FVEC3 m_start;
    FVEC3 m_end;
    float m_fx = 0.0f;
    float m_fz = 0.0f;
    float m_dx = 0.0f;
    float m_dz = 0.0f;
    float m_t = 0.0f;
};

}  // namespace heightmap

CHeightMap::~CHeightMap() { Init(); }

// Runs from the destructor and at the start of Load and Read, so repeated calls must stay
// harmless. The box is left as it was.
void CHeightMap::Init() {
    MEM_OWNER("HeightMap", "CHeightMap::Init");
    delete[] heights;
    heights = nullptr;
    cellsX = 0;
    cellsZ = 0;
}

void CHeightMap::SetBox(const FVEC3& minimum, const FVEC3& maximum) {
    boxMinimum = minimum;
    boxMaximum = maximum;
    boxSize = Vec3Sub(maximum, minimum);
    // These counts come from the box alone (2550 units give 25 cells). Read replaces them with the
    // file's own counts, which are the ones the stored heights are indexed by.
    cellsX = heightmap::CellWalk::CellOf(boxSize.x * 0.01f);
    cellsZ = heightmap::CellWalk::CellOf(boxSize.z * 0.01f);
}

int CHeightMap::Load(const CEnvironment& environment) {
    Init();
    SetBox(environment.GetWorldMin(), environment.GetWorldMax());
    const LevelFileName name = environment.MakeLevelFileName("hmp");
    char* block = nullptr;
    uint32_t length = 0;
    if (!loadFile(name.c_str(), &block, &length, nullptr)) {
        // SetBox has already derived counts from the box, so they are cleared again: a map without
        // heights has no cells.
        cellsX = 0;
        cellsZ = 0;
        return 0;
    }
    const int ok = Read(reinterpret_cast<const uint8_t*>(block), length, environment.GetWorldMin(),
                        environment.GetWorldMax(), name.c_str());
    MEM_OWNER("HeightMap", "CHeightMap::Load");
    delete[] block;
    return ok;
}

// Both counts must be positive before they are cast to unsigned, and the size check is done in 64
// bits so that large counts cannot wrap. A 100 x 50 grid needs 10 + 2 x 5000 = 10010 bytes. Each
// refusal ends in the Init at the bottom.
int CHeightMap::Read(const uint8_t* data, size_t size, const FVEC3& minimum, const FVEC3& maximum, const char* name) {
    Init();
    SetBox(minimum, maximum);
    const char* shown = name != nullptr ? name : "height map";
    ByteReader reader(data, size);
    const uint16_t version = reader.U16();
    const int32_t nx = reader.I32();
    const int32_t nz = reader.I32();
    if (reader.Failed()) {
        DebugMessage("Height map %s: the file is shorter than its header", shown);
    } else if (version > 1) {
        DebugMessage("Height map %s: version %u is not supported", shown, version);
    } else if (nx <= 0 || nz <= 0) {
        DebugMessage("Height map %s: %d x %d cells", shown, nx, nz);
    } else if (kHeightMapHeaderBytes + 2 * static_cast<uint64_t>(nx) * static_cast<uint64_t>(nz) >
               static_cast<uint64_t>(size)) {
        DebugMessage("Height map %s: %d x %d cells do not fit in %zu bytes", shown, nx, nz, size);
    } else {
        MEM_OWNER("HeightMap", "CHeightMap::Read");
        heights = new int16_t[static_cast<size_t>(nx) * static_cast<size_t>(nz)];
        cellsX = nx;
        cellsZ = nz;
        // The file holds columns (all z of one x, then the next x).
        for (int32_t x = 0; x < nx; ++x) {
            // Reading in the file's order while storing by rows turns the grid round: with nx = 3,
            // cell (1, 2) goes to index 7, where CellHeight looks for it.
            for (int32_t z = 0; z < nz; ++z) heights[x + z * nx] = reader.I16();
        }
        return 1;
    }
    Init();
    return 0;
}

int32_t CHeightMap::CellIndex(float offset) { return heightmap::CellWalk::CellOf(offset * 0.01f); }

// A blocked cell gives its stored -32768, not the default height.
float CHeightMap::GetHeight(const FVEC3& point) const {
    if (heights == nullptr) return boxMinimum.y;
    const int32_t ix = CellIndex(point.x - boxMinimum.x);
    const int32_t iz = CellIndex(point.z - boxMinimum.z);
    return InGrid(ix, iz) ? CellHeight(ix, iz) : boxMinimum.y;
}

float CHeightMap::WalkHeight(int32_t ix, int32_t iz) const {
    // Both segment tests check for heights before they call this, and Read stores only grids with
    // at least one cell each way, so the replaced index is valid.
    if (ix < 0 || ix >= cellsX) ix = cellsX - 1;
    if (iz < 0 || iz >= cellsZ) iz = cellsZ - 1;
    return CellHeight(ix, iz);
}

void CHeightMap::IntersectSegment(FVEC3& out, const FVEC3& start, const FVEC3& end) const {
    if (heights == nullptr) {
        out = end;
        return;
    }
    heightmap::CellWalk walk(*this, start, end, false);
    walk.y = start.y;
    // Remembers which side of the ground the start is on; the walk stops at the first cell where
    // that side changes, so it works from above and from below.
    const bool below = WalkHeight(walk.ix, walk.iz) < start.y;
    bool stopped = false;
    while (walk.progress < walk.length) {
        if ((WalkHeight(walk.ix, walk.iz) < walk.y) != below) {
            stopped = true;
            break;
        }
        walk.Step();
        if (!InGrid(walk.ix, walk.iz)) {
            stopped = true;
            break;
        }
    }
    if (stopped && walk.progress < walk.length) {
        // The change of side shows only after stepping into the new cell, so the answer is the
        // point where the cell before it was entered, on the starting side of the crossing.
        out = walk.EntryOfPreviousCell();
        return;
    }
    out = end;
    // A segment shorter than one cell along the walk axis ends on the ground: its end takes the
    // cell's height as y.
    if (walk.length < 1.0f) out.y = GetHeight(end);
}

void CHeightMap::ClipToOpenGround(FVEC3& out, const FVEC3& start, const FVEC3& end) const {
    if (heights == nullptr) {
        out = end;
        return;
    }
    heightmap::CellWalk walk(*this, start, end, true);
    if (WalkHeight(walk.ix, walk.iz) == kHeightMapBlocked) {
        out = start;
        return;
    }
    if (walk.length == 0.0f) {
        out = end;
        return;
    }
    for (;;) {
        walk.Step();
        // The grid test must come before CellHeight, which does not check its indices.
        if (walk.progress >= walk.length || !InGrid(walk.ix, walk.iz) ||
            CellHeight(walk.ix, walk.iz) == kHeightMapBlocked)
            break;
    }
    // An unobstructed walk also stops at the last boundary before the end: from 0.5 to 3.5 cells
    // along x, progress goes 0.5, 1.5, 2.5, 3.5, and the answer lies at 3.0 cells.
    out = walk.EntryOfPreviousCell();
}
