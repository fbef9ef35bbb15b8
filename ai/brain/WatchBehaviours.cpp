/*
 * Times how long a unit has had cause against its primary target and turns that time into a
 * remark, then an alarm. Start sets up the watch, and Update adds the milliseconds since the last
 * stamp to m_watchTime while JudgeTarget answers 1. A stamp of 0 means no stretch is open, so the
 * next Update with cause opens one and adds nothing. Suspicion ends as soon as its target or the
 * cause goes; investigate keeps its total across pauses, follows the suspect and opens a search
 * window after losing it.
 */
#include "ai/brain/WatchBehaviours.h"

#include "Core/ByteStream.h"
#include "ai/DetectionMonitor.h"
#include "ai/brain/AttackBehaviour.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/brain/SearchBehaviour.h"
#include "ai/brain/SoldierJudgement.h"
#include "objects/HLO.h"
#include "objects/Unit.h"
#include "player/LevelEvents.h"

namespace watchbehaviours {

constexpr float kRecognised = 1.0f;
constexpr uint32_t kRemarkGapMs = 2000;
// A squared distance: 160000 is 400 * 400, so units turn to face a suspect nearer than 400.
constexpr float kFaceRangeSq = 160000.0f;
constexpr uint32_t kInvestigateMs = 20000;
constexpr uint32_t kMoveGapMs = 1000;
constexpr uint32_t kSearchWindowMs = 5000;

bool IsSoldier(const CHLO* object) { return object != nullptr && object->Type == HLOT_SOLDIER; }

bool Recognised(const CHLOUnit& unit, const CHLO* suspect) { return unit.GetTargetRecognition(suspect) >= kRecognised; }

// The watch goes on: the 7500 ms remark when this stretch reaches it, the stretch added. (A
// stretch that ends exactly on 7500 reaches it too: with steps of a whole tenth of a second the
// remark would otherwise never be made.)
void AddStretch(CHLOUnit& unit, uint32_t now, uint32_t stamp, uint32_t* watchTime)
{
    // Testing the total before and after the stretch gives one remark per crossing: 7400 plus a
    // stretch of 200 makes 7600 and speaks, while the next stretch starts above 7500 and stays
    // silent.
    if (*watchTime < brain::kWatchRemarkMs && now - stamp + *watchTime >= brain::kWatchRemarkMs) brain::Say(unit, 2418, 800.0f);
    *watchTime += now - stamp;
}

// Both Updates call this once the watch reaches 15000 ms and then return 0, so the behaviour ends
// with its alarm.
void Alarm(CHLOUnit& unit, CHLO* suspect, const char* kind)
{
    brain::SwitchMonitorOn();
    brain::Log(unit, kind, "alarm %d", static_cast<int>(brain::IdOf(suspect)));
    unit.ReactToUnit(suspect, 0xFFFF);
}

}  // namespace watchbehaviours

namespace brain {

bool WatchSight(CHLOUnit& unit, CHLO* suspect) { return unit.CanSee(suspect, unit.GetTargetJoint(), 0, 1, 0, 0, 0) != 0; }

int WatchCause(CHLOUnit& unit, CHLO* suspect)
{
    return unit.Type == HLOT_SOLDIER ? JudgeTarget(suspect, unit) : CheckOffence(suspect);
}

void WatchRemark(CHLOUnit& unit, uint32_t watchTime)
{
    if (watchTime >= kWatchRemarkMs) Say(unit, 2418, 800.0f);
    else Say(unit, 2485, 600.0f);
}

void SwitchMonitorOn()
{
    // With no monitor nothing is switched on, but Alarm still logs and makes the unit react.
    if (g_pDetectionMonitor != nullptr) g_pDetectionMonitor->RaiseAlarm(0);
}

}  // namespace brain

// ---- Suspicion ------------------------------------------------------------------------------

