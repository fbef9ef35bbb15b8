/*
 * Simulates a prop as one rigid body with a box or sphere collision model and makes a world
 * instance follow it. SetUp builds the body, model, contact rules and optional tilt limit from a
 * data record; after a physics step, PostStep copies the body's pose to the instance. The contact
 * callbacks filter contacts and start dust or debris on the ground. Game positions are 100 times
 * the physics ones, so values are scaled by 0.01 going in and by 100 coming out. The contact
 * material and the effect countdown are shared by all objects of this class.
 */
#include "dynamics/SimpleDynObject.h"

#include <cmath>
#include <cstring>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Matrix.h"
#include "Core/RandomTables.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynWorldQueries.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/VehiclePose.h"
#include "dynamics/WheelDust.h"
#include "render/SurfaceDebris.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "world/EnvInstance.h"
#include "world/ParticleManager.h"

// The number is kept with the generation of the world it belongs to, because a later world does
// not know it. -1 stands for no material.
int CSimpleDynObject::s_material = -1;
uint32_t CSimpleDynObject::s_materialGeneration = 0;

// The numbers are only handed out in the world they were made in.
int CSimpleDynObject::GetMaterial() { return CDynamicsManager::LiveKindMaterial(s_material, s_materialGeneration); }
float CSimpleDynObject::s_dustCountdown = 0.25f;

