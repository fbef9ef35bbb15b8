// The three lowest behaviours: idling at a post or on a patrol (going back to the post after
// anything else, looking about, the idle sound, waking for an intruder), waiting where the unit
// stands in a chosen posture, and a civilian's one-step duck at an alarming noise.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "ai/Behaviour.h"

class CBehaviourIdle : public CBehaviour {
public:
    explicit CBehaviourIdle(CHLOUnit* owner);
    int CanStart() override { return 1; }
    int Update() override;
    void Start() override;
    void Stop() override;
    int32_t GetType() const override { return BEHAVIOUR_IDLE; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_IDLE); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    void SetPatrol(int32_t value) { m_patrol = value; }
    int32_t GetPatrol() const { return m_patrol; }
    // The behaviour ends at its next step and starts afresh without skipping a waypoint.
    void Restart();
    int32_t IsReturning() const { return m_returning; }

private:
    void SendAtPost();

    FVEC3 m_homePosition{};
    FVEC3 m_homeRotation{};
    int32_t m_returning = 0;
    int32_t m_restart = 0;
    int32_t m_advanceWaypoint = 0;
    int32_t m_patrol = 1;
    uint32_t m_nextIdleSound = 0;
    uint32_t m_holdUntil = 0;
};

class CBehaviourWaitHere : public CBehaviour {
public:
    explicit CBehaviourWaitHere(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override { return 1; }
    int Update() override { return 1; }
    void Start() override;
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_WAIT_HERE; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_WAIT_HERE); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    // Crawl is taken as kneel.
    void SetMode(int32_t mode) { m_mode = mode == 0 ? 1 : mode; }
    int32_t GetMode() const { return m_mode; }

private:
    int32_t m_mode = 2;
};

class CBehaviourDuckAndCover : public CBehaviour {
public:
    explicit CBehaviourDuckAndCover(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_DUCK_AND_COVER; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_DUCK_AND_COVER); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

private:
    uint32_t m_lastStart = 0;
};
