// The physics layer: rigid bodies, collision models in one collision space, a material table whose
// pairs carry contact parameters and contact callbacks, and the joints the game's physics objects
// use. Shaped after the calls the dynamics code makes, one to one; ODE does the work behind it and
// no other code sees ODE.
//
// Units are the game's physics units: metres, kilograms, seconds, y up. Matrices are 4x4, row-major,
// row-vector convention: rows 0..2 are the body's axes in world space, row 3 the position.
// Quaternions are (w, x, y, z).
//
// Every value is checked before it reaches the solver (finite numbers, masses and radii above 0,
// unit quaternions, a valid inertia tensor); a refused value is reported and nothing changes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

struct PhysWorld;
struct PhysBody;
struct PhysModel;
struct PhysJoint;

struct PhysVec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct PhysQuat {
    float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
};

// Reports (refused values, solver messages) go to this hook; null restores stderr.
using PhysReportHook = void (*)(const char* line);
void PhysSetReportHook(PhysReportHook hook);

// Where the solver's own memory comes from. Must be set before the first PhysStart.
struct PhysAllocator {
    void* (*allocate)(size_t size);
    void* (*reallocate)(void* block, size_t oldSize, size_t newSize);
    void (*release)(void* block, size_t size);
};
void PhysSetAllocator(const PhysAllocator& allocator);

// The solver starts once per process (idempotent) and closes at exit.
void PhysStart();
void PhysClose();
// The solver's memory comes from the allocator above; blocks it gives back are kept for its next
// requests (its per-step arrays then take nothing new) until this hands them back to the
// allocator, as closing does.
void PhysReleaseKeptMemory();
bool PhysIsStarted();

// ---- World -----------------------------------------------------------------------------------

constexpr int kPhysSolverDirect = 0;
constexpr int kPhysSolverIterative = 1;

struct PhysSleepThresholds {
    float linearSpeed2 = 0.1f;   // squared m/s
    float angularSpeed2 = 0.1f;  // squared rad/s
    float linearAccel2 = 0.5f;   // squared m/s^2
    float angularAccel2 = 0.2f;  // squared rad/s^2
    float minAwakeTime = 0.2f;   // s
};

PhysWorld* PhysWorldCreate(int maxBodies, int maxConstraints);
void PhysWorldDestroy(PhysWorld* world);
void PhysWorldSetGravity(PhysWorld* world, const PhysVec3& gravity);
void PhysWorldSetEpsilon(PhysWorld* world, float epsilon);
void PhysWorldSetGamma(PhysWorld* world, float gamma);
float PhysWorldGetGamma(const PhysWorld* world);
void PhysWorldSetAutoSleep(PhysWorld* world, bool on, const PhysSleepThresholds& thresholds);
void PhysWorldSetSolver(PhysWorld* world, int solver);
int PhysWorldGetSolver(const PhysWorld* world);
// Updates the bounds of every unfrozen model, finds the contacts (running the material table's
// callbacks) and steps the bodies by dt, island by island within their maximum steps.
void PhysWorldStep(PhysWorld* world, float dt);
int PhysWorldBodyCount(const PhysWorld* world);
// What the last step spent, for the benchmarks: the solver's own collision tests (broad phase,
// pair tests and its tests against fixed meshes, without our callbacks), its world step, the
// triangle-list queries whole (generator, filters and mesh tests) and the mesh tests within them.
struct PhysStepStats {
    double collisionSeconds = 0.0;
    double solverSeconds = 0.0;
    double triangleQuerySeconds = 0.0;
    int triangleQueries = 0;
    double meshTestSeconds = 0.0;
    int meshTests = 0;
    int contactJoints = 0;
};
const PhysStepStats& PhysWorldGetStats(const PhysWorld* world);

// ---- Bodies ----------------------------------------------------------------------------------

