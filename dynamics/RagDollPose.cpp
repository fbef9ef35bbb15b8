// The rag-doll's side of the skeleton: lookup records for qualifying skeletons, placing the
// bodies on a pose, writing the bodies back into the skeleton each step (the nodes without a body
// relaxing into their rest pose), and handing the final pose back to the animation.
#include <cmath>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Matrix.h"
#include "Core/MatrixMaths.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/RagDollDynObject.h"
#include "media/anim/AnimInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

namespace ragdoll_pose {

constexpr uint32_t kHandBackRayFlags = 2177;
constexpr uint32_t kReleaseRayFlags = 10241;
constexpr uint32_t kInstanceRagDollFlag = 0x100;
constexpr float kBlendRate = 0.0005f;  // per game-clock millisecond: complete after 2 s
constexpr uint32_t kLayerBlendFromPose = 0x1;

// Rows of a quarter turn about y: +90 when taking bones to bodies, -90 back.
constexpr float kTurnToBody[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
constexpr float kTurnToBone[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};

FVEC3 Row(const float m[9], int i) { return FVEC3{m[i * 3], m[i * 3 + 1], m[i * 3 + 2]}; }
void SetRow(float m[9], int i, const FVEC3& v) {
    m[i * 3] = v.x;
    m[i * 3 + 1] = v.y;
    m[i * 3 + 2] = v.z;
}

// out = a x b for 3x3 rotations in row form (a applied first); out may not be a or b.
void Multiply3(const float a[9], const float b[9], float out[9]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
        }
    }
}

void Transpose3(const float a[9], float out[9]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out[c * 3 + r] = a[r * 3 + c];
        }
    }
}

// Rows made unit length and square to each other (a scaled bone matrix gives a pure rotation).
void Orthonormalise(float m[9]) {
    FVEC3 x = Vec3Normalize(Row(m, 0));
    FVEC3 y = Row(m, 1);
    y = Vec3Normalize(Vec3Sub(y, Vec3Scale(x, Vec3Dot(x, y))));
    SetRow(m, 0, x);
    SetRow(m, 1, y);
    SetRow(m, 2, Vec3Cross(x, y));
}

void RotationOf(const _MATRIX& m, float out[9]) {
    const float r[9] = {m._11, m._12, m._13, m._21, m._22, m._23, m._31, m._32, m._33};
    std::copy(r, r + 9, out);
    Orthonormalise(out);
}

void BodyRotation(const plat::PhysBody* body, float out[9]) {
    float m[16];
    plat::PhysBodyGetTransform(body, m);
    const float r[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    std::copy(r, r + 9, out);
}

FVEC3 BodyPosition(const plat::PhysBody* body) { return GameVec(plat::PhysBodyGetPosition(body)); }

// v in the frame whose rows are given, and back.
FVEC3 IntoFrame(const float rows[9], const FVEC3& v) {
    return FVEC3{Vec3Dot(v, Row(rows, 0)), Vec3Dot(v, Row(rows, 1)), Vec3Dot(v, Row(rows, 2))};
}
FVEC3 OutOfFrame(const float rows[9], const FVEC3& v) {
    return Vec3Add(Vec3Add(Vec3Scale(Row(rows, 0), v.x), Vec3Scale(Row(rows, 1), v.y)), Vec3Scale(Row(rows, 2), v.z));
}

FQUAT QuatOf(const float rows[9]) {
    _MATRIX m;
    m._11 = rows[0], m._12 = rows[1], m._13 = rows[2];
    m._21 = rows[3], m._22 = rows[4], m._23 = rows[5];
    m._31 = rows[6], m._32 = rows[7], m._33 = rows[8];
    m._44 = 1.0f;
    FQUAT q;
    QuaternionFromMatrix(q, m);
    return q;
}
// The rows QuatOf was given: the game's matrix of a quaternion is the transpose of the rows the
// quaternion was read from.
void RowsOf(const FQUAT& q, float rows[9]) {
    _MATRIX m;
    m.FromQuaternion(q);
    const float r[9] = {m._11, m._12, m._13, m._21, m._22, m._23, m._31, m._32, m._33};
    Transpose3(r, rows);
}

// A key from a node's matrix relative to its parent, with the rotation's w negated as the kept
// pose stores it.
PRSKey KeyFromMatrix(const _MATRIX& relative) {
    PRSKey key;
    float rows[9];
    RotationOf(relative, rows);
    key.rotation = QuatOf(rows);
    key.rotation.w = -key.rotation.w;
    relative.GetTranslation(key.position);
    return key;
}

int Node(const CRagdollLookupList& lookups, int row) { return lookups.rowNodes[row]; }

// The height of the first surface a ray straight down from (x, top, z) to (x, bottom, z) meets;
// false when it meets none. The body's own instance (`self`) is passed over: a limb lying under
// the pelvis is no ground, and the body would stand on itself.
bool GroundBelow(CEnvInstance* start, CEnvInstance* self, float x, float z, float top, float bottom,
                 uint32_t flags, float& ground) {
    if (g_pEnvironment == nullptr) {
        return false;
    }
    const uint32_t marked = self != nullptr ? (self->stateFlags & INSTS_SKIPRAY40000) : 0u;
    if (self != nullptr) self->stateFlags |= INSTS_SKIPRAY40000;
    _HITINFO hit;
    const int found = g_pEnvironment->CastRayThroughZones(start, FVEC3{x, top, z}, FVEC3{x, bottom, z}, hit,
                                                          flags | QUERYF_SKIPMARKED, nullptr);
    if (self != nullptr) self->stateFlags = (self->stateFlags & ~INSTS_SKIPRAY40000) | marked;
    if (found == 0 || hit.instance == nullptr) {
        return false;
    }
    ground = hit.GetWorldPoint().y;
    return true;
}

}  // namespace ragdoll_pose