namespace simple_dyn_object {
constexpr float kDegreesToRadians = 2.0f * 3.14159265358979f / 360.0f;
constexpr float kDustFirst = 0.25f;
constexpr uint32_t kEffectRayMask = 0x2801;
constexpr int kDustParticleKind = 9;

float GameSeconds() { return static_cast<float>(GameMilliseconds()) * 0.001f; }

plat::PhysContactParams Params(float friction) {
    plat::PhysContactParams p;
    p.type = 2;
    p.friction1 = friction;
    p.friction2 = friction;
    p.restitution = 0.3f;
    p.softness = 0.001f;
    return p;
}

CSimpleDynObject* OwnerOf(const plat::PhysModelPair& pair) {
    // The user data was stored as a CDynObject pointer, so it has to be cast back to that type
    // before the downcast. The downcast is unchecked: the first model of the pair must belong to
    // an object of this class.
    plat::PhysBody* body = plat::PhysModelGetBody(pair.first);
    return body != nullptr ? static_cast<CSimpleDynObject*>(static_cast<CDynObject*>(plat::PhysBodyGetUserData(body)))
                           : nullptr;
}

bool IsSphere(const plat::PhysModelPair& pair) {
    CSimpleDynObject* object = OwnerOf(pair);
    return object != nullptr && object->GetModel().GetKind() == CDynCollisionModel::KIND_SPHERE;
}

float Dot(const plat::PhysVec3& a, const plat::PhysVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace simple_dyn_object

CSimpleDynObject::CSimpleDynObject() { SetTag("SMPD"); }

CSimpleDynObject::~CSimpleDynObject() {
    m_model.Release();
    // The body may only be touched while the world it was created in is still current. In any
    // other case the pointer is just dropped.
    if (m_body != nullptr && CDynamicsManager::CurrentWorld() != nullptr &&
        m_bodyGeneration == CDynamicsManager::WorldGeneration()) {
        plat::PhysBodyDisable(m_body);
        plat::PhysBodyDestroy(m_body);
    }
    m_body = nullptr;
}

int CSimpleDynObject::CreateMaterial() {
    return CDynamicsManager::KindMaterial(s_material, s_materialGeneration);
}

void CSimpleDynObject::ResetDustCountdown() { s_dustCountdown = simple_dyn_object::kDustFirst; }

// May be called again on the same object: the body and the tilt limit are reused, while the
// collision model is released and rebuilt. Without a physics world nothing is changed.
void CSimpleDynObject::SetUp(const FVEC3& position, const FVEC3& angles, CEnvInstance* instance,
                             const CDynDataRecord& record) {
    plat::PhysWorld* world = CDynamicsManager::CurrentWorld();
    if (world == nullptr) {
        DebugMessage("simple physics object not set up: there is no physics world");
        return;
    }
    const int material = CreateMaterial();
    m_effects = record.I(20);
    m_mass = record.F(0);
    m_friction = record.F(1);
    // These sides only shape the inertia; the collision box has its own sizes in record slots 14
    // to 16. An entry of 50 becomes 0.5 physics units.
    m_inertiaBox = FVEC3{record.F(2) * 0.01f, record.F(3) * 0.01f, record.F(4) * 0.01f};
    // Offset from the instance's origin to the body's centre of mass, in physics units. PostStep
    // takes it off again when it places the instance.
    m_c[0] = record.F(5) * 0.01f;
    m_c[1] = record.F(6) * 0.01f;
    m_c[2] = record.F(7) * 0.01f;
    m_negC[0] = -m_c[0];
    m_negC[1] = -m_c[1];
    m_negC[2] = -m_c[2];
    m_instance = instance;

    // The body frame is the game's turned a quarter about y.
    if (m_body == nullptr) {
        m_body = plat::PhysBodyCreate(world);
        m_bodyGeneration = CDynamicsManager::WorldGeneration();
    }
    if (m_body == nullptr) {
        return;
    }
    FQUAT q;
    QuaternionFromAngles(q, FVEC3{angles.x, angles.y - 90.0f, angles.z});
    // Stored as the base class pointer because OwnerOf casts it back through that same type.
    plat::PhysBodySetUserData(m_body, static_cast<CDynObject*>(this));
    plat::PhysBodySetQuaternion(m_body, KitQuatFromFQUAT(q));
    plat::PhysBodySetDamping(m_body, 0.05f, 0.05f);
    plat::PhysBodySetMass(m_body, m_mass);
    plat::PhysBodySetPosition(m_body, plat::PhysVec3{position.x * 0.01f + m_c[0], position.y * 0.01f + m_c[1],
                                                     position.z * 0.01f + m_c[2]});
    // A solid box's inertia about its centre.
    const float m = plat::PhysBodyGetMass(m_body);
    const FVEC3& b = m_inertiaBox;
    // The formula takes full side lengths, not halves. A mass of 12 with sides 1, 2 and 3 gives
    // 13, 10 and 5 on the diagonal.
    const float tensor[9] = {m * (b.y * b.y + b.z * b.z) / 12.0f, 0, 0, 0, m * (b.x * b.x + b.z * b.z) / 12.0f, 0, 0, 0,
                             m * (b.x * b.x + b.y * b.y) / 12.0f};
    plat::PhysBodySetInertiaTensor(m_body, tensor);
    plat::PhysBodyEnable(m_body);

    if (material >= 0) {
        plat::PhysMaterialSetPairParams(world, material, material, simple_dyn_object::Params(2.0f));
        plat::PhysMaterialSetContactCallback(world, material, material, &CSimpleDynObject::SimpleContact);
        plat::PhysMaterialSetPairParams(world, material, CDynamicsManager::kWorldMaterial,
                                        simple_dyn_object::Params(m_friction));
        plat::PhysMaterialSetContactCallback(world, material, CDynamicsManager::kWorldMaterial,
                                             &CSimpleDynObject::SimpleGroundContact);
    } else {
        DebugMessage("simple physics object: no material left; its contacts keep the defaults");
    }

    m_model.Release();
    const int shape = record.I(9);
    const int usedMaterial = material >= 0 ? material : 0;
    // Any shape other than 1 or 2 leaves the object without a collision model, so the body moves
    // but touches nothing.
    if (shape == 2) {
        m_model.CreateBox(m_body, usedMaterial, FVEC3{record.F(14) * 0.01f, record.F(15) * 0.01f, record.F(16) * 0.01f});
        m_modelOffset = FVEC3{record.F(17) * 0.01f, record.F(18) * 0.01f, record.F(19) * 0.01f};
    } else if (shape == 1) {
        m_model.CreateSphere(m_body, usedMaterial, record.F(10) * 0.01f);
        m_modelOffset = FVEC3{record.F(11) * 0.01f, record.F(12) * 0.01f, record.F(13) * 0.01f};
    }
    if (m_model.GetModel() != nullptr) {
        m_owner = CDynModelOwner{m_instance, nullptr, m_body, 0};
        m_model.SetTransform(m_modelOffset);
        // The model is given the address of a member, so m_owner has to stay in place for as long
        // as the model exists.
        m_model.SetUserData(&m_owner);
        m_model.AddToSpace();
    }

    const float tilt = record.F(8);
    // The record holds the half angle in degrees: 45 becomes about 0.785 radians and lets the body
    // lean 45 degrees from upright. A value outside 0 to 180 means no limit, and an existing joint
    // is then disabled but kept for a later SetUp.
    if (tilt >= 0.0f && tilt < 180.0f) {
        const float half = tilt * simple_dyn_object::kDegreesToRadians;
        if (m_cone == nullptr) {
            m_cone = plat::PhysConeLimitCreate(world, m_body, plat::PhysVec3{0, 1, 0}, plat::PhysVec3{0, 1, 0}, half);
        } else {
            plat::PhysConeLimitSetHalfAngle(m_cone, half);
        }
        if (m_cone != nullptr) {
            plat::PhysJointEnable(m_cone);
        }
    } else if (m_cone != nullptr) {
        plat::PhysJointDisable(m_cone);
    }
    m_flags = (m_flags & ~kFlagDisabled) | kFlagEnabled;
    // Starts the wait in GetState, so a newly placed object does not count as settled for its
    // first three seconds.
    m_lastSteadyTime = simple_dyn_object::GameSeconds();
}

void CSimpleDynObject::PostStep(float /*dt*/) {
    if ((m_flags & kFlagDisabled) != 0 || m_body == nullptr || m_instance == nullptr ||
        g_pDynamicsManager == nullptr) {
        return;
    }
    // The step that puts a body to sleep has moved it: the instance follows that step too, or it
    // would lie a step behind its body for as long as the body sleeps.
    const bool awake = plat::PhysBodyIsEnabled(m_body);
    // If the body is awake in steps 1 and 2 and asleep after step 3, step 3 still updates the
    // instance and step 4 is the first to return here.
    if (!awake && !m_awakeAtLastPose) {
        return;
    }
    m_awakeAtLastPose = awake;
    float placed[16];
    PlacedTransform(placed);
    // The centre offset negated and written in the axes of the placed matrix, where (x, y, z)
    // becomes (-z, y, x). An offset of (0.1, 0.2, 0.3) gives (0.3, -0.2, -0.1), which leads from
    // the body's centre back to the instance's origin.
    const float origin[4] = {m_c[2], -m_c[1], -m_c[0], 1.0f};
    float at[4];
    Vec4Transform(origin, placed, at);
    const FVEC3 position{at[0] * 100.0f, at[1] * 100.0f, at[2] * 100.0f};
    FVEC3 before;
    // The old position has to be read before the new pose is written, since the zone change needs
    // both ends of the move.
    m_instance->GetPosition(before);
    DynChangeZoneAfterMove(m_instance, before, position);
    DynSetInstancePose(m_instance, placed, position);
}

// Combines the manager's axis matrix with the body's transform to get from the body frame to the
// instance's. Callers must have checked m_body and g_pDynamicsManager.
void CSimpleDynObject::PlacedTransform(float placed[16]) const {
    float body[16];
    plat::PhysBodyGetTransform(m_body, body);
    MatrixMultiply4x4(g_pDynamicsManager->GetAxisMatrix(), body, placed);
}

// Takes the rotation from the body but the position from the caller. The body itself is not moved,
// so a later PostStep that runs puts the instance back at the body.
void CSimpleDynObject::PoseInstanceAt(const FVEC3& position) {
    if (m_body == nullptr || m_instance == nullptr || g_pDynamicsManager == nullptr) {
        return;
    }
    m_instance->SetPosition(position, 1);
    float placed[16];
    PlacedTransform(placed);
    DynSetInstancePose(m_instance, placed, position);
}

void CSimpleDynObject::Enable(int on) {
    SetEnabledFlags(on);
    if (on != 0) {
        m_model.AddToSpace();
        if (m_body != nullptr) {
            plat::PhysBodyEnable(m_body);
        }
    } else {
        if (m_body != nullptr) {
            plat::PhysBodyDisable(m_body);
        }
        m_model.RemoveFromSpace();
    }
}

int CSimpleDynObject::IgnoreCollisionWith(CDynCollisionModel* model) {
    m_model.IgnoreCollisionWith(model);
    return 0;
}

void CSimpleDynObject::SetFlags(uint32_t flags) {
    // MakeStatic and MakeDynamic compare against the old m_flags, so they must run before the
    // assignment below. That assignment also replaces the bits they set, so the caller's value has
    // to carry the matching enabled or disabled bit.
    if ((flags & kFlagStatic) != 0) {
        MakeStatic();
    } else {
        MakeDynamic();
    }
    m_flags = flags;
}

void CSimpleDynObject::ApplyForce(const FVEC3& direction, float magnitude, const FVEC3* point) {
    if (magnitude == 0.0f || (m_flags & kFlagEnabled) == 0 || m_body == nullptr) {
        return;
    }
    // A sleeping body has to be woken first or it would not respond.
    plat::PhysBodyEnable(m_body);
    // This is an impulse, not a force spread over the step. The magnitude is used unscaled, while
    // the point is a world position in game units.
    const plat::PhysVec3 impulse = KitVec(Vec3Scale(direction, magnitude));
    if (point != nullptr) {
        plat::PhysBodyAddImpulseAtPosition(m_body, impulse, KitVec(Vec3Scale(*point, 0.01f)));
    } else {
        plat::PhysBodyAddImpulse(m_body, impulse);
    }
}

void CSimpleDynObject::Push(const FVEC3& force, const FVEC3& offset) {
    if (m_body == nullptr) {
        return;
    }
    plat::PhysBodyEnable(m_body);
    // The offset is measured from the body's centre along world axes and does not turn with the
    // body. An offset of 100 in x acts one physics unit from the centre.
    const FVEC3 at = Vec3Add(GameVec(plat::PhysBodyGetPosition(m_body)), Vec3Scale(offset, 0.01f));
    plat::PhysBodyAddForceAtPosition(m_body, KitVec(Vec3Scale(force, 0.01f)), KitVec(at));
}

int CSimpleDynObject::GetState() const {
    if (m_body == nullptr || simple_dyn_object::GameSeconds() - m_lastSteadyTime < 3.0f) {
        return 0;
    }
    // The limit is on the squared speed: 0.3 is about 0.55 physics units, or 55 game units, per
    // second.
    return Vec3LengthSq(GameVec(plat::PhysBodyGetLinearVelocity(m_body))) <= 0.3f ? 1 : 0;
}

void CSimpleDynObject::MarkSteadyTime() { m_lastSteadyTime = simple_dyn_object::GameSeconds(); }

void CSimpleDynObject::MakeStatic() {
    if ((m_flags & kFlagStatic) != 0 || m_body == nullptr) {
        return;
    }
    m_flags |= kFlagStatic;
    m_model.UpdateInSpace();
    m_flags = (m_flags & ~kFlagEnabled) | kFlagDisabled;
    plat::PhysBodyDisable(m_body);
    if (m_model.GetModel() != nullptr) {
        // The model's current world transform is read and given back as its static one, so it
        // stays exactly where the body left it.
        plat::PhysModelGetTransform(m_model.GetModel(), m_staticMatrix);
        plat::PhysModelSetStaticTransform(m_model.GetModel(), m_staticMatrix);
    }
}

void CSimpleDynObject::MakeDynamic() {
    if ((m_flags & kFlagStatic) == 0 || m_body == nullptr) {
        return;
    }
    m_flags = (m_flags & ~(kFlagStatic | kFlagDisabled)) | kFlagEnabled;
    plat::PhysBodyEnable(m_body);
    if (m_model.GetModel() != nullptr) {
        // Ties the model to the body again. Its transform is then relative to the body, so the
        // offset from SetUp has to be applied anew.
        plat::PhysModelSetBody(m_model.GetModel(), m_body);
        m_model.SetTransform(m_modelOffset);
    }
    m_lastSteadyTime = simple_dyn_object::GameSeconds();
}

namespace simple_dyn_object {
// The comparison is exact on purpose of the callers: a value counts as untouched only if the
// physics library still returns precisely what it stored.
bool SameKitVec(const plat::PhysVec3& a, const plat::PhysVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool SameKitQuat(const plat::PhysQuat& a, const plat::PhysQuat& b) {
    return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z;
}
}  // namespace simple_dyn_object

void CSimpleDynObject::GetVelocityState(FVEC3& linear, FVEC3& angular) const {
    if (m_body == nullptr) {
        linear = FVEC3{};
        angular = FVEC3{};
        return;
    }
    const plat::PhysVec3 kitLinear = plat::PhysBodyGetLinearVelocity(m_body);
    const plat::PhysVec3 kitAngular = plat::PhysBodyGetAngularVelocity(m_body);
    // While the body still has the velocities set last, the caller gets back the very numbers it
    // passed in. Scaling by 0.01 and then by 100 could change their last digits.
    if (m_given.velocities && simple_dyn_object::SameKitVec(kitLinear, m_given.kitLinear) &&
        simple_dyn_object::SameKitVec(kitAngular, m_given.kitAngular)) {
        linear = m_given.linear;
        angular = m_given.angular;
        return;
    }
    linear = Vec3Scale(GameVec(kitLinear), 100.0f);
    angular = Vec3Scale(GameVec(kitAngular), 100.0f);
}

void CSimpleDynObject::SetVelocityState(const FVEC3& linear, const FVEC3& angular, const FVEC3& position) {
    if (m_body == nullptr) {
        return;
    }
    const bool wasStatic = (m_flags & kFlagStatic) != 0;
    // PostStep ignores a static object because its disabled flag is set, so the object is made
    // dynamic for the update and static again at the end.
    if (wasStatic) {
        MakeDynamic();
    }
    plat::PhysBodySetLinearVelocity(m_body, KitVec(Vec3Scale(linear, 0.01f)));
    plat::PhysBodySetAngularVelocity(m_body, KitVec(Vec3Scale(angular, 0.01f)));
    m_given.velocities = true;
    // Read back from the body instead of reusing the scaled input, so that the later comparison is
    // with what the library really holds.
    m_given.kitLinear = plat::PhysBodyGetLinearVelocity(m_body);
    m_given.kitAngular = plat::PhysBodyGetAngularVelocity(m_body);
    m_given.linear = linear;
    m_given.angular = angular;
    FVEC3 offset;
    // The offset turns with the body, so a new orientation must be set before this call. With no
    // rotation, an x position of 200 and an x offset of 0.5 put the centre at 2.5.
    QuaternionRotateVector(offset, plat::PhysBodyGetQuaternion(m_body), FVEC3{m_c[0], m_c[1], m_c[2]});
    plat::PhysBodySetPosition(m_body, KitVec(Vec3Add(offset, Vec3Scale(position, 0.01f))));
    PostStep(GameFrameTime());
    if (wasStatic) {
        MakeStatic();
    }
}

plat::PhysQuat CSimpleDynObject::GetOrientation() const {
    if (m_body == nullptr) return plat::PhysQuat{};
    const plat::PhysQuat q = plat::PhysBodyGetQuaternion(m_body);
    // Same scheme as for the velocities: the given quaternion is returned until the body's own one
    // differs from the stored copy.
    if (m_given.orientation && simple_dyn_object::SameKitQuat(q, m_given.kitOrientation)) return m_given.orientationGiven;
    return q;
}

// Changes only the body; the instance shows the new orientation once PostStep or PoseInstanceAt
// runs.
void CSimpleDynObject::SetOrientation(const plat::PhysQuat& q) {
    if (m_body != nullptr) {
        plat::PhysBodySetQuaternion(m_body, q);
        m_given.orientation = true;
        m_given.kitOrientation = plat::PhysBodyGetQuaternion(m_body);
        m_given.orientationGiven = q;
    }
}

int CSimpleDynObject::IsAwake() const { return m_body != nullptr && plat::PhysBodyIsEnabled(m_body) ? 1 : 0; }

int CSimpleDynObject::SimpleContact(const plat::PhysModelPair& pair, plat::PhysContact& contact) {
    if (contact.penetration < 0.001f) {
        return 0;
    }
    // For a sphere, a further contact facing nearly the same way as the first adds nothing. With
    // unit normals, 0.6 means less than about 53 degrees apart. Returning 0 drops the contact.
    if (contact.index > 0 && contact.first != nullptr && simple_dyn_object::IsSphere(pair) &&
        simple_dyn_object::Dot(contact.normal, contact.first->normal) > 0.6f) {
        return 0;
    }
    return 1;
}

int CSimpleDynObject::SimpleGroundContact(const plat::PhysModelPair& pair, plat::PhysContact& contact) {
    // A shallow contact is kept but its depth is set to zero, so it does not push the object out
    // of the ground.
    if (contact.penetration < 0.01f) {
        contact.penetration = 0.0f;
    }
    // The duplicate filter applies to every contact after the first.
    if (contact.index > 0 && contact.first != nullptr &&
        simple_dyn_object::Dot(contact.normal, contact.first->normal) > 0.6f) {
        const float dx = contact.position.x - contact.first->position.x;
        const float dy = contact.position.y - contact.first->position.y;
        const float dz = contact.position.z - contact.first->position.z;
        // Both tests must hold: a similar normal and a distance of at most 0.01, which is one game
        // unit. Contacts at separate corners of a box therefore survive.
        if (dx * dx + dy * dy + dz * dz <= 0.01f * 0.01f) {
            return 0;
        }
    }
    CSimpleDynObject* object = simple_dyn_object::OwnerOf(pair);
    if (object == nullptr || (object->m_effects & (kEffectDust | kEffectDebris)) == 0) {
        return 1;
    }
    const bool sphere = object->m_model.GetKind() == CDynCollisionModel::KIND_SPHERE;
    // Depths below 0.01 were zeroed above, so a box needs at least 0.01 to get here, while a
    // sphere passes at any depth.
    if (sphere || contact.penetration > 0.002f) {
        const FVEC3 p = GameVec(contact.position);
        const FVEC3 n = GameVec(contact.normal);
        // The ray crosses the surface along the normal, from one physics unit on one side of the
        // contact to one on the other, 200 game units in all.
        object->GroundEffect(contact, Vec3Scale(Vec3Add(p, n), 100.0f), Vec3Scale(Vec3Sub(p, n), 100.0f));
    }
    return 1;
}

void CSimpleDynObject::GroundEffect(const plat::PhysContact& contact, const FVEC3& from, const FVEC3& to) {
    // An object not drawn lately makes no effect and leaves the countdown alone whatever the ray
    // would find, so the ray is not cast for it.
    if (m_instance == nullptr || !DustCountdownMayRun(m_instance)) {
        return;
    }
    DynRayResult hit;
    if (DynCastRayThroughZones(m_instance->GetRoot(), from, to, &hit, simple_dyn_object::kEffectRayMask, nullptr) ==
        0) {
        return;
    }
    const CSurfaceManager* surfaces = GetSurfaceManager();
    const _SURFACEPROP* surface =
        surfaces != nullptr ? surfaces->GetSurface(hit.surface & CSurfaceManager::kSurfaceMask) : nullptr;
    if (!DustCountdownRunOut(s_dustCountdown, m_instance, surface)) {
        return;
    }
    // The countdown is shared, so an effect from one object also holds back the others until this
    // new random wait has run out.
    s_dustCountdown = RandFloatRange(0.1f, 0.5f);
    const FVEC3 at = Vec3Scale(GameVec(contact.position), 100.0f);
    if ((m_effects & kEffectDebris) != 0) {
        CSurfaceDebris::Spawn(at, GameVec(contact.normal), *surface);
    }
    if ((m_effects & kEffectDust) != 0 && g_pParticleManager != nullptr) {
        if (CParticle* dust = g_pParticleManager->AddParticle(at, simple_dyn_object::kDustParticleKind)) {
            // The upper bound of the random upward part grows with the depth of the contact: 0.02
            // gives 60.
            dust->direction = FVEC3{0.0f, RandFloat(contact.penetration * 3000.0f), 0.0f};
            dust->SetSize(100.0f);
            dust->flags = 0x24;
        }
    }
}
