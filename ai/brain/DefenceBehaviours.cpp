/*
 * Decides when a unit raises the alarm over what it sees. Each of the three behaviours does its
 * judging in CanStart and its reaction, a shout and an alarm, in a single Update. The two defence
 * checks walk the seen targets, note offences on the soldiers concerned and test the line of sight
 * last; the kill zone check looks at the primary target alone. CanStart therefore changes state:
 * offences it raised remain even when it answers 0.
 */
#include "ai/brain/DefenceBehaviours.h"

#include "Core/ByteStream.h"
#include "ai/DetectionMonitor.h"
#include "ai/brain/AttackBehaviour.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/brain/SearchBehaviour.h"
#include "ai/brain/SearchInventoryBehaviour.h"
#include "ai/brain/SoldierJudgement.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "shell/LevelStart.h"
#include "world/RegionManager.h"

namespace defencebehaviours {

constexpr float kRecognised = 1.0f;
constexpr int32_t kStrangledBreakAway = 145;
constexpr int32_t kStrangledLetGo = 167;
constexpr int32_t kPressSwitch = 75;
constexpr int32_t kLockPickStart = 119;
constexpr int32_t kLockPickMid = 120;
constexpr int32_t kChangeClothes = 186;
constexpr int32_t kPickpocketStart = 154;
constexpr int32_t kPickpocketMid = 155;
// A held item whose suspicion value is above 0.
constexpr int32_t kSuspiciousItemOffence = 6;
constexpr int32_t kNonSoldierSight = 21;
constexpr uint32_t kFiredMs = 5000;
constexpr uint32_t kSearchWindowMs = 5000;

CHLOVehicle* VehicleOf(CHLO* object)
{
    return object != nullptr && object->Type == HLOT_VEHICLE ? static_cast<CHLOVehicle*>(object) : nullptr;
}

// A soldier held in a strangle cannot defend.
bool HeldFast(const CHLOUnit& unit)
{
    const CHLOGrunt* soldier = AsGrunt(&unit);
    if (soldier == nullptr) return false;
    return soldier->IsBeingStrangled() != 0 || soldier->MovementState == kStrangledBreakAway ||
           soldier->MovementState == kStrangledLetGo;
}

// The seen object and, for the tests, what stands for it (a vehicle's hostile crew member).
struct Seen {
    // The object is what the sight test looks at; the subject is who is judged and charged with
    // the offence.
    CHLO* object;
    CHLO* subject;
};

bool RecordCounts(const CHLOUnit& unit, const SeenTargetRecord& record, Seen* seen)
{
    // Recognition must be complete: a record at 0.99 is passed over.
    if (record.target == nullptr || record.recognition < kRecognised) return false;
    seen->object = record.target;
    seen->subject = record.target;
    // Without a hostile crew member the vehicle remains its own subject.
    if (CHLOVehicle* vehicle = VehicleOf(record.target))
        if (CHLOUnit* crew = vehicle->GetHostileCrewMember(&unit)) seen->subject = crew;
    return true;
}

// The unit a soldier last took as its aggressor: the one that shot at it, else the one that last
// struck it with a blow (both noted by the hit reactions); none for other units.
CHLO* AssailantOf(const CHLOUnit& unit)
{
    if (unit.Type != HLOT_SOLDIER) return nullptr;
    return unit.LastShooter != nullptr ? static_cast<CHLO*>(unit.LastShooter) : unit.LastPuncher;
}

// Looks at two traces of a shot, the soldier's own shot time and the ranged weapon in his hand. A
// shot 4999 ms ago counts, one 5000 ms ago does not.
bool FiredRecently(const CHLOGrunt& soldier)
{
    const uint32_t now = brain::Now();
    // A time of 0 means no shot was noted; without this test, the first five seconds of game time
    // would count as firing.
    if (soldier.LastShotTime != 0 && now - soldier.LastShotTime < kFiredMs) return true;
    const CHLOWeapon* weapon = AsWeapon(soldier.CurrentItem);
    // The shot count must be above 0, so the last use time of an unfired weapon is not taken for a
    // shot.
    return weapon != nullptr && CHLOInventory::IsRangedWeapon(weapon) != 0 && weapon->shotsFired > 0 &&
           now - weapon->lastUseTime < kFiredMs;
}

// This can hold only for a unit that a local player controls, since it is read from that player's
// camera.
bool PeepsThroughKeyhole(const CHLO& soldier)
{
    for (const CLocalPlayer& player : g_localPlayers)
        if (player.controlledUnit == &soldier && player.camera != nullptr && player.camera->mode == PLAYER_CAMERA_KEYHOLE) return true;
    return false;
}

}  // namespace defencebehaviours

int32_t brain::SuspiciousActOffence(const CHLOGrunt& soldier)
{
    using namespace defencebehaviours;
    // The item in hand is judged first, so a soldier who picks a lock while holding a suspicious
    // item gets 6, not 8.
    if (SuspicionValue(soldier.CurrentItem) > 0.0f) return kSuspiciousItemOffence;
    switch (soldier.MovementState) {
    case kPressSwitch:
    case kLockPickStart:
    case kLockPickMid:
    case kChangeClothes: return 8;
    case kPickpocketStart:
    case kPickpocketMid: return 7;
    default: break;
    }
    // 0 tells the caller that nothing suspicious was found.
    return defencebehaviours::PeepsThroughKeyhole(soldier) ? 8 : 0;
}

