/*
 * Builds a quad tree of walkable and blocked ground cells from the world's collision geometry and
 * answers point, line and neighbour queries on it. buildQuadTree lays a square root over the
 * world, Build splits it where contacts are mixed, and the bounds are set before the tree goes
 * into g_pQuadTree. Point queries descend from node 0 to a leaf, and line queries step on from
 * leaf to leaf. CreateLeafMarkers turns owning leaves into linked route markers, after which
 * AssignNearestMarkers can give the other leaves the closest one.
 */
#include "ai/nav/QuadTree.h"

#include <atomic>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/AABBox.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "ai/nav/QueryRecorder.h"
#include "ai/nav/RouteMarker.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

CQuadTree* g_pQuadTree = nullptr;

namespace quadtree {

constexpr float kColumnHeight = 100000.0f;
constexpr int32_t kBlockingGroup = 8;
constexpr uint32_t kSmallCellFlag = 0x400;
constexpr uint32_t kWalkRayMask = 0x4000;

// Needed beside the bounds tests, which reject by comparison: a NaN makes them all false and would
// slip through to child 0 at every level.
bool HasNaN(const QuadPoint& p) { return std::isnan(p.x) || std::isnan(p.z); }

// The two-step clip of a segment's end into a square (x bounds first, then z on the segment).
void ClipInto(float minX, float minZ, float maxX, float maxZ, const QuadPoint& from, const QuadPoint& to,
              QuadPoint* out)
{
    // The z step starts from the point the x step left but measures from the original start, so
    // the result stays on the line. From (0, 0) to (10, 20) in a square ending at 5 and 5, the x
    // step gives (5, 10) and the z step (2.5, 5). An end already inside comes back unchanged.
    QuadPoint p = to;
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    auto clipX = [&](float bound) {
        if (dx != 0.0f) p.z = from.z + dz * (bound - from.x) / dx;
        p.x = bound;
    };
    if (p.x < minX) clipX(minX);
    else if (p.x > maxX) clipX(maxX);
    auto clipZ = [&](float bound) {
        if (dz != 0.0f) p.x = from.x + dx * (bound - from.z) / dz;
        p.z = bound;
    };
    if (p.z < minZ) clipZ(minZ);
    else if (p.z > maxZ) clipZ(maxZ);
    *out = p;
}

}  // namespace quadtree

void CQuadTree::SetBoundsFromRoot()
{
    const QuadNode* root = Root();
    if (root == nullptr) return;
    minX = root->centreX - root->half;
    maxX = root->centreX + root->half;
    minZ = root->centreZ - root->half;
    maxZ = root->centreZ + root->half;
}

const QuadNode* CQuadTree::GetLeaf(const QuadPoint& point) const
{
    if (m_nodes.empty() || quadtree::HasNaN(point)) return nullptr;
    if (point.x < minX || point.x > maxX || point.z < minZ || point.z > maxZ) return nullptr;
    const QuadNode* node = &m_nodes[0];
    while (!node->IsLeaf()) {
        const int k = (point.x > node->centreX ? 1 : 0) + (point.z > node->centreZ ? 2 : 0);
        node = Child(*node, k);
    }
    return node;
}

// Serials start at 1, which leaves 0 for a hint that names no tree. Relaxed order is enough, since
// only the uniqueness of the number matters.
uint64_t CQuadTree::NextSerial()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

