// A tracked vehicle: one rigid body with a box hull and sphere contacts under its road wheels. It
// is driven by giving every wheel contact the surface velocity of the track the wheel belongs to,
// so that steering is the difference of the two track speeds. After each step the body's pose goes
// back to the model, the visible wheels spin, the two track models animate and hatches swing. Its
// contacts with world objects hand them impact values, so that a tank crushes what it rolls over.
//
// Units: the layer works in metres, the world in 0.01 m. The body frame is the model frame turned a
// quarter turn about the vertical: a data triple (a, b, c) is the body-space (c, b, a).
#pragma once

#include <cstdint>
#include <memory>

#include "Core/Vector.h"
#include "dynamics/DynCollisionModel.h"
#include "dynamics/DynModelOwner.h"
#include "dynamics/BodyVehicleDynObject.h"
#include "dynamics/VehiclePart.h"
#include "platform/physics/Physics.h"

class CDynDataRecord;
class CEnvInstance;

class CTankDynObject : public CBodyVehicleDynObject {
public:
    static constexpr int kMaxParts = 4;
    static constexpr uint32_t kFlagWrecked = 0x10;
    static constexpr uint32_t kFlagTouchedTrain = 0x20;
    static constexpr int kWheelHasSphere = 0x80;
    static constexpr int kWheelSecondTrack = 0x40;
    static constexpr int kWheelSpinsWithFirst = 0x20;

    struct Wheel {
        int flags = 0;
        float radius = 0.0f;
        FVEC3 position;  // metres, body axes
        float spin = 0.0f;
        CDynCollisionModel model;
        CDynModelOwner contact;  // spare: this record's address
        CEnvInstance* instance = nullptr;
        CTankDynObject* owner = nullptr;
    };
    using Part = VehiclePart;

    CTankDynObject();
    ~CTankDynObject() override;
    CTankDynObject(const CTankDynObject&) = delete;
    CTankDynObject& operator=(const CTankDynObject&) = delete;

    // Position in world units, angles in degrees; the record is a tracked-vehicle record whose
    // instance slots the creator has filled. False (reported) when nothing could be built.
    bool SetUp(const FVEC3& position, const FVEC3& angles, CEnvInstance* instance, const CDynDataRecord& record);
    // The hull and wheel materials of every tank, taken from the current world's table.
    static void CreateMaterials();
    static int HullMaterial();
    static int WheelMaterial();

    // Controls. A value that is not finite is taken as 0 (and reported).
    void SetTrackDemand(float first, float second);
    void GetVelocityState(FVEC3& linear, FVEC3& angular, float& first, float& second) const;
    void SetVelocityState(const FVEC3& linear, const FVEC3& angular, float first, float second);
    void MoveTo(const FVEC3& position, const FVEC3& angles);
    // After the vehicle has put its wreck instance in the main-instance field.
    void SetWrecked();
    void SetNumWheels(int count);
    // An index outside the part count changes nothing.
    void ClosePart(int index);

    void Update(float dt) override;
    void PostStep(float dt) override;
    CEnvInstance* GetInstance() override { return instance; }
    float GetImpactDamage(float speed) override;
    int IgnoreCollisionWith(CDynCollisionModel* model) override;

    // Contact callbacks of the material table.
    static int WheelContact(const plat::PhysModelPair& pair, plat::PhysContact& contact);
    static int HullContact(const plat::PhysModelPair& pair, plat::PhysContact& contact);
    static int CrushPair(plat::PhysPairResult& result);
    static int TrainPair(plat::PhysPairResult& result);

    // The tables the contacts follow. Normals are the layer's: pointing out of the ground.
    // The friction of a wheel contact whose ground normal and body up axis have these upward parts.
    static float WheelFriction(float normalUp, float bodyUp, float mass, bool touchedTrain);
    static float HullFriction(float normalY, float mass, bool wrecked, bool touchedTrain);
    // The primary surface velocity of a wheel on the given track and its secondary slip.
    static float TrackSurfaceVelocity(float trackSpeed, float first, float second, float speedFactor);
    static float TrackSecondarySlip(float first, float second);

    int WheelCount() const { return wheelCount; }
    int PartCount() const { return partCount; }
    const Wheel& GetWheel(int index) const { return wheels[index]; }
    const Part& GetPart(int index) const { return parts[index]; }
    CDynCollisionModel& GetHullModel() { return hullModel; }
    float GetTrackSpeed(int track) const { return track == 0 ? trackSpeed[0] : trackSpeed[1]; }
    float GetTrackDemand(int track) const { return track == 0 ? trackDemand[0] : trackDemand[1]; }
    float GetTrackFrame(int track) const { return track == 0 ? trackFrame[0] : trackFrame[1]; }

private:
    void PlaceBody(const FVEC3& position, const FVEC3& angles);
    void AddModelsToSpace() override;
    void UpdateModelsInSpace() override;
    void RemoveModelsFromSpace() override;
    void DestroyBody();
    void MoveParts(float dt);
    static CTankDynObject* TankOfBody(plat::PhysBody* body);

    int wheelCount = 0;
    std::unique_ptr<Wheel[]> wheels;
    int partCount = 0;
    Part parts[kMaxParts];
    CDynCollisionModel hullModel;
    CDynModelOwner hullContact;
    float trackDemand[2] = {0.0f, 0.0f};
    float trackSpeed[2] = {0.0f, 0.0f};
    CEnvInstance* trackInstance[2] = {nullptr, nullptr};
    float trackCycleLength = 0.0f;
    float trackFrame[2] = {0.0f, 0.0f};

    static int s_hullMaterial;
    static int s_wheelMaterial;
    static uint32_t s_hullGeneration;
    static uint32_t s_wheelGeneration;
};
