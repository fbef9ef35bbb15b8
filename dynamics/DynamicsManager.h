// The physics world of the running level: the physics layer's world, space and material table,
// the list of registered physics objects, the static world as one triangle list whose meshes come
// from the level's polygons (kept as fixed meshes, see CWorldMeshCache), and the callback that
// turns impacts between physics objects into damage. Stepped once per in-game frame.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Collision.h"
#include "Core/Vector.h"
#include "dynamics/DynCollisionModel.h"
#include "dynamics/DynModelOwner.h"
#include "dynamics/DynWorldQueries.h"
#include "dynamics/WorldMeshCache.h"
#include "platform/physics/Physics.h"

class CAnimInstance;
class CDynObject;
class CRagDollDynObject;
class CEnvInstance;
class CEnvObject;
struct _SURFACEPROP;

class CDynamicsManager {
public:
    // World triangles one query may offer a moving model.
    static constexpr int kMaxWorldTriangles = 500;
    static constexpr float kWorldExtent = 20000.0f;
    static constexpr int kWorldMaterial = 1;
    // The world's gravity along y (m/s^2); the vehicles size their suspension by it.
    static constexpr float kGravityY = -9.81f;

    explicit CDynamicsManager(int capacity);
    ~CDynamicsManager();
    CDynamicsManager(const CDynamicsManager&) = delete;
    CDynamicsManager& operator=(const CDynamicsManager&) = delete;

    // The index of the new entry, or -1 (reported) when the list is full of live objects.
    int AddObject(CDynObject* object);
    void RemoveObject(CDynObject* object);
    void Step();
    // The level's world is loaded: from here (until ReleaseLevelBuffers) physics objects meet its
    // polygons, and the first step builds the meshes of its static instances. Before it no world
    // triangle; the release drops every mesh.
    void AllocateLevelBuffers();
    void ReleaseLevelBuffers();

    // The triangle callback of the world model: the meshes of the instances near the model, each
    // with the filter below.
    static void GenerateWorldTriangles(const plat::PhysModelPair& pair, const plat::PhysVec3& centre, float radius,
                                       plat::PhysMeshQuery* query);
    using OwnerEntry = CWorldMeshCache::OwnerEntry;
    // What one query keeps of the world's polygons: the moving object's instance flags against
    // each surface's, walls from the front only (every polygon, for a rag-doll), no surface with
    // flag 4 for a rag-doll.
    struct WorldTriangleFilter {
        uint32_t instanceFlags = 0;
        bool ragDoll = false;
        FVEC3 localCentre{};  // the query's centre in the polygon's object space
    };
    static bool KeepsWorldPolygon(const WorldTriangleFilter& filter, const CWorldMeshCache::Polygon& polygon);
    // The contact-group callback of the vehicle kinds' material pairs: damage and sparks.
    static int DynObjectPairCallback(plat::PhysPairResult& result);
    static void SpawnImpactSparks(const FVEC3& position, CDynObject* object, float speed);
    // Gives the four pairs of a vehicle kind's two materials against another kind's two the pair
    // callback, only while the first pair has none and every material exists.
    static void InstallVehicleGroup(int first, int second, int otherFirst, int otherSecond,
                                    plat::PhysPairCallback callback);

    plat::PhysWorld* GetWorld() const { return m_world; }
    // The world of the manager being built or alive (the collision models are made in it).
    static plat::PhysWorld* CurrentWorld() { return s_currentWorld; }
    // Counts the worlds made, so that a kind knows its material belongs to an earlier one even
    // when the new world sits at the old one's address.
    static uint32_t WorldGeneration() { return s_generation; }
    // A physics kind's material in the current world: made when the kind has none yet or its
    // material belongs to an earlier world; -1 without a world.
    static int KindMaterial(int& material, uint32_t& generation);
    // A kind's material number when it was made in the current world, else -1: a number kept
    // from an earlier world names another material, or none, in this world's table.
    static int LiveKindMaterial(int material, uint32_t generation) {
        return s_currentWorld != nullptr && material >= 0 && generation == s_generation ? material : -1;
    }
    int GetCount() const { return m_count; }
    // World steps taken (a step with an unchanged clock takes none).
    uint32_t GetWorldSteps() const { return m_worldSteps; }
    int GetCapacity() const { return m_capacity; }
    CDynObject* GetObject(int index) const {
        return index >= 0 && index < m_count ? m_objects[static_cast<size_t>(index)] : nullptr;
    }
    // The quarter turn about y that takes body transforms into the game's frame.
    const float* GetAxisMatrix() const { return m_axisMatrix; }
    CDynCollisionModel& GetWorldModel() { return m_worldModel; }

    CWorldMeshCache& GetWorldMeshes() { return m_meshes; }

    // ---- The rag-doll pool (the soldier takes, drives and gives back) ----
    static constexpr int kRagDollCount = 6;
    // The first free rag-doll (index written), or null and index -1 when all six are in use.
    CRagDollDynObject* TakeFreeRagDoll(int* index, void* owner);
    // A free one, else the least recently used, whose owner is written to previousOwner.
    CRagDollDynObject* TakeRagDoll(int* index, void* owner, void** previousOwner);
    void ReleaseRagDoll(int index);
    // The first qualifying skeleton builds all six; later calls do nothing.
    void PrepareRagDolls(CAnimInstance* instance);
    int RagDollsPrepared() const { return m_ragDollsPrepared; }
    // No collisions between this rag-doll and every other one in use.
    void IgnoreRagDollCollisions(CRagDollDynObject* ragDoll);
    // Pushes the other rag-dolls in use away from this one when they lie close.
    void SeparateRagDolls(CRagDollDynObject* ragDoll);
    struct RagDollSlot {
        CRagDollDynObject* ragDoll = nullptr;
        int inUse = 0;
        void* owner = nullptr;
        uint32_t lastUsed = 0;  // real-clock milliseconds
    };
    const RagDollSlot& GetRagDollSlot(int index) const { return m_ragDolls[index]; }
    CRagDollDynObject* GetRagDoll(int index) const {
        return index >= 0 && index < kRagDollCount ? m_ragDolls[index].ragDoll : nullptr;
    }

private:
    void CreateRagDollPool();
    void DestroyRagDollPool();
    RagDollSlot m_ragDolls[kRagDollCount];
    int m_ragDollsPrepared = 0;

    static plat::PhysWorld* s_currentWorld;
    static uint32_t s_generation;

    int m_capacity;
    int m_count = 0;
    std::vector<CDynObject*> m_objects;
    uint32_t m_lastStepTime = 0;
    uint32_t m_worldSteps = 0;
    bool m_stepped = false;
    float m_axisMatrix[16];

    plat::PhysWorld* m_world = nullptr;
    CDynCollisionModel m_worldModel;
    CDynModelOwner m_worldOwner;

    CWorldMeshCache m_meshes;
    bool m_levelWorld = false;
    bool m_meshesPrepared = false;
    uint32_t m_queryStamp = 0;
    bool m_inWorldQuery = false;
};

extern CDynamicsManager* g_pDynamicsManager;
