// A soldier's body as eleven rigid bodies (pelvis, thighs, calves, spine, head and neck, upper
// arms, forearms) that take over its animated skeleton when it is killed, knocked out or thrown,
// fall and tumble under the physics layer, and write their transforms back into the skeleton
// every step. The dynamics manager keeps six of them in a pool; the soldier takes one, drives it
// and gives it back.
#pragma once

#include <cstdint>

#include "Core/BitArray.h"
#include "Core/PRSKey.h"
#include "Core/Quaternion.h"
#include "Core/Vector.h"
#include "dynamics/DynCollisionModel.h"
#include "dynamics/DynModelOwner.h"
#include "dynamics/DynObject.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/RagdollLookupList.h"
#include "platform/physics/Physics.h"

class CAnimInstance;
class CEnvInstance;

class CRagDollDynObject : public CDynObject {
public:
    // Flags bits of the rag-doll.
    static constexpr uint32_t kFlagActive = 0x8;
    static constexpr uint32_t kFlagBuilt = 0x10;
    static constexpr uint32_t kFlagStepLimited = 0x20;
    static constexpr uint32_t kFlagOnVehicle = 0x40;
    static constexpr uint32_t kFlagStrongGravity = 0x80;
    static constexpr uint32_t kFlagEvictable = 0x100;

    static constexpr int kJointCount = 10;
    static constexpr float kGroundProbeDistance = 85.0f;

    // Body numbers.
    enum Body : int {
        BODY_PELVIS = 0, BODY_L_THIGH = 1, BODY_L_CALF = 2, BODY_R_THIGH = 3, BODY_R_CALF = 4,
        BODY_SPINE = 5, BODY_HEAD = 6, BODY_L_UPPERARM = 7, BODY_L_FOREARM = 8, BODY_R_UPPERARM = 9,
        BODY_R_FOREARM = 10
    };

    CRagDollDynObject();
    ~CRagDollDynObject() override;

    // The eleven bodies with their masses (user data = this rag-doll); called once by the manager.
    void CreateBodies();
    // Shapes, inertia, damping, materials and contact rules of the bodies (once per rag-doll).
    void SetUpBodies();

    // Joins the bodies, places them on the instance's pose and sets everything up; nothing when
    // the instance's skeleton has no lookups.
    void Build(CAnimInstance* instance);
    // The bodies on the instance's current pose: 1, or 0 when the instance has no lookups.
    int Place(CAnimInstance* instance);
    // The soldier's take-over: the rag-doll starts to drive the instance.
    void TakeOver(CAnimInstance* instance);
    // Ends the rag-doll; with the pose, the animation carries on from where the bodies lie and
    // the ground point's y becomes the ground height there.
    void HandBack(FVEC3& groundPoint, int withPose, int relink);
    // Ends the rag-doll without handing the pose back; the point's y becomes the ground height.
    void Release(FVEC3& point);
    // The bodies' transforms written into the driven instance's skeleton.
    void WriteBackPose();

    // The instance's object gets (or shares) its lookup record; called when an animated instance
    // is made or its object swapped.
    static void GenerateLookups(CAnimInstance* instance);
    // Level shut-down: every lookup record goes.
    static void FreeLookupMemory();

    // Every body's linear velocity from world units per second.
    void SetVelocity(const FVEC3& direction, float speed);
    void SetLinearVelocity(const FVEC3& velocity);
    // Forces in physics units; the point in world units.
    void AddForceToAll(const FVEC3& force);
    void AddForce(const FVEC3& force);
    void AddForceAtPoint(const FVEC3& point, const FVEC3& force);
    void SetPendingExclusion(CDynObject* object) { m_pendingExclusion = object; }

    int IsAtRest() const;
    int IsOnGround() const { return m_contactCount > 3 ? 1 : 0; }
    int IsRootAxisDown() const;
    // The body lies on its face: the pelvis's first axis (the figure's front) points down.
    int IsFaceDown() const;
    void GetRootPositionXZ(FVEC3& out) const;
    float GetHeading() const;
    // The heading of a horizontal direction, in degrees in [0, 360); 0 when it has no length.
    static float HeadingOf(float x, float z);
    // The share of the extra gravity so long after take-over: full for 2 s, eased out over the next.
    static float ExtraGravityShare(uint32_t elapsedMs);
    // The extra downward force on a body of that mass (physics units).
    float ExtraGravityForce(float mass) const;

