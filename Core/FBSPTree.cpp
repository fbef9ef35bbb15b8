#include "Core/FBSPTree.h"

#include "Core/MemTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using fbspread::Read16;
using fbspread::Read32;
using fbspread::ReadFloat;
using fbspread::ReadVec;

constexpr float kEndless = std::numeric_limits<float>::infinity();

bool Finite(const FVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
FVEC3 Lower(const FVEC3& a, const FVEC3& b) { return FVEC3{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
FVEC3 Upper(const FVEC3& a, const FVEC3& b) { return FVEC3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

// Grows the run's boxes by one polygon. The sphere box takes the bounding sphere (centre and the
// root of the bound value) grown by a unit and a little more for large values; the vertex box
// takes the vertices as they are.
void AddToRun(FBSPPolygonRun& run, const FBSPPolygon& polygon)
{
    const FVEC3 endless{kEndless, kEndless, kEndless};
    const FVEC3 centre = polygon.Centre();
    const float bound = polygon.Bound();
    if (Finite(centre) && std::isfinite(bound)) {
        const float reach = std::sqrt(std::max(bound, 0.0f));
        const float largest = std::max({std::fabs(centre.x), std::fabs(centre.y), std::fabs(centre.z), reach});
        const float grown = reach + 1.0f + largest * 1e-5f;
        run.sphereMin = Lower(run.sphereMin, Vec3Sub(centre, FVEC3{grown, grown, grown}));
        run.sphereMax = Upper(run.sphereMax, Vec3Add(centre, FVEC3{grown, grown, grown}));
    } else {
        run.sphereMin = Vec3Scale(endless, -1.0f);
        run.sphereMax = endless;
    }
    for (int i = 0; i < polygon.VertexCount(); ++i) {
        const FVEC3 v = polygon.Vertex(i);
        run.vertexMin = Lower(run.vertexMin, v);
        run.vertexMax = Upper(run.vertexMax, v);
    }
}

// The x-z bounds of the points that the segment query's point-in-polygon test can accept on the
// polygon of a node with this plane; false when they are not finite. The test drops the axis the
// normal leans on most and compares the point with the vertices on the other two, so a point it
// accepts lies within the vertices' bounds there; on the dropped axis the point lies on the plane
// (within what the query lets pass as on it, and rounding), so its bounds come from solving the
// plane over those two ranges, grown by that.
bool ColumnBounds(const FPLANE& plane, const FBSPPolygon& polygon, FBSPColumnEntry& entry)
{
    const FVEC3 endless{kEndless, kEndless, kEndless};
    FVEC3 lo = endless;
    FVEC3 hi = Vec3Scale(endless, -1.0f);
    for (int i = 0; i < polygon.VertexCount(); ++i) {
        const FVEC3 v = polygon.Vertex(i);
        lo = Lower(lo, v);
        hi = Upper(hi, v);
    }
    const FVEC3& n = plane.normal;
    if (!Finite(lo) || !Finite(hi) || !Finite(n) || !std::isfinite(plane.d)) return false;
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    const float largest = std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z), std::fabs(hi.x), std::fabs(hi.y),
                                    std::fabs(hi.z)});
    // Solves the plane for the dropped axis (normal component nw) over the box of the other two
    // (components na, nb), at its four corners: the range of a linear function.
    auto solved = [&](float nw, float na, float aLo, float aHi, float nb, float bLo, float bHi, float& wLo, float& wHi) {
        wLo = kEndless;
        wHi = -kEndless;
        for (const float a : {aLo, aHi}) {
            for (const float b : {bLo, bHi}) {
                const float w = -(plane.d + na * a + nb * b) / nw;
                wLo = std::min(wLo, w);
                wHi = std::max(wHi, w);
            }
        }
        // Rounding, and the distance from the plane within which a point still counts as on it.
        const float grown = 1e-4f * (1.0f + largest + std::fabs(plane.d) / std::fabs(nw)) + 1e-3f / std::fabs(nw);
        wLo -= grown;
        wHi += grown;
    };
    if (az > ax && az > ay) {
        entry.minX = lo.x;
        entry.maxX = hi.x;
        solved(n.z, n.x, lo.x, hi.x, n.y, lo.y, hi.y, entry.minZ, entry.maxZ);
    } else if (ax >= ay) {
        solved(n.x, n.y, lo.y, hi.y, n.z, lo.z, hi.z, entry.minX, entry.maxX);
        entry.minZ = lo.z;
        entry.maxZ = hi.z;
    } else {
        entry.minX = lo.x;
        entry.maxX = hi.x;
        entry.minZ = lo.z;
        entry.maxZ = hi.z;
    }
    return std::isfinite(entry.minX) && std::isfinite(entry.maxX) && std::isfinite(entry.minZ) &&
           std::isfinite(entry.maxZ);
}

// Cells of the x-z grid per side (about two polygons a cell), and the most cells one polygon is
// filed in (a wider one is walked by every query) or one query may cover.
constexpr uint32_t kColumnMaxSide = 128;
constexpr uint32_t kColumnMaxCellsPerPolygon = 64;
constexpr uint32_t kColumnMaxCellsPerQuery = 16;

}  // namespace