PhysBody* PhysBodyCreate(PhysWorld* world);
void PhysBodyDestroy(PhysBody* body);
// The mass is clamped to 0.01..100, as is each principal moment of the inertia.
void PhysBodySetMass(PhysBody* body, float mass);
float PhysBodyGetMass(const PhysBody* body);
// A symmetric 3x3 tensor, row-major, off-diagonals included.
void PhysBodySetInertiaTensor(PhysBody* body, const float tensor[9]);
void PhysBodyGetInertiaTensor(const PhysBody* body, float tensor[9]);
// Damping per second: force -m*c*v and torque -c*I*w, applied before each step.
void PhysBodySetDamping(PhysBody* body, float linear, float angular);
void PhysBodySetPosition(PhysBody* body, const PhysVec3& position);
PhysVec3 PhysBodyGetPosition(const PhysBody* body);
void PhysBodySetQuaternion(PhysBody* body, const PhysQuat& q);
PhysQuat PhysBodyGetQuaternion(const PhysBody* body);
void PhysBodyGetTransform(const PhysBody* body, float matrix[16]);
void PhysBodySetTransform(PhysBody* body, const float matrix[16]);
void PhysBodySetLinearVelocity(PhysBody* body, const PhysVec3& v);
PhysVec3 PhysBodyGetLinearVelocity(const PhysBody* body);
void PhysBodySetAngularVelocity(PhysBody* body, const PhysVec3& w);
PhysVec3 PhysBodyGetAngularVelocity(const PhysBody* body);
void PhysBodyAddForce(PhysBody* body, const PhysVec3& force);
void PhysBodyAddForceAtPosition(PhysBody* body, const PhysVec3& force, const PhysVec3& worldPoint);
void PhysBodyAddTorque(PhysBody* body, const PhysVec3& torque);
// Impulses are accumulated and change the velocities at the start of the next step.
void PhysBodyAddImpulse(PhysBody* body, const PhysVec3& impulse);
void PhysBodyAddImpulseAtPosition(PhysBody* body, const PhysVec3& impulse, const PhysVec3& worldPoint);
// A fast-spinning body (a wheel) integrates its rotation about this body axis exactly.
void PhysBodySetFastSpinAxis(PhysBody* body, const PhysVec3& axis);
void PhysBodyEnable(PhysBody* body);
void PhysBodyDisable(PhysBody* body);
bool PhysBodyIsEnabled(const PhysBody* body);
// Seconds since the body was last enabled; 0 in the step it wakes.
float PhysBodyGetEnabledTime(const PhysBody* body);
// The longest step the body may take in the next world step (reset after the step).
void PhysBodySetMaximumStep(PhysBody* body, float maxStep);
// The contacts the last step gave the body.
int PhysBodyContactCount(const PhysBody* body);
void PhysBodySetUserData(PhysBody* body, void* user);
void* PhysBodyGetUserData(const PhysBody* body);

// ---- Collision models ------------------------------------------------------------------------

struct PhysModelPair {
    PhysModel* first;
    PhysModel* second;
};

// ---- Fixed triangle meshes -------------------------------------------------------------------

// A mesh of fixed triangles (metres, world space) whose search structure the solver builds once
// and keeps. Each triangle carries the data its contacts get (may be null) and is wound to agree
// with its normal when normals (3 floats a triangle) are given.
struct PhysMesh;
// Null (reported) when a count, an index or a value is unusable.
PhysMesh* PhysMeshCreate(const float* vertices, int vertexCount, const int* indices, int triangleCount,
                         const float* normals, void* const* triangleData);
void PhysMeshDestroy(PhysMesh* mesh);
int PhysMeshTriangleCount(const PhysMesh* mesh);
void* PhysMeshTriangleData(const PhysMesh* mesh, int triangle);

// One triangle-list query in progress: the list's generator hands it the meshes near the moving
// model, each with a filter that says which of their triangles the model may touch.
struct PhysMeshQuery;
// False leaves the triangle out of this query.
using PhysTriangleFilter = bool (*)(void* context, const PhysMesh* mesh, int triangle);
// Collides the query's model with the mesh's triangles the filter keeps (null keeps them all),
// at most the list's triangle limit over the whole query; the contacts carry the triangles' data.
void PhysMeshQueryCollide(PhysMeshQuery* query, const PhysMesh* mesh, PhysTriangleFilter filter, void* context);
// Hands the query the meshes near the sphere (centre, radius) for the pair (the list model is the
// pair's second).
using PhysTriangleGenerator = void (*)(const PhysModelPair& pair, const PhysVec3& centre, float radius,
                                       PhysMeshQuery* query);

PhysModel* PhysModelCreateSphere(PhysWorld* world, PhysBody* body, int material, float radius);
PhysModel* PhysModelCreateBox(PhysWorld* world, PhysBody* body, int material, const PhysVec3& size);
// A capsule whose straight part (full length) runs along the model's z axis.
PhysModel* PhysModelCreateCapsule(PhysWorld* world, PhysBody* body, int material, float radius, float length);
// A static list of triangles spanning -extent..+extent on each axis, whose meshes the generator
// hands over on demand, at most maxTriangles triangles a query.
PhysModel* PhysModelCreateTriangleList(PhysWorld* world, int material, float extent, int maxTriangles,
                                       PhysTriangleGenerator generator);
