// An aircraft on the ground: one body with two collision boxes and free-rolling sphere wheels,
// pushed along its forward axis by a thrust that grows with the taxi speed and steered by a side
// force far behind its centre of mass. Canopies open for characters nearby, a propeller node of its
// model spins, and the whole plane can turn into static scenery and back.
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
class CNodeOverrideList;

class CDrivablePlaneDynObject : public CBodyVehicleDynObject {
public:
    static constexpr int kMaxParts = 2;
    static constexpr uint32_t kFlagHasPropeller = 0x10;
    static constexpr uint32_t kFlagPropellerAllowed = 0x40;
    static constexpr uint32_t kFlagStatic = 0x80;
    static constexpr int kWheelFreeSlip = 0x04;
    static constexpr uint8_t kNoPart = 255;

    struct Wheel {
        int flags = 0;
        float radius = 0.0f;
        FVEC3 position;  // metres, body axes
        float spin = 0.0f;
        CDynCollisionModel model;
        CDynModelOwner contact;  // spare: this record's address
        CEnvInstance* instance = nullptr;
        CDrivablePlaneDynObject* owner = nullptr;
        FVEC3 offset;
        float staticMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    };
    using Part = VehiclePart;

    CDrivablePlaneDynObject();
    ~CDrivablePlaneDynObject() override;
    CDrivablePlaneDynObject(const CDrivablePlaneDynObject&) = delete;
    CDrivablePlaneDynObject& operator=(const CDrivablePlaneDynObject&) = delete;

    // Position in world units, angles in degrees; the node instance's override list turns the
    // propeller through the given entry (refused, with a report, when outside the list). False
    // (reported) when nothing could be built.
    bool SetUp(const FVEC3& position, const FVEC3& angles, CEnvInstance* instance, const CDynDataRecord& record,
               CEnvInstance* nodeInstance, CNodeOverrideList* overrides, int entry);
    static void CreateMaterials();
    static int BodyMaterial();
    static int WheelMaterial();

    // Controls. A value that is not finite is taken as 0 (and reported).
    void SetThrottle(float value);
    void SetSteering(float value);
    // The nearest part (by its world position) set opening; its index, or 255 without parts.
    uint8_t OpenNearestPart(float x, float y, float z);
    // The same, but the part is open at once.
    uint8_t SnapNearestPartOpen(float x, float y, float z);
    void ClosePart(int index);
    void MakeStatic();
    void MakeDynamic();
    void MoveTo(const FVEC3& position, const FVEC3& angles);
    void SetWrecked();
    void GetVelocityState(FVEC3& linear, FVEC3& angular) const;
    void SetVelocityState(const FVEC3& linear, const FVEC3& angular);

    void Update(float dt) override;
    void PostStep(float dt) override;
    CEnvInstance* GetInstance() override { return instance; }
    float GetImpactDamage(float speed) override;
    int IgnoreCollisionWith(CDynCollisionModel* model) override;
    void SetFlags(uint32_t flags) override;

    static int PlaneWheelContact(const plat::PhysModelPair& pair, plat::PhysContact& contact);
    static int PlaneBodyContact(const plat::PhysModelPair& pair, plat::PhysContact& contact);
    static int PlaneCrushPair(plat::PhysPairResult& result);

    // The side force's strength before the steering: |velocity| x factor, at most 5, negated when
    // backing.
    static float SteeringStrength(float speed, float factor, float taxiSpeed);

    int WheelCount() const { return wheelCount; }
    int PartCount() const { return partCount; }
    const Wheel& GetWheel(int index) const { return wheels[index]; }
    const Part& GetPart(int index) const { return parts[index]; }
    const CDynCollisionModel& GetBox(int index) const { return boxes[index]; }
    float GetTaxiSpeed() const { return taxiSpeed; }
    float GetPropellerAngle() const { return propellerAngle; }
    int GetPropellerEntry() const { return propellerEntry; }

private:
    void PlaceBody(const FVEC3& position, const FVEC3& angles);
    void AddModelsToSpace() override;
    void UpdateModelsInSpace() override;
    void RemoveModelsFromSpace() override;
    void DestroyBody();
    void MoveParts(float dt);
    int NearestPart(float x, float y, float z) const;
    void SetVehiclePairs(bool on);
    static CDrivablePlaneDynObject* PlaneOfBody(plat::PhysBody* body);

    CEnvInstance* nodeInstance = nullptr;
    float throttle = 0.0f;
    float taxiSpeed = 0.0f;
    float steering = 0.0f;
    int wheelCount = 0;
    std::unique_ptr<Wheel[]> wheels;
    int partCount = 0;
    Part parts[kMaxParts];
    CDynCollisionModel boxes[2];
    CDynModelOwner boxContacts[2];
    FVEC3 boxOffsets[2];
    float boxStatic[2][16] = {};
    int propellerAxis = 0;
    CNodeOverrideList* overrides = nullptr;
    int propellerEntry = -1;
    float propellerAngle = 0.0f;

    static int s_bodyMaterial;
    static int s_wheelMaterial;
    static uint32_t s_bodyGeneration;
    static uint32_t s_wheelGeneration;
};
