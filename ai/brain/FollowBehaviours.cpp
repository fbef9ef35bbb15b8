/*
 * Keeps a distracted unit busy, makes a follower trail its target, and lets the HUD steer the
 * companion. SetTarget raises the flag that CanStart returns; from then on Update measures the
 * distance each turn and picks between calling out, giving up, boarding, walking and holding.
 * Vehicle handling runs before the walk orders, because a boarding walk in progress suppresses
 * them. The companion functions try an installed hook first and otherwise work on the companion
 * unit itself, mostly through its brain's behaviours.
 */
#include "ai/brain/FollowBehaviours.h"

#include "Core/ByteStream.h"
#include "ai/AIBrain.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/brain/IdleBehaviours.h"
#include "media/anim/TmKeyAnimManager.h"
#include "media/movie/SpeechQueue.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "objects/Unit.h"
#include "player/LevelEvents.h"
#include "world/NoiseEventManager.h"

namespace followbehaviours {

constexpr int kEventDistraction = 83;
constexpr float kCallOutSq = 1000.0f * 1000.0f;
constexpr float kGiveUpSq = 1500.0f * 1500.0f;
constexpr float kHoldSq = 150.0f * 150.0f;
constexpr float kSeatReachSq = 50.0f * 50.0f;
constexpr uint32_t kReorderMs = 500;
constexpr int kCallOutLine = 1029;
constexpr int kCallOutFace = 1;
constexpr float kCallOutRange = 3000.0f;
constexpr int kEngagedLine = 729;
constexpr float kEngagedRange = 1000.0f;

CHLOVehicle* TargetVehicle(const CHLOGrunt& target, bool* onlyBoarding)
{
    *onlyBoarding = target.Vehicle == nullptr && target.BoardingVehicle != nullptr;
    return target.Vehicle != nullptr ? target.Vehicle : target.BoardingVehicle;
}

}  // namespace followbehaviours

int CBehaviourDistracted::CanStart() { return GetOwner()->DistractedWord != 0 ? 1 : 0; }

// Goes on while DistractedWord is exactly 1, though CanStart accepts any nonzero value. A held
// noise with valueA 1 from an unfriendly, player-controlled source is put to the active level, and
// a nonzero answer ends the distraction.
int CBehaviourDistracted::Update()
{
    CHLOUnit& unit = *GetOwner();
    if (unit.DistractedWord != 1) return 0;
    const NoiseEvent* noise = brain::HeldNoise(unit);
    if (noise != nullptr && noise->source != nullptr && noise->valueA == 1 && !brain::IsFriendly(noise->source, unit) &&
        brain::IsPlayerControlled(noise->source) && brain::LevelActive())
        return AskLevel(followbehaviours::kEventDistraction, {}) == 0 ? 1 : 0;
    return 1;
}

void CBehaviourDistracted::Save(ByteWriter& out) const { out.I32(m_mode); }

void CBehaviourDistracted::Load(ByteReader& in) { m_mode = in.I32(); }

void CBehaviourFollowTarget::SetTarget(CHLO* target)
{
    m_target = target;
    m_following = target != nullptr ? 1 : 0;
    if (target == nullptr) brain::CancelMove(*GetOwner());
}

void CBehaviourFollowTarget::Start()
{
    m_lastOrder = 0;
    // A target already more than 1000 units away counts as called out, so the unit stays quiet
    // until the target has come within 1000 and left again.
    m_calledOut = m_target != nullptr &&
                          brain::DistanceSq(brain::PositionOf(*GetOwner()), brain::PositionOf(*m_target)) >
                              followbehaviours::kCallOutSq
                      ? 1
                      : 0;
}

// Clears the flag but keeps m_target, so CanStart answers 0 until SetTarget or Load raises the
// flag again.
void CBehaviourFollowTarget::Stop()
{
    CHLOUnit& unit = *GetOwner();
    brain::SetAIState(unit, HOLD_POSITION);
    m_following = 0;
    m_boardingWalk = 0;
    if (unit.Type == HLOT_SOLDIER) unit.EngagedWord = 0;
}

