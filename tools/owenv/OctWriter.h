// Builds zone octrees and writes them in the ".OCT" layout: a 32-bit header word, then per zone
// (free-standing static instances of the main list that are not moving, newest first) a node
// count, the nodes of 24 bytes {leaf word, byte offset of the first of eight children from the
// start of the zone's nodes (0 none), half size, centre x, y, z} and the leaf data of every node
// in pre-order {count, count instance indices}; indices are main-list positions from the head.
// Shared by owenv, the tests and the benchmarks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/Vector.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

namespace octwriter {

struct Node {
    uint32_t firstChild = 0;  // node index of the first of eight children, 0 for none
    float halfSize = 0.0f;
    FVEC3 centre{};
    std::vector<uint32_t> leaf;
};

struct Item {
    uint32_t index = 0;
    FVEC3 minimum{};
    FVEC3 maximum{};
};

// A node is split while it lists more than maxLeafItems instances, its half size is above
// minHalfSize and it lies less than maxDepth levels below the root.
struct Params {
    size_t maxLeafItems = 6;
    float minHalfSize = 128.0f;
    int maxDepth = 6;
};

inline bool Touches(const Item& item, const FVEC3& centre, float half) {
    return item.minimum.x <= centre.x + half && item.maximum.x >= centre.x - half && item.minimum.y <= centre.y + half &&
           item.maximum.y >= centre.y - half && item.minimum.z <= centre.z + half && item.maximum.z >= centre.z - half;
}

inline void Split(std::vector<Node>& nodes, size_t at, const std::vector<Item>& items, const Params& params, int depth) {
    const float half = nodes[at].halfSize;
    if (items.size() <= params.maxLeafItems || half <= params.minHalfSize || depth >= params.maxDepth) {
        for (const Item& item : items) nodes[at].leaf.push_back(item.index);
        return;
    }
    const size_t first = nodes.size();
    nodes[at].firstChild = static_cast<uint32_t>(first);
    const FVEC3 centre = nodes[at].centre;
    const float childHalf = half * 0.5f;
    for (int child = 0; child < 8; ++child) {
        Node node;
        node.halfSize = childHalf;
        node.centre = FVEC3{centre.x + ((child & 1) ? childHalf : -childHalf), centre.y + ((child & 2) ? childHalf : -childHalf),
                            centre.z + ((child & 4) ? childHalf : -childHalf)};
        nodes.push_back(node);
    }
    for (int child = 0; child < 8; ++child) {
        const size_t index = first + static_cast<size_t>(child);
        std::vector<Item> inside;
        for (const Item& item : items) {
            if (Touches(item, nodes[index].centre, childHalf)) inside.push_back(item);
        }
        Split(nodes, index, inside, params, depth + 1);
    }
}

// The tree of the items over the cube; children always lie after their parent.
inline std::vector<Node> Build(const FVEC3& centre, float halfSize, const std::vector<Item>& items, const Params& params) {
    std::vector<Node> nodes(1);
    nodes[0].centre = centre;
    nodes[0].halfSize = halfSize;
    Split(nodes, 0, items, params, 0);
    return nodes;
}

inline void WriteLeaves(ByteWriter& w, const std::vector<Node>& nodes, size_t at) {
    const Node& node = nodes[at];
    w.U32(static_cast<uint32_t>(node.leaf.size()));
    for (uint32_t index : node.leaf) w.U32(index);
    if (node.firstChild != 0) {
        for (uint32_t child = 0; child < 8; ++child) WriteLeaves(w, nodes, node.firstChild + child);
    }
}

inline void WriteZone(ByteWriter& w, const std::vector<Node>& nodes) {
    w.U32(static_cast<uint32_t>(nodes.size()));
    for (const Node& node : nodes) {
        w.U32(node.leaf.empty() ? 0u : 1u);
        w.U32(node.firstChild * 24u);
        w.F32(node.halfSize);
        w.F32(node.centre.x);
        w.F32(node.centre.y);
        w.F32(node.centre.z);
    }
    WriteLeaves(w, nodes, 0);
}

// The static instances of a zone root: the root and every descendant that is not moving.
inline void CollectStatic(CEnvInstance* instance, std::vector<CEnvInstance*>& out) {
    if (instance->IsMover()) return;
    out.push_back(instance);
    for (CEnvInstance* child = instance->firstChild; child != nullptr; child = child->nextSibling) CollectStatic(child, out);
}

// The items of one zone and the cube around them (a little larger than their box).
inline std::vector<Item> ZoneItems(CEnvInstance* root, const std::vector<CEnvInstance*>& list, FVEC3& centre, float& half) {
    std::vector<CEnvInstance*> members;
    CollectStatic(root, members);
    std::vector<Item> items;
    FVEC3 lo{1e30f, 1e30f, 1e30f};
    FVEC3 hi{-1e30f, -1e30f, -1e30f};
    for (CEnvInstance* member : members) {
        if (member->object == nullptr) continue;
        const auto found = std::find(list.begin(), list.end(), member);
        if (found == list.end()) continue;
        Item item;
        item.index = static_cast<uint32_t>(found - list.begin());
        member->GetWorldBox(item.minimum, item.maximum);
        lo = FVEC3{std::min(lo.x, item.minimum.x), std::min(lo.y, item.minimum.y), std::min(lo.z, item.minimum.z)};
        hi = FVEC3{std::max(hi.x, item.maximum.x), std::max(hi.y, item.maximum.y), std::max(hi.z, item.maximum.z)};
        items.push_back(item);
    }
    if (items.empty()) {
        root->worldMatrix.GetTranslation(centre);
        half = 1.0f;
        return items;
    }
    centre = Vec3Scale(Vec3Add(lo, hi), 0.5f);
    half = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) * 0.5f + 1.0f;
    return items;
}

// The whole ".OCT" file of the environment as loaded now.
inline std::vector<uint8_t> WriteLevel(const CEnvironment& environment, const Params& params) {
    std::vector<CEnvInstance*> list;
    for (CEnvInstance* i = environment.GetWorldInstances(); i != nullptr; i = i->nextInstance) list.push_back(i);
    ByteWriter w;
    w.U32(0x2e4f4354u);
    for (CEnvInstance* root : list) {
        if (!root->IsStaticRoot() || root->IsMover()) continue;
        FVEC3 centre{};
        float half = 1.0f;
        const std::vector<Item> items = ZoneItems(root, list, centre, half);
        WriteZone(w, Build(centre, half, items, params));
    }
    return w.Buffer();
}

}  // namespace octwriter
