// Two short, alarmed reactions to a loud noise such as gunfire: the aggressive listener goes
// toward the noise (or toward what a friendly shooter fires at); the watchtower guard stays put
// and points its weapon there for five seconds.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "ai/Behaviour.h"

class CHLO;
struct NoiseEvent;

class CBehaviourHearingAggressive : public CBehaviour {
public:
    explicit CBehaviourHearingAggressive(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_HEARING_AGGRESSIVE; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_HEARING_AGGRESSIVE); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    const FVEC3& GetPosition() const { return m_position; }
    CHLO* GetSource() const { return m_source; }

private:
    CHLO* m_source = nullptr;
    FVEC3 m_position{};
    // The noise last reacted to (its ring slot and start time): one loud noise sends the unit
    // once; while it stays audible the unit's next behaviour is left to carry on. Not saved: a
    // loaded unit may react once more to a noise still held.
    int32_t m_reactedNoise = -1;
    uint32_t m_reactedNoiseStart = 0;
};

class CBehaviourHearingWatchtower : public CBehaviour {
public:
    explicit CBehaviourHearingWatchtower(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override;
    int32_t GetType() const override { return BEHAVIOUR_HEARING_WATCHTOWER; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_HEARING_WATCHTOWER); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

private:
    uint32_t m_endTime = 0;
    int32_t m_savedAimMode = 0;
};

namespace brain {
// Where a loud noise calls the listener: the noise itself, or, when the noise's source is a unit
// of a side the listener does not count as hostile, what that source is busy with (its primary
// target's position, else a firing soldier's fire point). *redirect gets the primary target the
// point was taken from (null otherwise).
FVEC3 LoudNoiseTargetPoint(const CHLOUnit& listener, const NoiseEvent& noise, CHLO** redirect);
// The side relation table's entry for the subject's side against the observer's (0 outside it).
int32_t SideRelation(const CHLO* subject, const CHLO* observer);
}  // namespace brain
