// A wheeled road vehicle (cars and lorries): one chassis body on up to six sprung wheels joined by
// car-wheel joints that steer, drive and brake, and up to four hinged parts (doors, flaps) that swing
// between two angles. The wheels' grip depends on the slope and on whether the car is driven; the
// chassis reports impacts to what it hits and damages itself after a long fall.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "dynamics/DynCollisionModel.h"
#include "dynamics/DynModelOwner.h"
#include "dynamics/DynObject.h"
#include "platform/physics/Physics.h"

class CDynDataRecord;
class CEnvInstance;
struct _SURFACEPROP;

class CWheeledDynObject : public CDynObject {
public:
    static constexpr int kMaxWheels = 6;
    static constexpr int kMaxParts = 4;
    static constexpr uint32_t kFlagWasAwake = 0x4;
    static constexpr uint32_t kFlagRidden = 0x8;
    static constexpr int kWheelDriven = 0x1;
    static constexpr int kWheelSteered = 0x2;
    static constexpr int kWheelSlave = 0x10;
    static constexpr int kWheelSoftnessA = 0x20;

    struct Wheel {
        int flags = 0;
        float radius = 0.0f;
        float steerFactor = 0.0f;
        int linkedWheel = 0;
        FVEC3 offset;
        plat::PhysBody* body = nullptr;
        CDynCollisionModel model;
        CDynModelOwner contact;
        plat::PhysJoint* joint = nullptr;
        CEnvInstance* instance = nullptr;
    };
    struct Part {
        FVEC3 pivot;
        float openAngle = 0.0f;
        float closedAngle = 0.0f;
        float axisTilt = 0.0f;
        CEnvInstance* instance = nullptr;
        int target = 0;
        int moving = 0;
        float angle = 0.0f;
    };

    CWheeledDynObject();
    ~CWheeledDynObject() override;
    CWheeledDynObject(const CWheeledDynObject&) = delete;
    CWheeledDynObject& operator=(const CWheeledDynObject&) = delete;

    // Position in world units, rotation in degrees; the record is the wheeled-vehicle ".dyn" data.
    void Init(const FVEC3& position, const FVEC3& rotation, CEnvInstance* instance, const CDynDataRecord& record,
              int enabled);
    // The chassis and wheel materials of every car, made in the current world.
    static void CreateMaterials();
    static int ChassisMaterial();
    static int WheelMaterial();

    // Controls. A value that is not finite is taken as 0 (and reported).
    float SetSteering(float steering);
    void SetThrottle(float throttle);
    int SetRidden(int ridden);
    float GetSteeringPosition() const;
    float GetWheelSpin() const;
    FVEC3& GetLinearVelocity(FVEC3& out) const;
    FVEC3& GetAngularVelocity(FVEC3& out) const;
    int GetRotation(FVEC3& out) const;
    int SetPlacement(const FVEC3& position, const FVEC3& rotation);
    void Wake();
    void SetLinearDamping(float damping);
    void SetAngularDamping(float damping);
    void Wreck();
    // The instance the car carries (the vehicle's wreck, put in its place before Wreck).
    void SetMainInstance(CEnvInstance* inst) { instance = inst; }
    uint8_t FindNearestPart(float x, float y, float z) const;
    int OpenNearestPart(float x, float y, float z);
    void ClosePart(int8_t index);
    void OpenPart(int8_t index);

    // Save and restore.
    void GetOrientation(float& w, float& x, float& y, float& z) const;
    int IsAwake() const;
    void GetMotion(FVEC3& linear, FVEC3& angular, float& drive) const;
    void SetMotion(const FVEC3& linear, const FVEC3& angular, float drive);
    void SetOrientation(float w, float x, float y, float z);
    void Freeze(int awake);

    void Update(float dt) override;
    void PostStep(float dt) override;
    CEnvInstance* GetInstance() override { return instance; }
    void Enable(int on) override;
    float GetImpactDamage(float speed) override;
    float GetImpactMass() override { return chassisMass; }
    int IgnoreCollisionWith(CDynCollisionModel* model) override;

    // Contact callbacks of the wheel/world and chassis/world pairs.
    static int OnWheelContact(const plat::PhysModelPair& pair, plat::PhysContact& contact);
    static int OnWheelContacts(plat::PhysPairResult& result);
    static int OnChassisContacts(plat::PhysPairResult& result);
    static int CheckVehicleImpacts(plat::PhysPairResult& result);
    // The shared wheel-dust countdown of every car, back to its first value.
    static void ResetDustCountdown();
    static float DustCountdown() { return s_dustCountdown; }

    // The tables the update and the contacts follow.
    // The torque a wheel of the flags gets from the drive force F (F > 0 is reverse).
    static float WheelTorque(int flags, float force);
    // 2 at rest, falling linearly to 1 at 2 m/s.
    static float DriveBoost(float speed);
    // The primary grip share of a wheel contact whose normal (pointing out of the ground) has the
    // vertical component ny.
    static float GripFactor(float ny, float drive, bool ridden, bool levelFlag);

    int WheelCount() const { return wheelCount; }
    int PartCount() const { return partCount; }
    const Wheel& GetWheel(int index) const { return wheels[index]; }
    const Part& GetPart(int index) const { return parts[index]; }
    plat::PhysBody* GetChassisBody() const { return chassisBody; }
    CDynCollisionModel& GetChassisModel() { return chassisModel; }
    float GetBrake() const { return brake; }
    float GetLastGroundedTime() const { return lastGroundedTime; }
    float GetAngularDampingNow() const { return angularDampingNow; }

    // Read and written directly by the vehicle unit.
    float drive = 0.0f;
    float driveTorque = 5.0f;

private:
    void UpdateParts(float dt);
    void DestroyBodies();
    void PlaceChassis(const FVEC3& position, const FVEC3& rotation, float R[9]);
    FVEC3 PartPivotWorld(int index) const;
    // A wheel's dust where it touches a dusty surface (rate-limited over all cars).
    void RaiseWheelDust(const Wheel& wheel, const plat::PhysContact& contact, const _SURFACEPROP* surface);

    float lastGroundedTime = 0.0f;
    float length = 0.0f;
    FVEC3 boxSize;
    float centreOfMass[4] = {0, 0, 0, 1};
    float negCentreOfMass[4] = {0, 0, 0, 1};
    float partHeight = 0.0f;
    float chassisMass = 1.0f;
    float wheelMass = 1.0f;
    float steeringLock = 0.785398f;
    float riddenTorque = 5.0f;
    float unriddenTorque = 5.0f;
    int wheelCount = 0;
    Wheel wheels[kMaxWheels];
    int partCount = 0;
    Part parts[kMaxParts];
    plat::PhysBody* chassisBody = nullptr;
    uint32_t bodyGeneration = 0;
    CDynCollisionModel chassisModel;
    CDynModelOwner chassisContact;
    float suspension[5] = {0, 0, 0, 0, 0};
    float groundSlip = 0.0f;
    float softnessA = 0.001f;
    float softnessB = 0.001f;
    float drivingFriction = 50.0f;
    float friction = 3.402823e38f;
    float steering = 0.0f;
    float brake = 0.0f;
    float angularDampingNow = 0.2f;
    CEnvInstance* instance = nullptr;

    static int s_chassisMaterial;
    static int s_wheelMaterial;
    static uint32_t s_materialGeneration;
    static float s_dustCountdown;
};
