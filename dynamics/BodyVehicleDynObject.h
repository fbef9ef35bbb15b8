// What the vehicle kinds driven on one physics body share (tank, half-track, train, taxiing plane):
// the body with its mass, box inertia and centre of mass, the main instance, the speed factors that
// riding switches, and the body queries the vehicle and the save code use.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "dynamics/DynObject.h"
#include "platform/physics/Physics.h"

class CDynDataRecord;
class CEnvInstance;

class CBodyVehicleDynObject : public CDynObject {
public:
    static constexpr uint32_t kFlagWasAwake = 0x4;
    static constexpr uint32_t kFlagRidden = 0x8;

    // Switches between the ridden and the unridden speed factor: 0 when riding began, 1 when it
    // ended, the argument when nothing changed.
    int SetRidden(int ridden);
    // A value that is not finite is taken as 0 (and reported).
    void SetSpeedFactor(float factor);
    void Wake();
    // Body velocities in world units (x 100).
    FVEC3& GetLinearVelocity(FVEC3& out) const;
    FVEC3& GetAngularVelocity(FVEC3& out) const;
    plat::PhysQuat GetOrientation() const;
    virtual void SetOrientation(const plat::PhysQuat& q);
    int IsAwake() const;
    // The body's rotation as angles in degrees, 90 added to the yaw.
    void GetAngles(FVEC3& out) const;
    float GetImpactMass() override { return mass; }
    // A track frame advanced by the speed over dt and wrapped into [0, frames).
    static float AdvanceTrackFrame(float frame, float speed, float cycleLength, int frames, float dt);
    // Puts the body and its collision models into the world, or takes them out.
    void Enable(int on) override;
    // A saved awake state: 1 wakes the body; otherwise an enabled vehicle's models and instances
    // take the restored pose before the body is put to sleep.
    void RestoreAwake(int state);

    plat::PhysBody* GetBody() const { return body; }
    float GetMass() const { return mass; }
    float GetSpeedFactor() const { return speedFactor; }
    float GetLastSteadyTime() const { return lastSteadyTime; }
    const float* GetCentreOfMass() const { return centreOfMass; }
    void SetMainInstance(CEnvInstance* inst) { instance = inst; }

protected:
    explicit CBodyVehicleDynObject(const char* kindName) : m_kindName(kindName) {}

    // A control value, or 0 (reported under the kind's name) when it is not finite.
    float Finite(float value, const char* what) const;
    // Mass, inertia box and centre of mass (body axes, metres) from the record's cells.
    void ReadMassAndCentre(const CDynDataRecord& record, int massCell, int inertiaCell, int centreCell);
    // Sets the body's velocities from world units (x 0.01).
    void SetBodyVelocities(const FVEC3& linear, const FVEC3& angular);
    // The physics world to set the kind up in, or null (reported under the kind's name) when there
    // is none, the record is not of the kind (recordName names the kind's records) or its wheel
    // count (at wheelCountCell) lies outside 0..maxWheels; for a kind with moving parts (a
    // partCountCell of 0 or more) also when their count lies outside 0..maxParts.
    plat::PhysWorld* SetUpWorld(const CDynDataRecord& record, int kind, const char* recordName, int wheelCountCell,
                                int maxWheels, int partCountCell = -1, int maxParts = 0) const;
    // Makes the body in the world, owned by this object; false (reported) when the world has no
    // room for it.
    bool CreateBody(plat::PhysWorld* world);
    // Takes the body out of the world (when the world it was made in still stands).
    void DestroyBodyOnly();
    // Whether the body belongs to the world now standing.
    bool BodyIsLive() const;
    // The object of a kind riding on the body, or null.
    static CDynObject* ObjectOfBody(plat::PhysBody* body, const char* tag);
    // Whether a wheel-to-ground contact is dropped: too shallow, or a later point of a touch whose
    // first point the wheel already takes.
    static bool DropsWheelContact(const plat::PhysContact& contact);
    // Gives a wheel contact on the body its primary direction: the way the wheel rolls, across the
    // ground's normal and the body's axle (its z axis). frame receives the body's transform.
    static void SetRollingDirection(plat::PhysBody* body, plat::PhysContact& contact, float frame[16]);
    // The kind's wheel the contact pair's first model belongs to (its owner's spare word), or null
    // when the model has none or the wheel's vehicle has no body.
    template <class KindWheel>
    static const KindWheel* LiveContactWheel(const plat::PhysModelPair& pair) {
        const auto* wheel = reinterpret_cast<const KindWheel*>(ContactWheelWord(pair));
        return wheel != nullptr && wheel->owner != nullptr && wheel->owner->body != nullptr ? wheel : nullptr;
    }
    // The kind's collision models (hull and wheels) into the collision space, or out of it.
    virtual void AddModelsToSpace() = 0;
    virtual void RemoveModelsFromSpace() = 0;
    // Moves the kind's body-fixed collision models to the body's pose.
    virtual void UpdateModelsInSpace() = 0;
    // Remembers whether the body was awake after this step (a body that just fell asleep still
    // has its last pose handed to its instances once).
    void NoteWhetherAwake();
    // After the body was placed at the position (world units): an enabled vehicle wakes, its pose
    // reaching the models at the next step, and the main and the wheels' instances move there.
    template <class KindWheel>
    void FinishMove(const FVEC3& position, const KindWheel* kindWheels, int count) {
        WakeMovedBody(position);
        for (int i = 0; i < count; ++i) {
            MoveInstance(kindWheels[i].instance, position);
        }
    }
    // A track (or running-gear) instance, when there is one, follows the main instance and the zone
    // it is in, and runs its frames by the speed.
    void RunTrackInstance(CEnvInstance* track, const CEnvInstance* zone, float& frame, float speed, float cycleLength,
                          float dt) const;
    // The instance of a wheel fixed to the body follows the zone and takes the wheel's spin at its
    // place (metres, body axes) in the step's body transform.
    void PlaceBodyWheel(CEnvInstance* wheel, float spin, const FVEC3& position, const CEnvInstance* zone,
                        const float bodyTransform[16]) const;

private:
    // The spare word of the owner of the pair's first model, or 0.
    static uintptr_t ContactWheelWord(const plat::PhysModelPair& pair);
    void WakeMovedBody(const FVEC3& position);
    static void MoveInstance(CEnvInstance* target, const FVEC3& position);

protected:
    const char* m_kindName;
    float lastSteadyTime = 0.0f;
    FVEC3 inertiaBox;
    float centreOfMass[4] = {0, 0, 0, 1};
    float negCentreOfMass[4] = {0, 0, 0, 1};
    float mass = 1.0f;
    float speedFactor = 5.0f;
    float riddenSpeedFactor = 5.0f;
    float unriddenSpeedFactor = 5.0f;
    plat::PhysBody* body = nullptr;
    uint32_t bodyGeneration = 0;
    CEnvInstance* instance = nullptr;
};