CFBSPTree::~CFBSPTree()
{
    MEM_OWNER("FBSPTree", "CFBSPTree::~CFBSPTree");
    delete[] m_block;
}

CFBSPTree* CFBSPTree::Adopt(uint8_t* block, uint32_t size, std::string& error)
{
    MEM_OWNER("FBSPTree", "CFBSPTree::Adopt");
    auto* tree = new CFBSPTree(block, size);
    if (block == nullptr || !tree->Check(error)) {
        if (block == nullptr) error = "no tree block";
        MEM_OWNER("FBSPTree", "CFBSPTree::Adopt");
        delete tree;
        return nullptr;
    }
    tree->BuildRuns(tree->Root());
    tree->BuildColumns();
    return tree;
}

void CFBSPTree::AddRuns(uint32_t link, uint32_t& first, uint32_t& count)
{
    first = static_cast<uint32_t>(m_runs.size());
    count = 0;
    if (link == 0) return;
    uint32_t length = 0;
    for (FBSPPolygon p(m_block + link); p; p = NextPolygon(p)) {
        if (p.VertexCount() == 0) break;
        ++length;
    }
    if (length <= kRunLength) return;
    const FVEC3 endless{kEndless, kEndless, kEndless};
    const FBSPPolygonRun empty{endless, Vec3Scale(endless, -1.0f), endless, Vec3Scale(endless, -1.0f), 0, 0};
    for (FBSPPolygon p(m_block + link); p; p = NextPolygon(p)) {
        if (p.VertexCount() == 0) break;
        if (count == 0 || m_runs.back().count == kRunLength) {
            MEM_OWNER("FBSPTree", "CFBSPTree::AddRuns");
            m_runs.push_back(empty);
            m_runs.back().first = static_cast<uint32_t>(p.Record() - m_block);
            ++count;
        }
        AddToRun(m_runs.back(), p);
        ++m_runs.back().count;
    }
}

void CFBSPTree::BuildRuns(const FBSPNode& node)
{
    const size_t index = m_nodeRuns.size();
    MEM_OWNER("FBSPTree", "CFBSPTree::BuildRuns");
    m_nodeRuns.emplace_back();
    FBSPNodeRuns runs;
    AddRuns(Read32(m_block + node.Offset() + 16), runs.sameFirst, runs.sameCount);
    AddRuns(Read32(m_block + node.Offset() + 20), runs.oppositeFirst, runs.oppositeCount);
    if (node.Front()) BuildRuns(node.Front());
    if (node.Back()) BuildRuns(node.Back());
    runs.subtreeNodes = static_cast<uint32_t>(m_nodeRuns.size() - index);
    m_nodeRuns[index] = runs;
}

