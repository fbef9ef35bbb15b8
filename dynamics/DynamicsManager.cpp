/*
 * Advances the physics world from the game clock and connects it to the level's polygons and to
 * damage. A step runs each registered object's Update, then the solver, then each object's
 * PostStep. When the physics layer asks what a moving model may touch, the world model's callback
 * searches the instances around it and offers the cached mesh triangles that pass a filter.
 * Contacts between two physics objects go to a pair callback that shares out damage and throws
 * sparks. Kind materials are tied to a world generation, so a number kept from an earlier world is
 * replaced before use.
 */
#include "dynamics/DynamicsManager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynObject.h"
#include "dynamics/SimpleDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "render/Primitives.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/ProjectileManager.h"
#include "world/Trail.h"

// The world triangle callback is static and finds its manager here; while this is null it offers
// no triangles.
CDynamicsManager* g_pDynamicsManager = nullptr;

namespace dynamics_manager {
constexpr int kMaxBodies = 250;
constexpr int kMaxConstraints = 1000;
// Stands in for the clock difference on the first step, and again when the clock has gone
// backwards.
constexpr float kFirstStep = 0.05f;
// A longer frame is cut to this, so after a stall of 0.5 s the world moves on by 0.05 s and the
// rest of the time is dropped.
constexpr float kLongestStep = 0.05f;
constexpr uint32_t kRagDollQueryFlags = 5;
constexpr uint32_t kQueryFlags = 7;

// The line is passed as an argument and not as the format, so a percent sign in a solver report is
// printed as it stands.
void ForwardReport(const char* line) { DebugMessage("%s", line); }

// The solver's own memory is counted under its own owner in the memory log.
void* TrackedAllocate(size_t size) { return MemAllocate("plat::physics", 0, "solver", MEM_MALLOC, size); }
// A null block is skipped, which lets TrackedReallocate hand over its old block without a test of
// its own.
void TrackedRelease(void* block, size_t /*size*/) {
    if (block != nullptr) {
        MemDeallocate("plat::physics", 0, "solver", MEM_FREE, block);
    }
}
void* TrackedReallocate(void* block, size_t oldSize, size_t newSize) {
    void* fresh = TrackedAllocate(newSize);
    if (fresh != nullptr && block != nullptr) {
        // Only the part both blocks have room for is copied: growing from 64 to 128 bytes copies
        // 64, and shrinking from 128 to 64 copies 64 as well.
        std::memcpy(fresh, block, std::min(oldSize, newSize));
    }
    TrackedRelease(block, oldSize);
    return fresh;
}

// The physics layer starts once per process, with its reports and memory routed to ours.
void StartPhysicsLayer() {
    plat::PhysSetReportHook(&ForwardReport);
    if (!plat::PhysIsStarted()) {
        // The allocator goes in before the start and is left alone afterwards; exchanging it later
        // would have blocks released by functions that did not allocate them.
        plat::PhysSetAllocator(plat::PhysAllocator{&TrackedAllocate, &TrackedReallocate, &TrackedRelease});
        plat::PhysStart();
    }
}

// Gives null for a null body and for one without user data. The user data must have been stored as
// a CDynObject pointer, because a cast from void* cannot adjust a pointer to a derived class.
CDynObject* BodyObject(const plat::PhysBody* body) {
    return body != nullptr ? static_cast<CDynObject*>(plat::PhysBodyGetUserData(body)) : nullptr;
}
}  // namespace dynamics_manager

plat::PhysWorld* CDynamicsManager::s_currentWorld = nullptr;
uint32_t CDynamicsManager::s_generation = 0;

// Renews a kind's material on demand. The number and its generation are the caller's own variables
// and are written together, so later calls in the same world return the same material. Without a
// world both stay untouched.
int CDynamicsManager::KindMaterial(int& material, uint32_t& generation) {
    if (s_currentWorld == nullptr) return -1;
    if (material < 0 || generation != s_generation) {
        material = plat::PhysMaterialNew(s_currentWorld);
        generation = s_generation;
    }
    return material;
}