const QuadNode* CQuadTree::GetLeafAt(const FVEC3& position, QuadLeafHint& hint) const
{
    const float x = position.x, z = position.z;
    // A NaN fails every test here, and the descent answers it null.
    if (hint.tree == m_serial && hint.nodes == m_nodes.size() && hint.leaf < m_nodes.size() && x > hint.aboveX &&
        x <= hint.upToX && z > hint.aboveZ && z <= hint.upToZ && x >= minX && x <= maxX && z >= minZ && z <= maxZ)
        return &m_nodes[hint.leaf];
    // Cleared before the tests that may return null, so a failed lookup leaves no hint that could
    // match later.
    hint.tree = 0;
    if (m_nodes.empty() || quadtree::HasNaN(QuadPoint{x, z})) return nullptr;
    if (x < minX || x > maxX || z < minZ || z > maxZ) return nullptr;
    // GetLeaf's descent, noting the centres it passed on either side.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // The limits start infinite and narrow with each centre passed: with centres at 0 and then
    // 150, x = 50 leaves the range above 0 up to 150. A side on the tree's edge stays infinite,
    // which is why the quick test above also checks the bounds.
    float aboveX = -kInf, upToX = kInf, aboveZ = -kInf, upToZ = kInf;
    const QuadNode* node = &m_nodes[0];
    while (!node->IsLeaf()) {
        int k = 0;
        if (x > node->centreX) k = 1, aboveX = std::max(aboveX, node->centreX);
        else upToX = std::min(upToX, node->centreX);
        if (z > node->centreZ) k += 2, aboveZ = std::max(aboveZ, node->centreZ);
        else upToZ = std::min(upToZ, node->centreZ);
        node = Child(*node, k);
    }
    hint.tree = m_serial;
    hint.nodes = static_cast<uint32_t>(m_nodes.size());
    hint.leaf = static_cast<uint32_t>(node - m_nodes.data());
    hint.aboveX = aboveX;
    hint.upToX = upToX;
    hint.aboveZ = aboveZ;
    hint.upToZ = upToZ;
    return node;
}

int CQuadTree::IsWalkable(const FVEC3& position) const
{
    const QuadNode* leaf = GetLeafAt(position);
    return leaf != nullptr && leaf->IsWalkable() ? 1 : 0;
}

int CQuadTree::IsWalkableFast(const FVEC3& position) const
{
    if (m_nodes.empty() || std::isnan(position.x) || std::isnan(position.z)) return 0;
    const QuadNode* node = &m_nodes[0];
    while (!node->IsLeaf()) {
        const int k = (position.x >= node->centreX ? 1 : 0) + (position.z >= node->centreZ ? 2 : 0);
        node = Child(*node, k);
    }
    return node->IsWalkable() ? 1 : 0;
}

int CQuadTree::IsInBounds(const FVEC3& p) const
{
    return minX <= p.x && p.x <= maxX && minZ <= p.z && p.z <= maxZ ? 1 : 0;
}

void CQuadTree::ClipToBounds(const QuadPoint& from, const QuadPoint& to, QuadPoint* out) const
{
    quadtree::ClipInto(minX, minZ, maxX, maxZ, from, to, out);
}

void CQuadTree::GetLeafExit(const QuadNode& leaf, const QuadPoint& from, const QuadPoint& to, QuadPoint* out) const
{
    quadtree::ClipInto(leaf.centreX - leaf.half, leaf.centreZ - leaf.half, leaf.centreX + leaf.half,
                       leaf.centreZ + leaf.half, from, to, out);
}

// Steps from leaf to leaf a quarter unit past each exit: Reached at the end leaf, Blocked at an
// unwalkable one (stop: the probe in it), Lost off the tree or on a step that stays in its leaf.
CQuadTree::WalkEnd CQuadTree::WalkLeaves(const QuadPoint& from, const QuadPoint& to, const QuadNode* start,
                                         const QuadNode* end, QuadPoint* stop) const
{
    float dx = to.x - from.x, dz = to.z - from.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length > 0.0f) dx /= length, dz /= length;
    // The exit lies on the leaf's edge, where GetLeaf could still answer the same leaf; this small
    // step carries the probe across.
    const float step = unitSize * 0.25f;
    QuadPoint point = from;
    const QuadNode* leaf = start;
    for (int n = 0; n < kQuadWalkSteps; ++n) {
        QuadPoint exit;
        GetLeafExit(*leaf, point, to, &exit);
        const QuadPoint probe{exit.x + dx * step, exit.z + dz * step};
        const QuadNode* next = GetLeaf(probe);
        if (next == nullptr || next == leaf) return WalkEnd::Lost;
        // Tested before the end leaf, so an unwalkable end counts as Blocked and not as Reached.
        // FindBlockedPoint relies on this, as it checks only its start.
        if (!next->IsWalkable()) {
            *stop = probe;
            return WalkEnd::Blocked;
        }
        if (next == end) return WalkEnd::Reached;
        point = probe;
        leaf = next;
    }
    return WalkEnd::TooLong;
}

int CQuadTree::IsClearLine(const FVEC3& from3, const FVEC3& to3) const
{
    RecordAIQuery(AIQUERY_CLEAR_LINE, from3, to3);
    const QuadPoint from{from3.x, from3.z};
    const QuadPoint to{to3.x, to3.z};
    const QuadNode* start = GetLeaf(from);
    const QuadNode* end = GetLeaf(to);
    if (start == nullptr || end == nullptr) return 0;
    if (start == end) return start->IsWalkable() ? 1 : 0;
    if (!start->IsWalkable() || !end->IsWalkable()) return 0;
    QuadPoint stop;
    return WalkLeaves(from, to, start, end, &stop) == WalkEnd::Reached ? 1 : 0;
}