void CFBSPTree::BuildColumns()
{
    MEM_OWNER("FBSPTree", "CFBSPTree::BuildColumns");
    std::vector<FBSPColumnEntry> regions;
    std::vector<uint32_t> anywhere;
    struct Pending {
        FBSPNode node;
        uint32_t index;
    };
    MEM_OWNER("FBSPTree", "CFBSPTree::BuildColumns");
    std::vector<Pending> stack{{Root(), 0}};
    while (!stack.empty()) {
        const Pending item = stack.back();
        stack.pop_back();
        const FPLANE plane = item.node.Plane();
        for (FBSPPolygon list : {item.node.SameFacing(), item.node.OppositeFacing()}) {
            for (FBSPPolygon p = list; p; p = NextPolygon(p)) {
                FBSPColumnEntry entry{};
                entry.node = item.index;
                MEM_OWNER("FBSPTree", "CFBSPTree::BuildColumns");
                if (ColumnBounds(plane, p, entry)) {
                    regions.push_back(entry);
                } else {
                    anywhere.push_back(item.index);
                }
            }
        }
        MEM_OWNER("FBSPTree", "CFBSPTree::BuildColumns");
        if (item.node.Back()) stack.push_back({item.node.Back(), BackIndex(item.node, item.index)});
        if (item.node.Front()) stack.push_back({item.node.Front(), FrontIndex(item.index)});
    }
    if (regions.size() + anywhere.size() < kColumnMinPolygons || regions.empty()) return;
    float minX = kEndless, maxX = -kEndless, minZ = kEndless, maxZ = -kEndless;
    for (const FBSPColumnEntry& e : regions) {
        minX = std::min(minX, e.minX);
        maxX = std::max(maxX, e.maxX);
        minZ = std::min(minZ, e.minZ);
        maxZ = std::max(maxZ, e.maxZ);
    }
    const uint32_t side = std::clamp(static_cast<uint32_t>(std::sqrt(static_cast<float>(regions.size()) / 2.0f)), 1u,
                                     kColumnMaxSide);
    const float sizeX = (maxX - minX) / static_cast<float>(side);
    const float sizeZ = (maxZ - minZ) / static_cast<float>(side);
    if (!std::isfinite(sizeX) || !std::isfinite(sizeZ)) return;
    m_columnsX = sizeX > 0.0f ? side : 1;
    m_columnsZ = sizeZ > 0.0f ? side : 1;
    m_columnMinX = minX;
    m_columnMinZ = minZ;
    m_columnSizeX = sizeX > 0.0f ? sizeX : 1.0f;
    m_columnSizeZ = sizeZ > 0.0f ? sizeZ : 1.0f;
    // Counted first, then filed: the cells' entries lie together in one array.
    const uint32_t cells = m_columnsX * m_columnsZ;
    MEM_OWNER("FBSPTree", "CFBSPTree::BuildColumns");
    m_columnStart.assign(cells + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t r = 0; r < regions.size(); ++r) {
            const FBSPColumnEntry& e = regions[r];
            uint32_t x0, x1, z0, z1;
            CellRange(e.minX, e.maxX, e.minZ, e.maxZ, x0, x1, z0, z1);
            if ((x1 - x0 + 1) * (z1 - z0 + 1) > kColumnMaxCellsPerPolygon) {
                MEM_OWNER("FBSPTree", "CFBSPTree::BuildColumns");
                if (pass == 0) anywhere.push_back(e.node);
                continue;
            }
            for (uint32_t z = z0; z <= z1; ++z) {
                for (uint32_t x = x0; x <= x1; ++x) {
                    const uint32_t cell = z * m_columnsX + x;
                    if (pass == 0) {
                        ++m_columnStart[cell + 1];
                    } else {
                        m_columnEntries[m_columnStart[cell]++] = e;
                    }
                }
            }
        }
        if (pass == 0) {
            for (uint32_t c = 0; c < cells; ++c) m_columnStart[c + 1] += m_columnStart[c];
            MEM_OWNER("FBSPTree", "CFBSPTree::BuildColumns");
            m_columnEntries.resize(m_columnStart[cells]);
        }
    }
    // Filing moved each cell's start to its end: the starts are one cell back.
    for (uint32_t c = cells; c > 0; --c) m_columnStart[c] = m_columnStart[c - 1];
    m_columnStart[0] = 0;
    std::sort(anywhere.begin(), anywhere.end());
    anywhere.erase(std::unique(anywhere.begin(), anywhere.end()), anywhere.end());
    MEM_OWNER("FBSPTree", "CFBSPTree::BuildColumns");
    m_columnAnywhere = anywhere;
}

void CFBSPTree::CellRange(float minX, float maxX, float minZ, float maxZ, uint32_t& x0, uint32_t& x1, uint32_t& z0,
                          uint32_t& z1) const
{
    // Clamped in floating point first: a far coordinate must not overflow the conversion.
    auto cell = [](float at, float origin, float size, uint32_t count) {
        const float c = std::floor((at - origin) / size);
        return static_cast<uint32_t>(std::clamp(c, 0.0f, static_cast<float>(count - 1)));
    };
    x0 = cell(minX, m_columnMinX, m_columnSizeX, m_columnsX);
    x1 = cell(maxX, m_columnMinX, m_columnSizeX, m_columnsX);
    z0 = cell(minZ, m_columnMinZ, m_columnSizeZ, m_columnsZ);
    z1 = cell(maxZ, m_columnMinZ, m_columnSizeZ, m_columnsZ);
}

