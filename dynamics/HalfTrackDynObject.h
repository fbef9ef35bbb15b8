// A half-track: a hull body on rear track wheels driven, like a tank's, by the surface velocity of
// their contacts, and steered front wheels that are bodies of their own on car-wheel joints
// (suspension, steering motor, free axle). One drive speed serves both tracks; only the front
// wheels steer.
#pragma once

#include <cstdint>
#include <memory>

#include "Core/Vector.h"
#include "dynamics/DynCollisionModel.h"
#include "dynamics/DynModelOwner.h"
#include "dynamics/BodyVehicleDynObject.h"
#include "platform/physics/Physics.h"

class CDynDataRecord;
class CEnvInstance;

class CHalfTrackDynObject : public CBodyVehicleDynObject {
public:
    static constexpr uint32_t kFlagWrecked = 0x10;
    static constexpr uint32_t kFlagParked = 0x20;
    static constexpr int kWheelHasModel = 0x80;
    static constexpr int kWheelSteered = 0x04;

    struct Wheel {
        int flags = 0;
        float radius = 0.0f;
        FVEC3 position;  // metres, body axes; steered wheels: relative to the centre of mass
        float spin = 0.0f;
        CDynCollisionModel model;
        CDynModelOwner contact;  // spare: this record's address
        plat::PhysBody* body = nullptr;
        plat::PhysJoint* joint = nullptr;
        CEnvInstance* instance = nullptr;
        CHalfTrackDynObject* owner = nullptr;
    };

    CHalfTrackDynObject();
    ~CHalfTrackDynObject() override;
    // The dust a wheel's contact with the world raises (steered and track wheels alike).
    static void RaiseWheelDust(const Wheel& wheel, const plat::PhysContact& contact);
    CHalfTrackDynObject(const CHalfTrackDynObject&) = delete;
    CHalfTrackDynObject& operator=(const CHalfTrackDynObject&) = delete;

    // Position in world units, angles in degrees. False (reported) when nothing could be built.
    bool SetUp(const FVEC3& position, const FVEC3& angles, CEnvInstance* instance, const CDynDataRecord& record);
    static void CreateMaterials();
    static int HullMaterial();
    static int TrackWheelMaterial();
    static int SteeredWheelMaterial();

    // Controls. A value that is not finite is taken as 0 (and reported).
    void SetDriveDemand(float throttle);
    void SetSteering(float value);
    float GetSpeed() const { return driveSpeed; }
    // The mean steering reading of the steered wheels over the lock; 0 without steered wheels.
    float GetSteering() const;
    float GetSteeringLock() const { return steeringLock; }
    void GetVelocityState(FVEC3& linear, FVEC3& angular, float& speed) const;
    void SetVelocityState(const FVEC3& linear, const FVEC3& angular, float speed);
    void SetOrientation(const plat::PhysQuat& q) override;
    void MoveTo(const FVEC3& position, const FVEC3& angles);
    void SetWrecked();

    void Update(float dt) override;
    void PostStep(float dt) override;
    CEnvInstance* GetInstance() override { return instance; }
    void Enable(int on) override;
    float GetImpactDamage(float speed) override;
    int IgnoreCollisionWith(CDynCollisionModel* model) override;

    static int SteeredWheelContact(const plat::PhysModelPair& pair, plat::PhysContact& contact);
    static int HullTrimContact(const plat::PhysModelPair& pair, plat::PhysContact& contact);
    static int TrackWheelContact(const plat::PhysModelPair& pair, plat::PhysContact& contact);
    static int SteeredWheelPair(plat::PhysPairResult& result);
    static int HalfTrackCrushPair(plat::PhysPairResult& result);

    // The friction share of a wheel contact with these upward parts of the ground normal and the
    // hull's up axis (1 on gentle ground, a ramp from 45 to 32 degrees, 0 on steeper ground).
    static float SlopeShare(float normalUp, float hullUp);
    // The steering error a steered wheel's motor works off (clamped to +-0.4 rad).
    static float SteeringError(float reading, float lock, float demand);

    int WheelCount() const { return wheelCount; }
    const Wheel& GetWheel(int index) const { return wheels[index]; }
    float GetDriveDemand() const { return driveDemand; }
    float GetAngularDamping() const { return angularDamping; }
    float GetTrackFrame(int track) const { return track == 0 ? trackFrame[0] : trackFrame[1]; }

private:
    void PlaceHull(const FVEC3& position, const FVEC3& angles, float R[9], plat::PhysVec3& start);
    void AddModelsToSpace() override;
    void UpdateModelsInSpace() override;
    void RemoveModelsFromSpace() override;
    void DestroyBodies();
    void SetAngularDamping(float value);
    static CHalfTrackDynObject* HalfTrackOfBody(plat::PhysBody* body);

    int wheelCount = 0;
    std::unique_ptr<Wheel[]> wheels;
    CDynCollisionModel hullModel;
    CDynModelOwner hullContact;
    float steering = 0.0f;
    float steeringLock = 0.785398f;
    float driveDemand = 0.0f;
    float driveSpeed = 0.0f;
    float angularDamping = 0.5f;
    CEnvInstance* trackInstance[2] = {nullptr, nullptr};
    float trackCycleLength = 0.0f;
    float trackFrame[2] = {0.0f, 0.0f};

    static int s_hullMaterial;
    static int s_trackMaterial;
    static int s_steeredMaterial;
    static uint32_t s_hullGeneration;
    static uint32_t s_trackGeneration;
    static uint32_t s_steeredGeneration;
};
