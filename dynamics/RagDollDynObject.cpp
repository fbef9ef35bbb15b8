/*
 * Simulates a limp body as jointed spheres and capsules in the physics world. CreateBodies makes
 * the bodies and joints disabled, SetUpBodies then gives them inertia, shapes, joint limits and
 * contact handlers, and SetJointFrames places the joints from bodies that already stand in their
 * pose. Each Update adds a fading extra pull, sweeps the fast parts against the environment and
 * writes the pose back. The contact callbacks get from a physics model to its doll through the
 * body's user data and report through the doll's flags and contact count. Physics lengths are
 * metres and game lengths centimetres, hence the factors 0.01 and 100.
 */
#include "dynamics/RagDollDynObject.h"

#include <cmath>
#include <numbers>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/HalfTrackDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "media/anim/AnimInstance.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

namespace ragdoll_object {

// Indexed by body, like the inertia, damping and radius tables below, so a change in body order
// must be made in all of them. The masses add up to about 11.87. ExtraGravityForce divides by
// them, so changing one also changes how hard that body is pulled down.
constexpr float kMasses[kRagDollBodyCount] = {3.252395f, 1.735161f, 1.049644f, 1.735161f, 1.049644f, 0.352462f,
                                              0.903274f, 0.557927f, 0.33972f, 0.557927f, 0.33972f};
// Inertia tensors (rows); a zero first entry stands for the box of the mass with sides 1, 1, 1.
constexpr float kInertia[kRagDollBodyCount][9] = {
    {0},
    {0.182483f, 0, 0, 0, 1.483472f, 0, 0, 0, 1.483472f},
    {0},
    {0.183095f, 0, 0, 0, 1.487037f, 0, 0, 0, 1.487038f},
    {0},
    {1.598206f, 0.000757f, 0.000004f, 0.000757f, 2.553734f, 0, 0.000004f, 0, 2.415106f},
    {0.153545f, 0.007416f, 0, 0.007416f, 0.194099f, 0, 0, 0, 0.196571f},
    {0.02799f, 0, 0, 0, 0.217382f, 0, 0, 0, 0.217382f},
    {0},
    {0.031403f, 0, 0, 0, 0.234161f, 0, 0, 0, 0.234161f},
    {0},
};
// One value per body, given to PhysBodySetDamping for both of its damping arguments.
constexpr float kDamping[kRagDollBodyCount] = {0.0f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.9f, 0.1f, 0.1f, 0.1f, 0.1f};
// Sphere radii of the pelvis, spine and head; capsule radii of the limbs (metres).
constexpr float kRadii[kRagDollBodyCount] = {0.12f, 0.1f, 0.07f, 0.1f, 0.07f, 0.1f, 0.1f, 0.07f, 0.07f, 0.07f, 0.07f};

// Joints: child and parent bodies, ball (1) or hinge (0).
struct JointRow {
    // Must index a body that is already made: CreateBodies looks both ends up in m_bodies when it
    // makes the joint.
    int child;
    int parent;
    int ball;
};
// The rows tie bodies 0 to 10 into one tree without loops; {2, 1, 0}, for example, hangs body 2 on
// body 1 by a hinge. The row number is the joint's index in m_joints, in the limit arrays of
// SetUpBodies and in the JOINT_ names, so rows can't be reordered alone. In {5, 7, 1} and {5, 9,
// 1} body 5 stands as the child.
constexpr JointRow kJoints[CRagDollDynObject::kJointCount] = {
    {1, 0, 1}, {3, 0, 1}, {2, 1, 0}, {4, 3, 0}, {5, 0, 1}, {6, 5, 1}, {5, 7, 1}, {5, 9, 1}, {8, 7, 0}, {10, 9, 0},
};
constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;
// Ball joints' positive and negative angle sets (radians), in joint order (hinges unused).
constexpr float kHipPositive[3] = {50 * kDegrees, 25 * kDegrees, 70 * kDegrees};
constexpr float kHipNegative[3] = {40 * kDegrees, 23 * kDegrees, 65 * kDegrees};
// 0.197044 radians is about 11.3 degrees, so the second and third angles are much tighter in this
// set than the 45 degrees of the negative one.
constexpr float kSpinePositive[3] = {45 * kDegrees, 0.197044f, 0.197044f};
constexpr float kSpineNegative[3] = {45 * kDegrees, 45 * kDegrees, 45 * kDegrees};
constexpr float kNeckAngles[3] = {45 * kDegrees, 45 * kDegrees, 45 * kDegrees};
constexpr float kShoulderPositive[3] = {35 * kDegrees, 85 * kDegrees, 85 * kDegrees};
constexpr float kShoulderNegative[3] = {20 * kDegrees, 82 * kDegrees, 82 * kDegrees};
constexpr float kBallStiffness = 1000.0f;
constexpr float kBallDamping = 1.0f;
constexpr float kKneeLow = 5 * kDegrees;
constexpr float kKneeHigh = 85 * kDegrees;
constexpr float kKneeStiffness = 800.0f;
constexpr float kKneeDamping = 1.0f;
constexpr float kElbowHigh = 120 * kDegrees;
// Compared with a squared speed in metres per second, so sweeping starts at about 2.83 m/s.
constexpr float kSweepSpeed2 = 8.0f;
// A sweep that is blocked at once still leaves a tenth of the step, so the step never shrinks to
// zero.
constexpr float kLeastShare = 0.1f;
// Shares from here up count as an unhindered move and leave the step alone.
constexpr float kNoLimitShare = 0.9f;
constexpr float kKeptShare = 0.25f;
constexpr uint32_t kSweepNoSlide = 0x4;

constexpr float kExtraGravity = -17.1675f;
constexpr float kStrongExtraGravity = -24.525f;
constexpr uint32_t kFullGravityMs = 2000;
constexpr uint32_t kGravityEaseMs = 1000;
constexpr uint32_t kSeparationIntervalMs = 500;
// Squared, in metres per second: a body moving at up to 1 m/s still counts as resting.
constexpr float kRestSpeed2 = 1.0f;
// The cosine of 45 degrees: a contact direction steeper than that counts as standing on the
// vehicle, a flatter one as touching its side.
constexpr float kRoofNormalY = 0.7071f;
// A side contact pushes the rag-doll away from the vehicle, 100 newtons a metre of penetration.
constexpr float kVehiclePush = 100.0f;

// Changes the type only. Lengths and velocities must be scaled to metres before they come here,
// while forces are passed as they are.
plat::PhysVec3 Kit(const FVEC3& v) { return plat::PhysVec3{v.x, v.y, v.z}; }

plat::PhysContactParams Params(float friction) {
    plat::PhysContactParams params;
    params.type = 2;
    params.friction1 = friction;
    params.friction2 = friction;
    params.softness = 0.001f;
    params.restitution = 0.3f;
    return params;
}

}  // namespace ragdoll_object

