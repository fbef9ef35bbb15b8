// Guards close in on a hostile target without shooting while the alarm is on but not yet fought:
// the target's group surrounds it, some holding back, the guard that stays within 300 units for
// two seconds orders the surrender, and every guard shouts at intervals; one too close to an
// armed target strikes it.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "ai/Behaviour.h"

class CHLO;
struct CCollectiveGroup;

class CBehaviourArrest : public CBehaviour {
public:
    explicit CBehaviourArrest(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_ARREST; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_ARREST); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    CHLO* GetTarget() const { return m_target; }
    uint32_t GetCloseSince() const { return m_closeSince; }
    uint32_t GetNextShoutTime() const { return m_nextShout; }

private:
    int UpdateLost();
    // The move toward a point of the target's ring: straight there while the target is in view,
    // else from the best view point. The order's answer.
    int ArrestMoveTo(const FVEC3& p);
    void CloseIn(CCollectiveGroup& group, int slot, CHLO* target);

    CHLO* m_target = nullptr;
    int32_t m_lost = 0;
    uint32_t m_lastReposition = 0;
    uint32_t m_closeSince = 0;
    uint32_t m_nextStrike = 0;
    uint32_t m_nextShout = 0;
};
