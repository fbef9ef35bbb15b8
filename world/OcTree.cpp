/*
 * Loads a zone's octree from a byte stream and walks it to find the leaves at a point, along a
 * segment or around a sphere. ReadZoneOcTree allocates one block of nodes, checks and links the
 * child offsets, then reads the instance indices of each node; LinkLeafInstances later turns those
 * indices into pointers. The walks descend through the child pointers and hand leaves to a
 * callback. The zone owns the node block, and each node's leaf record is freed with it. The sphere
 * walk takes its arguments from static members, so SetWalkSphere has to come before WalkSphere.
 */
#include "world/OcTree.h"

#include <bit>

#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "world/Environment.h"
#include "world/Zone.h"

// Counts node blocks at their size in the file, not their size in memory, and leaves out the leaf
// records. MakeOcTree adds and RemoveOcTree subtracts the same product.
int64_t g_OcTreeMemory = 0;

// One set of arguments serves the whole recursion, so a callback must not call SetWalkSphere while
// a walk is running.
FVEC3 COcTree::s_sphereCentre{};
float COcTree::s_sphereRadius = 0.0f;
OcTreeLeafCallback COcTree::s_sphereCallback = nullptr;
void* COcTree::s_sphereUser = nullptr;
int COcTree::s_straddles = 0;
uint64_t COcTree::s_findLeafSteps = 0;

namespace octree {

float Axis(const FVEC3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

void SetAxis(FVEC3& v, int axis, float value) {
    if (axis == 0) v.x = value;
    else if (axis == 1) v.y = value;
    else v.z = value;
}

// Clips the segment a..b to the box [lo, hi] (slab by slab); false when it misses the box.
bool ClipSegmentToBox(const FVEC3& a, const FVEC3& b, const FVEC3& lo, const FVEC3& hi, float& tEnter,
                      float& tLeave) {
    // Starts with the whole segment and lets each axis narrow the range of fractions that lie
    // inside the box.
    tEnter = 0.0f;
    tLeave = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float from = Axis(a, axis);
        const float delta = Axis(b, axis) - from;
        const float low = Axis(lo, axis);
        const float high = Axis(hi, axis);
        // A segment parallel to this slab would divide by zero; it is either inside for its full
        // length or misses the box.
        if (delta == 0.0f) {
            if (from < low || from > high) return false;
            continue;
        }
        float t0 = (low - from) / delta;
        float t1 = (high - from) / delta;
        // Going down an axis meets the high face first. From 10 to -10 against -5..5 gives 0.75
        // and 0.25, swapped to enter at 0.25 and leave at 0.75.
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > tEnter) tEnter = t0;
        if (t1 < tLeave) tLeave = t1;
        if (tEnter > tLeave) return false;
    }
    return true;
}

