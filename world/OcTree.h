// The octree of a zone: a block of nodes, root first, each a cube split into eight children or a
// leaf listing the static instances that touch it. Nodes are read from the level's ".OCT" file
// (24 bytes each there: leaf word, child offset, half size, centre) and decoded field by field
// into this 64-bit layout; child offsets become pointers only after they have been checked.
// Ray casts, sphere queries and drawing walk the tree so that they visit only the cells they need.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "Core/Vector.h"

class ByteReader;
class CEnvInstance;
class COcTree;

// The instances listed in one octree cell. Until the octrees are linked the entries are empty
// and the indices (main-list positions) stand for them; an index that names no instance links
// to a null entry, which every walk callback skips.
struct COcTreeLeaf {
    uint32_t count = 0;
    CEnvInstance** instances = nullptr;
    uint32_t* indices = nullptr;
};

// Called for every cell a walk visits.
using OcTreeLeafCallback = void (*)(COcTree* leafNode, void* user);

// A frustum for the frustum walk: count planes of {a, b, c, d}, distance = a x + b y + c z + d.
struct OcTreeFrustum {
    int32_t count = 0;
    const FVEC4* planes = nullptr;
};

// Bytes of one node record in the file; the global octree memory counter adds as much per node.
constexpr size_t kOcTreeNodeFileSize = 24;
// The farthest the segment walk goes past its first cell.
constexpr int kOcTreeMaxSegmentCells = 151;
// Distance by which the segment walk steps across a cell face (and its outside tolerance).
constexpr float kOcTreeStep = 0.1f;
// Edge of the cells the ray-start nudge keeps a point off.
constexpr float kOcTreeNudgeCell = 1600.0f;

class COcTree {
public:
    COcTreeLeaf* GetLeaf() const { return leaf; }
    COcTree* GetChildren() const { return children; }

    // ---- Walks, on a zone's root node ----
    // The leaf holding the point: descends by the child-index comparisons.
    COcTree* FindLeaf(const FVEC3& point);
    // Visits the cells along the segment from start to end, in order, each once.
    void WalkSegment(const FVEC3& start, const FVEC3& end, OcTreeLeafCallback callback, void* user);
    // Visits every leaf the sphere set by SetWalkSphere may touch; the callback is the one set
    // there too (the queries set both before walking).
    void WalkSphere();
    // Visits the leaves with instances that the frustum may see, in pre-order: visit(leaf node,
    // straddles), straddles (also LeafStraddles) telling whether the leaf crosses a plane. A
    // template, so that the zone draw's visit runs in line with the walk.
    template <class Visit>
    void WalkFrustum(const OcTreeFrustum& frustum, Visit&& visit);
    // Debug drawing: the leaves whose cube the current camera's frustum may see, as white box
    // outlines; answers the leaves drawn (0 without a current camera).
    int DrawCells();
    // Moves a ray start 0.1 along x and z off the 1600-unit cell edges measured from the root
    // centre; 1 when it moved the point.
    int NudgePointOffCellEdge(FVEC3& point) const;

    // ---- Loading ----
    // Reads the leaf data of this node and its descendants in pre-order; 0, reported, when a
    // count runs past the end of the reader.
    int ReadInLeafData(ByteReader& reader, const char* zoneName);
    // Replaces every leaf index of the tree by the instance the environment's table gives for it.
    // Answers how many entries name no instance, or (with the zone root given) an instance that is
    // not a static member of that root's hierarchy: the signs of a file written for another list.
    int LinkLeafInstances(const CEnvInstance* zoneRoot = nullptr);

    // The sphere and leaf callback the next WalkSphere uses.
    static void SetWalkSphere(const FVEC3& centre, float radius, OcTreeLeafCallback callback, void* user);
    // Set by WalkFrustum before each visit: 1 when the leaf crosses a frustum plane.
    static int LeafStraddles() { return s_straddles; }
    // Levels descended by FindLeaf since the program started.
    static uint64_t FindLeafSteps() { return s_findLeafSteps; }
    // Advanced by every write of an octree's nodes or leaves (made, read, linked, removed): what is
    // made from an octree (a zone's draw tree) is made again when it has moved on. Code that
    // writes nodes or leaf records by hand calls Changed after.
    static void Changed() { ++s_epoch; }
    static uint64_t Epoch() { return s_epoch; }

    COcTreeLeaf* leaf = nullptr;
    COcTree* children = nullptr;
    float halfSize = 0.0f;
    FVEC3 centre{};

private:
    void WalkSphereNode();
    template <class Visit>
    void WalkFrustumNode(const OcTreeFrustum& frustum, uint64_t planes, Visit& visit);
    int DrawCellsNode(const class CFrustum& frustum);

    static FVEC3 s_sphereCentre;
    static float s_sphereRadius;
    static OcTreeLeafCallback s_sphereCallback;
    static void* s_sphereUser;
    static int s_straddles;
    static uint64_t s_findLeafSteps;
    static inline uint64_t s_epoch = 1;
};

template <class Visit>
void COcTree::WalkFrustum(const OcTreeFrustum& frustum, Visit&& visit) {
    if (frustum.count > 0 && frustum.planes == nullptr) return;
    const int32_t count = frustum.count < 64 ? frustum.count : 64;
    // A cell with neither children nor instances has nothing to report, whatever its planes say.
    if (children == nullptr && leaf == nullptr) return;
    WalkFrustumNode(frustum, count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1, visit);
}

// `planes` holds the planes the node still has to be tested against. A cell's bounding sphere
// holds its children's, so a plane that a cell lies well inside of neither turns a child away
// nor has it straddle: the children are not tested against it again. Empty children are passed
// over before the call.
template <class Visit>
void COcTree::WalkFrustumNode(const OcTreeFrustum& frustum, uint64_t planes, Visit& visit) {
    const float radius = halfSize * 1.7320508f;
    // Inside by a margin, so that rounding in a child's own test could not have made it straddle.
    const float wellInside = radius * 1.001f + 0.01f;
    bool straddles = false;
    uint64_t left = planes;
    for (uint64_t pending = planes; pending != 0; pending &= pending - 1) {
        const int i = std::countr_zero(pending);
        const FVEC4& plane = frustum.planes[i];
        const float distance = plane.x * centre.x + plane.y * centre.y + plane.z * centre.z + plane.w;
        if (distance < -radius) return;
        if (distance < radius) straddles = true;
        if (distance >= wellInside) left &= ~(uint64_t{1} << i);
    }
    if (children != nullptr) {
        for (int child = 0; child < 8; ++child) {
            COcTree& next = children[child];
            if (next.children != nullptr || next.leaf != nullptr) next.WalkFrustumNode(frustum, left, visit);
        }
        return;
    }
    if (leaf == nullptr) return;
    s_straddles = straddles ? 1 : 0;
    visit(*this, straddles);
}

// Bytes of octree nodes made (24 a node) and not yet removed.
extern int64_t g_OcTreeMemory;

// Reads one zone's octree from the reader (node count, nodes, leaf data of every node in
// pre-order) into a block the zone keeps. Every count and offset is checked first; 0, with a
// report naming the zone and the offset and nothing kept, when the record is short or corrupt.
// Answers the node count read on success.
class CZone;
int ReadZoneOcTree(CZone& zone, ByteReader& reader, const char* zoneName);