namespace defencebehaviours {

CHLO* ShoutTarget(const CHLOUnit& unit)
{
    // The shout goes to the primary target, which need not be the seen target that made CanStart
    // answer 1. The result is null when there is no target.
    CHLO* t = unit.PrimaryTarget;
    if (CHLOVehicle* vehicle = VehicleOf(t))
        if (CHLOUnit* crew = vehicle->GetHostileCrewMember(&unit)) t = crew;
    return t;
}

}  // namespace defencebehaviours

namespace brain {

void RaiseOffence(const CHLOUnit& observer, CHLO* soldier, int32_t level)
{
    CHLOGrunt* grunt = AsGrunt(soldier);
    // Offences are kept on soldiers, so a call for anything else does nothing and callers need not
    // test first.
    if (grunt == nullptr) return;
    grunt->RaiseConspicuousness(level);
    Log(observer, "offence", "%d %d", static_cast<int>(soldier->ID), static_cast<int>(level));
}

bool SightCheck(CHLOUnit& unit, CHLO* seen)
{
    const int32_t joint = AsGrunt(&unit) != nullptr ? unit.GetTargetJoint() : defencebehaviours::kNonSoldierSight;
    return unit.CanSee(seen, joint, 1, 1, 0, 0, 0) != 0;
}

}  // namespace brain

int CBehaviourPassiveDefence::CanStart()
{
    using namespace defencebehaviours;
    CHLOUnit& unit = *GetOwner();
    if (HeldFast(unit)) return 0;
    // Any alarm, even at level 0, keeps this behaviour from starting.
    if (g_pDetectionMonitor != nullptr && g_pDetectionMonitor->alarmOn != 0) return 0;
    for (const SeenTargetRecord& record : unit.SeenTargets) {
        Seen seen{};
        if (!RecordCounts(unit, record, &seen)) continue;
        CHLOGrunt* s = AsGrunt(seen.subject);
        if (s == nullptr) continue;
        bool reason = false;
        // Being attacked is a reason by itself, whatever the attacker is doing now.
        if (unit.IsHuman() != 0 && s == AssailantOf(unit)) {
            brain::RaiseOffence(unit, s, 9);
            reason = true;
        }
        if (brain::LevelActive()) {
            // The level's answer is used directly as the offence level; 0 means it has no
            // objection.
            const int32_t answer = AskLevel(EvSighting::code, {s->ID, unit.ID, brain::DisguiseFlag(s)});
            if (answer != 0) {
                brain::RaiseOffence(unit, s, answer);
                reason = true;
            }
        }
        // The soldier's conduct is examined only when neither an attack nor the level gave a
        // reason. No suspicious act then moves the loop to the next record.
        if (!reason) {
            const int32_t act = brain::SuspiciousActOffence(*s);
            if (act == 0) continue;
            brain::RaiseOffence(unit, s, act);
        }
        // Sight is tested last, after the offence is noted. A failed test leaves the offence in
        // place and the loop goes on to the next target.
        if (brain::SightCheck(unit, seen.object)) return 1;
    }
    return 0;
}

int CBehaviourPassiveDefence::Update()
{
    using namespace defencebehaviours;
    CHLOUnit& unit = *GetOwner();
    brain::Log(unit, "defence", "passive");
    if (CHLO* t = ShoutTarget(unit)) unit.ReactToUnit(t, 0xFFFF);
    // Level 0 is the mild alarm: it stops this behaviour from starting again but still lets
    // CBehaviourDefence start and raise it to 1.
    if (g_pDetectionMonitor != nullptr) g_pDetectionMonitor->RaiseAlarm(0);
    return 0;
}