// Feeds the capsule shapes in SetUpBodies, so the four lengths must be set before that runs. The 0
// for other bodies goes unused there, because IsSphereBody sends them to CreateSphere.
float CRagDollDynObject::GetLimbLength(int body) const {
    const CRagDollDynObject& doll = *this;
    switch (body) {
        case CRagDollDynObject::BODY_L_THIGH:
        case CRagDollDynObject::BODY_R_THIGH:
            return doll.thighLength;
        case CRagDollDynObject::BODY_L_CALF:
        case CRagDollDynObject::BODY_R_CALF:
            return doll.calfLength;
        case CRagDollDynObject::BODY_L_UPPERARM:
        case CRagDollDynObject::BODY_R_UPPERARM:
            return doll.upperArmLength;
        case CRagDollDynObject::BODY_L_FOREARM:
        case CRagDollDynObject::BODY_R_FOREARM:
            return doll.forearmLength;
        default:
            return 0.0f;
    }
}

namespace ragdoll_object {

// Must agree with GetLimbLength: a body that is neither listed here nor given a length there would
// become a capsule of length 0.
bool IsSphereBody(int body) {
    return body == CRagDollDynObject::BODY_PELVIS || body == CRagDollDynObject::BODY_SPINE ||
           body == CRagDollDynObject::BODY_HEAD;
}

}  // namespace ragdoll_object

// Shared by all rag-dolls. A negative value means there is no material, and SetUpBodies then
// refuses to go on.
int CRagDollDynObject::s_material = -1;
uint32_t CRagDollDynObject::s_materialGeneration = 0;

CRagDollDynObject::CRagDollDynObject() {
    // FromModel checks this tag before it casts a CDynObject down to a rag-doll, so the two
    // strings must stay the same.
    SetTag("RAGD");
    m_nodeMask.Allocate(64 / 8);
    s_material = -1;
    for (int i = 0; i < kRagDollBodyCount; ++i) {
        // These pointers lead into this very object, so a bytewise copy of a rag-doll would still
        // point at the models and owners of the first.
        m_modelPointers[i] = &m_models[i];
        m_ownerPointers[i] = &m_owners[i];
    }
}