void CRagDollDynObject::GenerateLookups(CAnimInstance* instance) {
    if (instance == nullptr || instance->object == nullptr || CRagdollLookupList::Qualifies(instance->object) == 0) {
        return;
    }
    if (CRagdollLookupList* record = FindRagDollLookups(instance->object)) {
        instance->ragDollLookups = record;
        return;
    }
    if (RagDollLookupsEnabled() == 0) {
        instance->ragDollLookups = nullptr;
        return;
    }
    CRagdollLookupList* record = AddRagDollLookups(instance->object);
    instance->ragDollLookups = record;
    if (g_pDynamicsManager == nullptr) {
        return;
    }
    g_pDynamicsManager->PrepareRagDolls(instance);

    // The rest pose comes from a free rag-doll placed on the skeleton with every connector on;
    // none is evicted for it (while a level loads none is in use).
    int index = -1;
    CRagDollDynObject* doll = g_pDynamicsManager->TakeFreeRagDoll(&index, nullptr);
    if (doll == nullptr) {
        DebugMessage("rag-doll rest pose not taken: all %d rag-dolls are in use", CDynamicsManager::kRagDollCount);
        return;
    }
    std::vector<int> switchedOn;
    for (int n = 0; n < static_cast<int>(instance->connectors.size()); ++n) {
        if ((instance->connectors[static_cast<size_t>(n)].flags & (CONNF_ON | CONNF_ALWAYS)) == 0) {
            instance->connectors[static_cast<size_t>(n)].flags |= CONNF_ON;
            switchedOn.push_back(n);
        }
    }
    instance->Invalidate();
    instance->EvaluateSkeleton(1);
    if (doll->Place(instance) != 0) {
        for (int i = 0; i < record->otherCount; ++i) {
            if (!doll->m_nodeMask.Test(record->others[i].node)) {
                record->restOffsets[i] = doll->m_startOffsets[i];
                record->restRotations[i] = doll->m_startRotations[i];
            }
        }
        record->restFilled = 1;
    }
    for (int n : switchedOn) {
        AnimConnector& connector = instance->connectors[static_cast<size_t>(n)];
        if ((connector.flags & CONNF_PERMANENT) == 0) {
            connector.flags &= ~CONNF_ON;
        }
    }
    instance->Invalidate();
    doll->m_instance = nullptr;
    g_pDynamicsManager->ReleaseRagDoll(index);
}

void CRagDollDynObject::FreeLookupMemory() { FreeRagDollLookups(); }

