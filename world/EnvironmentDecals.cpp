// Decals placed on world instances: the volume built from a description, the instances below
// the target's root that it meets, and clearing an instance's decals with its subtree.
#include "world/Environment.h"

#include "Core/BSphere.h"
#include "render/DecalManager.h"
#include "render/VBufferObject.h"
#include "render/VertexBuffer.h"
#include "shell/Kelm.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"

#include <vector>

namespace environmentdecals {

// Objects that take no decals: bounds-only nodes and shadow meshes.
constexpr uint32_t kNoDecalObject = OBJF_BOUNDSONLY | OBJF_SHADOWMESH;

// The object's mesh buffers as triangle lists the decal manager can press onto.
std::vector<DecalMeshSource> MeshSources(const CEnvObject& object) {
    std::vector<DecalMeshSource> sources;
    if (object.mesh == nullptr) return sources;
    for (CVertexBuffer* buffer = object.mesh->First(); buffer != nullptr; buffer = buffer->next) {
        const std::vector<uint16_t>& indices = buffer->ListIndices();
        MeshVertex* vertices = buffer->Lock();
        if (vertices == nullptr || indices.empty()) continue;
        sources.push_back(DecalMeshSource{vertices, buffer->vertexCount, indices.data(),
                                          static_cast<uint32_t>(indices.size())});
    }
    return sources;
}

}  // namespace environmentdecals

int CEnvironment::AddDecal(const DecalDescription& description) {
    // The size test is negated so that a NaN size is refused along with zero and negative ones.
    // Returning here leaves the decal manager without a BeginDecal that no Commit would answer.
    if (!(description.size > 0.0f) || description.target == nullptr) return 0;
    CDecalClipVolume volume;
    volume.Build(description.position, description.direction, description.size, description.depth, description.roll);
    // A non-zero first value replaces the start size and growth, so this has to follow Build. With
    // 0 in pair[0], pair[1] is ignored.
    if (description.pair[0] != 0.0f) {
        volume.startSize = description.pair[0];
        volume.growth = description.pair[1];
    }
    if (g_pDecalManager != nullptr) g_pDecalManager->BeginDecal(m_lights);
    // The walk starts at the root above the target, so the target's neighbours can take the decal
    // too. It runs between BeginDecal and Commit, and also without a manager, when it only counts.
    const int added = AddDecalToInstances(description.target->GetRoot(), description, volume);
    CDecalGroup* group = g_pDecalManager != nullptr ? g_pDecalManager->Commit() : nullptr;
    if (description.finish != 0 && group != nullptr) group->SetFade(description.finishPair[0], description.finishPair[1]);
    return added;
}

// Handles one sibling list in the loop and recurses for children, adding up the counts. A parent
// without an object whose three mesh children meet the volume returns 3.
int CEnvironment::AddDecalToInstances(CEnvInstance* first, const DecalDescription& description,
                                      CDecalClipVolume& volume) {
    int added = 0;
    for (CEnvInstance* instance = first; instance != nullptr; instance = instance->nextSibling) {
        // Both flag tests come before the recursion, so a flagged instance shuts out its whole
        // subtree.
        if ((instance->flags & INSTF_NODECALS) != 0) continue;
        if ((instance->flags & INSTF_DECALBYVALUE) != 0 && description.byValue == 0) continue;
        added += AddDecalToInstances(instance->firstChild, description, volume);
        const CEnvObject* object = instance->object;
        // Only the instance itself is passed over here, since its children were already handled
        // above.
        if (object == nullptr || object->objectType == OTYPE_TRANSFORMANIM || object->geometryKind != GEOM_MESH ||
            object->collisionTree == nullptr || (object->objectFlags & environmentdecals::kNoDecalObject) != 0) {
            continue;
        }
        const FVEC4& sphere4 = instance->GetWorldSphere();
        BSPHERE sphere;
        sphere.centre = FVEC3{sphere4.x, sphere4.y, sphere4.z};
        sphere.radius = sphere4.w;
        if (!volume.frustum.TestSphere(sphere)) continue;
        // Counted before the manager and the mesh buffers are looked at, so the result is the
        // number of instances met, not of decals made.
        ++added;
        if (g_pDecalManager == nullptr) continue;
        const std::vector<DecalMeshSource> sources = environmentdecals::MeshSources(*object);
        if (sources.empty()) continue;
        g_pDecalManager->AddDecal(&volume, instance, sources.data(), static_cast<int>(sources.size()),
                                  description.texture, nullptr, instance->inverseMatrix, instance->worldMatrix,
                                  description.follow, description.angleTest, 0xFFFFFFFFu);
    }
    return added;
}

void ClearInstanceDecals(CEnvInstance* instance) {
    for (CEnvInstance* i = instance; i != nullptr; i = i->nextSibling) {
        // Children go first, at every depth. The loop then follows nextSibling, so later siblings
        // of the instance passed in are cleared as well.
        ClearInstanceDecals(i->firstChild);
        if (g_pDecalManager != nullptr) g_pDecalManager->HideDecalsOf(i);
    }
}
