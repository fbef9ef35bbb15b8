// The world's polygon trees: binary trees of planes whose nodes carry the polygons lying in
// their plane. A tree is one block as read from the object file; its links stay offsets from
// the block's start (0 = none, the root at offset 0) and are resolved on access. Every node,
// link, list and record is checked once when the block is taken, so the queries can walk it
// without further checks; a block that fails is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Plane.h"
#include "Core/Vector.h"

// Little-endian fields of a tree block, read where they lie (a block has no alignment). Inline:
// the queries read a node's plane and links at every step of their descent.
namespace fbspread {
inline uint32_t Read32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint16_t Read16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline float ReadFloat(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
inline FVEC3 ReadVec(const uint8_t* p) { return FVEC3{ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8)}; }
}  // namespace fbspread

// A polygon record of a tree list: vertex count (16-bit), surface number (16-bit), bounding
// centre, bound value, then the vertices. Also made by hand for single-polygon tests.
class FBSPPolygon {
public:
    static constexpr size_t kHeaderBytes = 20;
    static constexpr size_t kVertexBytes = 12;
    // Bytes of the record that ends a list (its count and surface words).
    static constexpr size_t kTerminatorBytes = 4;

    FBSPPolygon() = default;
    explicit FBSPPolygon(const uint8_t* record) : m_record(record) {}

    explicit operator bool() const { return m_record != nullptr; }
    bool operator==(const FBSPPolygon& other) const { return m_record == other.m_record; }
    const uint8_t* Record() const { return m_record; }

    uint16_t VertexCount() const { return fbspread::Read16(m_record); }
    uint16_t Surface() const { return fbspread::Read16(m_record + 2); }
    FVEC3 Centre() const { return fbspread::ReadVec(m_record + 4); }
    float Bound() const { return fbspread::ReadFloat(m_record + 16); }
    FVEC3 Vertex(int index) const
    {
        return fbspread::ReadVec(m_record + kHeaderBytes + kVertexBytes * static_cast<size_t>(index));
    }
    size_t Bytes() const { return kHeaderBytes + kVertexBytes * VertexCount(); }

private:
    const uint8_t* m_record = nullptr;
};

// The record after this one, or a null polygon when that record ends the list.
inline FBSPPolygon NextPolygon(const FBSPPolygon& polygon)
{
    if (!polygon) return FBSPPolygon();
    const FBSPPolygon next(polygon.Record() + polygon.Bytes());
    return next.VertexCount() != 0 ? next : FBSPPolygon();
}

class CFBSPTree;

// One node of a checked tree (32 bytes: plane, same-facing list, opposite-facing list, back
// child, front child).
class FBSPNode {
public:
    static constexpr size_t kBytes = 32;

    FBSPNode() = default;
    FBSPNode(const CFBSPTree* tree, uint32_t offset) : m_tree(tree), m_offset(offset) {}

    explicit operator bool() const { return m_tree != nullptr; }
    uint32_t Offset() const { return m_offset; }
    FPLANE Plane() const;
    // The first polygon of a list; null when the node has no such list or it is empty.
    FBSPPolygon SameFacing() const { return List(16); }
    FBSPPolygon OppositeFacing() const { return List(20); }
    bool HasOppositeFacing() const { return Link(20) != 0; }
    FBSPNode Back() const { return Child(24); }
    FBSPNode Front() const { return Child(28); }

private:
    uint32_t Link(uint32_t field) const;
    FBSPPolygon List(uint32_t field) const;
    FBSPNode Child(uint32_t field) const;

    const CFBSPTree* m_tree = nullptr;
    uint32_t m_offset = 0;
};

// A run of consecutive polygons of one long list, with two boxes: one holding every polygon's
// bounding sphere (grown a little against rounding), for the sphere query's pre-test, and the
// exact bounds of its vertices, for point-in-polygon tests. A query passes over a run whose box
// it misses, so a long list (a terrain's, one plane and thousands of polygons) is not walked
// polygon by polygon; the runs keep the list's order. A value that is not finite gives the
// sphere box no bounds.
struct FBSPPolygonRun {
    FVEC3 sphereMin;
    FVEC3 sphereMax;
    FVEC3 vertexMin;
    FVEC3 vertexMax;
    uint32_t first = 0;  // block offset of the run's first polygon
    uint32_t count = 0;
};

// A node's two lists as runs (first run and number of runs; none for a short list, which is
// walked as it is) and the number of nodes in its subtree, in the order the queries number the
// nodes: a node, then its front subtree, then its back subtree.
struct FBSPNodeRuns {
    uint32_t subtreeNodes = 0;
    uint32_t sameFirst = 0;
    uint32_t sameCount = 0;
    uint32_t oppositeFirst = 0;
    uint32_t oppositeCount = 0;
};

// Where in the tree's x-z plane a segment query can find a polygon of one node: the x and z
// bounds of every point the query's point-in-polygon test can accept on the polygon (exact on
// the axes the test keeps, from the node's plane on the axis it drops, grown against rounding).
struct FBSPColumnEntry {
    float minX, maxX, minZ, maxZ;
    uint32_t node;
};

struct FBSPTreeStats {
    uint32_t nodeCount = 0;
    uint32_t polygonCount = 0;
    uint32_t vertexTotal = 0;
    uint32_t size = 0;
};

class CFBSPTree {
public:
    // Trees deeper than this are refused: the queries walk the front sides recursively.
    static constexpr int kMaxDepth = 2048;

    ~CFBSPTree();
    CFBSPTree(const CFBSPTree&) = delete;
    CFBSPTree& operator=(const CFBSPTree&) = delete;