CRagDollDynObject::~CRagDollDynObject() {
    // Bodies and joints belong to the world they were made in. If that world is gone or has been
    // replaced, the generations differ and the handles are only dropped, since destroying them
    // would touch memory that went with the old world.
    const bool worldAlive =
        CDynamicsManager::CurrentWorld() != nullptr && m_bodyGeneration == CDynamicsManager::WorldGeneration();
    // Joints go before the bodies they link, so no joint is left holding a destroyed body.
    for (plat::PhysJoint*& joint : m_joints) {
        if (joint != nullptr && worldAlive) {
            plat::PhysJointDestroy(joint);
        }
        joint = nullptr;
    }
    for (int i = 0; i < kRagDollBodyCount; ++i) {
        m_models[i].Release();
        if (m_bodies[i] != nullptr && worldAlive) {
            // Cleared first, so nothing that still reaches the body can find its way back to this
            // object; FromModel takes null user data as no rag-doll.
            plat::PhysBodySetUserData(m_bodies[i], nullptr);
            plat::PhysBodyDestroy(m_bodies[i]);
        }
        m_bodies[i] = nullptr;
    }
}

int CRagDollDynObject::CreateMaterial() {
    return CDynamicsManager::KindMaterial(s_material, s_materialGeneration);
}

// May be called again: bodies and joints that exist are kept and only the gaps are filled, though
// every body gets its mass and user data anew and is disabled again. Without a world nothing is
// changed.
void CRagDollDynObject::CreateBodies() {
    plat::PhysWorld* world = CDynamicsManager::CurrentWorld();
    if (world == nullptr) {
        DebugMessage("rag-doll bodies not made: there is no physics world");
        return;
    }
    // Remembered for the destructor, which compares it with the generation of the world alive at
    // that time.
    m_bodyGeneration = CDynamicsManager::WorldGeneration();
    for (int i = 0; i < kRagDollBodyCount; ++i) {
        if (m_bodies[i] == nullptr) {
            m_bodies[i] = plat::PhysBodyCreate(world);
        }
        if (m_bodies[i] == nullptr) {
            continue;
        }
        plat::PhysBodySetMass(m_bodies[i], ragdoll_object::kMasses[i]);
        // The cast matters: the callbacks turn this void pointer back into a CDynObject, so it has
        // to be stored as exactly that type. A plain this could hold another address if the class
        // has several bases.
        plat::PhysBodySetUserData(m_bodies[i], static_cast<CDynObject*>(this));
        // Idle in the pool until a soldier takes it over.
        plat::PhysBodyDisable(m_bodies[i]);
        m_owners[i].body = m_bodies[i];
    }
    // Runs after the body loop because each joint takes its two bodies when it is made.
    for (int j = 0; j < kJointCount; ++j) {
        const ragdoll_object::JointRow& row = ragdoll_object::kJoints[j];
        if (m_joints[j] != nullptr) {
            continue;
        }
        m_joints[j] = row.ball != 0 ? plat::PhysLimitedBallCreate(world, m_bodies[row.child], m_bodies[row.parent])
                                     : plat::PhysLimitedHingeCreate(world, m_bodies[row.child], m_bodies[row.parent]);
        if (m_joints[j] != nullptr) {
            plat::PhysJointDisable(m_joints[j]);
        }
    }
}

