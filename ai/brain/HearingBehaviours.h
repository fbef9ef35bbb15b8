// How a unit reacts to a noise whose source it cannot see: it wakes a step, turns to the noise,
// and for an investigation noise walks to it, looks around and says so. The ferret guards' keener
// form walks to every noise it cannot see the source of.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "ai/Behaviour.h"

class CHLO;

class CBehaviourHearing : public CBehaviour {
public:
    explicit CBehaviourHearing(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override;
    int32_t GetType() const override { return BEHAVIOUR_HEARING; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_HEARING); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    int32_t IsInvestigating() const { return m_investigating; }

private:
    CHLO* m_source = nullptr;
    FVEC3 m_position{};
    int32_t m_turning = 0;
    int32_t m_investigating = 0;
    uint32_t m_lookAroundEnd = 0;
    uint32_t m_deadline = 0;
};

class CBehaviourHearingFerret : public CBehaviour {
public:
    explicit CBehaviourHearingFerret(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override;
    int32_t GetType() const override { return BEHAVIOUR_HEARING_FERRET; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_HEARING_FERRET); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    int32_t IsInvestigating() const { return m_investigating; }
    int32_t GetPhase() const { return m_phase; }
    const FVEC3& GetWalkTarget() const { return m_walkTarget; }

private:
    CHLO* m_source = nullptr;
    FVEC3 m_position{};
    int32_t m_phase = 0;  // 0 turning, 1 walking
    int32_t m_walkWanted = 1;
    int32_t m_investigating = 0;
    FVEC3 m_walkTarget{};
    uint32_t m_investigationEnd = 0;
};

// A raised unit is one step more alert: sleeping to passive, passive to alert.
void RaiseOneAlertnessStep(CHLOUnit& unit);