int CRagDollDynObject::Place(CAnimInstance* instance) {
    if (instance == nullptr) {
        return 0;
    }
    auto* lookups = static_cast<CRagdollLookupList*>(instance->ragDollLookups);
    if ((instance->animFlags & ANIMF_FROZEN) == 0 && instance->IsEvaluated() == 0) {
        instance->EvaluateSkeleton(0);
    }
    if (lookups == nullptr || instance->worldMatrices == nullptr || instance->boneCount < kRagDollNodeCount) {
        return 0;
    }
    m_instance = instance;
    for (int i = 0; i < kRagDollNodeCount; ++i) {
        m_savedPoses[i] = instance->GetCurrentPose(i);
    }
    m_groundProbe = kGroundProbeDistance;

    auto position = [&](int row) {
        FVEC3 p;
        instance->worldMatrices[ragdoll_pose::Node(*lookups, row)].GetTranslation(p);
        return p;
    };
    // Rows of the bone table by name.
    enum { PELVIS = 0, L_THIGH = 1, L_CALF = 2, L_FOOT = 3, R_THIGH = 4, R_CALF = 5, R_FOOT = 6, SPINE = 7,
           NECK = 8, HEAD = 9, L_UPPERARM = 10, L_FOREARM = 11, L_HAND = 12, R_UPPERARM = 13, R_FOREARM = 14,
           R_HAND = 15 };
    m_rootOffset = Vec3Sub(position(PELVIS), instance->position);
    m_lastRootPosition = position(PELVIS);
    thighLength = Vec3Length(Vec3Sub(position(L_THIGH), position(L_CALF))) * 0.01f;
    calfLength = Vec3Length(Vec3Sub(position(L_CALF), position(L_FOOT))) * 0.01f;
    spineToNeckLength = Vec3Length(Vec3Sub(position(SPINE), position(NECK))) * 0.01f;
    upperArmLength = Vec3Length(Vec3Sub(position(L_UPPERARM), position(L_FOREARM))) * 0.01f;
    forearmLength = Vec3Length(Vec3Sub(position(L_FOREARM), position(L_HAND))) * 0.01f;

    // Each body: the bone whose rotation it takes and where it sits (world units).
    struct Placement {
        int bone;
        int near;
        int far;
    };
    const Placement placements[kRagDollBodyCount] = {
        {PELVIS, PELVIS, PELVIS},         {L_THIGH, L_THIGH, L_CALF},       {L_CALF, L_CALF, L_FOOT},
        {R_THIGH, R_THIGH, R_CALF},       {R_CALF, R_CALF, R_FOOT},         {SPINE, SPINE, SPINE},
        {NECK, HEAD, HEAD},               {L_UPPERARM, L_UPPERARM, L_FOREARM}, {L_FOREARM, L_FOREARM, L_HAND},
        {R_UPPERARM, R_UPPERARM, R_FOREARM}, {R_FOREARM, R_FOREARM, R_HAND},
    };
    for (int b = 0; b < kRagDollBodyCount; ++b) {
        const Placement& place = placements[b];
        m_positions[b] = Vec3Scale(Vec3Add(position(place.near), position(place.far)), 0.5f);
        float bone[9];
        float rows[9];
        ragdoll_pose::RotationOf(instance->worldMatrices[ragdoll_pose::Node(*lookups, place.bone)], bone);
        ragdoll_pose::Multiply3(bone, ragdoll_pose::kTurnToBody, rows);
        ragdoll_pose::Orthonormalise(rows);
        if (b == BODY_PELVIS) {
            // The offset is kept in the pelvis body's own frame (see WriteBackPose).
            m_rootOffset = FVEC3{Vec3Dot(m_rootOffset, ragdoll_pose::Row(rows, 0)),
                                 Vec3Dot(m_rootOffset, ragdoll_pose::Row(rows, 1)),
                                 Vec3Dot(m_rootOffset, ragdoll_pose::Row(rows, 2))};
        }
        if (m_bodies[b] == nullptr) {
            continue;
        }
        const FVEC3 p = Vec3Scale(m_positions[b], 0.01f);
        const float transform[16] = {rows[0], rows[1], rows[2], 0, rows[3], rows[4], rows[5], 0,
                                     rows[6], rows[7], rows[8], 0, p.x,     p.y,     p.z,     1};
        plat::PhysBodySetTransform(m_bodies[b], transform);
    }

    // Connector nodes whose connector is off keep their animation.
    m_nodeMask.ClearAll();
    for (const AnimConnector& connector : instance->connectors) {
        if ((connector.flags & (CONNF_ON | CONNF_ALWAYS)) == 0 && connector.node != nullptr &&
            (connector.node->objectFlags & OBJF_CONNECTOR) != 0 && connector.nodeIndex >= 0 &&
            connector.nodeIndex < kRagDollNodeCount) {
            m_nodeMask.Set(connector.nodeIndex);
        }
    }
    for (int i = 0; i < lookups->otherCount; ++i) {
        const CRagdollLookupList::OtherNode& other = lookups->others[i];
        if (m_nodeMask.Test(other.node) || m_bodies[other.body] == nullptr) {
            continue;
        }
        float body[9];
        float node[9];
        float bodyInverse[9];
        float relative[9];
        ragdoll_pose::BodyRotation(m_bodies[other.body], body);
        ragdoll_pose::RotationOf(instance->worldMatrices[other.node], node);
        ragdoll_pose::Transpose3(body, bodyInverse);
        ragdoll_pose::Multiply3(node, bodyInverse, relative);
        m_startRotations[i] = ragdoll_pose::QuatOf(relative);
        FVEC3 nodePosition;
        instance->worldMatrices[other.node].GetTranslation(nodePosition);
        const FVEC3 d = Vec3Sub(Vec3Scale(nodePosition, 0.01f), ragdoll_pose::BodyPosition(m_bodies[other.body]));
        m_startOffsets[i] = ragdoll_pose::IntoFrame(body, d);
    }
    if ((m_flags & kFlagBuilt) == 0) {
        FVEC3 bones[kRagDollRowCount];
        for (int row = 0; row < kRagDollRowCount; ++row) {
            bones[row] = Vec3Scale(position(row), 0.01f);
        }
        SetJointFrames(bones);
    }
    // A record made while every rag-doll was in use takes its rest pose from its first placement.
    if (lookups->restFilled == 0 && (m_flags & kFlagBuilt) != 0) {
        for (int i = 0; i < lookups->otherCount; ++i) {
            lookups->restOffsets[i] = m_startOffsets[i];
            lookups->restRotations[i] = m_startRotations[i];
        }
        lookups->restFilled = 1;
    }
    return 1;
}