// Needs the bodies and joints of CreateBodies and the limb lengths. Missing bodies or joints are
// skipped, so a partly made rag-doll still gets the rest set up.
void CRagDollDynObject::SetUpBodies() {
    plat::PhysWorld* world = CDynamicsManager::CurrentWorld();
    const int material = CreateMaterial();
    if (world == nullptr || material < 0) {
        DebugMessage("rag-doll not set up: there is no physics world or no material for it");
        return;
    }
    // Friction is 20 against the world but 5 between rag-dolls, so bodies slide over each other
    // more easily than over the ground.
    plat::PhysMaterialSetPairParams(world, material, CDynamicsManager::kWorldMaterial, ragdoll_object::Params(20.0f));
    plat::PhysMaterialSetPairParams(world, material, material, ragdoll_object::Params(5.0f));
    plat::PhysMaterialSetContactCallback(world, material, CDynamicsManager::kWorldMaterial,
                                         &CRagDollDynObject::RagDollWorldContact);
    InstallVehicleContacts(world, material);
    for (int i = 0; i < kRagDollBodyCount; ++i) {
        plat::PhysBody* body = m_bodies[i];
        if (body == nullptr) {
            continue;
        }
        const float mass = plat::PhysBodyGetMass(body);
        float tensor[9];
        // A cube of side 1 has the inertia m / 12 * (1 + 1) = m / 6 about each axis. For the first
        // body this gives 3.252395 / 6, about 0.542. The mass is read back from the body, so
        // CreateBodies must have set it.
        if (ragdoll_object::kInertia[i][0] == 0.0f) {
            const float box[9] = {mass / 6.0f, 0, 0, 0, mass / 6.0f, 0, 0, 0, mass / 6.0f};
            std::copy(box, box + 9, tensor);
        } else {
            std::copy(ragdoll_object::kInertia[i], ragdoll_object::kInertia[i] + 9, tensor);
        }
        plat::PhysBodySetInertiaTensor(body, tensor);
        plat::PhysBodySetDamping(body, ragdoll_object::kDamping[i], ragdoll_object::kDamping[i]);
        if (ragdoll_object::IsSphereBody(i)) {
            m_models[i].CreateSphere(body, material, ragdoll_object::kRadii[i]);
        } else {
            m_models[i].CreateCapsule(body, material, ragdoll_object::kRadii[i], GetLimbLength(i));
        }
        m_owners[i].body = body;
        // Ties the shape to its owner record, whose body was filled in just before.
        m_models[i].SetUserData(&m_owners[i]);
    }
    using namespace ragdoll_object;
    // In the order of kJoints. The null entries are the hinges, which never read these arrays
    // because the ball test below comes first.
    const float* positive[kJointCount] = {kHipPositive, kHipPositive, nullptr, nullptr, kSpinePositive, kNeckAngles,
                                          kShoulderPositive, kShoulderPositive, nullptr, nullptr};
    const float* negative[kJointCount] = {kHipNegative, kHipNegative, nullptr, nullptr, kSpineNegative, kNeckAngles,
                                          kShoulderNegative, kShoulderNegative, nullptr, nullptr};
    for (int j = 0; j < kJointCount; ++j) {
        if (m_joints[j] == nullptr) {
            continue;
        }
        if (kJoints[j].ball != 0) {
            plat::PhysLimitedBallSetLimits(m_joints[j], positive[j], negative[j], kBallStiffness, kBallDamping);
        } else if (j == JOINT_L_KNEE || j == JOINT_R_KNEE) {
            // The knee stops at 5 degrees and not at 0, so the leg never locks quite straight, and
            // its limits have a stiffness of 800. The elbows below run from 0 to 120 degrees with
            // zeros for stiffness and damping.
            plat::PhysLimitedHingeSetLimits(m_joints[j], kKneeLow, kKneeHigh, 0.0f, 0.0f, kKneeStiffness, kKneeDamping);
        } else {
            plat::PhysLimitedHingeSetLimits(m_joints[j], 0.0f, kElbowHigh, 0.0f, 0.0f, 0.0f, 0.0f);
        }
    }
}

// Gives all vehicle materials the same callback. It sets no friction or softness for these pairs,
// as RagDollVehicleContact returns 0 for every contact and does the pushing itself.
void CRagDollDynObject::InstallVehicleContacts(plat::PhysWorld* world, int material) {
    // The vehicle kinds' materials; a kind with no material in this world gives -1 and is skipped.
    const int vehicles[] = {
        CWheeledDynObject::ChassisMaterial(),  CWheeledDynObject::WheelMaterial(),
        CTankDynObject::HullMaterial(),        CTankDynObject::WheelMaterial(),
        CHalfTrackDynObject::HullMaterial(),   CHalfTrackDynObject::TrackWheelMaterial(),
        CHalfTrackDynObject::SteeredWheelMaterial(), CTrainDynObject::HullMaterial(),
        CTrainDynObject::WheelMaterial(),      CBikeDynObject::ChassisMaterial(),
        CBikeDynObject::WheelMaterial(),
    };
    for (int vehicle : vehicles) {
        if (vehicle < 0) {
            continue;
        }
        plat::PhysMaterialSetContactCallback(world, material, vehicle, &CRagDollDynObject::RagDollVehicleContact);
    }
}

