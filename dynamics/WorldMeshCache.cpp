/*
 * Turns the collision trees of world instances into triangle meshes for the physics engine and
 * keeps each one for as long as its instance stays in place. Find is the way in: it compares the
 * instance's present placement with the stored one, hands back the kept mesh on a match, and
 * otherwise erases the stale entry and builds a new one. The map owns the entries, while the flat
 * list holds bare pointers to the same entries for quick sweeps, so both must change together.
 * Prepare fills the cache ahead of use, and DropDisabled sweeps out entries whose instance has
 * been disabled.
 */
#include "dynamics/WorldMeshCache.h"

#include <cstring>
#include <functional>

#include "Core/FBSPTree.h"
#include "Core/MemTrack.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"

namespace world_mesh_cache {

// The instances a sphere query meets without their moving: neither disabled, nor excluded from
// collisions, nor owned by a game object that moves them, nor movers or animated hierarchies.
bool StaticCandidate(const CEnvInstance* instance) {
    if ((instance->flags & (INSTF_DISABLED | INSTF_NOCOLLIDE)) != 0) return false;
    // An owned instance passes only when its state flags mark it as static.
    if (instance->owner != nullptr && (instance->stateFlags & INSTS_OWNEDSTATIC) == 0) return false;
    if (instance->IsMover() != 0) return false;
    const CEnvObject* object = instance->object;
    return object != nullptr && object->objectType != OTYPE_TRANSFORMANIM && object->collisionTree != nullptr;
}

}  // namespace world_mesh_cache

size_t CWorldMeshCache::KeyHash::operator()(const Key& key) const {
    // The factor makes the order of the two pointers count, so swapping them normally gives
    // another hash.
    return std::hash<const void*>()(key.first) * 31u + std::hash<const void*>()(key.second);
}

CWorldMeshCache::~CWorldMeshCache() { Clear(); }

void CWorldMeshCache::Clear() {
    // Meshes go before the entries, because their triangles carry pointers into the entries'
    // polygons.
    for (auto& [key, entry] : m_entries) {
        plat::PhysMeshDestroy(entry->mesh);
    }
    m_entries.clear();
    m_flat.clear();
}

// Constant-time removal that does not keep the list's order: with four entries, erasing slot 1
// moves the entry of slot 3 there and leaves three. When the entry is itself the last, the move
// changes nothing and the pop removes it.
void CWorldMeshCache::Erase(Entry* entry) {
    plat::PhysMeshDestroy(entry->mesh);
    Entry* last = m_flat.back();
    last->slot = entry->slot;
    m_flat[entry->slot] = last;
    m_flat.pop_back();
    // This frees the entry, so it comes after the last use of its slot, and the key is a copy.
    m_entries.erase(Key{entry->instance, entry->object});
}

