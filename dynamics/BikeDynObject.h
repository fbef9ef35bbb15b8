// A motorbike, two-wheeled or with a sidecar: one rigid body whose wheels are collision spheres on
// it. Its speed is a controlled value that the wheel contacts turn into motion (each carries a
// surface speed along the wheel's heading). While a rider sits on a two-wheeler, its orientation
// is rebuilt after every step from its heading and a lean, which keeps it upright and leans it
// into turns; a riderless two-wheeler tips onto its side. Bikes hit, kick and throw each other.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "dynamics/BodyVehicleDynObject.h"
#include "dynamics/DynCollisionModel.h"
#include "dynamics/DynModelOwner.h"
#include "platform/physics/Physics.h"

class CDynDataRecord;
class CEnvInstance;
struct _SURFACEPROP;

class CBikeDynObject : public CBodyVehicleDynObject {
public:
    static constexpr int kMaxWheels = 4;
    static constexpr int kWheelSteered = 0x2;
    static constexpr int kWheelSetA = 0x20;

    static constexpr uint32_t kFlagWheelTouched = 0x10;
    static constexpr uint32_t kFlagWheelie = 0x40;
    static constexpr uint32_t kFlagLowProfile = 0x80;
    static constexpr uint32_t kFlagSettled = 0x100;
    static constexpr uint32_t kFlagCrashed = 0x200;
    static constexpr uint32_t kFlagThrown = 0x400;
    static constexpr uint32_t kFlagRiderOn = 0x800;
    static constexpr uint32_t kFlagWrecked = 0x2000;
    static constexpr uint32_t kFlagSwerve = 0x4000;
    static constexpr uint32_t kFlagSwervePositive = 0x8000;
    static constexpr uint32_t kFlagSpeedHeld = 0x10000;
    static constexpr uint32_t kFlagSteeringLocked = 0x20000;
    static constexpr uint32_t kFlagStepLimited = 0x40000;
    static constexpr uint32_t kFlagShook = 0x80000;

    // The body's state word: in the air, on its wheels, down (crashed or wrecked). The riding
    // AI's right-hand kick waits for a bike on its wheels.
    static constexpr int32_t kStateAirborne = 1;
    static constexpr int32_t kStateOnWheels = 2;
    static constexpr int32_t kStateDown = 3;
    // A bike counts as on its wheels until it has fallen this long (seconds).
    static constexpr float kAirborneAfter = 0.5f;

    // A riderless two-wheeler's final lean (radians).
    static constexpr float kFallenAngle = 1.22173f;

    struct Wheel {
        int flags = 0;
        float radius = 0.0f;
        FVEC3 position;  // body space, metres
        CDynCollisionModel model;
        CDynModelOwner contact;
        CEnvInstance* instance = nullptr;
        float spinAngle = 0.0f;
        CBikeDynObject* owner = nullptr;
    };

    CBikeDynObject();
    ~CBikeDynObject() override;
    CBikeDynObject(const CBikeDynObject&) = delete;
    CBikeDynObject& operator=(const CBikeDynObject&) = delete;

    // Position in world units, rotation in degrees; the record is the motorbike ".dyn" data.
    // Returns false (reported) when the bike could not be made.
    bool Init(const FVEC3& position, const FVEC3& rotation, CEnvInstance* instance, const CDynDataRecord& record,
              int enabled);
    // The chassis and wheel materials of every bike, made in the current world.
    static void CreateMaterials();
    static int ChassisMaterial();
    static int WheelMaterial();

    // Controls. A value that is not finite is taken as 0 (and reported).
    void SetSteering(float steering, int keepFullLock);
    void SetThrottle(float throttle);
    int SetRidden(int ridden);
    void SetRider(int on);
    int SetLowProfile(int on);
    void StartSwerve(int on, int positive);
    void SetAirPitchRate(float rate);
    void SetLinearDamping(float damping);
    void SetAngularDamping(float damping);
    void Wreck();
    int SetPlacement(const FVEC3& position, const FVEC3& rotation, int keepSpeed);

    float GetSpeed() const { return speed; }
    float GetSteeringAngle() const { return -(steerCurrent * steeringLock * 0.5f); }
    float GetWheelSpinRate(int index) const;
    void GetWheelPosition(int index, FVEC3& out) const;
    void GetWheelAxle(int index, FVEC3& out) const;
    void UpdateVelocity();
    const FVEC3& GetThrownVelocity() const { return thrownVelocity; }
    void SetThrownVelocity(const FVEC3& v) { thrownVelocity = v; }
    int GetRotation(FVEC3& out) const;
    int CanKick() const;
    int32_t GetStateWord() const;
    // Fewer than three wheels and rolling backwards.
    int IsReversing() const { return wheelCount < 3 && speed < 0.0f ? 1 : 0; }

