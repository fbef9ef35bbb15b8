// Level octree files (".OCT"): the raw zone records through the octree reader's own entry, then
// the file through the level start's loader for a world of three zone roots and three other
// instances, and every tree it kept walked along segments, with spheres, by the frustum walk and
// by the point look-up.
#include "FuzzSupport.h"

#include "Core/Plane.h"
#include "tests/support/WorldFuzzReaders.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/OcTree.h"
#include "world/Zone.h"

#include <memory>

namespace {

void FuzzOcTreeVisit(COcTree* /*leaf*/, void* user) { ++*static_cast<int*>(user); }

void FuzzOcTreeWalk(COcTree* root) {
    int visits = 0;
    const float h = root->halfSize;
    const FVEC3 c = root->centre;
    root->WalkSegment(FVEC3{c.x - h, c.y - h, c.z - h}, FVEC3{c.x + h, c.y + h * 0.5f, c.z + h}, FuzzOcTreeVisit, &visits);
    root->WalkSegment(FVEC3{c.x + 2 * h, c.y, c.z}, FVEC3{c.x - 2 * h, c.y, c.z}, FuzzOcTreeVisit, &visits);
    COcTree::SetWalkSphere(c, h * 0.3f, FuzzOcTreeVisit, &visits);
    root->WalkSphere();
    const FVEC4 planes[2] = {{1, 0, 0, -c.x}, {0, 0, -1, c.z + h * 0.5f}};
    root->WalkFrustum(OcTreeFrustum{2, planes}, [&visits](COcTree& leaf, bool) { FuzzOcTreeVisit(&leaf, &visits); });
    root->FindLeaf(FVEC3{c.x + h * 0.25f, c.y - h * 0.25f, c.z});
    FVEC3 point = c;
    root->NudgePointOffCellEdge(point);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    FuzzOcTreeReader(data, size);

    auto environment = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr);
    CEnvironment* saved = g_pEnvironment;
    g_pEnvironment = environment.get();
    environment->SetLevelName("Fuzz");
    CEnvInstance* roots[3] = {};
    for (int i = 0; i < 3; ++i) {
        environment->CreateInstance(nullptr, nullptr, nullptr, FVEC3{}, FVEC3{}, 1, 0);
        roots[i] = environment->CreateInstance(nullptr, nullptr, nullptr, FVEC3{static_cast<float>(i) * 100.0f, 0, 0},
                                               FVEC3{}, 0, 0);
        roots[i]->CreateZone();
    }
    fuzz::WriteFile("Fuzz.OCT", data, size);
    if (environment->LoadOcTrees()) {
        for (CEnvInstance* root : roots) {
            if (root->zone != nullptr && root->zone->octree != nullptr) FuzzOcTreeWalk(root->zone->octree);
        }
    }
    environment.reset();
    g_pEnvironment = saved;
    return 0;
}
