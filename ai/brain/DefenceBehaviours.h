// What turns a calm guard's sighting into an alarm: suspicious acts while the alarm is off
// (passive defence), hostile acts until the alarm is up (defence), and a target standing where
// its uniform does not allow (kill zone). Each runs for one turn: the guard shouts and the
// detection monitor is switched on.
#pragma once

#include <cstdint>

#include "ai/Behaviour.h"

class CHLO;
class CHLOGrunt;
struct _REGION;

class CBehaviourPassiveDefence : public CBehaviour {
public:
    explicit CBehaviourPassiveDefence(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override {}
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_PASSIVE_DEFENCE; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_PASSIVE_DEFENCE); }
    void Save(ByteWriter&) const override {}
    void Load(ByteReader&) override {}
};

class CBehaviourDefence : public CBehaviour {
public:
    explicit CBehaviourDefence(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override {}
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_DEFENCE; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_DEFENCE); }
    void Save(ByteWriter&) const override {}
    void Load(ByteReader&) override {}
};

class CBehaviourCheckKillZone : public CBehaviour {
public:
    explicit CBehaviourCheckKillZone(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override {}
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_CHECK_KILL_ZONE; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_CHECK_KILL_ZONE); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    const _REGION* GetKillRegion() const { return m_region; }

private:
    _REGION* m_region = nullptr;
};

// Whether the soldier stands in a guarded region whose restriction exceeds its clearance; the
// last guarded region containing it (or the one that caught it) is written out.
bool IsInKillZone(const CHLO& soldier, _REGION** region);

namespace brain {
// Raises a soldier's offence level to at least the value (marked for its announcement).
void RaiseOffence(const CHLOUnit& observer, CHLO* soldier, int32_t level);
// The offence a suspicious act of the soldier gives (switches, lock picks, clothes, pickpocketing,
// the keyhole), 0 for none.
int32_t SuspiciousActOffence(const CHLOGrunt& soldier);
// The sight check of a seen object from the unit.
bool SightCheck(CHLOUnit& unit, CHLO* seen);
}  // namespace brain
