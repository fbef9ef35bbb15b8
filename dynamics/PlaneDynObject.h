// A plane in flight without a physics body: it integrates its own position and angles every step
// from turn, speed and climb demands, takes a climb attitude and a bank from its turn rate, spins its
// propeller node and writes the result to its main instance. Positions and speeds are in world
// units, angles in degrees.
#pragma once

#include "Core/Vector.h"
#include "dynamics/DynObject.h"

class CDynDataRecord;
class CEnvInstance;
class CNodeOverrideList;

class CPlaneDynObject : public CDynObject {
public:
    static constexpr uint32_t kFlagHasPropeller = 0x8;
    static constexpr int kModeFlying = 1;

    CPlaneDynObject();

    void SetUp(const FVEC3& position, const FVEC3& angles, CEnvInstance* instance, const CDynDataRecord& record,
               CNodeOverrideList* overrides, int entry);

    // Controls; a value that is not finite is taken as 0 (and reported).
    void SetTurn(float value);
    void SetSpeed(float value, int atOnce);
    void SetClimb(float value, int atOnce);
    void SetPosition(const FVEC3& position) { m_position = position; }
    void SetAngles(const FVEC3& angles) { m_angles = angles; }
    void SetMode(int mode) { m_mode = mode; }
    // The kept velocity in world units per second: the speed along the travel direction, the climb
    // as its vertical part.
    FVEC3& GetVelocity(FVEC3& out) const;

    void Update(float dt) override;
    void PostStep(float dt) override;
    CEnvInstance* GetInstance() override { return nullptr; }
    void Enable(int on) override;
    float GetImpactDamage(float) override { return 0.0f; }
    float GetImpactMass() override { return 0.0f; }
    int IgnoreCollisionWith(CDynCollisionModel*) override { return 0; }

    // The climb attitude aimed at: climb / largest climb x largest attitude, within +- the largest.
    static float AttitudeTarget(float climb, float largestClimb, float largestAttitude);

    const FVEC3& GetPosition() const { return m_position; }
    const FVEC3& GetAngles() const { return m_angles; }
    float GetSpeed() const { return m_speed; }
    float GetClimbSpeed() const { return m_climb; }
    float GetTurnRate() const { return m_turnRate; }
    float GetClimbAttitude() const { return m_attitude; }
    float GetPropellerAngle() const { return m_propellerAngle; }

private:
    int m_mode = kModeFlying;
    float m_turnDemand = 0.0f;
    float m_speedDemand = 0.0f;
    float m_climbDemand = 0.0f;
    float m_turnScale = 90.0f;
    float m_largestSpeed = 0.0f;
    float m_speedRate = 800.0f;
    float m_largestClimb = 0.0f;
    float m_climbRate = 800.0f;
    float m_largestAttitude = 70.0f;
    float m_largestBank = 45.0f;
    float m_turnRate = 0.0f;
    float m_speed = 0.0f;
    float m_climb = 0.0f;
    float m_attitude = 0.0f;
    FVEC3 m_direction;
    FVEC3 m_velocity;
    FVEC3 m_angularRates;
    FVEC3 m_position;
    FVEC3 m_angles;
    int m_propellerAxis = 2;
    CNodeOverrideList* m_overrides = nullptr;
    int m_propellerEntry = -1;
    float m_propellerAngle = 0.0f;
    CEnvInstance* m_instance = nullptr;
};