void CBehaviourFollowTarget::FollowVehicles(CHLOUnit& unit, CHLOUnit& target)
{
    using namespace followbehaviours;
    CHLOGrunt* self = AsGrunt(&unit);
    const CHLOGrunt* leader = AsGrunt(&target);
    if (self == nullptr || leader == nullptr) return;
    bool onlyBoarding = false;
    CHLOVehicle* vehicle = TargetVehicle(*leader, &onlyBoarding);
    if (vehicle != nullptr && self->Vehicle == nullptr) {
        int32_t role = 0, seat = 0;
        if (vehicle->CanEmbark(&unit, &role, &seat) == 0) return;
        if (onlyBoarding) vehicle->FindFreeSeat(&seat, 1, &role);
        if (vehicle->GetSpeed() == 0.0f) {
            FVEC3 seatAt;
            if (vehicle->GetCrewSeatPosition(seat, 0, &seatAt) == 0) return;
            if (brain::DistanceSq(brain::PositionOf(unit), seatAt) >= kSeatReachSq) {
                // The flag lets the move be ordered once instead of restarting it on every update,
                // and it keeps Update from sending its own walk orders meanwhile.
                if (m_boardingWalk == 0) {
                    unit.MoveTo(&seatAt, 0xFFFF, 0);
                    m_boardingWalk = 1;
                }
            } else {
                brain::Log(unit, "board", "%d seat %d", static_cast<int>(vehicle->ID), static_cast<int>(seat));
                self->EnterVehicle(seat, vehicle, role);
            }
        } else {
            // The unit waits while the vehicle moves. Clearing the flag lets a fresh walk be
            // ordered to the seat's new place once it stands still.
            brain::SetAIState(unit, HOLD_POSITION);
            m_boardingWalk = 0;
        }
        return;
    }
    m_boardingWalk = 0;
    if (self->Vehicle != nullptr && vehicle == nullptr) self->ExitVehicle();
}

int CBehaviourFollowTarget::Update()
{
    using namespace followbehaviours;
    if (m_target == nullptr) return m_following;
    CHLOUnit& unit = *GetOwner();
    const float d2 = brain::DistanceSq(brain::PositionOf(unit), brain::PositionOf(*m_target));
    // One call for each separation: at 1100 units the flag is set, at 1200 nothing more is said,
    // and coming back to 900 clears it. Without a queue from 0 to 9 the flag stays 0 and the next
    // update tries again.
    if (d2 <= kCallOutSq) {
        m_calledOut = 0;
    } else if (m_calledOut == 0) {
        const int queue = SpeechQueueAlloc();
        if (queue >= 0 && queue < 10) {
            brain::Log(unit, "say", "%d", kCallOutLine);
            // Key animation 1, the talking face.
            CTmKeyAnim* const face = g_pTmKeyAnimManager != nullptr ? g_pTmKeyAnimManager->GetAnim(kCallOutFace) : nullptr;
            SpeechQueueAddLine(queue, &unit, unit.SoundBank, kCallOutLine, kCallOutRange, 0, face, 1);
            SpeechQueueStart(queue);
            m_calledOut = 1;
        }
    }
    // Tested after the call-out, so a target that jumps from 900 to 1600 units in one update is
    // still called to before the following ends.
    if (d2 > kGiveUpSq) return 0;
    CHLOUnit* target = m_target->IsUnit() ? static_cast<CHLOUnit*>(m_target) : nullptr;
    CHLOVehicle* vehicle = nullptr;
    if (target != nullptr && unit.Type == HLOT_SOLDIER && target->Type == HLOT_SOLDIER) {
        // The target speaks this line when it is engaged and the unit is not yet. The copy below
        // makes both words equal in the same turn, so the line is not repeated on the next update.
        if (target->EngagedWord == 1 && unit.EngagedWord != 1 && g_pSoundManager != nullptr &&
            g_pSoundManager->IsSoundPlaying(target->SoundKey) == 0) {
            const int queue = SpeechQueueAlloc();
            if (queue >= 0 && queue < 10) {
                brain::Log(*target, "say", "%d", kEngagedLine);
                SpeechQueueAddLine(queue, target, target->SoundBank, kEngagedLine, kEngagedRange, 0, nullptr, 1);
                SpeechQueueStart(queue);
            }
        }
        unit.EngagedWord = target->EngagedWord;
        FollowVehicles(unit, *target);
        if (const CHLOGrunt* leader = AsGrunt(target)) {
            bool onlyBoarding = false;
            vehicle = TargetVehicle(*leader, &onlyBoarding);
        }
    }
    const CHLOGrunt* self = AsGrunt(&unit);
    if (d2 >= kHoldSq) {
        const uint32_t now = brain::Now();
        const bool inVehicle = self != nullptr && self->Vehicle != nullptr;
        const bool vehicleStill = vehicle == nullptr || vehicle->GetSpeed() == 0.0f;
        // After Start m_lastOrder is 0, so the first order waits for StartFollowingRoute to report
        // 1. Later ones also go out by time: after an order at 10000 ms the test passes from
        // 10501. The unsigned difference survives a wrap of the clock.
        if (m_boardingWalk == 0 && !inVehicle && vehicleStill &&
            ((m_lastOrder != 0 && now - m_lastOrder > kReorderMs) || unit.StartFollowingRoute() == 1)) {
            m_lastOrder = now;
            CHLOUnit::MoveToHLO(m_target, &unit);
        }
    } else {
        brain::SetAIState(unit, HOLD_POSITION);
    }
    return m_following;
}

