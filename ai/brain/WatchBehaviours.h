// A calm guard watching a soldier whose conduct looks wrong before any alarm: suspicion watches a
// player's soldier from where the guard stands, investigate watches any soldier and follows it.
// Both turn to face the suspect, remark on it, and raise the alarm once the watch has lasted.
#pragma once

#include <cstdint>

#include "ai/Behaviour.h"

class CHLO;

namespace brain {
constexpr uint32_t kWatchRemarkMs = 7500;
constexpr uint32_t kWatchAlarmMs = 15000;
// The watch's sight test: range, zones and view cone without a ray.
bool WatchSight(CHLOUnit& unit, CHLO* suspect);
// Cause as the unit judges it: the judgement of a soldier unit, the bare offence test otherwise.
int WatchCause(CHLOUnit& unit, CHLO* suspect);
// The remark: 2418 (800) once the watch has lasted 7500 ms, else 2485 (600).
void WatchRemark(CHLOUnit& unit, uint32_t watchTime);
// The detection monitor switched on (its switch-on time stamped when it was off).
void SwitchMonitorOn();
}  // namespace brain

constexpr int32_t BEHAVIOUR_SUSPICION = 28;
constexpr int32_t BEHAVIOUR_INVESTIGATE = 27;

class CBehaviourSuspicion : public CBehaviour {
public:
    explicit CBehaviourSuspicion(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_SUSPICION; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_SUSPICION); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    CHLO* GetSuspect() const { return m_suspect; }
    uint32_t GetWatchTime() const { return m_watchTime; }

private:
    CHLO* m_suspect = nullptr;
    uint32_t m_watchStamp = 0;
    uint32_t m_watchTime = 0;
    uint32_t m_lastRemark = 0;
};

class CBehaviourInvestigate : public CBehaviour {
public:
    explicit CBehaviourInvestigate(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override;
    int32_t GetType() const override { return BEHAVIOUR_INVESTIGATE; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_INVESTIGATE); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    // The script row's end time (game ms).
    void SetEndTime(uint32_t time) { m_endTime = time; }
    uint32_t GetEndTime() const { return m_endTime; }
    CHLO* GetSuspect() const { return m_suspect; }
    uint32_t GetWatchTime() const { return m_watchTime; }
    int32_t IsLost() const { return m_lost; }

private:
    CHLO* m_suspect = nullptr;
    uint32_t m_endTime = 0;
    uint32_t m_lastMove = 0;
    uint32_t m_watchStamp = 0;
    uint32_t m_watchTime = 0;
    uint32_t m_lastRemark = 0;
    int32_t m_lost = 0;
};
