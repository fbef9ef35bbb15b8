// The static world's polygons as the physics layer's fixed meshes: one mesh per instance (or
// animated node) with collision polygons, built in world metres the first time a query meets it
// (or at the level's first step for every static instance), kept until the level ends. An
// instance that has moved gets its mesh built again from where it stands; a disabled (broken)
// one loses it. Each polygon keeps what the world-triangle filter tests and what its contacts
// carry.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Core/Plane.h"
#include "Core/Vector.h"
#include "platform/physics/Physics.h"

class CEnvInstance;
class CEnvObject;
class CEnvironment;
struct _SURFACEPROP;

class CWorldMeshCache {
public:
    // What a contact with a world triangle carries: the instance the triangle came from and its
    // surface.
    struct OwnerEntry {
        CEnvInstance* instance = nullptr;
        const _SURFACEPROP* surface = nullptr;
    };
    // One collision polygon. Its owner entry comes first: a contact's element data points at it.
    struct Polygon {
        OwnerEntry owner;
        uint32_t surfaceFlags = 0;  // the surface's first property word
        uint32_t passFlags = 0;     // its second: 0x10, 0x20, 0x40 let instances flagged 0x80, 0x100, 0x200 through
        uint16_t surfaceField = 0;  // the polygon's own 16-bit surface word
        FVEC3 worldNormal{};
        FPLANE localPlane{};        // facing the way the polygon faces, in its object's space
    };
    struct Entry {
        CEnvInstance* instance = nullptr;
        CEnvObject* object = nullptr;
        float placement[12] = {};  // where the object's origin and axes lay in the world when built
        plat::PhysMesh* mesh = nullptr;
        std::vector<Polygon> polygons;
        uint32_t queryStamp = 0;   // the last world-triangle query that tested it
        size_t slot = 0;           // its place in the cache's flat list
    };

    CWorldMeshCache() = default;
    ~CWorldMeshCache();
    CWorldMeshCache(const CWorldMeshCache&) = delete;
    CWorldMeshCache& operator=(const CWorldMeshCache&) = delete;

    // The mesh of the object's polygons as its instance places them now: built when missing or
    // when the instance has moved since; null when it has no collision polygons.
    Entry* Find(CEnvInstance* instance, CEnvObject* object);
    // Builds the mesh of every static instance of the environment that queries may meet.
    void Prepare(const CEnvironment& environment);
    // Drops the meshes of instances that were disabled (broken) since.
    void DropDisabled();
    void Clear();
    int Count() const { return static_cast<int>(m_entries.size()); }
    // Meshes built since the cache was made (rebuilds of moved instances included).
    int Builds() const { return m_builds; }

private:
    using Key = std::pair<const CEnvInstance*, const CEnvObject*>;
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    static void Placement(const CEnvInstance* instance, const CEnvObject* object, float out[12]);
    std::unique_ptr<Entry> Build(CEnvInstance* instance, CEnvObject* object, const float placement[12]);
    void Erase(Entry* entry);

    std::unordered_map<Key, std::unique_ptr<Entry>, KeyHash> m_entries;
    // The same entries side by side: every step looks at each one's instance, and the map's nodes
    // lie scattered.
    std::vector<Entry*> m_flat;
    int m_builds = 0;
};