int CBehaviourSuspicion::CanStart()
{
    using namespace watchbehaviours;
    CHLOUnit& unit = *GetOwner();
    CHLO* s = unit.PrimaryTarget;
    if (!IsSoldier(s)) return 0;
    // Recorded before the remaining tests, so GetSuspect can name a soldier on whom this behaviour
    // did not start.
    m_suspect = s;
    if (!brain::WatchSight(unit, s) || !brain::IsPlayerControlled(s) || brain::AlarmOn() || !Recognised(unit, s)) return 0;
    return brain::WatchCause(unit, s);
}

void CBehaviourSuspicion::Start()
{
    using namespace watchbehaviours;
    CHLOUnit& unit = *GetOwner();
    const uint32_t now = brain::Now();
    m_suspect = unit.PrimaryTarget;
    // A watch broken off for 15000 ms or more is forgotten; a shorter break keeps its total but is
    // not counted. With the last stamp at 10000, a start at 26000 clears the total, while one at
    // 20000 keeps it and counts on from 20000.
    if (m_watchStamp != 0 && now - m_watchStamp >= brain::kWatchAlarmMs) {
        m_watchStamp = 0;
        m_watchTime = 0;
    } else {
        m_watchStamp = now;
    }
    brain::Log(unit, "suspicion", "watch %d at %u", static_cast<int>(brain::IdOf(m_suspect)), static_cast<unsigned>(m_watchTime));
    // Suspicion can stop and start again quickly; the gap keeps it from speaking at each start.
    if (now - m_lastRemark > kRemarkGapMs) {
        brain::WatchRemark(unit, m_watchTime);
        m_lastRemark = now;
    }
}

int CBehaviourSuspicion::Update()
{
    using namespace watchbehaviours;
    CHLOUnit& unit = *GetOwner();
    CHLO* t = unit.PrimaryTarget;
    // A changed target ends the watch here, before the suspect is judged or measured.
    if (t == nullptr || t != m_suspect || !t->IsUnit()) return 0;
    if (JudgeTarget(m_suspect, unit) != 1) return 0;
    const uint32_t now = brain::Now();
    // The stretch is added before the stamp moves to now, so no millisecond is counted twice.
    if (m_watchStamp != 0) AddStretch(unit, now, m_watchStamp, &m_watchTime);
    m_watchStamp = now;
    if (m_watchTime >= brain::kWatchAlarmMs) {
        Alarm(unit, m_suspect, "suspicion");
        return 0;
    }
    if (brain::DistanceSq(brain::PositionOf(unit), brain::PositionOf(*m_suspect)) < kFaceRangeSq)
        brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
    return 1;
}

void CBehaviourSuspicion::Save(ByteWriter& out) const
{
    // Load reads these fields in the same order, so both must change together.
    brain::SaveObject(out, m_suspect);
    out.U32(m_watchStamp);
    out.U32(m_watchTime);
}

void CBehaviourSuspicion::Load(ByteReader& in)
{
    m_suspect = brain::LoadUnit(in);
    m_watchStamp = in.U32();
    m_watchTime = in.U32();
}

// ---- Investigate ----------------------------------------------------------------------------

int CBehaviourInvestigate::CanStart()
{
    using namespace watchbehaviours;
    CHLOUnit& unit = *GetOwner();
    CHLO* s = unit.PrimaryTarget;
    if (!IsSoldier(s) || brain::AlarmOn() || !Recognised(unit, s) || !brain::WatchSight(unit, s)) return 0;
    return brain::WatchCause(unit, s);
}

void CBehaviourInvestigate::Start()
{
    using namespace watchbehaviours;
    CHLOUnit& unit = *GetOwner();
    m_suspect = unit.PrimaryTarget;
    m_endTime = brain::Now() + kInvestigateMs;
    m_lost = 0;
    m_watchTime = 0;
    // With the stamp at 0 the first Update with cause takes the remark branch, and the zeroed
    // m_lastRemark lets it speak once game time is past 2000 ms.
    m_watchStamp = 0;
    m_lastRemark = 0;
    brain::Log(unit, "investigate", "watch %d", static_cast<int>(brain::IdOf(m_suspect)));
}