    void Update(float dt) override;
    // The tunnelling guard: the head and calves swept along this step's motion; a body that would
    // hit the world early gets a shorter step (never under a tenth).
    float LimitTimeStep(float dt) override;
    int IgnoreCollisionWith(CDynCollisionModel* model) override;
    void IgnoreCollisionsWithRagDoll(CRagDollDynObject* other);
    // The material of every rag-doll; made in the current world when it has none yet.
    static int CreateMaterial();
    // The numbers are only handed out in the world they were made in.
    static int GetMaterial() { return CDynamicsManager::LiveKindMaterial(s_material, s_materialGeneration); }
    // Per-contact rules: world contacts are counted and shallow ones softened; vehicle contacts
    // never become physical, the rag-doll is pushed off instead.
    static int RagDollWorldContact(const plat::PhysModelPair& pair, plat::PhysContact& contact);
    static int RagDollVehicleContact(const plat::PhysModelPair& pair, plat::PhysContact& contact);
    // The rag-doll a model rides on, or null.
    static CRagDollDynObject* FromModel(const plat::PhysModel* model);

    plat::PhysBody* GetBody(int body) const { return m_bodies[body]; }
    // Joints in the order left hip, right hip, left knee, right knee, spine, neck, left shoulder,
    // right shoulder, left elbow, right elbow.
    enum Joint : int { JOINT_L_HIP, JOINT_R_HIP, JOINT_L_KNEE, JOINT_R_KNEE, JOINT_SPINE, JOINT_NECK,
                       JOINT_L_SHOULDER, JOINT_R_SHOULDER, JOINT_L_ELBOW, JOINT_R_ELBOW };
    plat::PhysJoint* GetJoint(int joint) const { return m_joints[joint]; }
    CDynCollisionModel& GetModel(int body) { return m_models[body]; }
    CDynCollisionModel* const* GetModels() const { return m_modelPointers; }
    CDynModelOwner& GetOwner(int body) { return m_owners[body]; }
    const FVEC3& GetBodyPosition(int body) const { return m_positions[body]; }
    int GetContactCount() const { return m_contactCount; }
    CAnimInstance* GetDrivenInstance() const { return m_instance; }
    uint32_t GetStartTime() const { return m_startTime; }
    uint32_t GetLastSeparationTime() const { return m_lastSeparation; }
    void SetCollisionMask(uint32_t mask) { m_collisionMask = mask; }
    // Flags set and cleared by the soldier and the tests (0x80, 0x100).
    void SetFlags(uint32_t flags) override { m_flags = flags; }

    // The limb length a capsule body stands for (metres); 0 for the sphere bodies.
    float GetLimbLength(int body) const;
    // Lengths in metres from the skeleton of the last placement.
    float thighLength = 0.0f;
    float calfLength = 0.0f;
    float upperArmLength = 0.0f;
    float forearmLength = 0.0f;
    float spineToNeckLength = 0.0f;

protected:
    // Contacts with every vehicle material of the world go through RagDollVehicleContact.
    static void InstallVehicleContacts(plat::PhysWorld* world, int material);
    // Bodies to sleep with velocities and accumulators cleared, models out of the space.
    void SwitchPhysicsOff();
    // Anchors and axes of the joints from the placed bodies (bone positions in metres by row).
    void SetJointFrames(const FVEC3 bones[kRagDollRowCount]);
    void WriteNodeMatrix(int node, const float rotation[9], const FVEC3& position);

    static int s_material;
    static uint32_t s_materialGeneration;

    plat::PhysBody* m_bodies[kRagDollBodyCount] = {};
    CDynCollisionModel m_models[kRagDollBodyCount];
    CDynModelOwner m_owners[kRagDollBodyCount];
    FVEC3 m_positions[kRagDollBodyCount];
    plat::PhysJoint* m_joints[kJointCount] = {};
    CDynCollisionModel* m_modelPointers[kRagDollBodyCount] = {};
    CDynModelOwner* m_ownerPointers[kRagDollBodyCount] = {};
    uint32_t m_bodyGeneration = 0;
    // The nodes without a body: offset (metres) and rotation relative to their body at take-over.
    FVEC3 m_startOffsets[kRagDollMaxOtherNodes];
    FQUAT m_startRotations[kRagDollMaxOtherNodes];
    CBitArray m_nodeMask;
    CAnimInstance* m_instance = nullptr;
    // From the instance's origin to the pelvis at take-over, in the pelvis body's frame.
    FVEC3 m_rootOffset;
    PRSKey m_savedPoses[kRagDollNodeCount];
    float m_groundProbe = kGroundProbeDistance;
    uint32_t m_lastSeparation = 0;
    uint32_t m_startTime = 0;
    uint32_t m_collisionMask = 0;
    int m_contactCount = 0;
    uint32_t m_savedInstanceFlags = 0;
    CDynObject* m_pendingExclusion = nullptr;
    // Body 0's position at the last write-back (world units), for the instance's relink.
    FVEC3 m_lastRootPosition;
};
