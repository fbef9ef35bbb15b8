// Reads a level's ".qtd" file: the node count, 20-byte nodes whose child field is a byte offset
// into the node array, then the marker and blocked-leaf counts. Offsets become child indices
// once they are checked, so the tree is only ever walked through checked indices.
#include "ai/nav/QuadTree.h"

#include <cmath>
#include <limits>

#include "Core/ByteStream.h"
#include "Core/Files.h"
#include "Core/MemTrack.h"

namespace quadtreefile {
constexpr uint32_t kNodeSize = 20;
}

std::unique_ptr<CQuadTree> ParseQuadTree(const uint8_t* data, size_t size, std::string* reason)
{
    auto fail = [&](const char* why) {
        if (reason != nullptr) *reason = why;
        return std::unique_ptr<CQuadTree>();
    };
    ByteReader reader(data, size);
    const uint32_t count = reader.U32();
    if (!reader.Ok()) return fail("the node count is cut short");
    if (count == 0) return fail("the tree has no nodes");
    if (!reader.CanRead(count, quadtreefile::kNodeSize) ||
        reader.Remaining() - static_cast<size_t>(count) * quadtreefile::kNodeSize < 8)
        return fail("the nodes do not fit in the file");
    MEM_OWNER("CQuadTree", "loadQuadTree");
    auto tree = std::make_unique<CQuadTree>();
    std::vector<QuadNode>& nodes = tree->MutableNodes();
    nodes.resize(count);
    std::vector<uint32_t> offsets(count);
    for (uint32_t i = 0; i < count; ++i) {
        QuadNode& node = nodes[i];
        node.flags = reader.U16();
        node.marker = reader.U16();
        offsets[i] = reader.U32();
        node.centreX = reader.F32();
        node.centreZ = reader.F32();
        node.half = reader.F32();
    }
    tree->markerCount = reader.U32();
    tree->blockedLeaves = reader.U32();
    if (!reader.Ok()) return fail("the file ends early");

    // Every node reached from the root, once: its child block checked and turned into an index.
    std::vector<uint8_t> reached(count, 0);
    std::vector<uint32_t> pending{0};
    reached[0] = 1;
    while (!pending.empty()) {
        const uint32_t index = pending.back();
        pending.pop_back();
        QuadNode& node = nodes[index];
        if (!(node.half > 0.0f) || !std::isfinite(node.half)) return fail("a half size is not positive and finite");
        const uint32_t offset = offsets[index];
        if (offset == 0) continue;
        if (offset % quadtreefile::kNodeSize != 0) return fail("a child offset is not on a node");
        const uint32_t first = offset / quadtreefile::kNodeSize;
        if (count < 4 || first > count - 4) return fail("a child block lies outside the nodes");
        for (uint32_t k = 0; k < 4; ++k) {
            if (reached[first + k]) return fail("a node is reached twice from the root");
            reached[first + k] = 1;
            pending.push_back(first + k);
        }
        node.firstChild = first;
    }
    tree->loadedFromFile = 1;
    tree->SetBoundsFromRoot();
    return tree;
}

int loadQuadTree(const char* path, std::string* reason)
{
    char* block = nullptr;
    uint32_t length = 0;
    if (!FileExists(path) || !loadFile(path, &block, &length, nullptr)) {
        if (reason != nullptr) *reason = std::string("cannot open ") + path;
        return 0;
    }
    std::unique_ptr<char[]> owned(block);
    std::unique_ptr<CQuadTree> tree = ParseQuadTree(reinterpret_cast<const uint8_t*>(block), length, reason);
    if (!tree) return 0;
    RemoveQuadTree(g_pQuadTree);
    g_pQuadTree = tree.release();
    return 1;
}