// Returns 1 with the end point if the way is clear, or with the probe inside the first blocked
// leaf. On 0, out holds the start if the walk got lost, but is untouched if an end is off the
// tree, the start is unwalkable or the steps ran out.
int CQuadTree::FindBlockedPoint(const QuadPoint& from, const QuadPoint& to, QuadPoint* out) const
{
    RecordAIQuery(AIQUERY_BLOCKED_POINT, FVEC3{from.x, 0.0f, from.z}, FVEC3{to.x, 0.0f, to.z});
    const QuadNode* start = GetLeaf(from);
    const QuadNode* end = GetLeaf(to);
    if (start == nullptr || end == nullptr || !start->IsWalkable()) return 0;
    if (start == end) {
        *out = to;
        return 1;
    }
    QuadPoint stop;
    switch (WalkLeaves(from, to, start, end, &stop)) {
    case WalkEnd::Reached: *out = to; return 1;
    case WalkEnd::Blocked: *out = stop; return 1;
    case WalkEnd::Lost: *out = from; return 0;
    case WalkEnd::TooLong: break;
    }
    return 0;
}

// Moves a point in a blocked leaf to that leaf's marker, height included. A point on walkable
// ground, off the tree or without a marker stays put.
void CQuadTree::SnapToMarker(FVEC3* position, const CMarkerManager& markers) const
{
    const QuadNode* leaf = GetLeafAt(*position);
    if (leaf == nullptr || leaf->IsWalkable()) return;
    if (const CRouteMarker* marker = markers.GetMarker(leaf->marker)) *position = marker->position;
}

// Tries two points just beyond one side, either hand of its middle, and takes the first walkable
// leaf. A neighbour of the same size or larger holds both, while smaller ones meeting at the
// middle get one each. With unit size 75 and half 75, the west points lie 93.75 out and 18.75 to
// either hand.
const QuadNode* CQuadTree::Neighbour(const QuadNode& leaf, float dx1, float dz1, float dx2, float dz2) const
{
    for (const QuadPoint& p : {QuadPoint{leaf.centreX + dx1, leaf.centreZ + dz1},
                               QuadPoint{leaf.centreX + dx2, leaf.centreZ + dz2}}) {
        const QuadNode* found = GetLeaf(p);
        if (found != nullptr && found->IsWalkable()) return found;
    }
    return nullptr;
}

const QuadNode* CQuadTree::GetWestNeighbour(const QuadNode& leaf) const
{
    const float e = unitSize * 0.25f, h = leaf.half;
    return Neighbour(leaf, -h - e, -e, -h - e, e);
}

const QuadNode* CQuadTree::GetEastNeighbour(const QuadNode& leaf) const
{
    const float e = unitSize * 0.25f, h = leaf.half;
    return Neighbour(leaf, h + e, -e, h + e, e);
}

const QuadNode* CQuadTree::GetSouthNeighbour(const QuadNode& leaf) const
{
    const float e = unitSize * 0.25f, h = leaf.half;
    return Neighbour(leaf, -e, -h - e, e, -h - e);
}

const QuadNode* CQuadTree::GetNorthNeighbour(const QuadNode& leaf) const
{
    const float e = unitSize * 0.25f, h = leaf.half;
    return Neighbour(leaf, -e, h + e, e, h + e);
}

namespace quadtree {

// Calls visit on every leaf, depth first, children in the order 0..3.
template <typename Visit>
void VisitLeaves(const std::vector<QuadNode>& nodes, Visit visit)
{
    if (nodes.empty()) return;
    std::vector<uint32_t> stack{0};
    while (!stack.empty()) {
        const uint32_t index = stack.back();
        stack.pop_back();
        const QuadNode& node = nodes[index];
        if (node.IsLeaf()) {
            visit(index);
            continue;
        }
        for (int k = 3; k >= 0; --k) stack.push_back(node.firstChild + static_cast<uint32_t>(k));
    }
}

}  // namespace quadtree