CDynamicsManager::CDynamicsManager(int capacity)
    : m_capacity(std::max(capacity, 1)), m_objects(static_cast<size_t>(std::max(capacity, 1)), nullptr) {
    dynamics_manager::StartPhysicsLayer();
    m_world = plat::PhysWorldCreate(dynamics_manager::kMaxBodies, dynamics_manager::kMaxConstraints);
    // The new world must be current before the world model is created below, since collision
    // models are made in the current world. Raising the generation makes every kind material from
    // earlier worlds stale.
    s_currentWorld = m_world;
    ++s_generation;
    plat::PhysWorldSetSolver(m_world, plat::kPhysSolverIterative);
    plat::PhysWorldSetGravity(m_world, plat::PhysVec3{0.0f, kGravityY, 0.0f});
    const float axis[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    std::copy(axis, axis + 16, m_axisMatrix);
    plat::PhysWorldSetEpsilon(m_world, 0.0001f);
    plat::PhysWorldSetAutoSleep(m_world, true, plat::PhysSleepThresholds{0.1f, 0.1f, 0.5f, 0.2f, 0.2f});
    const int worldMaterial = plat::PhysMaterialNew(m_world);
    plat::PhysContactParams params;
    params.type = 2;
    params.friction1 = 2.0f;
    params.friction2 = 2.0f;
    params.restitution = 0.3f;
    params.softness = 0.001f;
    // Material 0 against itself and the world material against itself get the same contact values;
    // other pairs are not set here.
    plat::PhysMaterialSetPairParams(m_world, 0, 0, params);
    plat::PhysMaterialSetPairParams(m_world, worldMaterial, worldMaterial, params);

    m_worldModel.CreateTriangleList(nullptr, worldMaterial, kWorldExtent, kMaxWorldTriangles,
                                    &CDynamicsManager::GenerateWorldTriangles);
    m_worldModel.SetTransform(FVEC3{});
    // The owner entry is what GenerateWorldTriangles reads back as the user data of the world's
    // side of a pair.
    m_worldModel.SetUserData(&m_worldOwner);
    m_worldModel.AddToSpace();
    m_worldModel.UpdateInSpace();
    m_worldModel.Freeze();
    // Shared dust countdowns start afresh with every physics world, so levels and tests start alike.
    CSimpleDynObject::ResetDustCountdown();
    CBikeDynObject::ResetDustCountdown();
    CWheeledDynObject::ResetDustCountdown();
    CreateRagDollPool();
}

// Takes things down in the reverse of the order they were built: the rag-dolls and the world model
// live in the physics world and have to go before it.
CDynamicsManager::~CDynamicsManager() {
    DestroyRagDollPool();
    m_worldModel.Release();
    plat::PhysWorldDestroy(m_world);
    // The solver's kept blocks go back to the memory tracker with the world they served.
    plat::PhysReleaseKeptMemory();
    // If another manager has been built in the meantime, the current world is already that one's
    // and must stay.
    if (s_currentWorld == m_world) {
        s_currentWorld = nullptr;
    }
    m_world = nullptr;
}

// Appends while there is room and turns to removed entries only afterwards. With a capacity of 4
// and three objects, removing entry 1 sends the next object to entry 3 and the one after it to
// entry 1. An object keeps its index until it is removed.
int CDynamicsManager::AddObject(CDynObject* object) {
    // An object in the list twice would be stepped twice a step.
    for (int i = 0; i < m_count; ++i) {
        if (m_objects[static_cast<size_t>(i)] == object) {
            DebugMessage("physics object added again: it keeps its entry %d", i);
            return i;
        }
    }
    if (m_count < m_capacity) {
        m_objects[static_cast<size_t>(m_count)] = object;
        return m_count++;
    }
    // The list keeps room for a level's worth; a full list takes back the first removed entry.
    for (int i = 0; i < m_capacity; ++i) {
        if (m_objects[static_cast<size_t>(i)] == nullptr) {
            m_objects[static_cast<size_t>(i)] = object;
            return i;
        }
    }
    DebugMessage("physics object refused: the dynamics manager's list of %d objects is full", m_capacity);
    return -1;
}

// Empties the entry without closing the gap, so other indices hold and an object may be removed
// while Step walks the list. The count does not fall, so GetCount includes emptied entries. The
// object itself is not deleted, and an unknown one is ignored.
void CDynamicsManager::RemoveObject(CDynObject* object) {
    for (int i = 0; i < m_count; ++i) {
        if (m_objects[static_cast<size_t>(i)] == object) {
            m_objects[static_cast<size_t>(i)] = nullptr;
            return;
        }
    }
}

void CDynamicsManager::Step() {
    const uint32_t now = GameMilliseconds();
    // The difference is taken in double: a float of the clock's milliseconds would lose whole
    // milliseconds after a few hours of play.
    double dt = m_stepped ? (static_cast<double>(now) - static_cast<double>(m_lastStepTime)) * 0.001
                          : static_cast<double>(dynamics_manager::kFirstStep);
    // Stored before the early return and before the cut to the longest step, so time that was
    // dropped is not made up later.
    m_lastStepTime = now;
    m_stepped = true;
    if (dt < 0.0) {
        dt = dynamics_manager::kFirstStep;
    }
    // The clock counts whole milliseconds, so an unchanged clock gives exactly zero. Nothing is
    // updated then, and the world step count stays the same.
    if (dt == 0.0) {
        return;
    }
    AppendDebugText("  %f\n", dt);
    const float step = static_cast<float>(std::min(dt, static_cast<double>(dynamics_manager::kLongestStep)));
    // Gamma rises with the step length: up to 0.02 s it is 0.1, and at the longest step of 0.05 s
    // t is 0.3 and gamma 0.22.
    const float t = std::clamp((step - 0.02f) / 0.1f, 0.0f, 1.0f);
    plat::PhysWorldSetGamma(m_world, 0.1f + t * (0.5f - 0.1f));
    if (m_levelWorld) {
        // The level's static world becomes meshes once, at its first step.
        if (!m_meshesPrepared && g_pEnvironment != nullptr) {
            m_meshes.Prepare(*g_pEnvironment);
            m_meshesPrepared = true;
        }
        // Done before the objects and the solver run, so this step's triangle queries work on the
        // reduced set of meshes.
        m_meshes.DropDisabled();
    }
    // The count and the entry are read anew on each pass: an object appended by another's Update
    // is still updated in this step, and a removed one is skipped.
    for (int i = 0; i < m_count; ++i) {
        if (CDynObject* object = m_objects[static_cast<size_t>(i)]) {
            object->Update(step);
        }
    }
    plat::PhysWorldStep(m_world, step);
    ++m_worldSteps;
    // A second pass is needed because PostStep works on the result of the world step, which has to
    // be finished for all bodies first.
    for (int i = 0; i < m_count; ++i) {
        if (CDynObject* object = m_objects[static_cast<size_t>(i)]) {
            object->PostStep(step);
        }
    }
}

// Only sets the flags; the meshes wait for the first Step that finds an environment. Calling it
// again has them prepared anew.
void CDynamicsManager::AllocateLevelBuffers() {
    m_levelWorld = true;
    m_meshesPrepared = false;
}

// Clearing the level flag also makes GenerateWorldTriangles return at once, so no query reaches
// the meshes dropped here.
void CDynamicsManager::ReleaseLevelBuffers() {
    m_levelWorld = false;
    m_meshesPrepared = false;
    m_meshes.Clear();
}

namespace dynamics_manager {

// One world-triangle query: the filter's state and the meshes already tested (a query walks from
// the object's zone and again from the zone it was last found in, which may meet them twice).
struct MeshQuery {
    CWorldMeshCache* meshes = nullptr;
    plat::PhysMeshQuery* query = nullptr;
    // Differs from query to query; an entry carrying the same number has already been tested by
    // this one.
    uint32_t stamp = 0;
    // The instance flags and the rag-doll mark hold for the whole query, while the local centre is
    // rewritten for each instance.
    CDynamicsManager::WorldTriangleFilter filter;
};

static_assert(offsetof(CWorldMeshCache::Polygon, owner) == 0, "a contact's element data is its polygon's owner entry");

// Asked for each candidate triangle of the mesh under test; the context is the MeshQuery that
// TestInstance passes on. A triangle without polygon data is dropped.
bool KeepTriangle(void* context, const plat::PhysMesh* mesh, int triangle) {
    const auto* polygon = static_cast<const CWorldMeshCache::Polygon*>(plat::PhysMeshTriangleData(mesh, triangle));
    return polygon != nullptr &&
           CDynamicsManager::KeepsWorldPolygon(static_cast<const MeshQuery*>(context)->filter, *polygon);
}

// Called for each instance the sphere search finds. One without a cached mesh is passed over, as
// is one this query has already tested, which would otherwise offer its triangles twice and use up
// the triangle limit.
void TestInstance(CEnvInstance* instance, CEnvObject* object, const FVEC3& localCentre, void* user) {
    auto& state = *static_cast<MeshQuery*>(user);
    CWorldMeshCache::Entry* entry = state.meshes->Find(instance, object);
    if (entry == nullptr || entry->queryStamp == state.stamp) {
        return;
    }
    entry->queryStamp = state.stamp;
    // Must be set before the mesh is tested, because KeepTriangle measures wall sides from it in
    // this instance's own space.
    state.filter.localCentre = localCentre;
    plat::PhysMeshQueryCollide(state.query, entry->mesh, &KeepTriangle, &state);
}

}  // namespace dynamics_manager

void CDynamicsManager::GenerateWorldTriangles(const plat::PhysModelPair& pair, const plat::PhysVec3& centre,
                                              float radius, plat::PhysMeshQuery* query) {
    CDynamicsManager* self = g_pDynamicsManager;
    // No query nests: a pair's triangles are tested before any of its contact callbacks run.
    if (self == nullptr || !self->m_levelWorld || self->m_inWorldQuery) {
        return;
    }
    const auto* owner1 = static_cast<const CDynModelOwner*>(plat::PhysModelGetUserData(pair.first));
    const auto* owner2 = static_cast<const CDynModelOwner*>(plat::PhysModelGetUserData(pair.second));
    plat::PhysBody* body = nullptr;
    // A body with an enabled time of zero ends the query, whichever model it belongs to, and a
    // model without a body is passed over. The first body found decides whether the rag-doll rules
    // apply.
    for (plat::PhysModel* model : {pair.first, pair.second}) {
        plat::PhysBody* b = plat::PhysModelGetBody(model);
        if (b != nullptr) {
            if (plat::PhysBodyGetEnabledTime(b) == 0.0f) {
                return;
            }
            body = body != nullptr ? body : b;
        }
    }
    // The first owner's instance is preferred, and the second's is used when the first has none.
    // Its root is where the search starts, so without an instance there is nothing to search.
    CEnvInstance* instance = owner1 != nullptr && owner1->instance != nullptr ? owner1->instance
                             : owner2 != nullptr                             ? owner2->instance
                                                                             : nullptr;
    if (instance == nullptr) {
        return;
    }
    CEnvInstance* root = instance->GetRoot();
    if (root == nullptr) {
        return;
    }
    // Physics lengths are a hundredth of the level's units: a radius of 2.5 here searches 250
    // units of the level.
    const FVEC3 centreWorld = Vec3Scale(GameVec(centre), 100.0f);
    const float radiusWorld = radius * 100.0f;
    const CDynObject* object = dynamics_manager::BodyObject(body);
    const bool ragDoll = object != nullptr && object->IsTag("RAGD");
    dynamics_manager::MeshQuery state;
    state.meshes = &self->m_meshes;
    state.query = query;
    state.stamp = ++self->m_queryStamp;
    state.filter.instanceFlags = instance->flags;
    state.filter.ragDoll = ragDoll;
    const uint8_t flags = static_cast<uint8_t>(ragDoll ? dynamics_manager::kRagDollQueryFlags
                                                       : dynamics_manager::kQueryFlags);
    self->m_inWorldQuery = true;
    DynCollideSphereInstances(root, centreWorld, radiusWorld, flags, &dynamics_manager::TestInstance, &state);
    const CDynModelOwner* named = owner1 != nullptr && owner1->instance != nullptr ? owner1 : owner2;
    // The second search keeps the same state and so the same stamp, which is what stops meshes met
    // in both from being tested again.
    if (named != nullptr && named->secondInstance != nullptr) {
        DynCollideSphereInstances(named->secondInstance, centreWorld, radiusWorld, flags,
                                  &dynamics_manager::TestInstance, &state);
    }
    self->m_inWorldQuery = false;
}

// Each of the instance flags 0x80, 0x100 and 0x200 lets the object through surfaces with the pass
// bit 0x10, 0x20 or 0x40 respectively. An instance with 0x180 still meets a surface whose only
// pass bit is 0x40. Surface field bit 0x400 drops the polygon for everyone. A normal whose y is
// under 0.1 either way counts as a wall, which is within about 6 degrees of upright.
bool CDynamicsManager::KeepsWorldPolygon(const WorldTriangleFilter& filter, const CWorldMeshCache::Polygon& polygon) {
    const uint32_t surfaceFlags = polygon.surfaceFlags;
    const uint32_t passFlags = polygon.passFlags;
    const uint32_t instanceFlags = filter.instanceFlags;
    // The pass-through bits are the surface's second property word; the first holds the effects
    // (0x20 there is the shots' mark, which must not let a rag doll through a wall).
    if (((instanceFlags & 0x80) != 0 && (passFlags & 0x10) != 0) ||
        ((instanceFlags & 0x100) != 0 && (passFlags & 0x20) != 0) ||
        ((instanceFlags & 0x200) != 0 && (passFlags & 0x40) != 0) || (polygon.surfaceField & 0x400) != 0) {
        return false;
    }
    // Walls are solid from the front only; floors are offered from both sides, except to rag-dolls.
    if ((filter.ragDoll || std::fabs(polygon.worldNormal.y) < 0.1f) &&
        Vec3Dot(polygon.localPlane.normal, filter.localCentre) + polygon.localPlane.d < 0.0f) {
        // The centre lies behind the polygon. With normal (1, 0, 0) and d of -50, a centre at x =
        // 30 gives -20 and the polygon is dropped; a centre exactly on the plane gives 0 and keeps
        // it.
        return false;
    }
    return !(filter.ragDoll && (surfaceFlags & 0x4) != 0);
}

// Returns 1 unless a damage handler answers otherwise. When both objects have a handler, the
// striker's is called last and its answer is the one returned.
int CDynamicsManager::DynObjectPairCallback(plat::PhysPairResult& result) {
    if (!result.touch || result.generatedCount <= 0) {
        return 1;
    }
    CDynObject* a = dynamics_manager::BodyObject(result.body1);
    CDynObject* b = dynamics_manager::BodyObject(result.body2);
    if (a == nullptr || b == nullptr) {
        return 1;
    }
    FVEC3 p{};
    for (int i = 0; i < result.generatedCount; ++i) {
        p = Vec3Add(p, GameVec(result.generated[i].position));
    }
    // The contact point is the mean of all generated contacts; the count was checked above to be
    // more than zero.
    p = Vec3Scale(p, 1.0f / static_cast<float>(result.generatedCount));
    struct Side {
        FVEC3 toContact;
        FVEC3 velocity;
        float speed;
        float approach;
    } sides[2];
    const plat::PhysBody* bodies[2] = {result.body1, result.body2};
    for (int s = 0; s < 2; ++s) {
        sides[s].toContact = Vec3Sub(p, GameVec(plat::PhysBodyGetPosition(bodies[s])));
        Vec3NormaliseReturnLength(sides[s].toContact);
        sides[s].velocity = GameVec(plat::PhysBodyGetLinearVelocity(bodies[s]));
        FVEC3 unit = sides[s].velocity;
        sides[s].speed = Vec3NormaliseReturnLength(unit);
        // Measures direction only, from the unit velocity: near 1 the body is heading straight for
        // the contact, below 0 it is moving away. Its speed plays no part in choosing the striker,
        // and a tie makes b the striker.
        sides[s].approach = Vec3Dot(unit, sides[s].toContact);
    }
    const float relativeSpeed = Vec3Length(Vec3Sub(sides[0].velocity, sides[1].velocity));
    CDynObject* striker = sides[0].approach > sides[1].approach ? a : b;
    CDynObject* struck = striker == a ? b : a;
    int answer = 1;
    const float damage = striker->GetImpactDamage(relativeSpeed);
    if (damage > 0.0f) {
        const float strikerMass = striker->GetImpactMass();
        const float struckMass = struck->GetImpactMass();
        const float sum = strikerMass + struckMass;
        // Each side's share follows the other side's mass, so the lighter one suffers more. With
        // damage 100, a striker of 3000 and a struck object of 1000, the struck one takes 75 and
        // the striker 25. If the masses add up to zero, both take the full damage.
        const float struckShare = sum != 0.0f ? damage * strikerMass / sum : damage;
        const float strikerShare = sum != 0.0f ? damage * struckMass / sum : damage;
        CEnvInstance* struckInstance = struck->GetInstance();
        CEnvInstance* strikerInstance = striker->GetInstance();
        if (struckInstance != nullptr && struckInstance->damageHandler != nullptr) {
            answer = struckInstance->damageHandler(struckInstance, struckShare, strikerInstance);
        }
        striker->OnImpact();
        if (strikerInstance != nullptr && strikerInstance->damageHandler != nullptr) {
            answer = strikerInstance->damageHandler(strikerInstance, strikerShare, struckInstance);
        }
        struck->OnImpact();
    }
    // Sparks do not depend on damage; the faster of the two bodies sets the speed they are judged
    // by.
    SpawnImpactSparks(p, a, std::max(sides[0].speed, sides[1].speed));
    return answer;
}

// The first pair speaks for all four, since they are set together, so repeated calls change
// nothing. A material of -1, as LiveKindMaterial gives for a stale kind, leaves the table
// untouched.
void CDynamicsManager::InstallVehicleGroup(int first, int second, int otherFirst, int otherSecond,
                                           plat::PhysPairCallback callback) {
    plat::PhysWorld* world = s_currentWorld;
    if (world == nullptr || first < 0 || second < 0 || otherFirst < 0 || otherSecond < 0 ||
        plat::PhysMaterialHasPairCallback(world, first, otherFirst)) {
        return;
    }
    plat::PhysMaterialSetPairCallback(world, first, otherFirst, callback);
    plat::PhysMaterialSetPairCallback(world, first, otherSecond, callback);
    plat::PhysMaterialSetPairCallback(world, second, otherFirst, callback);
    plat::PhysMaterialSetPairCallback(world, second, otherSecond, callback);
}

// About one impact in five gives a spark, and slow contacts are refused before a random number is
// drawn. The position comes in physics units and is scaled to the level's.
void CDynamicsManager::SpawnImpactSparks(const FVEC3& position, CDynObject* object, float speed) {
    if (speed <= 0.05f || RandInt() % 5 != 0) {
        return;
    }
    if (g_pProjectileManager == nullptr) return;
    _PROJECTILEINFO info;
    info.Clear();
    info.owner = object != nullptr ? object->GetInstance() : nullptr;
    info.start = Vec3Scale(position, 100.0f);
    info.heading = RandFloat(359.0f);
    info.elevation = RandFloatRange(10.0f, 50.0f);
    // Drawn in physics units and scaled like the position, giving 50 to 300 level units.
    info.speed = RandFloatRange(0.5f, 3.0f) * 100.0f;
    info.kind = 102;
    info.flags = 2;
    info.trailRed = RandFloatRange(0.5f, 0.8f);
    info.trailGreen = RandFloatRange(0.0f, 0.5f);
    info.trailBlue = RandFloatRange(0.0f, 0.25f);
    info.trailAlpha = 1.0f;
    CProjectile* projectile = g_pProjectileManager->Fire(info);
    if (projectile == nullptr) {
        return;
    }
    // Drawn in seconds and stored in whole milliseconds, so a spark lasts from 100 to 500.
    projectile->SetLifetime(static_cast<uint32_t>(RandFloatRange(0.1f, 0.5f) * 1000.0f));
    if (projectile->trail != nullptr) {
        projectile->trail->width = RandFloatRange(1.0f, 2.0f);
        projectile->trail->flags |= CTrail::FLAG_BRIGHT;
    }
}