int CBehaviourDefence::CanStart()
{
    using namespace defencebehaviours;
    CHLOUnit& unit = *GetOwner();
    if (HeldFast(unit)) return 0;
    // An alarm at level 0 does not stop this check, so a passive alarm can still be stepped up.
    if (brain::AlarmOn() && brain::AlarmLevel() >= 1) return 0;
    for (const SeenTargetRecord& record : unit.SeenTargets) {
        Seen seen{};
        if (!RecordCounts(unit, record, &seen)) continue;
        CHLO* s = seen.subject;
        CHLOGrunt* soldier = AsGrunt(s);
        bool reason = false;
        if (unit.IsHuman() != 0 && s == AssailantOf(unit)) {
            brain::RaiseOffence(unit, s, 1);
            reason = true;
        }
        // The side table overrules IsFriendly while the alarm is on: a unit whose side stands in
        // relation 1 is treated as an enemy even if IsFriendly accepts it. Both side numbers are
        // checked against kSideCount first because they index the table.
        const bool disguisedFriend = s->Player < kSideCount && unit.Player < kSideCount &&
                                     g_sideRelation[unit.Player][s->Player] == 1 && brain::AlarmOn();
        if (!brain::IsFriendly(s, unit) || disguisedFriend) {
            // Having a weapon is enough here; it need not have been fired.
            if (soldier != nullptr && soldier->HasWeapon() != 0) {
                brain::RaiseOffence(unit, s, 11);
                reason = true;
            }
        }
        if (soldier != nullptr) {
            if (FiredRecently(*soldier)) {
                brain::RaiseOffence(unit, s, 12);
                reason = true;
            } else if (soldier->IsStrangling() != 0) {
                brain::RaiseOffence(unit, s, 12);
                // Strangling found at 20000 keeps the search window open until 25000. This branch
                // is reached only if the soldier has not fired recently.
                OpenSearchWindow(*soldier, brain::Now() + kSearchWindowMs);
                reason = true;
            }
        }
        // A dead unit in sight is a reason for alarm, but no offence is noted for it.
        if (s->IsUnit() && static_cast<const CHLOUnit*>(s)->Life <= 0.0f) reason = true;
        int32_t answer = 0;
        // The level is asked even when a reason is already known, because its answer may add an
        // offence of its own.
        if (brain::LevelActive()) answer = AskLevel(EvSightingSecond::code, {s->ID, unit.ID, brain::DisguiseFlag(s)});
        if (answer != 0) {
            if (soldier != nullptr) {
                brain::RaiseOffence(unit, s, answer);
            } else if (CHLOVehicle* vehicle = VehicleOf(s)) {
                CHLOUnit* driver = vehicle->GetDriver();
                if (driver == nullptr) return 0;
                brain::RaiseOffence(unit, driver, answer);
            }
        } else if (!reason) {
            continue;
        }
        if (brain::SightCheck(unit, seen.object)) return 1;
    }
    return 0;
}

int CBehaviourDefence::Update()
{
    using namespace defencebehaviours;
    CHLOUnit& unit = *GetOwner();
    brain::Log(unit, "defence", "alarm");
    if (CHLO* t = ShoutTarget(unit)) unit.ReactToUnit(t, 0xFFFF);
    // Level 1 here, where the passive defence raises 0; it is also what keeps CanStart from
    // answering 1 again while the alarm lasts.
    if (g_pDetectionMonitor != nullptr) g_pDetectionMonitor->RaiseAlarm(1);
    return 0;
}

bool IsInKillZone(const CHLO& soldier, _REGION** region)
{
    if (region != nullptr) *region = nullptr;
    if (g_pRegionManager == nullptr) return false;
    FVEC3 p;
    soldier.GetPosition(&p);
    // The restriction is the level script's word on the region; the clearance the worn uniform's
    // class (1 without one), as the identity checks read them.
    const int32_t clearance = CHLOGrunt::GetUniformClass(&soldier);
    for (int32_t i = 0; i < g_pRegionManager->GetCount(); ++i) {
        _REGION* r = g_pRegionManager->GetRegion(i);
        const int32_t restriction = RegionRestriction(r);
        // Regions without a restriction are dropped before the position test.
        if (restriction <= 0 || IsPointInRegion(r, p) == 0) continue;
        // The region is handed out before clearance is compared, so it can be set although the
        // answer is false. With clearance 2, a region of restriction 2 is noted and the search
        // goes on, while one of restriction 3 ends it with true.
        if (region != nullptr) *region = r;
        if (restriction > clearance) return true;
    }
    return false;
}

int CBehaviourCheckKillZone::CanStart()
{
    const CHLOUnit& unit = *GetOwner();
    if (brain::AlarmOn() && brain::AlarmLevel() == 1) return 0;
    CHLO* target = unit.PrimaryTarget;
    if (AsGrunt(target) == nullptr) return 0;
    // The member is rewritten by each call that gets this far, and is null when no restricted
    // region contains the target.
    return IsInKillZone(*target, &m_region) ? 1 : 0;
}

int CBehaviourCheckKillZone::Update()
{
    CHLOUnit& unit = *GetOwner();
    // The target is read again and may no longer be a soldier; the offence and the shout then fall
    // away, but the alarm is still raised.
    if (CHLO* target = unit.PrimaryTarget; AsGrunt(target) != nullptr) {
        brain::RaiseOffence(unit, target, 12);
        unit.ReactToUnit(target, 0xFFFF);
    }
    brain::Log(unit, "defence", "kill zone");
    if (g_pDetectionMonitor != nullptr) g_pDetectionMonitor->RaiseAlarm(1);
    return 0;
}

void CBehaviourCheckKillZone::Save(ByteWriter& out) const
{
    // The name hash is stored because a pointer would mean nothing after loading; -1 stands for no
    // region.
    out.I32(m_region != nullptr ? static_cast<int32_t>(m_region->nameHash) : -1);
}

void CBehaviourCheckKillZone::Load(ByteReader& in)
{
    const int32_t hash = in.I32();
    // A hash that names no region of this level leaves none.
    m_region = hash != -1 && g_pRegionManager != nullptr ? g_pRegionManager->FindRegion(static_cast<uint32_t>(hash)) : nullptr;
}