// Places a marker at height 0 in the centre of each owning leaf and links it to owning neighbours
// on its four sides. The tree's bounds must be set first, as the neighbours come from GetLeaf.
void CQuadTree::CreateLeafMarkers(CMarkerManager& markers) const
{
    quadtree::VisitLeaves(m_nodes, [&](uint32_t index) {
        const QuadNode& leaf = m_nodes[index];
        if ((leaf.flags & QTF_OWNSMARKER) == 0) return;
        CRouteMarker* marker = markers.SetMarkerPosition(leaf.marker, FVEC3{leaf.centreX, 0.0f, leaf.centreZ});
        if (marker == nullptr) return;
        marker->SetQuadTreeMarker(1);
        for (const QuadNode* side : {GetWestNeighbour(leaf), GetEastNeighbour(leaf), GetSouthNeighbour(leaf),
                                     GetNorthNeighbour(leaf)}) {
            if (side != nullptr && (side->flags & QTF_OWNSMARKER) != 0) markers.AddLink(leaf.marker, side->marker, 1.0f);
        }
        for (CRouteLink& link : marker->links)
            if (link.neighbour != kNoMarker) link.weight = 1.0f;
    });
}

// The search sees just the markers present at the call, so leaf markers must be created first to
// be candidates.
void CQuadTree::AssignNearestMarkers(const CMarkerManager& markers)
{
    quadtree::VisitLeaves(m_nodes, [&](uint32_t index) {
        QuadNode& leaf = m_nodes[index];
        if ((leaf.flags & QTF_OWNSMARKER) != 0) return;
        leaf.marker = markers.FindNearestIndex(FVEC3{leaf.centreX, 0.0f, leaf.centreZ});
    });
}

int QuadTreeCellValue(float x, float z, float half, CEnvironment& environment, int* outFree, float* outValue)
{
    const AABBOX box(FVEC3{x - half, -quadtree::kColumnHeight, z - half},
                     FVEC3{x + half, quadtree::kColumnHeight, z + half});
    int mixed = 0;
    const int blocking = environment.CollectBoxContacts(box, quadtree::kBlockingGroup, &mixed);
    if (outFree != nullptr) *outFree = blocking == 0 ? 1 : 0;
    const float unit = environment.GetNavigationFactor();
    // A touching instance keeps the limit at one unit; otherwise it is two, or four with the
    // alternative setting. A unit of 75 thus gives 75, 150 or 300, and Build blocks a mixed cell
    // whose half size is no larger.
    float value = unit;
    if (environment.AnyInstanceTouchesBox(box, quadtree::kSmallCellFlag) == 0)
        value = unit * (environment.GetNavigationAlternative() != 0 ? 4.0f : 2.0f);
    if (outValue != nullptr) *outValue = value;
    return mixed != 0 ? 0 : 1;
}

// The result is the unit times a power of two, so halving in Build leads back to the unit. A unit
// of 75 and an extent of 1000 give 1200 after four doublings.
float QuadTreeRootHalf(float unitSize, float halfExtent)
{
    float half = unitSize;
    // Doubling a positive size reaches any finite extent in well under 300 steps.
    for (int n = 0; n < 300 && half < halfExtent; ++n) half *= 2.0f;
    return half;
}

