// The world's polygon trees: binary trees of planes whose nodes carry the polygons lying in
// their plane. A tree is one block as read from the object file; its links stay offsets from
// the block's start (0 = none, the root at offset 0) and are resolved on access. Every node,
// link, list and record is checked once when the block is taken, so the queries can walk it
// without further checks; a block that fails is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Core/Plane.h"
#include "Core/Vector.h"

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

    uint16_t VertexCount() const;
    uint16_t Surface() const;
    FVEC3 Centre() const;
    float Bound() const;
    FVEC3 Vertex(int index) const;
    size_t Bytes() const { return kHeaderBytes + kVertexBytes * VertexCount(); }

private:
    const uint8_t* m_record = nullptr;
};

// The record after this one, or a null polygon when that record ends the list.
FBSPPolygon NextPolygon(const FBSPPolygon& polygon);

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
    void GetStats(FBSPTreeStats& stats) const;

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
};
