// owevo's tree dump counts a collision tree's nodes, polygons and bytes; the game never asks, so
// the count lives with the tool (the unit tests that check it add this file too).
#include "Core/FBSPTree.h"

#include <cstring>

void CFBSPTree::GetStats(FBSPTreeStats& stats) const
{
    stats = FBSPTreeStats{};
    ForEachNode([&](const FBSPNode& node) {
        ++stats.nodeCount;
        stats.size += FBSPNode::kBytes;
        for (int list = 0; list < 2; ++list) {
            uint32_t link = 0;
            std::memcpy(&link, m_block + node.Offset() + (list == 0 ? 16 : 20), 4);
            if (link == 0) continue;
            uint32_t bytes = 0;
            for (FBSPPolygon p = list == 0 ? node.SameFacing() : node.OppositeFacing(); p; p = NextPolygon(p)) {
                ++stats.polygonCount;
                stats.vertexTotal += p.VertexCount();
                bytes += static_cast<uint32_t>(p.Bytes());
            }
            stats.size += (bytes + 4 + 15u) & ~15u;  // each list is padded to 16 bytes
        }
    });
}
