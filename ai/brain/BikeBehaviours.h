// The motorcycle riders: the bike attack hunts the alarm's target from the saddle (intercepts,
// cuts across or runs alongside a moving vehicle, blocks an oncoming one, strikes sideways close
// by, rides past a man on foot to turn for another run); the remount walks a thrown rider back to
// his bike and boards it.
#pragma once

#include <cstdint>

#include "ai/Behaviour.h"

class CHLO;
class CHLOVehicle;

constexpr int32_t BEHAVIOUR_REMOUNT_VEHICLE = 29;
constexpr int32_t BEHAVIOUR_BIKE_ATTACK = 33;

// The soldier's hooks: a boarded vehicle is remembered by the remount behaviour of the unit's
// brain, and getting up after a throw from a bike makes it want to remount.
void NoteVehicleBoarded(CHLOUnit* unit, CHLOVehicle* vehicle);
void NoteThrownFromBike(CHLOUnit* unit);

class CBehaviourRemountVehicle : public CBehaviour {
public:
    explicit CBehaviourRemountVehicle(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_REMOUNT_VEHICLE; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_REMOUNT_VEHICLE); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    void SetVehicle(CHLOVehicle* vehicle) { m_vehicle = vehicle; }
    void SetRemountWanted(int32_t on) { m_wanted = on; }
    CHLOVehicle* GetVehicle() const { return m_vehicle; }
    int32_t IsRemountWanted() const { return m_wanted; }

private:
    CHLOVehicle* m_vehicle = nullptr;
    int32_t m_wanted = 0;
    uint32_t m_nextTry = 0;
};

class CBehaviourBikeAttack : public CBehaviour {
public:
    explicit CBehaviourBikeAttack(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override;
    int32_t GetType() const override { return BEHAVIOUR_BIKE_ATTACK; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_BIKE_ATTACK); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    // The script row that places the driver's vehicle sets the time 250 ms back, so that the next
    // update orders at once.
    void SetLastOrderTime(uint32_t time) { m_lastOrder = time; }
    CHLO* GetTarget() const { return m_target; }
    CHLOVehicle* GetBike() const { return m_bike; }
    uint32_t GetLastOrderTime() const { return m_lastOrder; }
    // The last speed factor asked of the bike (1.0 or 1.5).
    float GetSpeedFactor() const { return m_speedFactor; }

private:
    int UpdateNear(const struct BikeGeometry& g);
    void SetSpeedFactor(float factor);

    CHLO* m_target = nullptr;
    CHLOVehicle* m_bike = nullptr;
    uint32_t m_lastOrder = 0;
    float m_speedFactor = 1.0f;
};