bool InsideBox(const FVEC3& p, const FVEC3& lo, const FVEC3& hi) {
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

FVEC3 Clamp(const FVEC3& p, const FVEC3& lo, const FVEC3& hi) {
    return FVEC3{std::fmin(std::fmax(p.x, lo.x), hi.x), std::fmin(std::fmax(p.y, lo.y), hi.y),
                 std::fmin(std::fmax(p.z, lo.z), hi.z)};
}

FVEC3 Lerp(const FVEC3& a, const FVEC3& b, float t) {
    return FVEC3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Frees one leaf record.
void FreeLeaf(COcTreeLeaf*& leaf) {
    if (leaf == nullptr) return;
    MEM_OWNER("OcTree", "octree::FreeLeaf");
    // The arrays go before the record that holds their pointers, and the caller's pointer is
    // nulled so that a second call does nothing.
    delete[] leaf->instances;
    MEM_OWNER("OcTree", "octree::FreeLeaf");
    delete[] leaf->indices;
    MEM_OWNER("OcTree", "octree::FreeLeaf");
    delete leaf;
    leaf = nullptr;
}

// The nodes reachable from root, in pre-order (node, then children 0 to 7). The tree has been
// checked: child blocks lie after their parent and belong to one parent, so this ends.
std::vector<COcTree*> PreOrder(COcTree* root) {
    std::vector<COcTree*> order;
    std::vector<COcTree*> pending{root};
    while (!pending.empty()) {
        COcTree* node = pending.back();
        pending.pop_back();
        order.push_back(node);
        if (node->children != nullptr) {
            // Pushed in reverse so that child 0 is popped first. ReadInLeafData relies on this
            // order to match counts to nodes.
            for (int child = 7; child >= 0; --child) pending.push_back(&node->children[child]);
        }
    }
    return order;
}

}  // namespace octree

// ---- Walks ----

COcTree* COcTree::FindLeaf(const FVEC3& point) {
    COcTree* node = this;
    while (node->children != nullptr) {
        // Each axis gives one bit of the child number: with the centre at 0, the point (5, -3, 2)
        // gives 1 + 0 + 4 = 5. A point exactly on a dividing plane goes to the lower side. Nothing
        // tests the outer bounds, so a point outside the cube still ends in some leaf.
        const int index = (point.x > node->centre.x ? 1 : 0) | (point.y > node->centre.y ? 2 : 0) |
                          (point.z > node->centre.z ? 4 : 0);
        node = &node->children[index];
        ++s_findLeafSteps;
    }
    return node;
}

void COcTree::WalkSegment(const FVEC3& start, const FVEC3& end, OcTreeLeafCallback callback, void* user) {
    if (callback == nullptr) return;
    const FVEC3 lo{centre.x - halfSize, centre.y - halfSize, centre.z - halfSize};
    const FVEC3 hi{centre.x + halfSize, centre.y + halfSize, centre.z + halfSize};
    FVEC3 from = start;
    FVEC3 to = end;
    const bool startOutside = !octree::InsideBox(start, lo, hi);
    const bool endOutside = !octree::InsideBox(end, lo, hi);
    if (startOutside || endOutside) {
        // Clipped against the cube grown by the tolerance: a segment that passes farther than
        // that from the cube visits nothing.
        const FVEC3 grownLo{lo.x - kOcTreeStep, lo.y - kOcTreeStep, lo.z - kOcTreeStep};
        const FVEC3 grownHi{hi.x + kOcTreeStep, hi.y + kOcTreeStep, hi.z + kOcTreeStep};
        float tEnter = 0.0f;
        float tLeave = 1.0f;
        if (!octree::ClipSegmentToBox(start, end, grownLo, grownHi, tEnter, tLeave)) return;
        // The clip used the grown cube, so its ends can lie just outside the real one; clamping
        // brings them back before the descent.
        from = octree::Clamp(octree::Lerp(start, end, tEnter), lo, hi);
        to = octree::Clamp(octree::Lerp(start, end, tLeave), lo, hi);
        const FVEC3 delta{end.x - start.x, end.y - start.y, end.z - start.z};
        const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
        const FVEC3 dir = length > 0.0f ? FVEC3{delta.x / length, delta.y / length, delta.z / length} : FVEC3{};
        // Only an end that was cut is moved, a small step inwards along the segment, to take it
        // off the boundary.
        if (startOutside) from = FVEC3{from.x + dir.x * kOcTreeStep, from.y + dir.y * kOcTreeStep, from.z + dir.z * kOcTreeStep};
        if (endOutside) to = FVEC3{to.x - dir.x * kOcTreeStep, to.y - dir.y * kOcTreeStep, to.z - dir.z * kOcTreeStep};
    }
    COcTree* current = FindLeaf(from);
    COcTree* const last = FindLeaf(to);
    // The first leaf is reported before the loop, so a segment within a single leaf still gets its
    // one call.
    callback(current, user);
    FVEC3 point = from;
    // The cell limit guarantees an end even if rounding keeps the walk from arriving at the last
    // leaf.
    for (int cells = 0; current != last && cells < kOcTreeMaxSegmentCells; ++cells) {
        // The nearest face of the current cell that the line towards the end leaves through.
        float bestT = -1.0f;
        int bestAxis = -1;
        float bestSign = 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
            const float delta = octree::Axis(to, axis) - octree::Axis(point, axis);
            if (delta == 0.0f) continue;
            const float face = octree::Axis(current->centre, axis) + (delta > 0.0f ? current->halfSize : -current->halfSize);
            // The fraction of the remaining way to the face. A cell with centre 8 and half size 8,
            // a point at 4 and an end at 20 give (16 - 4) / 16 = 0.75. A negative value means the
            // point is already past that face, and the axis is passed over.
            const float t = (face - octree::Axis(point, axis)) / delta;
            if (t >= 0.0f && (bestAxis < 0 || t < bestT)) {
                bestT = t;
                bestAxis = axis;
                bestSign = delta > 0.0f ? 1.0f : -1.0f;
            }
        }
        // The end lies in this cell (or the point has reached it): nothing more to visit.
        if (bestAxis < 0 || bestT >= 1.0f) break;
        FVEC3 exit = octree::Lerp(point, to, bestT);
        // Pushes the point across the face. Without it, a walk going up an axis would land on the
        // dividing plane, which FindLeaf gives to the lower cell, and stop there.
        octree::SetAxis(exit, bestAxis, octree::Axis(exit, bestAxis) + bestSign * kOcTreeStep);
        COcTree* next = FindLeaf(exit);
        // No progress was made, so going on would report the same leaf again.
        if (next == current) break;
        callback(next, user);
        current = next;
        point = exit;
    }
}