int CBehaviourInvestigate::Update()
{
    using namespace watchbehaviours;
    CHLOUnit& unit = *GetOwner();
    const uint32_t now = brain::Now();
    CHLO* t = unit.PrimaryTarget;
    // The cast to a unit is made only after IsUnit agrees; otherwise suspect is null and no move
    // order is given.
    CHLOUnit* suspect = m_suspect != nullptr && m_suspect->IsUnit() ? static_cast<CHLOUnit*>(m_suspect) : nullptr;
    if (t == nullptr || t != m_suspect) {
        // The first Update without the suspect orders one last move to it. Later ones wait here
        // until StartFollowingRoute answers 1, then end the behaviour. If the suspect becomes the
        // target again meanwhile, m_lost is cleared and the watch resumes.
        if (m_lost == 0) {
            if (suspect != nullptr) CHLOUnit::MoveToUnit(suspect, &unit);
            m_lost = 1;
            brain::Log(unit, "investigate", "lost %d", static_cast<int>(brain::IdOf(m_suspect)));
            return 1;
        }
        if (unit.StartFollowingRoute() != 1) return 1;
        TellLevel(EvInvestigateStopped::code, {unit.ID});
        OpenSearchWindow(unit, now + kSearchWindowMs);
        brain::Log(unit, "investigate", "gave up %d", static_cast<int>(brain::IdOf(m_suspect)));
        return 0;
    }
    m_lost = 0;
    if (JudgeTarget(m_suspect, unit) == 1) {
        // An open stretch is added to the total; a new one may bring a remark instead. The total
        // survives pauses: after 6000 ms of cause and 3000 ms without, counting goes on from 6000.
        if (m_watchStamp != 0) {
            AddStretch(unit, now, m_watchStamp, &m_watchTime);
        } else if (now - m_lastRemark > kRemarkGapMs) {
            brain::WatchRemark(unit, m_watchTime);
            m_lastRemark = now;
        }
        m_watchStamp = now;
        if (m_watchTime >= brain::kWatchAlarmMs) {
            Alarm(unit, m_suspect, "investigate");
            return 0;
        }
        m_endTime = now + kInvestigateMs;
    } else {
        // Closing the stretch keeps the time without cause out of the total.
        m_watchStamp = 0;
    }
    // The signed difference still works when the millisecond clock wraps: an end time of
    // 0xFFFFFFFB and a now of 5 give 10, which is past the end.
    if (static_cast<int32_t>(now - m_endTime) > 0) {
        // The end time is renewed while the suspect gives cause; a level may also set it.
        brain::Log(unit, "investigate", "over %d (end time %u)", static_cast<int>(brain::IdOf(m_suspect)),
                   static_cast<unsigned>(m_endTime));
        return 0;
    }
    if (brain::DistanceSq(brain::PositionOf(unit), brain::PositionOf(*m_suspect)) < kFaceRangeSq) {
        brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
        return 1;
    }
    // A new move order waits for StartFollowingRoute to answer 1 or for more than 1000 ms since
    // the last, so the route is not asked for at each Update.
    if (unit.StartFollowingRoute() == 1 || now - m_lastMove > kMoveGapMs) {
        // If the move order is refused, or the suspect is no unit, the unit at least turns to face
        // it.
        if (suspect == nullptr || CHLOUnit::MoveToUnit(suspect, &unit) == 0) brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
        m_lastMove = now;
    }
    return 1;
}

void CBehaviourInvestigate::Stop()
{
    // The level hears of the end here too: an investigation that lost its suspect tells it twice.
    TellLevel(EvInvestigateStopped::code, {GetOwner()->ID});
}

void CBehaviourInvestigate::Save(ByteWriter& out) const
{
    brain::SaveObject(out, m_suspect);
    out.U32(m_endTime);
    out.U32(m_lastMove);
    out.U32(m_watchStamp);
    out.U32(m_watchTime);
    out.I32(m_lost);
}

void CBehaviourInvestigate::Load(ByteReader& in)
{
    m_suspect = brain::LoadUnit(in);
    m_endTime = in.U32();
    m_lastMove = in.U32();
    m_watchStamp = in.U32();
    m_watchTime = in.U32();
    m_lost = in.I32() != 0 ? 1 : 0;
}
