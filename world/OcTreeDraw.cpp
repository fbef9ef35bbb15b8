// The octree's debug drawing: leaf cubes outlined as the current camera sees them.
#include "world/OcTree.h"

#include "Core/BSphere.h"
#include "render/Frustum.h"
#include "render/Primitives.h"
#include "render/RenderCamera.h"

namespace octreedraw {

// The twelve edges of the cube, as pairs of corner numbers (bit 0 x, bit 1 y, bit 2 z).
constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                               {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

void Outline(const COcTree& node) {
    FVEC3 corners[8];
    for (int c = 0; c < 8; ++c) {
        corners[c] = FVEC3{node.centre.x + ((c & 1) ? node.halfSize : -node.halfSize),
                           node.centre.y + ((c & 2) ? node.halfSize : -node.halfSize),
                           node.centre.z + ((c & 4) ? node.halfSize : -node.halfSize)};
    }
    for (const auto& edge : kEdges) DrawLine3D(corners[edge[0]], corners[edge[1]], 0xFFFFFFFFu, 0xFFFFFFFFu, 1);
}

}  // namespace octreedraw

int COcTree::DrawCells() {
    const CRenderCamera* camera = CRenderCamera::GetCurrent();
    if (camera == nullptr) return 0;
    return DrawCellsNode(*camera->GetFrustum());
}

int COcTree::DrawCellsNode(const CFrustum& frustum) {
    BSPHERE sphere;
    sphere.centre = centre;
    sphere.radius = halfSize * 1.7320508f;
    if (!frustum.TestSphere(sphere)) return 0;
    if (children == nullptr) {
        octreedraw::Outline(*this);
        return 1;
    }
    int drawn = 0;
    for (int child = 0; child < 8; ++child) drawn += children[child].DrawCellsNode(frustum);
    return drawn;
}