void CQuadTree::Build(uint32_t index, CEnvironment& environment)
{
    // A copy, because the children pushed below may move the pool and leave a reference dangling;
    // results are written through m_nodes[index].
    const QuadNode node = m_nodes[index];
    int free = 0;
    float minimumHalf = unitSize;
    const int unmixed = QuadTreeCellValue(node.centreX, node.centreZ, node.half, environment, &free, &minimumHalf);
    if (unmixed) {
        if (free) {
            // Being free of contacts is not enough: a column where the downward ray hits nothing
            // ends up blocked.
            _HITINFO hit;
            if (environment.CastRayAllInstances(FVEC3{node.centreX, quadtree::kColumnHeight, node.centreZ},
                                                FVEC3{node.centreX, -quadtree::kColumnHeight, node.centreZ}, hit,
                                                quadtree::kWalkRayMask) != 0) {
                m_nodes[index].flags = QTF_WALKABLE | QTF_OWNSMARKER;
                m_nodes[index].marker = static_cast<uint16_t>(nextMarker++);
                ++markerCount;
                return;
            }
        }
        ++blockedLeaves;
        return;
    }
    if (node.half <= minimumHalf) {
        ++blockedLeaves;
        return;
    }
    // A marker index must stay below 0xFFFF, and the pool below its cap.
    if (m_nodes.size() + 4 > kQuadBuildNodeCap || nextMarker + 4 >= kNoMarker) {
        if (!m_capReported) DebugMessage("Navigation build: too many cells; the rest are blocked");
        m_capReported = 1;
        ++blockedLeaves;
        return;
    }
    // The four children take consecutive slots, so one index names them all. A node with half 300
    // gets children with half 150, their centres 150 to either side.
    const uint32_t first = static_cast<uint32_t>(m_nodes.size());
    const float h = node.half * 0.5f;
    for (int k = 0; k < 4; ++k) {
        QuadNode child;
        child.centreX = node.centreX + ((k & 1) != 0 ? h : -h);
        child.centreZ = node.centreZ + ((k & 2) != 0 ? h : -h);
        child.half = h;
        m_nodes.push_back(child);
    }
    m_nodes[index].firstChild = first;
    for (uint32_t k = 0; k < 4; ++k) Build(first + k, environment);
    for (uint32_t k = 0; k < 4; ++k) {
        const QuadNode& child = m_nodes[first + k];
        if (!child.IsLeaf() || child.IsWalkable()) return;
    }
    // All four are blocked leaves here and anything once below them is already folded, so they are
    // the last entries of the pool and the cut removes just them. The count drops by 3 because
    // four blocked leaves become one.
    m_nodes.resize(first);
    m_nodes[index].firstChild = kNoQuadChild;
    m_nodes[index].flags = 0;
    blockedLeaves -= 3;
}

uint32_t buildQuadTree(CEnvironment& environment)
{
    // The old tree goes first, so g_pQuadTree is null during the build and is set only once the
    // new tree is complete.
    RemoveQuadTree(g_pQuadTree);
    MEM_OWNER("CQuadTree", "buildQuadTree");
    auto* tree = new CQuadTree;
    float unit = environment.GetNavigationFactor();
    if (!(unit > 0.0f) || !std::isfinite(unit)) unit = kDefaultUnitSize;
    tree->unitSize = unit;
    tree->coarse = environment.GetNavigationAlternative() != 0 ? 1 : 0;
    const FVEC3& lo = environment.GetWorldMin();
    const FVEC3& hi = environment.GetWorldMax();
    const float hx = (hi.x - lo.x) * 0.5f;
    const float hz = (hi.z - lo.z) * 0.5f;
    QuadNode root;
    // Using the larger half extent lets the square root overhang the world box. A world of 4000 by
    // 1000 with unit 75 gets half 2400, so x reaches 400 past the world at each end.
    root.half = QuadTreeRootHalf(unit, hx > hz ? hx : hz);
    root.centreX = lo.x + hx;
    root.centreZ = lo.z + hz;
    tree->MutableNodes().push_back(root);
    tree->Build(0, environment);
    tree->MutableNodes().shrink_to_fit();
    tree->loadedFromFile = 0;
    tree->SetBoundsFromRoot();
    g_pQuadTree = tree;
    return tree->markerCount;
}

// Clears the global only if it names this tree. Node pointers handed out by the queries die with
// the pool.
void RemoveQuadTree(CQuadTree* tree)
{
    if (tree == nullptr) return;
    if (g_pQuadTree == tree) g_pQuadTree = nullptr;
    MEM_OWNER("CQuadTree", "RemoveQuadTree");
    delete tree;
}

int NavIsClearLine(const FVEC3& from, const FVEC3& to)
{
    return g_pQuadTree != nullptr ? g_pQuadTree->IsClearLine(from, to) : 1;
}

const QuadNode* NavLeafAt(const FVEC3& position)
{
    return g_pQuadTree != nullptr ? g_pQuadTree->GetLeafAt(position) : nullptr;
}

// Without a tree the answer is 1, but with one a point outside it counts as not walkable.
int NavIsWalkable(const FVEC3& position, QuadLeafHint& hint)
{
    if (g_pQuadTree == nullptr) return 1;
    const QuadNode* leaf = g_pQuadTree->GetLeafAt(position, hint);
    return leaf != nullptr && leaf->IsWalkable() ? 1 : 0;
}

const QuadNode* NavLeafAt(const FVEC3& position, QuadLeafHint& hint)
{
    return g_pQuadTree != nullptr ? g_pQuadTree->GetLeafAt(position, hint) : nullptr;
}