// A static model of a mesh in the space (the mesh must outlive the model).
PhysModel* PhysModelCreateMesh(PhysWorld* world, PhysMesh* mesh, int material);
void PhysModelDestroy(PhysModel* model);
void PhysModelSetBody(PhysModel* model, PhysBody* body);
PhysBody* PhysModelGetBody(const PhysModel* model);
// The model's fixed offset in its body's frame (4x4 as above).
void PhysModelSetRelativeTransform(PhysModel* model, const float matrix[16]);
// The world transform of a model without a body.
void PhysModelSetStaticTransform(PhysModel* model, const float matrix[16]);
void PhysModelGetTransform(const PhysModel* model, float matrix[16]);
void PhysModelSetBoxSize(PhysModel* model, const PhysVec3& size);
void PhysModelSetUserData(PhysModel* model, void* user);
void* PhysModelGetUserData(const PhysModel* model);
int PhysModelGetMaterial(const PhysModel* model);

void PhysSpaceInsert(PhysModel* model);
// Taking a model out of the space also forgets every pair exclusion it had.
void PhysSpaceRemove(PhysModel* model);
bool PhysSpaceContains(const PhysModel* model);
void PhysSpaceUpdateModel(PhysModel* model);
// A frozen model's bounds are no longer updated each step.
void PhysSpaceFreeze(PhysModel* model);
void PhysSpaceDisablePair(PhysModel* a, PhysModel* b);
void PhysSpaceEnablePair(PhysModel* a, PhysModel* b);
bool PhysSpaceIsPairDisabled(const PhysModel* a, const PhysModel* b);

// ---- Materials and contacts ------------------------------------------------------------------

constexpr int kPhysMaxMaterials = 18;

// Contact type: 0 frictionless, 1 friction along the primary direction only, 2 and 3 both.
// Frictions are force limits (the largest float is unlimited). Negative values count as 0.
struct PhysContactParams {
    int type = 0;
    float friction1 = 0.0f;
    float friction2 = 0.0f;
    float restitution = 0.0f;
    float softness = 0.0f;
    float slip1 = 0.0f;
    float slip2 = 0.0f;
    float surfaceVelocity1 = 0.0f;
    float surfaceVelocity2 = 0.0f;
};

struct PhysContact {
    PhysVec3 position;
    PhysVec3 normal;  // pushes the pair's first model out of the second
    float penetration = 0.0f;
    PhysContactParams params;
    bool hasPrimaryDirection = false;
    PhysVec3 primaryDirection;
    void* elementData = nullptr;  // the triangle's data for contacts with a triangle list
    // Its place among the pair's generated contacts, and the first of them as generated (the
    // per-contact callbacks' duplicate filters compare with it).
    int index = 0;
    const PhysContact* first = nullptr;
};

// What the per-pair callback sees: every generated contact, and the group of contacts kept by the
// per-contact callbacks (which it may still edit).
struct PhysPairResult {
    PhysModelPair pair;
    PhysBody* body1;
    PhysBody* body2;
    bool touch;  // contacts were generated this step
    const PhysContact* generated;
    int generatedCount;
    PhysContact* kept;
    int keptCount;
};

// Per contact: 0 drops the contact. Per pair: 0 drops the whole group.
using PhysContactCallback = int (*)(const PhysModelPair& pair, PhysContact& contact);
using PhysPairCallback = int (*)(PhysPairResult& result);

// A new material number (1..17; 0 is the default material), or -1 when the table is full.
int PhysMaterialNew(PhysWorld* world);
int PhysMaterialCount(const PhysWorld* world);
void PhysMaterialSetPairParams(PhysWorld* world, int a, int b, const PhysContactParams& params);
PhysContactParams PhysMaterialGetPairParams(const PhysWorld* world, int a, int b);
void PhysMaterialSetContactCallback(PhysWorld* world, int a, int b, PhysContactCallback callback);
void PhysMaterialSetPairCallback(PhysWorld* world, int a, int b, PhysPairCallback callback);
bool PhysMaterialHasPairCallback(const PhysWorld* world, int a, int b);
void PhysMaterialClearCallbacks(PhysWorld* world, int a, int b);

constexpr int kPhysMaxContactsPerPair = 10;

// The first model hit by the segment from a to b (triangle lists are not searched); false when
// none. The distance is from a, in metres.
struct PhysSegmentHit {
    PhysModel* model = nullptr;
    PhysVec3 position;
    PhysVec3 normal;
    float distance = 0.0f;
};
bool PhysSpaceLineSegment(PhysWorld* world, const PhysVec3& a, const PhysVec3& b, PhysSegmentHit& hit);