    // Takes the block (tracked new[] memory) after checking it; on failure the block is freed,
    // null is returned and error says what is wrong.
    static CFBSPTree* Adopt(uint8_t* block, uint32_t size, std::string& error);

    const uint8_t* Block() const { return m_block; }
    uint32_t Size() const { return m_size; }
    FBSPNode Root() const { return FBSPNode(this, 0); }
    // Lists longer than this are split into runs of this many polygons.
    static constexpr uint32_t kRunLength = 16;
    // The runs of the node numbered index (the root is 0; see FBSPNodeRuns) and the run records.
    const FBSPNodeRuns& NodeRuns(uint32_t index) const { return m_nodeRuns[index]; }
    const FBSPPolygonRun& Run(uint32_t index) const { return m_runs[index]; }
    // The number of the node's front and back children (the front one follows the node).
    uint32_t FrontIndex(uint32_t index) const { return index + 1; }
    uint32_t BackIndex(const FBSPNode& node, uint32_t index) const
    {
        return node.Front() ? index + 1 + m_nodeRuns[index + 1].subtreeNodes : index + 1;
    }
    // Counted for owevo's tree dump (tools/owevo/TreeStats.cpp, which the unit tests add too).
    void GetStats(FBSPTreeStats& stats) const;

    // Trees with at least this many polygons keep a grid over their x-z plane of where each
    // node's polygons lie, so that a segment query with a short x-z extent (a vertical ray on a
    // terrain, which crosses every one of its near-level planes) tests only the nodes that can
    // hold its hit.
    static constexpr uint32_t kColumnMinPolygons = 64;
    // The node numbers (ascending, each once) whose polygons a query point within the x-z
    // rectangle may lie on; false when the tree keeps no grid or the rectangle covers too many
    // cells or nodes for the capacity (then every node must be walked).
    bool NodesUnderRectangle(float minX, float maxX, float minZ, float maxZ, uint32_t* nodes, uint32_t capacity,
                             uint32_t& count) const;
    // The first of the sorted node numbers that lies in the subtree of the node numbered index
    // (the node itself when listed), or null when none does.
    const uint32_t* FirstInSubtree(uint32_t index, const uint32_t* nodes, uint32_t count) const;

    // Calls the function for each polygon of every list of the tree.
    template <class F>
    void ForEachPolygon(F&& function) const
    {
        ForEachNode([&](const FBSPNode& node) {
            for (FBSPPolygon p = node.SameFacing(); p; p = NextPolygon(p)) function(node, p);
            for (FBSPPolygon p = node.OppositeFacing(); p; p = NextPolygon(p)) function(node, p);
        });
    }
    template <class F>
    void ForEachNode(F&& function) const
    {
        VisitNodes(Root(), function, 0);
    }

private:
    CFBSPTree(uint8_t* block, uint32_t size) : m_block(block), m_size(size) {}
    bool Check(std::string& error) const;
    // Numbers the checked block's nodes and splits their long lists into runs.
    void BuildRuns(const FBSPNode& node);
    void AddRuns(uint32_t link, uint32_t& first, uint32_t& count);
    // Makes the x-z grid of the nodes' polygons (big trees only).
    void BuildColumns();
    // The grid cells (clamped to the grid) that the x-z rectangle covers.
    void CellRange(float minX, float maxX, float minZ, float maxZ, uint32_t& x0, uint32_t& x1, uint32_t& z0,
                   uint32_t& z1) const;

    template <class F>
    void VisitNodes(const FBSPNode& node, F& function, int depth) const
    {
        if (!node || depth > kMaxDepth) return;
        function(node);
        VisitNodes(node.Back(), function, depth + 1);
        VisitNodes(node.Front(), function, depth + 1);
    }

    uint8_t* m_block;
    uint32_t m_size;
    std::vector<FBSPNodeRuns> m_nodeRuns;
    std::vector<FBSPPolygonRun> m_runs;
    // The x-z grid: columnsX by columnsZ cells from (m_columnMinX, m_columnMinZ), each cell's
    // entries from m_columnStart[cell] to m_columnStart[cell + 1]; m_columnAnywhere holds the
    // nodes of polygons with no finite bounds or too wide to file, which every query must walk.
    uint32_t m_columnsX = 0;
    uint32_t m_columnsZ = 0;
    float m_columnMinX = 0.0f;
    float m_columnMinZ = 0.0f;
    float m_columnSizeX = 1.0f;
    float m_columnSizeZ = 1.0f;
    std::vector<uint32_t> m_columnStart;
    std::vector<FBSPColumnEntry> m_columnEntries;
    std::vector<uint32_t> m_columnAnywhere;
};

inline FPLANE FBSPNode::Plane() const
{
    const uint8_t* p = m_tree->Block() + m_offset;
    FPLANE plane;
    plane.normal = fbspread::ReadVec(p);
    plane.d = fbspread::ReadFloat(p + 12);
    return plane;
}

inline uint32_t FBSPNode::Link(uint32_t field) const { return fbspread::Read32(m_tree->Block() + m_offset + field); }

inline FBSPPolygon FBSPNode::List(uint32_t field) const
{
    const uint32_t link = Link(field);
    if (link == 0) return FBSPPolygon();
    const FBSPPolygon first(m_tree->Block() + link);
    return first.VertexCount() != 0 ? first : FBSPPolygon();
}

inline FBSPNode FBSPNode::Child(uint32_t field) const
{
    const uint32_t link = Link(field);
    return link != 0 ? FBSPNode(m_tree, link) : FBSPNode();
}
