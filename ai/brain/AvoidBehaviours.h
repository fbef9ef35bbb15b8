// The two highest behaviours of a soldier's brain, getting it out of harm's way: running from a
// grenade that came to rest nearby (for five seconds, to a flight point the quad tree shows
// reachable, else straight away from it), and stepping aside from a moving vehicle that heads at
// the unit (to one side, or straight away when both sides are blocked).
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "ai/Behaviour.h"

class CHLO;
class CHLOVehicle;

class CBehaviourAvoidGrenade : public CBehaviour {
public:
    explicit CBehaviourAvoidGrenade(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_AVOID_GRENADE; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_AVOID_GRENADE); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    uint32_t GetEndTime() const { return m_endTime; }

private:
    uint32_t m_endTime = 0;
};

class CBehaviourAvoidVehicle : public CBehaviour {
public:
    explicit CBehaviourAvoidVehicle(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_AVOID_VEHICLE; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_AVOID_VEHICLE); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    CHLO* GetVehicle() const { return m_vehicle; }

private:
    // Whether the vehicle is heading at the unit now; fills the two directions when it is.
    bool Threatens(CHLOVehicle& vehicle, const FVEC3& here, FVEC3* away, FVEC3* travel) const;

    CHLO* m_vehicle = nullptr;
    FVEC3 m_away{};
    FVEC3 m_travel{};
};

// The danger half-angle (degrees) of a propulsion kind; 0 for kinds that are never avoided.
float AvoidVehicleHalfAngle(int32_t propulsion);