void CRagDollDynObject::Build(CAnimInstance* instance) {
    if (Place(instance) == 0) {
        return;
    }
    SetUpBodies();
    m_flags |= kFlagBuilt;
}

void CRagDollDynObject::TakeOver(CAnimInstance* instance) {
    if (Place(instance) == 0) {
        return;
    }
    m_startTime = GameMilliseconds();
    m_savedInstanceFlags = instance->flags;
    instance->flags |= ragdoll_pose::kInstanceRagDollFlag;
    m_instance = instance;
    for (int b = 0; b < kRagDollBodyCount; ++b) {
        if (m_bodies[b] != nullptr) {
            plat::PhysBodyEnable(m_bodies[b]);
        }
        m_owners[b].instance = instance;
    }
    for (plat::PhysJoint* joint : m_joints) {
        if (joint != nullptr) {
            plat::PhysJointEnable(joint);
        }
    }
    instance->animFlags |= ANIMF_FROZEN;
    for (CDynCollisionModel& model : m_models) {
        if (model.GetModel() != nullptr) {
            model.AddToSpace();
        }
    }
    for (int a = 0; a < kRagDollBodyCount; ++a) {
        for (int b = a + 1; b < kRagDollBodyCount; ++b) {
            m_models[a].IgnoreCollisionWith(&m_models[b]);
        }
    }
    if (g_pDynamicsManager != nullptr) {
        g_pDynamicsManager->IgnoreRagDollCollisions(this);
    }
    m_lastSeparation = GameMilliseconds();
    m_flags |= kFlagActive;
}

void CRagDollDynObject::WriteNodeMatrix(int node, const float rotation[9], const FVEC3& position) {
    if (m_instance == nullptr || node < 0 || node >= m_instance->boneCount || m_instance->worldMatrices == nullptr) {
        return;
    }
    // The bones' pending inverses are of the evaluated matrices this overwrites.
    m_instance->SettleInverses();
    _MATRIX world;
    world._11 = rotation[0], world._12 = rotation[1], world._13 = rotation[2];
    world._21 = rotation[3], world._22 = rotation[4], world._23 = rotation[5];
    world._31 = rotation[6], world._32 = rotation[7], world._33 = rotation[8];
    world._44 = 1.0f;
    world.SetTranslation(position);
    m_instance->worldMatrices[node] = world;
    if (m_instance->modelMatrices != nullptr) {
        MatrixMultiply(m_instance->modelMatrices[node], world, m_instance->inverseMatrix);
    }
    if (m_instance->inverseMatrices != nullptr) {
        _MATRIX inverse;
        if (world.GetInverse(inverse) != 0) {
            m_instance->inverseMatrices[node] = inverse;
        }
    }
}