// Takes the placement's fingerprint from the images of the origin and the three unit axis points,
// which together fix an affine transform. A pure shift by 100 along x gives 100,0,0, 101,0,0,
// 100,1,0 and 100,0,1.
void CWorldMeshCache::Placement(const CEnvInstance* instance, const CEnvObject* object, float out[12]) {
    const FVEC3 points[4] = {FVEC3{0, 0, 0}, FVEC3{1, 0, 0}, FVEC3{0, 1, 0}, FVEC3{0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        FVEC3 world;
        instance->LocalToWorldPoint(object, points[i], world);
        out[i * 3] = world.x;
        out[i * 3 + 1] = world.y;
        out[i * 3 + 2] = world.z;
    }
}

CWorldMeshCache::Entry* CWorldMeshCache::Find(CEnvInstance* instance, CEnvObject* object) {
    if (instance == nullptr || object == nullptr || object->collisionTree == nullptr) return nullptr;
    float placement[12];
    Placement(instance, object, placement);
    const Key key{instance, object};
    auto found = m_entries.find(key);
    if (found != m_entries.end()) {
        // The match is bitwise, so even a last-digit change in one coordinate causes a rebuild.
        if (std::memcmp(found->second->placement, placement, sizeof placement) == 0) return found->second.get();
        // Moved since it was built: the old mesh goes.
        Erase(found->second.get());
    }
    std::unique_ptr<Entry> entry = Build(instance, object, placement);
    if (entry == nullptr) return nullptr;
    Entry* made = entry.get();
    MEM_OWNER("CWorldMeshCache", "Find");
    // The slot is the index the entry is about to get, so it is read before the push.
    made->slot = m_flat.size();
    m_flat.push_back(made);
    m_entries.emplace(key, std::move(entry));
    return made;
}

std::unique_ptr<CWorldMeshCache::Entry> CWorldMeshCache::Build(CEnvInstance* instance, CEnvObject* object,
                                                               const float placement[12]) {
    MEM_OWNER("CWorldMeshCache", "Build");
    auto entry = std::make_unique<Entry>();
    entry->instance = instance;
    entry->object = object;
    std::memcpy(entry->placement, placement, sizeof entry->placement);
    const CSurfaceManager* surfaces = GetSurfaceManager();
    std::vector<float> vertices;
    std::vector<int> indices;
    std::vector<float> normals;
    // Indices are kept instead of pointers because the polygon vector may still reallocate while
    // it grows.
    std::vector<int> triangleOf;  // the polygon of each triangle
    auto addList = [&](FBSPPolygon polygon, const FPLANE& plane) {
        for (; polygon; polygon = NextPolygon(polygon)) {
            const int count = polygon.VertexCount();
            if (count < 3) continue;
            Polygon record;
            const uint16_t field = polygon.Surface();
            record.surfaceField = field;
            const _SURFACEPROP* surface =
                surfaces != nullptr ? surfaces->GetSurface(field & CSurfaceManager::kSurfaceMask) : nullptr;
            record.owner = OwnerEntry{instance, surface};
            record.surfaceFlags = surface != nullptr ? surface->flags : 0;
            record.passFlags = surface != nullptr ? static_cast<uint32_t>(surface->intValue) : 0;
            record.localPlane = plane;
            instance->LocalToWorldVector(object, plane.normal, record.worldNormal);
            const int polygonIndex = static_cast<int>(entry->polygons.size());
            entry->polygons.push_back(record);
            // A fan sharing the first vertex, in world metres.
            const int first = static_cast<int>(vertices.size() / 3);
            for (int k = 0; k < count; ++k) {
                FVEC3 world;
                instance->LocalToWorldPoint(object, polygon.Vertex(k), world);
                world = Vec3Scale(world, 0.01f);
                vertices.insert(vertices.end(), {world.x, world.y, world.z});
            }
            // A polygon of n corners gives n - 2 triangles: five corners starting at vertex 4 give
            // (4,5,6), (4,6,7) and (4,7,8).
            for (int k = 2; k < count; ++k) {
                indices.insert(indices.end(), {first, first + k - 1, first + k});
                normals.insert(normals.end(), {record.worldNormal.x, record.worldNormal.y, record.worldNormal.z});
                triangleOf.push_back(polygonIndex);
            }
        }
    };
    object->collisionTree->ForEachNode([&](const FBSPNode& node) {
        const FPLANE plane = node.Plane();
        addList(node.SameFacing(), plane);
        // Polygons facing against the node's plane get the flipped plane, so the stored normal
        // agrees with their own facing.
        FPLANE negated;
        plane.Negate(negated);
        addList(node.OppositeFacing(), negated);
    });
    if (triangleOf.empty()) return nullptr;
    // The polygons no longer move in memory: each triangle carries its polygon's owner entry.
    std::vector<void*> data(triangleOf.size());
    for (size_t t = 0; t < triangleOf.size(); ++t) {
        // These addresses stay good when the unique_ptr is handed to the map, since the entry
        // itself does not move; the polygon vector must not grow after this point.
        data[t] = &entry->polygons[static_cast<size_t>(triangleOf[t])].owner;
    }
    entry->mesh = plat::PhysMeshCreate(vertices.data(), static_cast<int>(vertices.size() / 3), indices.data(),
                                       static_cast<int>(triangleOf.size()), normals.data(), data.data());
    if (entry->mesh == nullptr) return nullptr;
    ++m_builds;
    return entry;
}

void CWorldMeshCache::Prepare(const CEnvironment& environment) {
    for (CEnvInstance* list : {environment.GetFirstInstance(), environment.GetSecondInstanceList()}) {
        for (CEnvInstance* instance = list; instance != nullptr; instance = instance->nextInstance) {
            // Find does not apply the static test itself, so it is made here first.
            if (world_mesh_cache::StaticCandidate(instance)) Find(instance, instance->object);
        }
    }
}

void CWorldMeshCache::DropDisabled() {
    constexpr size_t kAhead = 4;
    for (size_t i = 0; i < m_flat.size();) {
        // The bound check matters because the list element and its entry are really read to form
        // the address; only the flags are merely hinted.
        if (i + kAhead < m_flat.size()) __builtin_prefetch(&m_flat[i + kAhead]->instance->flags);
        Entry* entry = m_flat[i];
        // Erasing moves the last entry into this place, which is looked at next.
        if ((entry->instance->flags & INSTF_DISABLED) != 0) Erase(entry);
        else ++i;
    }
}
