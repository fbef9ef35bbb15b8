// A world feature's rigid body (a crate, a barrel, a cart): one body with one box or sphere model,
// optionally kept within a cone of tilt, that can be pushed, frozen into scenery and released
// again, and that throws dust and surface debris where it strikes the ground.
#pragma once

#include <cstdint>

#include "Core/Quaternion.h"
#include "Core/Vector.h"
#include "dynamics/DynCollisionModel.h"
#include "dynamics/DynModelOwner.h"
#include "dynamics/DynObject.h"
#include "platform/physics/Physics.h"

class CDynDataRecord;
class CEnvInstance;

class CSimpleDynObject : public CDynObject {
public:
    static constexpr uint32_t kFlagStatic = 0x8;
    static constexpr int kEffectDust = 0x1;
    static constexpr int kEffectDebris = 0x2;

    CSimpleDynObject();
    ~CSimpleDynObject() override;

    // Position in world units, angles in degrees, the record of "SMPD" tuning.
    void SetUp(const FVEC3& position, const FVEC3& angles, CEnvInstance* instance, const CDynDataRecord& record);

    void PostStep(float dt) override;
    CEnvInstance* GetInstance() override { return m_instance; }
    void Enable(int on) override;
    int IgnoreCollisionWith(CDynCollisionModel* model) override;
    void SetFlags(uint32_t flags) override;

    // Along the direction, through the impulse accumulator, at the world point when given.
    void ApplyForce(const FVEC3& direction, float magnitude, const FVEC3* point);
    void Push(const FVEC3& force, const FVEC3& offset);
    // 1 once settled: 3 s after set-up or release, and slow.
    int GetState() const;
    // The body counts as steady (GetState) only 3 s after this moment.
    void MarkSteadyTime();
    void MakeStatic();
    void MakeDynamic();
    void GetVelocityState(FVEC3& linear, FVEC3& angular) const;
    void SetVelocityState(const FVEC3& linear, const FVEC3& angular, const FVEC3& position);
    plat::PhysQuat GetOrientation() const;
    void SetOrientation(const plat::PhysQuat& q);
    // Turns the instance as the body lies, asleep or not, and puts it at the position given
    // (a restored place kept exactly).
    void PoseInstanceAt(const FVEC3& position);
    int IsAwake() const;

    plat::PhysBody* GetBody() const { return m_body; }
    CDynCollisionModel& GetModel() { return m_model; }
    plat::PhysJoint* GetConeJoint() const { return m_cone; }
    float GetMass() const { return m_mass; }

    // The material every simple object uses; taken from the current world when it has none.
    static int CreateMaterial();
    static int GetMaterial();
    // The countdown of dust and debris shared by every simple object, back to its first value.
    static void ResetDustCountdown();
    static float DustCountdown() { return s_dustCountdown; }

    static int SimpleContact(const plat::PhysModelPair& pair, plat::PhysContact& contact);
    static int SimpleGroundContact(const plat::PhysModelPair& pair, plat::PhysContact& contact);

private:
    // The body's transform turned into the game's axes.
    void PlacedTransform(float placed[16]) const;
    void GroundEffect(const plat::PhysContact& contact, const FVEC3& from, const FVEC3& to);

    FVEC3 m_inertiaBox;
    float m_c[4] = {0, 0, 0, 1};
    float m_negC[4] = {0, 0, 0, 1};
    plat::PhysJoint* m_cone = nullptr;
    float m_mass = 1.0f;
    float m_friction = 0.0f;
    plat::PhysBody* m_body = nullptr;
    uint32_t m_bodyGeneration = 0;  // the world the body was made in
    CDynCollisionModel m_model;
    CDynModelOwner m_owner;
    int m_effects = 0;
    CEnvInstance* m_instance = nullptr;
    FVEC3 m_modelOffset;
    // The velocities and orientation last given, beside the kit's values they became: while the
    // kit still holds those, they are reported as given, so that a state saved, restored and
    // saved again comes back bit for bit (the unit scaling and the kit's normalising round).
    struct GivenState {
        bool velocities = false;
        bool orientation = false;
        plat::PhysVec3 kitLinear, kitAngular;
        FVEC3 linear, angular;
        plat::PhysQuat kitOrientation, orientationGiven;
    };
    GivenState m_given;
    float m_staticMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m_lastSteadyTime = 0.0f;
    bool m_awakeAtLastPose = true;

    static int s_material;
    static uint32_t s_materialGeneration;
    static float s_dustCountdown;
};