void CBehaviourFollowTarget::Save(ByteWriter& out) const
{
    brain::SaveObject(out, m_target);
    out.I32(m_following);
    out.U32(m_lastOrder);
    out.I32(m_boardingWalk);
}

// Must read in the order Save writes. The call-out flag is not stored and starts again at 0.
void CBehaviourFollowTarget::Load(ByteReader& in)
{
    m_target = brain::LoadObject(in);
    m_following = in.I32();
    m_lastOrder = in.U32();
    m_boardingWalk = in.I32();
    m_calledOut = 0;
}

// ---- The companion for the HUD's order list ----

namespace followbehaviours {
CHLOUnit* CompanionUnit(const CHLO* companion)
{
    return companion != nullptr && companion->IsUnit() ? const_cast<CHLOUnit*>(static_cast<const CHLOUnit*>(companion))
                                                       : nullptr;
}
}  // namespace followbehaviours

CompanionHooks g_companionHooks;

CHLO* CallCompanion() { return g_companionHooks.getCompanion ? g_companionHooks.getCompanion() : g_pCompanionUnit; }

void CompanionSetFollowTarget(CHLO* companion, CHLO* target)
{
    if (g_companionHooks.setFollowTarget) {
        if (companion != nullptr) g_companionHooks.setFollowTarget(companion, target);
        return;
    }
    CHLOUnit* unit = followbehaviours::CompanionUnit(companion);
    if (unit == nullptr || unit->Brain == nullptr) return;
    if (auto* follow = dynamic_cast<CBehaviourFollowTarget*>(unit->Brain->GetBehaviour(BEHAVIOUR_FOLLOW_TARGET)))
        follow->SetTarget(target);
}

// The answer is also 0 without a companion, a brain or a wait-here behaviour, so callers cannot
// tell these from a real mode 0.
int32_t CompanionGetMovementMode(const CHLO* companion)
{
    if (g_companionHooks.getMovementMode) return companion != nullptr ? g_companionHooks.getMovementMode(companion) : 0;
    CHLOUnit* unit = followbehaviours::CompanionUnit(companion);
    if (unit == nullptr || unit->Brain == nullptr) return 0;
    const auto* wait = dynamic_cast<const CBehaviourWaitHere*>(unit->Brain->GetBehaviour(BEHAVIOUR_WAIT_HERE));
    return wait != nullptr ? wait->GetMode() : 0;
}

void CompanionSetMovementMode(CHLO* companion, int32_t mode)
{
    if (g_companionHooks.setMovementMode) {
        if (companion != nullptr) g_companionHooks.setMovementMode(companion, mode);
        return;
    }
    CHLOUnit* unit = followbehaviours::CompanionUnit(companion);
    if (unit == nullptr || unit->Brain == nullptr) return;
    // The behaviour and the unit must both get the mode, as CompanionGetMovementMode reads it from
    // the behaviour. Without the behaviour neither is changed.
    if (auto* wait = dynamic_cast<CBehaviourWaitHere*>(unit->Brain->GetBehaviour(BEHAVIOUR_WAIT_HERE))) {
        wait->SetMode(mode);
        unit->SetMovementMode(mode, 1);
    }
}

void CompanionExitVehicle(CHLO* companion)
{
    if (g_companionHooks.exitVehicle) {
        if (companion != nullptr) g_companionHooks.exitVehicle(companion);
        return;
    }
    if (auto* soldier = dynamic_cast<CHLOGrunt*>(companion)) soldier->ExitVehicle();
}

CSoundBank* UnitSpeechBank(const CHLO* unit)
{
    if (g_companionHooks.getSpeechBank) return unit != nullptr ? g_companionHooks.getSpeechBank(unit) : nullptr;
    return unit != nullptr ? unit->SoundBank : nullptr;
}