bool CFBSPTree::NodesUnderRectangle(float minX, float maxX, float minZ, float maxZ, uint32_t* nodes,
                                    uint32_t capacity, uint32_t& count) const
{
    count = 0;
    if (m_columnsX == 0) return false;
    // Not a number, or endless: no narrowing.
    if (!(minX <= maxX) || !(minZ <= maxZ) || !std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minZ) ||
        !std::isfinite(maxZ)) {
        return false;
    }
    uint32_t x0, x1, z0, z1;
    CellRange(minX, maxX, minZ, maxZ, x0, x1, z0, z1);
    if ((x1 - x0 + 1) * (z1 - z0 + 1) > kColumnMaxCellsPerQuery) return false;
    if (m_columnAnywhere.size() > capacity) return false;
    for (const uint32_t node : m_columnAnywhere) nodes[count++] = node;
    for (uint32_t z = z0; z <= z1; ++z) {
        for (uint32_t x = x0; x <= x1; ++x) {
            const uint32_t cell = z * m_columnsX + x;
            for (uint32_t k = m_columnStart[cell]; k < m_columnStart[cell + 1]; ++k) {
                const FBSPColumnEntry& e = m_columnEntries[k];
                if (e.maxX < minX || e.minX > maxX || e.maxZ < minZ || e.minZ > maxZ) continue;
                if (count == capacity) return false;
                nodes[count++] = e.node;
            }
        }
    }
    // Sorted (a short list), each node once.
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t moving = nodes[i];
        uint32_t j = i;
        for (; j > 0 && moving < nodes[j - 1]; --j) nodes[j] = nodes[j - 1];
        nodes[j] = moving;
    }
    count = static_cast<uint32_t>(std::unique(nodes, nodes + count) - nodes);
    return true;
}

const uint32_t* CFBSPTree::FirstInSubtree(uint32_t index, const uint32_t* nodes, uint32_t count) const
{
    // Nodes are numbered in walk order, so a subtree's numbers run on from its root's.
    const uint32_t* const end = nodes + count;
    const uint32_t* const first = std::lower_bound(nodes, end, index);
    return first != end && *first - index < m_nodeRuns[index].subtreeNodes ? first : nullptr;
}

// Walks every node once from the root: each node and each list record must lie wholly inside
// the block, links must be multiples of 4, a node may be reached only once (a second way to it
// would be a loop or a shared subtree, which no tree writer makes), and the depth is bounded.
bool CFBSPTree::Check(std::string& error) const
{
    if (m_size < FBSPNode::kBytes) {
        error = "tree block of " + std::to_string(m_size) + " bytes holds no root node";
        return false;
    }
    MEM_OWNER("FBSPTree", "CFBSPTree::Check");
    std::vector<bool> seen(m_size / 4 + 1, false);
    struct Pending {
        uint32_t offset;
        int depth;
    };
    MEM_OWNER("FBSPTree", "CFBSPTree::Check");
    std::vector<Pending> stack{{0, 0}};
    while (!stack.empty()) {
        const Pending item = stack.back();
        stack.pop_back();
        const uint32_t offset = item.offset;
        if (offset % 4 != 0 || offset > m_size - FBSPNode::kBytes) {
            error = "node link " + std::to_string(offset) + " lies outside the tree block";
            return false;
        }
        if (seen[offset / 4]) {
            error = "node at " + std::to_string(offset) + " is reached twice";
            return false;
        }
        if (item.depth > kMaxDepth) {
            error = "tree is deeper than " + std::to_string(kMaxDepth) + " nodes";
            return false;
        }
        seen[offset / 4] = true;
        const uint8_t* node = m_block + offset;
        for (uint32_t field : {16u, 20u}) {
            uint32_t link = Read32(node + field);
            if (link == 0) continue;
            for (;;) {
                if (link % 4 != 0 || link > m_size || m_size - link < FBSPPolygon::kTerminatorBytes) {
                    error = "polygon list of node " + std::to_string(offset) + " runs outside the tree block";
                    return false;
                }
                const uint16_t count = Read16(m_block + link);
                if (count == 0) break;
                const uint64_t bytes = FBSPPolygon::kHeaderBytes + FBSPPolygon::kVertexBytes * count;
                if (bytes > m_size - link) {
                    error = "polygon at " + std::to_string(link) + " of " + std::to_string(count) +
                            " vertices runs outside the tree block";
                    return false;
                }
                link += static_cast<uint32_t>(bytes);
            }
        }
        for (uint32_t field : {24u, 28u}) {
            const uint32_t child = Read32(node + field);
            if (child != 0) stack.push_back({child, item.depth + 1});
        }
    }
    return true;
}