// Call it once the bodies stand in their pose: the axes are read from their current transforms.
// The bone rows are used as anchors unscaled and so must be in metres, while the spine's anchor
// comes from m_positions and is scaled from centimetres.
void CRagDollDynObject::SetJointFrames(const FVEC3 bones[kRagDollRowCount]) {
    // Rows 0 to 2 of the transform are the body's axes in world space. The body must exist, which
    // set checks before calling this.
    auto axis = [&](int body, int row) {
        float m[16];
        plat::PhysBodyGetTransform(m_bodies[body], m);
        return plat::PhysVec3{m[row * 4], m[row * 4 + 1], m[row * 4 + 2]};
    };
    auto set = [&](int joint, const FVEC3& anchor, int axesBody) {
        if (m_joints[joint] == nullptr || m_bodies[axesBody] == nullptr) {
            return;
        }
        plat::PhysJointSetAnchor(m_joints[joint], KitVec(anchor));
        if (ragdoll_object::kJoints[joint].ball != 0) {
            plat::PhysJointSetAxes(m_joints[joint], axis(axesBody, 0), axis(axesBody, 1));
        } else {
            // A hinge turns about one axis only, the second axis of the thigh or upper arm, so the
            // same vector fills both arguments.
            plat::PhysJointSetAxes(m_joints[joint], axis(axesBody, 1), axis(axesBody, 1));
        }
    };
    // Bone table rows of the anchors.
    set(JOINT_L_HIP, bones[1], BODY_L_THIGH);
    set(JOINT_R_HIP, bones[4], BODY_R_THIGH);
    set(JOINT_SPINE, Vec3Scale(m_positions[BODY_SPINE], 0.01f), BODY_SPINE);
    set(JOINT_NECK, bones[8], BODY_HEAD);
    set(JOINT_L_SHOULDER, bones[10], BODY_L_UPPERARM);
    set(JOINT_R_SHOULDER, bones[13], BODY_R_UPPERARM);
    set(JOINT_L_KNEE, bones[2], BODY_L_THIGH);
    set(JOINT_R_KNEE, bones[5], BODY_R_THIGH);
    set(JOINT_L_ELBOW, bones[11], BODY_L_UPPERARM);
    set(JOINT_R_ELBOW, bones[14], BODY_R_UPPERARM);
}

// The result has the given speed only when direction is a unit vector; it isn't normalised here.
void CRagDollDynObject::SetVelocity(const FVEC3& direction, float speed) {
    SetLinearVelocity(Vec3Scale(direction, speed));
}

// Takes centimetres per second: 500 becomes 5 m/s. All bodies get the same velocity, so the doll
// starts off moving as one piece without straining its joints.
void CRagDollDynObject::SetLinearVelocity(const FVEC3& velocity) {
    const plat::PhysVec3 v = ragdoll_object::Kit(Vec3Scale(velocity, 0.01f));
    for (plat::PhysBody* body : m_bodies) {
        if (body != nullptr) {
            plat::PhysBodySetLinearVelocity(body, v);
        }
    }
}

// Each body gets the whole force, not a share of it, so the light ones gain more speed than the
// heavy ones. Forces aren't scaled as velocities are.
void CRagDollDynObject::AddForceToAll(const FVEC3& force) {
    for (plat::PhysBody* body : m_bodies) {
        if (body != nullptr) {
            plat::PhysBodyAddForce(body, ragdoll_object::Kit(force));
        }
    }
}

void CRagDollDynObject::AddForce(const FVEC3& force) {
    if (m_bodies[BODY_HEAD] != nullptr) {
        plat::PhysBodyAddForce(m_bodies[BODY_HEAD], ragdoll_object::Kit(force));
    }
}

// The point is in game centimetres, the force in physics units. The body whose position is closest
// takes the force at the point itself, so an off-centre push also turns it. On a tie the lower
// index wins, and without bodies nothing happens.
void CRagDollDynObject::AddForceAtPoint(const FVEC3& point, const FVEC3& force) {
    const FVEC3 at = Vec3Scale(point, 0.01f);
    int nearest = -1;
    float best = 0.0f;
    for (int i = 0; i < kRagDollBodyCount; ++i) {
        if (m_bodies[i] == nullptr) {
            continue;
        }
        const plat::PhysVec3 p = plat::PhysBodyGetPosition(m_bodies[i]);
        const float d2 = Vec3LengthSq(Vec3Sub(FVEC3{p.x, p.y, p.z}, at));
        if (nearest < 0 || d2 < best) {
            nearest = i;
            best = d2;
        }
    }
    if (nearest >= 0) {
        plat::PhysBodyAddForceAtPosition(m_bodies[nearest], ragdoll_object::Kit(force), ragdoll_object::Kit(at));
    }
}

