// A helicopter without a physics body: it integrates its own position and angles every step from
// turn, speed and climb demands, banks and pitches with its motion, wobbles in the hover, spins its
// main and tail rotor nodes and raises rotor downwash, and writes the result to its main instance.
// Positions and speeds are in world units, angles in degrees.
#pragma once

#include "Core/Vector.h"
#include "dynamics/DynObject.h"

class CDynDataRecord;
class CEnvInstance;
class CEnvObject;
class CNodeOverrideList;

class CHeliDynObject : public CDynObject {
public:
    static constexpr int kModeFlying = 1;
    static constexpr int kModeWindDown = 2;
    static constexpr int kModeLanded = 3;

    CHeliDynObject();

    // The rotors turn through entries n and n + 1 of the vehicle's node-override list.
    void SetUp(const FVEC3& position, const FVEC3& angles, CEnvInstance* instance, const CDynDataRecord& record,
               CNodeOverrideList* overrides, int mainEntry, int tailEntry);

    // Controls; a value that is not finite is taken as 0 (and reported).
    void SetTurn(float value);
    void SetSpeed(float value, int atOnce);
    void SetClimb(float value, int atOnce);
    void SetPosition(const FVEC3& position) { m_position = position; }
    void SetAngles(const FVEC3& angles) { m_angles = angles; }
    void SetLimits(float largestBank, float largestPitch);
    void SetSpeedLimits(float largestSpeed, float largestClimb);
    void SetMode(int mode) { m_mode = mode; }

    void Update(float dt) override;
    void PostStep(float dt) override;
    CEnvInstance* GetInstance() override { return nullptr; }
    void Enable(int on) override;
    float GetImpactDamage(float) override { return 0.0f; }
    float GetImpactMass() override { return 0.0f; }
    int IgnoreCollisionWith(CDynCollisionModel*) override { return 0; }

    // The pitch the helicopter leans to: 0 without bank, else against the turn in proportion.
    static float PitchTarget(float turnRate, float bank, float largestBank, float largestPitch);

    int GetMode() const { return m_mode; }
    const FVEC3& GetPosition() const { return m_position; }
    const FVEC3& GetAngles() const { return m_angles; }
    float GetSpeed() const { return m_speed; }
    float GetClimbSpeed() const { return m_climb; }
    float GetTurnRate() const { return m_turnRate; }
    float GetBank() const { return m_bank; }
    float GetPitch() const { return m_pitch; }
    float GetRotorAngle() const { return m_rotorAngle; }
    float GetSpinFactor() const { return m_spinFactor; }
    float GetDownwashCountdown() const { return m_downwash; }
    // How far under the helicopter's position the downwash ray starts: its object's height (the
    // height of its bounding box), 0 without an object.
    static float DownwashHeight(const CEnvObject* object);
    const FVEC3& GetWobble() const { return m_wobble; }
    // The angles and position last given to the instance.
    const FVEC3& GetShownAngles() const { return m_shownAngles; }
    const FVEC3& GetShownPosition() const { return m_shownPosition; }

private:
    void Downwash(float dt);

    int m_mode = kModeFlying;
    float m_turnDemand = 0.0f;
    float m_speedDemand = 0.0f;
    float m_climbDemand = 0.0f;
    float m_turnScale = 90.0f;
    float m_largestSpeed = 2000.0f;
    float m_speedRate = 1000.0f;
    float m_largestClimb = 500.0f;
    float m_climbRate = 1000.0f;
    float m_largestBank = 45.0f;
    float m_largestPitch = 45.0f;
    float m_turnRate = 0.0f;
    float m_speed = 0.0f;
    float m_climb = 0.0f;
    float m_bank = 0.0f;
    float m_pitch = 0.0f;
    FVEC3 m_direction;
    FVEC3 m_angularRates;
    FVEC3 m_position;
    FVEC3 m_angles;
    int m_mainAxis = 1;
    int m_tailAxis = 0;
    float m_rotorAngle = 0.0f;
    CNodeOverrideList* m_overrides = nullptr;
    int m_mainEntry = -1;
    int m_tailEntry = -1;
    CEnvInstance* m_instance = nullptr;
    float m_downwash = 0.0f;
    FVEC3 m_wobble;
    FVEC3 m_wobbleVelocity;
    float m_spinFactor = 1.0f;
    FVEC3 m_shownAngles;
    FVEC3 m_shownPosition;
};
