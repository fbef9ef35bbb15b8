// Quad-tree files (".qtd"): the reader, then every query a unit makes of an accepted tree:
// leaves, walkability, clear lines and blocked points across and around it, side neighbours.
#include "FuzzSupport.h"

#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    std::unique_ptr<CQuadTree> tree = ParseQuadTree(data, size, nullptr);
    if (!tree) return 0;
    const float cx = (tree->minX + tree->maxX) * 0.5f, cz = (tree->minZ + tree->maxZ) * 0.5f;
    const FVEC3 points[] = {{tree->minX, 0, tree->minZ}, {cx, 0, cz}, {tree->maxX, 0, tree->maxZ},
                            {tree->minX - 10, 0, cz},    {cx + 1, 0, tree->maxZ - 1}, {1e30f, 0, -1e30f}};
    QuadPoint out;
    for (const FVEC3& a : points) {
        tree->IsWalkable(a);
        tree->IsWalkableFast(a);
        for (const FVEC3& b : points) {
            tree->IsClearLine(a, b);
            tree->FindBlockedPoint(QuadPoint{a.x, a.z}, QuadPoint{b.x, b.z}, &out);
            tree->ClipToBounds(QuadPoint{a.x, a.z}, QuadPoint{b.x, b.z}, &out);
        }
    }
    CMarkerManager markers(4);
    size_t visited = 0;
    for (const QuadNode& node : tree->Nodes()) {
        if (!node.IsLeaf() || ++visited > 64) continue;
        tree->GetWestNeighbour(node);
        tree->GetEastNeighbour(node);
        tree->GetSouthNeighbour(node);
        tree->GetNorthNeighbour(node);
        FVEC3 p{node.centreX, 0, node.centreZ};
        tree->SnapToMarker(&p, markers);
    }
    return 0;
}