// Looks at linear speed only, so a body spinning on the spot counts as resting. One body above the
// limit is enough for 0; a rag-doll without bodies gives 1.
int CRagDollDynObject::IsAtRest() const {
    for (plat::PhysBody* body : m_bodies) {
        if (body == nullptr) {
            continue;
        }
        const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(body);
        if (v.x * v.x + v.y * v.y + v.z * v.z > ragdoll_object::kRestSpeed2) {
            return 0;
        }
    }
    return 1;
}

int CRagDollDynObject::IsRootAxisDown() const {
    if (m_bodies[BODY_PELVIS] == nullptr) {
        return 0;
    }
    float m[16];
    plat::PhysBodyGetTransform(m_bodies[BODY_PELVIS], m);
    return m[9] <= 0.0f ? 1 : 0;  // world y of the third axis
}

int CRagDollDynObject::IsFaceDown() const {
    if (m_bodies[BODY_PELVIS] == nullptr) {
        return 0;
    }
    float m[16];
    plat::PhysBodyGetTransform(m_bodies[BODY_PELVIS], m);
    return m[1] < 0.0f ? 1 : 0;  // world y of the first axis
}

// Writes x and z in centimetres and leaves y as the caller had it. Without a pelvis out isn't
// touched at all, so the caller should fill it beforehand.
void CRagDollDynObject::GetRootPositionXZ(FVEC3& out) const {
    if (m_bodies[BODY_PELVIS] == nullptr) {
        return;
    }
    const plat::PhysVec3 p = plat::PhysBodyGetPosition(m_bodies[BODY_PELVIS]);
    out.x = p.x * 100.0f;
    out.z = p.z * 100.0f;
}

// Heading 0 points along -z. For x = 1, z = 0 the angle is 90 - 180 = -90, which becomes 270; for
// x = 0, z = 1 it is -180, which becomes 180. The vector's length doesn't matter, and a zero
// vector gives 0.
float CRagDollDynObject::HeadingOf(float x, float z) {
    if (x == 0.0f && z == 0.0f) {
        return 0.0f;
    }
    // atan2 covers all four quadrants (and z = 0) in one; the result is taken into [0, 360).
    float heading = (std::atan2(x, z) - std::numbers::pi_v<float>) * 180.0f / std::numbers::pi_v<float>;
    while (heading < 0.0f) {
        heading += 360.0f;
    }
    // The angle above is never positive, but a tiny negative one plus 360 can round to exactly 360
    // in a float. This takes it back to 0 and keeps the range half open.
    while (heading >= 360.0f) {
        heading -= 360.0f;
    }
    return heading;
}

float CRagDollDynObject::GetHeading() const {
    if (m_bodies[BODY_PELVIS] == nullptr) {
        return 0.0f;
    }
    float m[16];
    plat::PhysBodyGetTransform(m_bodies[BODY_PELVIS], m);
    // The second axis, unless it stands nearly upright: then the third axis reversed.
    if (std::fabs(m[5]) >= 0.8f) {
        return HeadingOf(-m[8], -m[10]);
    }
    return HeadingOf(m[4], m[6]);
}

// Full for the first 2000 ms, then half a cosine wave down to 0 at 3000 ms, so the pull fades
// without a jump. At 2500 ms t is 0.5, the cosine 0 and the share 0.5.
float CRagDollDynObject::ExtraGravityShare(uint32_t elapsedMs) {
    if (elapsedMs < ragdoll_object::kFullGravityMs) {
        return 1.0f;
    }
    if (elapsedMs < ragdoll_object::kFullGravityMs + ragdoll_object::kGravityEaseMs) {
        const float t = static_cast<float>(elapsedMs - ragdoll_object::kFullGravityMs) * 0.001f;
        return (std::cos(t * std::numbers::pi_v<float>) + 1.0f) * 0.5f;
    }
    return 0.0f;
}

float CRagDollDynObject::ExtraGravityForce(float mass) const {
    const float k = (m_flags & kFlagStrongGravity) != 0 ? ragdoll_object::kStrongExtraGravity
                                                         : ragdoll_object::kExtraGravity;
    // Divided by the mass, not multiplied: the lightest bodies are pulled hardest.
    return k / mass * ExtraGravityShare(GameMilliseconds() - m_startTime);
}

