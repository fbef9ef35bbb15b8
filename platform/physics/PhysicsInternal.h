// The records behind the physics layer's handles; only the layer's own files include this.
#pragma once

#include "platform/physics/Physics.h"

#include <ode/ode.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace plat {

// Reports one line (printf-style) through the layer's hook.
void PhysReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool PhysFinite(float value);
bool PhysFinite(const PhysVec3& v);
// Checks a caller's vector; reports and answers false when it is not finite.
bool PhysCheckVec(const char* what, const PhysVec3& v);
bool PhysCheckFloat(const char* what, float value);

struct PhysBody {
    PhysWorld* world = nullptr;
    dBodyID id = nullptr;
    void* user = nullptr;
    float mass = 1.0f;
    float inertia[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    dReal impulse[3] = {0, 0, 0};
    dReal angularImpulse[3] = {0, 0, 0};
    float maxStep = 0.0f;  // 0: no limit this step
    bool fastSpin = false;
    dReal spinAxis[3] = {0, 0, 0};  // body frame, turned into world space before each step
    float enabledTime = 0.0f;
    // The state before the step: put back when the step makes it not finite, and the velocities
    // from which the sleep test's accelerations come.
    dReal goodPosition[3] = {0, 0, 0};
    dReal goodQuaternion[4] = {1, 0, 0, 0};
    dReal goodLinear[3] = {0, 0, 0};
    dReal goodAngular[3] = {0, 0, 0};
    bool reportedBad = false;
    bool enabledBefore = false;
    int island = -1;
    float islandStep = 0.0f;
    int islandSlot = -1;  // the body's index in its world's list while islands are formed
};

struct PhysMesh {
    std::vector<float> vertices;
    std::vector<int> indices;
    std::vector<void*> data;  // per triangle
    dTriMeshDataID meshData = nullptr;
    dGeomID geom = nullptr;   // the geom the queries test, never in a space
    dReal bounds[6] = {};
    // While a query tests the mesh: its filter and the query.
    PhysTriangleFilter filter = nullptr;
    void* context = nullptr;
    PhysMeshQuery* query = nullptr;
};

// Contacts one triangle-list query gathers from its meshes before the deepest of them are kept.
constexpr int kPhysMaxGatheredContacts = 4 * kPhysMaxContactsPerPair;

struct PhysMeshQuery {
    PhysModel* model = nullptr;
    dReal bounds[6] = {};
    PhysContact contacts[kPhysMaxGatheredContacts];
    // The solver's own position and normal of each contact, for telling duplicates apart.
    struct Exact {
        dReal position[3];
        dReal normal[3];
    } exact[kPhysMaxGatheredContacts];
    int count = 0;
    int triangles = 0;     // triangles kept so far
    int maxTriangles = 0;  // the list's limit
};

struct PhysModel {
    PhysWorld* world = nullptr;
    dGeomID geom = nullptr;  // null for a triangle list
    int kind = 0;            // 1 sphere, 2 box, 4 capsule, 5 triangle list, 6 mesh
    PhysMesh* mesh = nullptr;  // a mesh model's
    PhysBody* body = nullptr;
    int material = 0;
    void* user = nullptr;
    bool inSpace = false;
    bool frozen = false;
    float extent = 0.0f;
    int maxTriangles = 0;
    PhysTriangleGenerator generator = nullptr;
};

struct PhysMaterialPair {
    PhysContactParams params;
    PhysContactCallback contactCallback = nullptr;
    PhysPairCallback pairCallback = nullptr;
    int firstMaterial = -1;  // the order the pair was configured in; -1 none
};

struct PhysJoint {
    PhysWorld* world = nullptr;
    dJointID id = nullptr;
    int kind = 0;  // 1 cone limit, 2 car wheel
    PhysBody* body = nullptr;
    PhysBody* wheel = nullptr;
    float stiffness = 0.0f;
    float damping = 0.0f;
    float low = -1.0f;
    float high = 1.0f;
    float limitSoftness = 0.0f;
    float reference = 0.0f;  // the spring's rest point along the steering axis
    bool limited = false;
    dReal coneAxis[3] = {0, 1, 0};
    dReal bodyAxis[3] = {0, 1, 0};
    dReal lastMotorAxis[3] = {1, 0, 0};
    float halfAngle = 0.0f;
    bool enabled = true;