    // Save and restore.
    void GetMotion(FVEC3& linear, FVEC3& angular, float& speedOut) const;
    void SetMotion(const FVEC3& linear, const FVEC3& angular, float speedIn);
    void Freeze(int awake) { RestoreAwake(awake); }

    void Update(float dt) override;
    void PostStep(float dt) override;
    CEnvInstance* GetInstance() override { return instance; }
    float LimitTimeStep(float dt) override;
    float GetImpactDamage(float speedValue) override { return BikeImpactValue(speedValue); }
    void OnImpact() override;
    int IgnoreCollisionWith(CDynCollisionModel* model) override;

    // 0 below 1 m/s, else the speed up to 50.
    static float BikeImpactValue(float speedValue);

    // Contact callbacks.
    static int OnBikeWheelContact(const plat::PhysModelPair& pair, plat::PhysContact& contact);
    static int OnBikeWheelContacts(plat::PhysPairResult& result);
    static int OnBikeChassisContacts(plat::PhysPairResult& result);
    static int CheckBikeImpacts(plat::PhysPairResult& result);
    static int OnBikeBikeContacts(plat::PhysPairResult& result);
    // The shared dust countdown of every bike, back to its first value.
    static void ResetDustCountdown();
    static float DustCountdown() { return s_dustCountdown; }

    void KickProbe();

    int WheelCount() const { return wheelCount; }
    const Wheel& GetWheel(int index) const { return wheels[index]; }
    CDynCollisionModel& GetChassisModel() { return chassisModel; }
    plat::PhysJoint* GetUprightJoint() const { return uprightJoint; }
    float GetSteerTarget() const { return steerTarget; }
    float GetSteerCurrent() const { return steerCurrent; }
    float GetTargetSpeed() const { return targetSpeed; }
    float GetTopSpeed() const { return speedFactor; }
    float GetRiddenTopSpeed() const { return riddenSpeedFactor; }
    float GetBrake() const { return brake; }
    // The factor the throttle's target speed is scaled by (1.0 unless the riding AI sets one).
    float GetSpeedScale() const { return speedScale; }
    void SetSpeedScale(float scale) { speedScale = scale; }
    float GetFallAngle() const { return fallAngle; }
    float GetLastGroundedTime() const { return lastGroundedTime; }
    float GetAngularDampingNow() const { return angularDampingNow; }
    int GetHardSteering() const { return hardSteering; }

    // Read and written directly by the vehicle unit and the riding soldier.
    uint8_t kickSide = 0;
    float wobblePhase = 0.0f;
    float wheelieTorque = 0.0f;
    int sweepMask = 0;
    float leanValue = 0.0f;
    FVEC3 thrownVelocity;

private:
    void AddModelsToSpace() override;
    void UpdateModelsInSpace() override;
    void RemoveModelsFromSpace() override;
    void DestroyBody();
    void SetRiderBox(bool withRider);
    void PlaceBody(const FVEC3& position, const FVEC3& rotation);
    // The steering rotation (half the lock times the steering, about the raked steering axis).
    void SteeringRotation(float out[16]) const;
    void StartShake();
    // A wheel's dust where it touches a dusty surface (rate-limited over all bikes).
    void RaiseBikeDust(const plat::PhysContact& contact, const CEnvInstance* touched, const _SURFACEPROP* surface);

    float lastGroundedTime = 0.0f;
    // The speed the wheel contacts carry (m/s; forward positive).
    float speed = 0.0f;
    float linearDampingNow = 0.2f;
    plat::PhysJoint* uprightJoint = nullptr;
    float steeringLock = 0.785398f;
    int wheelCount = 0;
    Wheel wheels[kMaxWheels];
    CEnvInstance* handlebarInstance = nullptr;
    FVEC3 handlebarPivot;
    CDynCollisionModel chassisModel;
    CDynModelOwner chassisContact;
    float contactSetA[5] = {0, 0, 0, 0, 0};
    float contactSetB[5] = {0, 0, 0, 0, 0};
    float steering = 0.0f;
    float steerTarget = 0.0f;
    float steerCurrent = 0.0f;
    float drive = 0.0f;
    float targetSpeed = 0.0f;
    float rake = 0.0f;
    float brake = 0.0f;
    float angularDampingNow = 0.2f;
    FVEC3 collisionSize;
    FVEC3 collisionOffset;
    FVEC3 groundNormal{0.0f, 1.0f, 0.0f};
    float fallAngle = 0.0f;
    float speedScale = 1.0f;
    uint32_t swerveTime = 0;
    float airPitchRate = 0.0f;
    int hardSteering = 0;

    static int s_chassisMaterial;
    static int s_wheelMaterial;
    static uint32_t s_chassisGeneration;
    static uint32_t s_wheelGeneration;
    static float s_dustCountdown;
};