void COcTree::SetWalkSphere(const FVEC3& sphereCentre, float radius, OcTreeLeafCallback callback, void* user) {
    s_sphereCentre = sphereCentre;
    s_sphereRadius = radius;
    s_sphereCallback = callback;
    s_sphereUser = user;
}

void COcTree::WalkSphere() {
    if (s_sphereCallback == nullptr) return;
    // The callback is tested once here; the recursion calls it without a check.
    WalkSphereNode();
}

void COcTree::WalkSphereNode() {
    // The sphere is treated as its bounding cube, so a leaf near a corner can be reported although
    // the sphere itself does not touch it.
    const float reach = halfSize + s_sphereRadius;
    const float coords[3] = {s_sphereCentre.x, s_sphereCentre.y, s_sphereCentre.z};
    const float middles[3] = {centre.x, centre.y, centre.z};
    for (int axis = 0; axis < 3; ++axis) {
        // With middle 0 and reach 10 the accepted range is -9.9999 to 10.0001: touching the high
        // face counts and touching the low face does not. This agrees with FindLeaf, which gives a
        // shared plane to the lower cell. A rejected node drops its whole subtree.
        if (coords[axis] < middles[axis] - reach + 1e-4f || coords[axis] > middles[axis] + reach + 1e-4f) return;
    }
    if (children != nullptr) {
        for (int child = 0; child < 8; ++child) children[child].WalkSphereNode();
        return;
    }
    s_sphereCallback(this, s_sphereUser);
}

int COcTree::NudgePointOffCellEdge(FVEC3& point) const {
    int moved = 0;
    const float fx = (point.x - centre.x) / kOcTreeNudgeCell;
    const float kx = std::trunc(fx);
    // Measured in nudge cells from the centre, 3.05 is moved, while 3.5 and 3.95 are not.
    // Positions a full cell or more below the centre are left alone, and y is never considered.
    if (kx >= 0.0f && std::fabs(fx - kx) < 0.1f) {
        point.x += kOcTreeStep;
        moved = 1;
    }
    const float fz = (point.z - centre.z) / kOcTreeNudgeCell;
    const float kz = std::trunc(fz);
    if (kz >= 0.0f && std::fabs(fz - kz) < 0.1f) {
        point.z += kOcTreeStep;
        moved = 1;
    }
    return moved;
}

// ---- Loading ----

int COcTree::LinkLeafInstances(const CEnvInstance* zoneRoot) {
    // Counts indices without an instance, instances whose topmost parent is not the zone's root,
    // and movers. Nothing is removed for being stray.
    int stray = 0;
    for (COcTree* node : octree::PreOrder(this)) {
        COcTreeLeaf* record = node->leaf;
        if (record == nullptr) continue;
        for (uint32_t i = 0; i < record->count; ++i) {
            CEnvInstance* instance =
                g_pEnvironment != nullptr ? g_pEnvironment->GetTableInstance(record->indices[i]) : nullptr;
            // Stored even when null, so the array keeps its length and its readers must expect
            // gaps.
            record->instances[i] = instance;
            if (instance == nullptr) {
                ++stray;
                continue;
            }
            // Without a root to compare with, only missing instances are counted.
            if (zoneRoot == nullptr) continue;
            const CEnvInstance* top = instance;
            while (top->parent != nullptr) top = top->parent;
            if (top != zoneRoot || instance->IsMover()) ++stray;
        }
    }
    Changed();
    return stray;
}

int COcTree::ReadInLeafData(ByteReader& reader, const char* zoneName) {
    Changed();
    for (COcTree* node : octree::PreOrder(this)) {
        const size_t at = reader.Position();
        const uint32_t count = reader.U32();
        // Checked before anything is allocated, so a damaged count cannot ask for a huge array. A
        // count of 3 needs 12 more bytes.
        if (reader.Failed() || !reader.CanRead(count, 4)) {
            DebugMessage("Octree of zone %s: leaf count %u at offset %zu runs past the end of the file", zoneName,
                         count, at);
            return 0;
        }
        // Drops the record of an earlier read; a node with count 0 then stays without one.
        octree::FreeLeaf(node->leaf);
        if (count == 0) continue;
        MEM_OWNER("OcTree", "COcTree::ReadInLeafData");
        node->leaf = new COcTreeLeaf;
        node->leaf->count = count;
        MEM_OWNER("OcTree", "COcTree::ReadInLeafData");
        // The parentheses zero the pointers, so they read as null until LinkLeafInstances fills
        // them.
        node->leaf->instances = new CEnvInstance*[count]();
        MEM_OWNER("OcTree", "COcTree::ReadInLeafData");
        node->leaf->indices = new uint32_t[count];
        for (uint32_t i = 0; i < count; ++i) node->leaf->indices[i] = reader.U32();
    }
    Changed();
    return 1;
}

// ---- The zone's node block ----

