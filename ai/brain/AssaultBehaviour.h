// The scripted assault: the soldier moves toward a point the level gives it in bounds from
// waypoint to waypoint, waiting at each, fights what it meets on the way with the attack's rules
// and takes the point as its post on arrival (level event 58).
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "ai/Behaviour.h"

class CBehaviourAssault : public CBehaviour {
public:
    static constexpr float kUnset = 3.4028235e38f;

    explicit CBehaviourAssault(CHLOUnit* owner);
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override;
    int32_t GetType() const override { return BEHAVIOUR_ASSAULT; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_ASSAULT); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    // The script's assault point 0 or 1; any other index is refused (0). A point with a
    // coordinate that is no number is refused too.
    int SetPoint(int32_t index, const FVEC3& point);
    bool IsPointSet(int32_t index) const;
    const FVEC3& GetPoint(int32_t index) const { return m_points[index == 1 ? 1 : 0]; }
    // 0 when point 0 is set, else 1 when point 1 is, else -1.
    int32_t PickPoint() const;
    // The next bound toward the point: a waypoint index with its position out; otherwise the point
    // itself with -2 when every qualifying waypoint was occupied, -1 when none qualified.
    int32_t FindAssaultWaypoint(const FVEC3& point, FVEC3* out) const;
    int32_t GetWaypoint() const { return m_waypoint; }
    int32_t IsDirect() const { return m_direct; }
    // The assault names no stance point of its own: the mode choice treats it as an attack.
    bool GetStanceMode(int32_t* /*mode*/) const { return false; }

private:
    void ClearPoints();
    void ReleaseWaypoint();

    FVEC3 m_points[2];
    int32_t m_current = 0;
    uint32_t m_nextStrike = 0;
    int32_t m_waypoint = -1;
    uint32_t m_waitUntil = 0;
    uint32_t m_updates = 0;
    int32_t m_waypointPending = 1;
    int32_t m_waiting = 1;
    int32_t m_direct = 0;
};