void CRagDollDynObject::WriteBackPose() {
    auto* lookups = m_instance != nullptr ? static_cast<CRagdollLookupList*>(m_instance->ragDollLookups) : nullptr;
    if (lookups == nullptr || m_bodies[BODY_PELVIS] == nullptr) {
        return;
    }
    // The instance follows body 0 and is re-linked into the zone it is now in. Its origin stands
    // on the ground under the pelvis, where the pose is handed back; a fixed offset from the
    // pelvis left a lying body's origin the standing pelvis height under the ground. With no
    // ground within the probe's reach, the take-over offset turned with the body (the standing
    // height while upright, next to nothing once the body lies).
    const FVEC3 root = Vec3Scale(ragdoll_pose::BodyPosition(m_bodies[BODY_PELVIS]), 100.0f);
    float pelvis[9];
    ragdoll_pose::BodyRotation(m_bodies[BODY_PELVIS], pelvis);
    float ground = root.y - (ragdoll_pose::Row(pelvis, 0).y * m_rootOffset.x +
                             ragdoll_pose::Row(pelvis, 1).y * m_rootOffset.y +
                             ragdoll_pose::Row(pelvis, 2).y * m_rootOffset.z);
    ragdoll_pose::GroundBelow(m_instance->GetRoot(), m_instance, root.x, root.z, root.y, root.y - m_groundProbe,
                              ragdoll_pose::kHandBackRayFlags, ground);
    const FVEC3 instancePosition{root.x, ground, root.z};
    if (g_pEnvironment != nullptr) {
        CEnvInstance* zone = g_pEnvironment->RelinkMovedInstance(m_instance, m_lastRootPosition, instancePosition);
        for (CDynModelOwner& owner : m_owners) {
            owner.secondInstance = zone;
        }
    }
    m_instance->CEnvInstance::SetPosition(instancePosition, 0);
    m_lastRootPosition = root;

    for (int b = 0; b < kRagDollBodyCount; ++b) {
        if (m_bodies[b] == nullptr) {
            continue;
        }
        float body[9];
        float rows[9];
        ragdoll_pose::BodyRotation(m_bodies[b], body);
        ragdoll_pose::Multiply3(body, ragdoll_pose::kTurnToBone, rows);
        FVEC3 at = ragdoll_pose::BodyPosition(m_bodies[b]);
        const float length = GetLimbLength(b);
        // A limb bone starts at the limb's near end.
        at = Vec3Sub(at, Vec3Scale(ragdoll_pose::Row(body, 2), length * 0.5f));
        WriteNodeMatrix(lookups->bodyNodes[b].node, rows, Vec3Scale(at, 100.0f));
        m_positions[b] = Vec3Scale(ragdoll_pose::BodyPosition(m_bodies[b]), 100.0f);
    }

    const float blend = static_cast<float>(GameMilliseconds() - m_startTime) * ragdoll_pose::kBlendRate;
    for (int i = 0; i < lookups->otherCount; ++i) {
        const CRagdollLookupList::OtherNode& other = lookups->others[i];
        if (m_nodeMask.Test(other.node) || m_bodies[other.body] == nullptr) {
            continue;
        }
        FVEC3 offset = lookups->restOffsets[i];
        FQUAT rotation = lookups->restRotations[i];
        if (blend < 1.0f) {
            offset = Vec3Add(m_startOffsets[i], Vec3Scale(Vec3Sub(lookups->restOffsets[i], m_startOffsets[i]), blend));
            QuaternionSlerp(m_startRotations[i], lookups->restRotations[i], blend, rotation);
        }
        float body[9];
        float relative[9];
        float rows[9];
        ragdoll_pose::BodyRotation(m_bodies[other.body], body);
        ragdoll_pose::RowsOf(rotation, relative);
        ragdoll_pose::Multiply3(relative, body, rows);
        const FVEC3 at = Vec3Add(ragdoll_pose::BodyPosition(m_bodies[other.body]), ragdoll_pose::OutOfFrame(body, offset));
        WriteNodeMatrix(other.node, rows, Vec3Scale(at, 100.0f));
    }
}