void CZone::MakeOcTree(uint32_t nodeCount) {
    RemoveOcTree();
    COcTree::Changed();
    if (nodeCount == 0) return;
    MEM_OWNER("OcTree", "CZone::MakeOcTree");
    // A failed allocation gives null instead of throwing; ReadZoneOcTree detects it by the null
    // block.
    octree = new (std::nothrow) COcTree[nodeCount];
    if (octree == nullptr) return;
    octreeNodeCount = nodeCount;
    g_OcTreeMemory += static_cast<int64_t>(nodeCount) * static_cast<int64_t>(kOcTreeNodeFileSize);
}

void CZone::RemoveOcTree() {
    if (octree == nullptr) return;
    // Goes through the block by index, not through the child links, so it also works on a tree
    // whose linking stopped halfway. The name before :: means the namespace, although the member
    // is called the same.
    for (uint32_t i = 0; i < octreeNodeCount; ++i) octree::FreeLeaf(octree[i].leaf);
    MEM_OWNER("OcTree", "CZone::RemoveOcTree");
    delete[] octree;
    g_OcTreeMemory -= static_cast<int64_t>(octreeNodeCount) * static_cast<int64_t>(kOcTreeNodeFileSize);
    octree = nullptr;
    octreeNodeCount = 0;
    m_drawTree.Clear();
    COcTree::Changed();
}

int ReadZoneOcTree(CZone& zone, ByteReader& reader, const char* zoneName) {
    const char* name = zoneName != nullptr ? zoneName : "";
    // The old tree goes first, so a failure at any later point leaves the zone with no tree.
    zone.RemoveOcTree();
    const size_t countAt = reader.Position();
    const uint32_t count = reader.U32();
    if (reader.Failed() || count == 0 || !reader.CanRead(count, kOcTreeNodeFileSize)) {
        DebugMessage("Octree of zone %s: node count %u at offset %zu does not fit the file", name, count, countAt);
        return 0;
    }
    const size_t nodesAt = reader.Position();
    zone.MakeOcTree(count);
    if (zone.octree == nullptr) {
        DebugMessage("Octree of zone %s: no memory for %u nodes", name, count);
        return 0;
    }
    COcTree* const block = zone.octree;
    // Offsets are held here until they have been checked; a node's child pointer is set only from
    // a valid one.
    std::vector<uint32_t> childOffsets(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The leaf word is a pointer of the writing program: the leaf data's count decides.
        reader.U32();
        childOffsets[i] = reader.U32();
        block[i].halfSize = reader.F32();
        block[i].centre.x = reader.F32();
        block[i].centre.y = reader.F32();
        block[i].centre.z = reader.F32();
    }
    // Every child block lies inside the zone's block, after its parent, and has one parent, so
    // the tree has no cycles and every walk ends.
    std::vector<uint8_t> claimed(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = childOffsets[i];
        // Zero marks a node without children; it cannot be a real link, since node 0 is the root.
        if (offset == 0) continue;
        // The child offset is the second word of a node's record, hence the 4.
        const size_t offsetAt = nodesAt + static_cast<size_t>(i) * kOcTreeNodeFileSize + 4;
        // An offset of 216 gives node 9, whose block covers nodes 9 to 16 and so needs a count of
        // at least 17. Testing first > count before the subtraction keeps the unsigned difference
        // from wrapping.
        const uint32_t first = offset / kOcTreeNodeFileSize;
        const char* fault = nullptr;
        if (offset % kOcTreeNodeFileSize != 0) fault = "is not a multiple of 24";
        else if (first > count || count - first < 8) fault = "puts children outside the zone's nodes";
        else if (first <= i) fault = "points back at the node or before it";
        else {
            for (uint32_t c = first; c < first + 8; ++c) {
                if (claimed[c] != 0) fault = "shares children with another node";
                claimed[c] = 1;
            }
        }
        if (fault != nullptr) {
            DebugMessage("Octree of zone %s: child offset %u at offset %zu %s", name, offset, offsetAt, fault);
            zone.RemoveOcTree();
            return 0;
        }
        block[i].children = &block[first];
    }
    COcTree::Changed();
    const COcTree& root = block[0];
    zone.boxMinimum = FVEC3{root.centre.x - root.halfSize, root.centre.y - root.halfSize, root.centre.z - root.halfSize};
    zone.boxMaximum = FVEC3{root.centre.x + root.halfSize, root.centre.y + root.halfSize, root.centre.z + root.halfSize};
    // Has to follow the linking, because the leaf data is matched to nodes by walking the child
    // pointers. A failure partway leaves some leaves filled, so the whole tree is dropped.
    if (!block[0].ReadInLeafData(reader, name)) {
        zone.RemoveOcTree();
        return 0;
    }
    return static_cast<int>(count);
}