void CRagDollDynObject::Update(float dt) {
    // Cleared even when the rag-doll is inactive, so the count covers just the world contacts that
    // RagDollWorldContact adds after this point.
    m_contactCount = 0;
    if ((m_flags & kFlagActive) == 0) {
        return;
    }
    // A one-time request: once all models are excluded the pointer is dropped, so the object it
    // names is needed only until the next active Update.
    if (m_pendingExclusion != nullptr) {
        for (CDynCollisionModel& model : m_models) {
            m_pendingExclusion->IgnoreCollisionWith(&model);
        }
        m_pendingExclusion = nullptr;
    }
    for (plat::PhysBody* body : m_bodies) {
        if (body == nullptr) {
            continue;
        }
        const float force = ExtraGravityForce(plat::PhysBodyGetMass(body));
        if (force != 0.0f) {
            plat::PhysBodyAddForce(body, plat::PhysVec3{0.0f, force, 0.0f});
        }
    }
    // A resting rag-doll skips the sweeps and the separation, but its pose is still written back
    // below.
    if (IsAtRest() == 0) {
        // The returned step isn't used here; the call acts through the maximum step it sets on the
        // swept bodies and through kFlagStepLimited.
        LimitTimeStep(dt);
        const uint32_t now = GameMilliseconds();
        if (now - m_lastSeparation > ragdoll_object::kSeparationIntervalMs) {
            m_lastSeparation = now;
            if (g_pDynamicsManager != nullptr) {
                g_pDynamicsManager->SeparateRagDolls(this);
            }
        }
    }
    WriteBackPose();
}

// Sweeps the head and calves along this step's motion and shortens the step when something is in
// the way. With dt 0.02 and a speed of 10 m/s the motion is 20 cm; if the sphere stops after 10 cm
// the share is 0.5, and the body's maximum step and the result are both 0.01.
float CRagDollDynObject::LimitTimeStep(float dt) {
    using namespace ragdoll_object;
    if ((m_flags & kFlagActive) == 0) {
        m_flags &= ~kFlagStepLimited;
        return dt;
    }
    CEnvInstance* root = m_instance != nullptr ? m_instance->GetRoot() : nullptr;
    // The environment's mask is shared, so it is swapped for the rag-doll's own during the sweeps
    // and put back before either return that follows.
    const uint32_t savedMask = g_pEnvironment != nullptr ? g_pEnvironment->GetCollisionMask() : 0;
    if (g_pEnvironment != nullptr) {
        g_pEnvironment->SetCollisionMask(m_collisionMask);
    }
    float best = 1.0f;
    const int swept[3] = {BODY_HEAD, BODY_L_CALF, BODY_R_CALF};
    for (int body : swept) {
        if (m_bodies[body] == nullptr || g_pEnvironment == nullptr || root == nullptr) {
            continue;
        }
        const FVEC3 v = GameVec(plat::PhysBodyGetLinearVelocity(m_bodies[body]));
        if (Vec3LengthSq(v) < kSweepSpeed2) {
            continue;
        }
        // Switched off so the sweep can't hit the soldier's own instance, and restored right after
        // it. m_instance can't be null here, because root was taken from it.
        const int wasCollidable = m_instance->SetCollidable(0, 0);
        BSPHERE sphere;
        sphere.centre = Vec3Scale(GameVec(plat::PhysBodyGetPosition(m_bodies[body])), 100.0f);
        sphere.radius = kRadii[body] * 100.0f;
        const FVEC3 from = sphere.centre;
        const FVEC3 motion = Vec3Scale(v, 100.0f * dt);
        // Moves sphere.centre to where the sweep ends; the distance from the saved start gives the
        // share.
        g_pEnvironment->MoveSphere(root, sphere, motion, kSweepNoSlide, 0, nullptr);
        m_instance->SetCollidable(wasCollidable, 0);
        const float full = Vec3Length(motion);
        float share = full > 0.0f ? Vec3Length(Vec3Sub(sphere.centre, from)) / full : 1.0f;
        share = std::max(share, kLeastShare);
        // The head comes first and sets the mark. A calf counts only when it is blocked earlier
        // than what has been found so far, so best ends as the smallest share applied.
        if (share >= kNoLimitShare || (body != BODY_HEAD && share >= best)) {
            continue;
        }
        // A step already shortened keeps its short share: only a share above a quarter applies.
        if ((m_flags & kFlagStepLimited) != 0 && share <= kKeptShare) {
            continue;
        }
        plat::PhysBodySetMaximumStep(m_bodies[body], dt * share);
        best = share;
    }
    if (g_pEnvironment != nullptr) {
        g_pEnvironment->SetCollisionMask(savedMask);
    }
    if (best < kNoLimitShare) {
        m_flags |= kFlagStepLimited;
        return dt * best;
    }
    // Also reached when a share of a quarter or less was passed over because the last step was
    // limited. A rag-doll held at share 0.1 thus gets a shortened step in one call and the full dt
    // in the next, and isn't slowed for good.
    m_flags &= ~kFlagStepLimited;
    return dt;
}

