// The octree frustum walk as written out plainly for the tests: every node tested against every
// plane, the leaves with records reported in pre-order with whether they cross a plane.
#pragma once

#include <utility>
#include <vector>

#include "world/OcTree.h"

namespace octreereference {

using Visits = std::vector<std::pair<COcTree*, int>>;

inline void WalkFrustum(COcTree* node, const FVEC4* planes, int count, Visits& out) {
    const float radius = node->halfSize * 1.7320508f;
    bool straddles = false;
    for (int i = 0; i < count; ++i) {
        const float d =
            planes[i].x * node->centre.x + planes[i].y * node->centre.y + planes[i].z * node->centre.z + planes[i].w;
        if (d < -radius) return;
        if (d < radius) straddles = true;
    }
    if (node->children != nullptr) {
        for (int c = 0; c < 8; ++c) WalkFrustum(&node->children[c], planes, count, out);
        return;
    }
    if (node->leaf != nullptr) out.emplace_back(node, straddles ? 1 : 0);
}

}  // namespace octreereference