    // Rag-doll joints (kinds 3 limited ball, 4 limited hinge): the joint proper is id, the ball's
    // limits an Euler angular motor; everything needed to make them again on a reset.
    dJointID motor = nullptr;
    PhysBody* parent = nullptr;
    dReal anchor[3] = {0, 0, 0};
    dReal axis1[3] = {1, 0, 0};
    dReal axis2[3] = {0, 0, 1};
    bool anchored = false;
    bool axesSet = false;
    bool limitsSet = false;
    float positive[3] = {0, 0, 0};
    float negative[3] = {0, 0, 0};
    float hingeLow = 0.0f;
    float hingeHigh = 0.0f;
    float lowStiffness = 0.0f;  // 0: a rigid stop
    float lowDamping = 0.0f;
    float highStiffness = 0.0f;
    float highDamping = 0.0f;
    // A hinge made again keeps measuring from its first attachment: ODE's angle plus this.
    float hingeOffset = 0.0f;
    // The parent's pose in the child's frame when the ball joint's frames were last set (ODE
    // rotation rows, position): a reset makes the joint again in that pose, so its angles keep
    // measuring from the build pose.
    dReal parentRotationInChild[12] = {};
    dReal parentPositionInChild[3] = {};
    bool relativePoseKept = false;
};

// A pair's contacts as generated and as kept by the per-contact callbacks.
struct PairWork {
    PhysContact generated[kPhysMaxContactsPerPair];
    PhysContact kept[kPhysMaxContactsPerPair];
};

struct PhysWorld {
    dWorldID id = nullptr;
    dSpaceID space = nullptr;
    dJointGroupID contactGroup = nullptr;
    int maxBodies = 0;
    int maxConstraints = 0;
    float gamma = 0.2f;
    int solver = kPhysSolverDirect;
    bool autoSleep = false;
    PhysSleepThresholds sleep;
    std::vector<PhysBody*> bodies;
    std::vector<PhysModel*> models;
    std::vector<PhysJoint*> joints;
    std::set<std::pair<const PhysModel*, const PhysModel*>> disabledPairs;
    int materialCount = 1;
    PhysMaterialPair pairs[kPhysMaxMaterials][kPhysMaxMaterials];
    int contactJoints = 0;
    bool reportedContactLimit = false;
    float stepDt = 0.05f;
    PhysStepStats stats;
    double callbackSeconds = 0.0;  // time inside the near callback, taken off the broad phase
    // Scratch of the pair tests and the triangle-list queries.
    PairWork pairWork;
    PhysMeshQuery meshQuery;
    // Scratch of the island forming, kept between steps so that a step allocates nothing.
    std::vector<int> islandParent;
    std::vector<char> islandAwake;
    std::vector<float> islandSteps;    // by island: its step length, -1 for none
    std::vector<float> stepLengths;    // the distinct step lengths, in island order
    std::vector<char> islandRestful;   // by island: 2 not yet known, else whether all rest
};

// A model without a body around the geom (kinds the public makers do not cover).
PhysModel* PhysModelCreateStatic(PhysWorld* world, dGeomID geom, int material, int kind);
// Collision: the pairs of the space and the triangle lists turned into contact joints.
void PhysCollide(PhysWorld* world);
// Joints that recompute their settings before each step.
void PhysPrepareJoints(PhysWorld* world);
// The rag-doll joints' stop settings for this step's length.
void PhysPrepareRagDollJoint(PhysJoint* joint, float dt, float gamma);
// Forgets every pair exclusion of the model.
void PhysForgetPairs(PhysWorld* world, const PhysModel* model);
// The solver's mesh colliders were freed (it closed): the next mesh made sizes their lists again.
void PhysMeshForgetSizedLists();
dReal PhysLimitValue(float value);
inline double PhysNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace plat