void CRagDollDynObject::SwitchPhysicsOff() {
    for (plat::PhysBody* body : m_bodies) {
        if (body == nullptr) {
            continue;
        }
        plat::PhysBodySetLinearVelocity(body, plat::PhysVec3{});
        plat::PhysBodySetAngularVelocity(body, plat::PhysVec3{});
        plat::PhysBodyClearForces(body);
        plat::PhysBodyDisable(body);
    }
    for (CDynCollisionModel& model : m_models) {
        model.RemoveFromSpace();
    }
    m_flags &= ~kFlagActive;
}

void CRagDollDynObject::HandBack(FVEC3& groundPoint, int withPose, int relink) {
    if (m_instance == nullptr) {
        return;
    }
    CAnimInstance* instance = m_instance;
    instance->flags = (instance->flags & ~ragdoll_pose::kInstanceRagDollFlag) |
                      (m_savedInstanceFlags & ragdoll_pose::kInstanceRagDollFlag);
    auto* lookups = static_cast<CRagdollLookupList*>(instance->ragDollLookups);
    if (withPose != 0 && lookups != nullptr && m_bodies[BODY_PELVIS] != nullptr) {
        if (relink != 0 && g_pEnvironment != nullptr) {
            CEnvInstance* surface = g_pEnvironment->FindSurfaceInstanceAt(groundPoint, nullptr);
            if (surface != nullptr && surface != instance->GetRoot() && surface != instance->parent) {
                surface->AddChild(instance);
            }
        }
        for (int i = 0; i < kRagDollNodeCount; ++i) {
            instance->SetPreviousPose(i, m_savedPoses[i]);
        }
        // The root's height above the ground under the ground point. The ray looks down from body
        // 0 by the probe distance, as the release's does: one looking down from above body 0 to it
        // never meets the floor the rag-doll lies on, which would put the root key at the
        // instance's origin and the soldier's feet at its pelvis height. With nothing below within
        // reach the ground is taken at body 0 (h = 0).
        const float rootHeight = ragdoll_pose::BodyPosition(m_bodies[BODY_PELVIS]).y * 100.0f;
        float ground = rootHeight;
        ragdoll_pose::GroundBelow(instance->GetRoot(), instance, groundPoint.x, groundPoint.z, rootHeight,
                                  rootHeight - m_groundProbe, ragdoll_pose::kHandBackRayFlags, ground);
        groundPoint.y = ground;
        const int pelvis = lookups->bodyNodes[BODY_PELVIS].node;
        _MATRIX rootRelative;
        MatrixMultiply(rootRelative, instance->worldMatrices[pelvis], instance->inverseMatrix);
        PRSKey rootKey = ragdoll_pose::KeyFromMatrix(rootRelative);
        rootKey.position = FVEC3{0.0f, rootHeight - ground, 0.0f};
        instance->SetPreviousPose(pelvis, rootKey);
        instance->SettleInverses();
        for (int b = 1; b < kRagDollBodyCount; ++b) {
            const CRagdollLookupList::BodyNode& node = lookups->bodyNodes[b];
            _MATRIX relative;
            MatrixMultiply(relative, instance->worldMatrices[node.node], instance->inverseMatrices[node.parent]);
            instance->SetPreviousPose(node.node, ragdoll_pose::KeyFromMatrix(relative));
        }
        instance->layers[0].flags |= ragdoll_pose::kLayerBlendFromPose;
        instance->layers[1].flags |= ragdoll_pose::kLayerBlendFromPose;
        instance->animFlags &= ~ANIMF_FROZEN;
    }
    for (plat::PhysJoint* joint : m_joints) {
        if (joint != nullptr) {
            plat::PhysJointDisable(joint);
        }
    }
    SwitchPhysicsOff();
}

void CRagDollDynObject::Release(FVEC3& point) {
    if (m_bodies[BODY_PELVIS] != nullptr) {
        const float top = ragdoll_pose::BodyPosition(m_bodies[BODY_PELVIS]).y * 100.0f;
        const float bottom = top - m_groundProbe;
        point.y = bottom;
        CEnvInstance* start = m_instance != nullptr ? m_instance->GetRoot() : nullptr;
        ragdoll_pose::GroundBelow(start, m_instance, point.x, point.z, top, bottom, ragdoll_pose::kReleaseRayFlags,
                                  point.y);
    }
    SwitchPhysicsOff();
    for (plat::PhysJoint* joint : m_joints) {
        plat::PhysJointReset(joint);
    }
    if (m_instance != nullptr) {
        m_instance->animFlags &= ~ANIMF_FROZEN;
    }
}