// ---- Joints ----------------------------------------------------------------------------------

// Keeps the body's axis (body frame) within halfAngle radians of the world cone axis.
PhysJoint* PhysConeLimitCreate(PhysWorld* world, PhysBody* body, const PhysVec3& coneAxis,
                               const PhysVec3& bodyAxis, float halfAngle);
void PhysConeLimitSetHalfAngle(PhysJoint* joint, float halfAngle);

// A wheel on a chassis: the steering axis (world space, through the anchor) turns with the chassis,
// the axle with the wheel. Suspension runs along the steering axis.
PhysJoint* PhysCarWheelCreate(PhysWorld* world, PhysBody* chassis, PhysBody* wheel, const PhysVec3& anchor,
                              const PhysVec3& steeringAxis, const PhysVec3& axle);
// Locked: the steering stops both at 0.
void PhysCarWheelSetSteeringLock(PhysJoint* joint, bool locked);
// Steering angles and speeds turn the wheel about the steering axis by the right-hand rule.
void PhysCarWheelSetSteeringMotor(PhysJoint* joint, float velocity, float maxForce);
void PhysCarWheelSetHingeMotor(PhysJoint* joint, float velocity, float maxForce);
// Spring stiffness and damping (N/m, N s/m), turned into the joint's softness before each step.
void PhysCarWheelSetSuspension(PhysJoint* joint, float stiffness, float damping);
// Travel below and above the anchor along the steering axis (low <= 0 <= high), and the softness
// of the stop that holds the wheel within them.
void PhysCarWheelSetLimits(PhysJoint* joint, float low, float high, float softness);
// Where the spring rests: the wheel's offset from the anchor along the steering axis at which the
// suspension pushes neither way (0 until set). The travel and its limits still count from the
// anchor.
void PhysCarWheelSetReference(PhysJoint* joint, float reference);
// What the suspension was last given (the vehicles' tests read it back).
struct PhysSuspension {
    float stiffness = 0.0f;
    float damping = 0.0f;
    float low = 0.0f;
    float high = 0.0f;
    float limitSoftness = 0.0f;
    float reference = 0.0f;
};
PhysSuspension PhysCarWheelGetSuspension(const PhysJoint* joint);
float PhysCarWheelGetSteeringAngle(const PhysJoint* joint);
float PhysCarWheelGetHingeRate(const PhysJoint* joint);
PhysVec3 PhysCarWheelGetHingeAxis(const PhysJoint* joint);
// The wheel's offset from the anchor along the steering axis.
float PhysCarWheelGetTravel(const PhysJoint* joint);
// ---- Rag-doll joints ----
// A ball joint whose rotations about (first axis, fixed to the child; the middle axis; second
// axis, fixed to the parent) stay within soft stops. Anchor and axes in world space at build.
PhysJoint* PhysLimitedBallCreate(PhysWorld* world, PhysBody* child, PhysBody* parent);
// Positive and negative stops in radians (the middle rotation is held within a quarter turn);
// stiffness and damping make the stops soft.
void PhysLimitedBallSetLimits(PhysJoint* joint, const float positive[3], const float negative[3], float stiffness,
                              float damping);
// A hinge whose angle is 0 where it was attached.
PhysJoint* PhysLimitedHingeCreate(PhysWorld* world, PhysBody* child, PhysBody* parent);
// Stops in radians from the attachment angle; a stiffness of 0 makes that stop rigid.
void PhysLimitedHingeSetLimits(PhysJoint* joint, float low, float high, float lowStiffness, float lowDamping,
                               float highStiffness, float highDamping);
float PhysLimitedHingeGetAngle(const PhysJoint* joint);
// The Euler angles of a limited ball joint's rotation (radians).
PhysVec3 PhysLimitedBallGetAngles(const PhysJoint* joint);
void PhysJointSetAnchor(PhysJoint* joint, const PhysVec3& anchor);
// Ball: the two axes; hinge: the first is the hinge axis.
void PhysJointSetAxes(PhysJoint* joint, const PhysVec3& first, const PhysVec3& second);
// Drops the joint's internal state and makes it again with the same kind, bodies and settings.
void PhysJointReset(PhysJoint* joint);
// Clears the body's force and torque accumulators and its pending impulses.
void PhysBodyClearForces(PhysBody* body);

void PhysJointEnable(PhysJoint* joint);
void PhysJointDisable(PhysJoint* joint);
bool PhysJointIsEnabled(const PhysJoint* joint);
void PhysJointDestroy(PhysJoint* joint);

}  // namespace plat