int CRagDollDynObject::IgnoreCollisionWith(CDynCollisionModel* model) {
    for (CDynCollisionModel& own : m_models) {
        own.IgnoreCollisionWith(model);
    }
    return 1;
}

// Excludes every pairing of the two dolls' models. The doll itself is turned away, so this call
// never switches off contacts between its own limbs.
void CRagDollDynObject::IgnoreCollisionsWithRagDoll(CRagDollDynObject* other) {
    if (other == nullptr || other == this) {
        return;
    }
    for (CDynCollisionModel& own : m_models) {
        for (CDynCollisionModel& theirs : other->m_models) {
            own.IgnoreCollisionWith(&theirs);
        }
    }
}

// Gives null for a model without a body, a body without user data or an object of another kind. It
// relies on all user data in this world being stored as a CDynObject pointer, as CreateBodies
// does.
CRagDollDynObject* CRagDollDynObject::FromModel(const plat::PhysModel* model) {
    if (model == nullptr) {
        return nullptr;
    }
    plat::PhysBody* body = plat::PhysModelGetBody(model);
    if (body == nullptr) {
        return nullptr;
    }
    auto* object = static_cast<CDynObject*>(plat::PhysBodyGetUserData(body));
    return object != nullptr && object->IsTag("RAGD") != 0 ? static_cast<CRagDollDynObject*>(object) : nullptr;
}

// Either model of the pair may be the rag-doll's, so both are tried. Depths under 1 cm are set to
// 0 while the contact still counts, so shallow touching isn't pushed apart.
int CRagDollDynObject::RagDollWorldContact(const plat::PhysModelPair& pair, plat::PhysContact& contact) {
    CRagDollDynObject* doll = FromModel(pair.second);
    if (doll == nullptr) {
        doll = FromModel(pair.first);
    }
    if (doll != nullptr) {
        ++doll->m_contactCount;
    }
    if (contact.penetration < 0.01f) {
        contact.penetration = 0.0f;
    }
    return 1;
}

// Contacts under 1 mm deep are ignored. Otherwise each side that is a rag-doll reports a hit to
// its instance's damage handler, with a null instance when the other body has no object, and is
// then either marked as on the vehicle or pushed aside.
int CRagDollDynObject::RagDollVehicleContact(const plat::PhysModelPair& pair, plat::PhysContact& contact) {
    if (contact.penetration < 0.001f) {
        return 0;
    }
    const plat::PhysModel* sides[2] = {pair.first, pair.second};
    for (int side = 0; side < 2; ++side) {
        CRagDollDynObject* doll = FromModel(sides[side]);
        if (doll == nullptr) {
            continue;
        }
        CEnvInstance* driven = doll->m_instance;
        if (driven != nullptr && driven->damageHandler != nullptr) {
            const plat::PhysModel* otherModel = sides[1 - side];
            const plat::PhysBody* otherBody = otherModel != nullptr ? plat::PhysModelGetBody(otherModel) : nullptr;
            auto* other = otherBody != nullptr ? static_cast<CDynObject*>(plat::PhysBodyGetUserData(otherBody)) : nullptr;
            driven->damageHandler(driven, 1.0f, other != nullptr ? other->GetInstance() : nullptr);
        }
        // The layer's normal pushes the pair's first model out of the second: turned for the
        // rag-doll's side, it points from the vehicle to the rag-doll.
        const float sign = side == 0 ? 1.0f : -1.0f;
        const FVEC3 away{contact.normal.x * sign, contact.normal.y * sign, contact.normal.z * sign};
        // Only sets the flag; no force is added in this case. Nothing here clears the flag again.
        if (away.y > ragdoll_object::kRoofNormalY) {
            doll->m_flags |= kFlagOnVehicle;
        } else {
            // Back to centimetres, because AddForceAtPoint expects game units and scales down
            // itself. A side contact 0.05 m deep pushes with 0.05 * 100 = 5 newtons on the nearest
            // body.
            const FVEC3 at{contact.position.x * 100.0f, contact.position.y * 100.0f, contact.position.z * 100.0f};
            doll->AddForceAtPoint(at, Vec3Scale(away, contact.penetration * ragdoll_object::kVehiclePush));
        }
    }
    // Rag-dolls never rest on vehicles: they are pushed off.
    return 0;
}
