// A locomotive or wagon: one rigid body whose hull collides as three boxes in a row, rolling on
// sphere contacts driven, like a tank's tracks, by a contact surface velocity equal to the train's
// speed. A cone limit keeps it within 30 degrees of upright, and its orientation can be locked so
// that it only runs straight. Up to two animated models (running gear) play at its speed.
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

class CTrainDynObject : public CBodyVehicleDynObject {
public:
    static constexpr uint32_t kFlagLocked = 0x10;
    static constexpr int kWheelHasSphere = 0x02;
    static constexpr float kParked = 10.0f;

    struct Wheel {
        int flags = 0;
        float radius = 0.0f;
        FVEC3 position;  // metres, body axes
        float spin = 0.0f;
        CDynCollisionModel model;
        CDynModelOwner contact;  // spare: this record's address
        CEnvInstance* instance = nullptr;
        CTrainDynObject* owner = nullptr;
    };

    CTrainDynObject();
    ~CTrainDynObject() override;
    CTrainDynObject(const CTrainDynObject&) = delete;
    CTrainDynObject& operator=(const CTrainDynObject&) = delete;

    // Position in world units, angles in degrees; enable 0 makes it switched off. False (reported)
    // when nothing could be built.
    bool SetUp(const FVEC3& position, const FVEC3& angles, CEnvInstance* instance, const CDynDataRecord& record,
               int enable);
    static void CreateMaterials();
    static int HullMaterial();
    static int WheelMaterial();

    // Controls. A value that is not finite is taken as 0 (and reported).
    void SetThrottle(float value);
    float GetSpeed() const { return speed; }
    void SetLocked(int on);
    void MoveTo(const FVEC3& position, const FVEC3& angles);
    void SetWrecked();
    void GetVelocityState(FVEC3& linear, FVEC3& angular, float& currentSpeed) const;
    void SetVelocityState(const FVEC3& linear, const FVEC3& angular, float currentSpeed);

    void Update(float dt) override;
    void PostStep(float dt) override;
    CEnvInstance* GetInstance() override { return instance; }
    float GetImpactDamage(float speedValue) override;
    int IgnoreCollisionWith(CDynCollisionModel* model) override;

    static int TrainWheelContact(const plat::PhysModelPair& pair, plat::PhysContact& contact);
    static int TrainCrushPair(plat::PhysPairResult& result);

    int WheelCount() const { return wheelCount; }
    const Wheel& GetWheel(int index) const { return wheels[index]; }
    plat::PhysJoint* GetConeLimit() const { return coneLimit; }
    const CDynCollisionModel& GetHullModel(int index) const { return hullModels[index]; }
    float GetSpeedDemand() const { return speedDemand; }
    float GetParkedMark() const { return parkedMark; }
    float GetAngularDamping() const { return angularDamping; }
    float GetAnimFrame(int index) const { return index == 0 ? animFrame[0] : animFrame[1]; }
    CEnvInstance* GetAnimInstance(int index) const { return index == 0 ? animInstance[0] : animInstance[1]; }

private:
    void PlaceBody(const FVEC3& position, const FVEC3& angles);
    void AddModelsToSpace() override;
    void UpdateModelsInSpace() override;
    void RemoveModelsFromSpace() override;
    void DestroyBody();
    void SetAngularDamping(float value);
    static CTrainDynObject* TrainOfBody(plat::PhysBody* body);

    int wheelCount = 0;
    std::unique_ptr<Wheel[]> wheels;
    CDynCollisionModel hullModels[3];
    CDynModelOwner hullContact;
    float groundSlip = 0.0f;
    float groundSoftness = 0.001f;
    float parkedMark = 0.0f;
    float speedDemand = 0.0f;
    float speed = 0.0f;
    float angularDamping = 0.2f;
    CEnvInstance* animInstance[2] = {nullptr, nullptr};
    float animCycleLength = 0.0f;
    float animFrame[2] = {0.0f, 0.0f};
    plat::PhysQuat lockedOrientation;
    plat::PhysJoint* coneLimit = nullptr;

    static int s_hullMaterial;
    static int s_wheelMaterial;
    static uint32_t s_hullGeneration;
    static uint32_t s_wheelGeneration;
};
