// The alarm spreading through a garrison: a unit with a new hostile target shouts, and every unit
// that hears the shout turns, takes the alarm's target as its attacker, joins that target's group
// and runs to its place there, opening its search window on the way.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "ai/Behaviour.h"

class CHLO;

class CBehaviourAlarmRespond : public CBehaviour {
public:
    explicit CBehaviourAlarmRespond(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override;
    int32_t GetType() const override { return BEHAVIOUR_ALARM_RESPOND; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_ALARM_RESPOND); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    int32_t IsWaitingToMove() const { return m_moving; }
    const FVEC3& GetDestination() const { return m_destination; }

private:
    int32_t m_moving = 0;
    FVEC3 m_destination{};
    uint32_t m_updates = 0;
};

class CBehaviourAlarmRaise : public CBehaviour {
public:
    explicit CBehaviourAlarmRaise(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_ALARM_RAISE; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_ALARM_RAISE); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    CHLO* GetLastTarget() const { return m_lastTarget; }

private:
    CHLO* m_lastTarget = nullptr;
};
