// Reactions to the unit's primary target: the guard's challenge (asks the level whether the
// sighting counts, turns to the target and watches until it is gone) and the two one-step alarms
// raised when the target is the local player's unit.
#pragma once

#include <cstdint>

#include "ai/Behaviour.h"

class CBehaviourSpotTarget : public CBehaviour {
public:
    explicit CBehaviourSpotTarget(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_SPOT_TARGET; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_SPOT_TARGET); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

private:
    uint32_t m_startTime = 0;
};

// Spot player raises the alarm level to at least 1; the passive form only switches the alarm on.
class CBehaviourSpotPlayer : public CBehaviour {
public:
    CBehaviourSpotPlayer(CHLOUnit* owner, bool passive) : CBehaviour(owner), m_passive(passive) {}
    int CanStart() override;
    int Update() override;
    void Start() override {}
    void Stop() override {}
    int32_t GetType() const override { return m_passive ? BEHAVIOUR_SPOT_PLAYER_PASSIVE : BEHAVIOUR_SPOT_PLAYER; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(GetType()); }
    void Save(ByteWriter&) const override {}
    void Load(ByteReader&) override {}

private:
    bool m_passive;
};
