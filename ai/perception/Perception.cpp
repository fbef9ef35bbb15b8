// A unit's periodic look at the world: the seen-target records re-checked, free records filled
// from corpses, vehicles and enemies in sight, the primary target chosen, the head reset, the
// detection monitor told of hostile sightings and the alarm call while an alarm is on.
#include "ai/brain/FollowBehaviours.h"
#include "ai/DetectionMonitor.h"
#include "ai/perception/PerceptionSupport.h"
#include "Core/Clock.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Target.h"
#include "objects/Unit.h"
#include "player/ControlAxes.h"
#include "player/LocalPlayer.h"
#include "shell/LevelStart.h"
#include "world/Environment.h"

int32_t IgnoreDistractionsSwitch = 0;

namespace perception {

PerceptionStats g_perceptionStats;

int32_t AlarmOn() { return g_pDetectionMonitor != nullptr ? g_pDetectionMonitor->alarmOn : 0; }

float ProcessingDistance()
{
    // With no environment the constant stands in, so the distance test in CanSee and the sight
    // ranges still have a limit.
    return g_pEnvironment != nullptr ? g_pEnvironment->GetProcessingDistance() : kProcessingDistance;
}

int IsIncapacitated(const CHLOUnit* unit)
{
    if (unit == nullptr) return 0;
    // The || binds tighter than ?:, so either condition gives 1. For a living unit with StunUntil
    // 5000, time 4999 gives 1 and time 5000 gives 0.
    return unit->Life <= 0.0f || GameMilliseconds() < unit->StunUntil ? 1 : 0;
}

int IsGunner(const CHLOGrunt* soldier)
{
    if (soldier == nullptr || soldier->Vehicle == nullptr) return 0;
    int32_t seat = -1;
    return soldier->Vehicle->GetCrewRole(soldier, &seat) == kCrewRoleGunner ? 1 : 0;
}

}  // namespace perception

namespace perceptionstep {

constexpr uint32_t kRecheckInterval = 1000;
constexpr uint32_t kNoSighting = 10000;
constexpr uint32_t kLowerWeaponAfter = 2000;
constexpr int32_t kStateNoPerception = 173;
constexpr float kCloseKeep = 80.0f;
constexpr uint32_t kDogCorpseWindow = 5000;
constexpr uint32_t kTargetGone = 0x2;

// The enemy scan's candidates, shared by every unit and rebuilt on each use.
CHLOUnit* g_candidates[perception::kEnemyCandidates];

bool Hostile(int viewerSide, int otherSide)
{
    // Both sides are checked before they index the table, so a side out of range is hostile to
    // nobody. The relation is read from the viewer's row, so the order of the arguments matters.
    return viewerSide >= 0 && viewerSide < kSideCount && otherSide >= 0 && otherSide < kSideCount &&
           g_sideRelation[viewerSide][otherSide] == 1;
}

bool Held(const CHLOUnit& unit, const CHLO* target) { return unit.FindSeenRecord(target) != nullptr; }

// The soldier a seen target stands for: itself, or the active occupant of a vehicle's seat 0.
const CHLOUnit* SoldierOf(const CHLO* target)
{
    if (target == nullptr) return nullptr;
    if (target->Type == HLOT_SOLDIER) return static_cast<const CHLOUnit*>(target);
    if (target->Type == HLOT_VEHICLE) {
        const CHLOUnit* crew = static_cast<const CHLOVehicle*>(target)->GetCrew(0);
        // An empty seat or an inactive occupant gives null, and the sighting step then passes that
        // vehicle over.
        if (crew != nullptr && (crew->Flags & HLOF_ACTIVE) != 0) return crew;
    }
    return nullptr;
}

bool CarriesPlayerOrCompanion(const CHLOVehicle* vehicle)
{
    const CHLO* companion = CallCompanion();
    for (int32_t seat = 0; seat < vehicle->GetCrewSize(); ++seat) {
        const CHLOUnit* crew = vehicle->GetCrew(seat);
        if (crew == nullptr) continue;
        if (crew->IsLocallyControlled() || crew == g_localPlayers[0].controlledUnit) return true;
        if (companion != nullptr && crew == companion) return true;
    }
    return false;
}

}  // namespace perceptionstep

void CHLOUnit::UpdatePerception()
{
    using namespace perceptionstep;
    const uint32_t now = GameMilliseconds();
    const bool local = IsLocallyControlled() != 0;
    // 1. Records the unit may use.
    int n = IsOtherSide() ? 2 : 3;
    // The later line wins: a vehicle has one record whatever its side, and so does a unit without
    // a primary target. Others have two or three.
    if (PrimaryTarget == nullptr) n = 1;
    if (Type == HLOT_VEHICLE) n = 1;
    // 2. and 3.
    ++PerceptionCount;
    const CHLOGrunt* self = AsGrunt(this);
    if (self != nullptr && self->MovementState == kStateNoPerception) return;
    if (PerceptionOff == 1) return;
    // A locked target skips re-checks and scans. Refreshing the time still matters: once the lock
    // ends, the unit does not look like one that has seen nobody for long.
    if (LockedOnTarget == 1 && PrimaryTarget != nullptr) {
        LastSawEnemyTime = now;
        return;
    }
    // 4. Re-checks.
    for (int i = 0; i < n; ++i) {
        SeenTargetRecord& r = SeenTargets[i];
        // The local player's records are re-checked on every update, others when over 1000 ms old:
        // one confirmed at 5000 is due from 6001. The unsigned subtraction stays right when the
        // clock wraps.
        if (r.target == nullptr || !(local || now - r.timeConfirmed > kRecheckInterval)) continue;
        if (RecheckSeenTarget(r.target) != 0) {
            r.timeConfirmed = now;
        } else {
            AILogLine("seen %d drops %d", static_cast<int>(ID), static_cast<int>(r.target->ID));
            r.target = nullptr;
        }
    }
    // 5. and 6. The scans.
    int count = 0;
    for (int i = 0; i < n; ++i) count += SeenTargets[i].target != nullptr ? 1 : 0;
    // The scans share count, so the order is a priority: a corpse found here can take the last
    // free record before vehicles and enemies are looked for.
    if (count < n && !local && perception::AlarmOn() == 0) ScanForCorpses(n, &count);
    if (count < n && AntiTankArmed == 1) ScanForVehicles(n, &count);
    if (count < n) ScanForEnemies(n, &count);
    // 7. and 8.
    const uint32_t elapsed = LastSawEnemyTime == 0 ? kNoSighting : now - LastSawEnemyTime;
    bool any = false;
    for (const SeenTargetRecord& r : SeenTargets) any = any || r.target != nullptr;
    CHLO* best = nullptr;
    if (any) {
        LastSawEnemyTime = now;
        best = ChoosePrimaryTarget();
    }
    // 9. The head looks ahead again.
    if (best == nullptr && PrimaryTarget != nullptr && now >= HeadHoldUntil) {
        bool still = !local;
        if (local) {
            const LocalPlayerAxes axes = GetControlAxis(0);
            // The local player's head is straightened only while both look axes are at rest, so
            // the reset does not fight the player's own input.
            still = axes.lookX == 0.0f && axes.lookY == 0.0f;
        }
        if (still) {
            const FVEC3 straight{};
            SetDesiredHeadRotation(&straight);
        }
    }
    // 10. The monitor hears of hostile sightings.
    if (g_pDetectionMonitor != nullptr) {
        for (const SeenTargetRecord& r : SeenTargets) {
            const CHLOUnit* s = SoldierOf(r.target);
            if (s == nullptr) continue;
            // While the alarm is on, only a sighting of a locally controlled soldier refreshes the
            // time; with it off, any hostile soldier does.
            if ((s->IsLocallyControlled() || g_pDetectionMonitor->alarmOn == 0) && Hostile(Player, s->Player))
                g_pDetectionMonitor->lastHostileSightingTime = now;
        }
    }
    // 11. The alarm call.
    if (perception::AlarmOn() == 1 && best != nullptr && best->IsUnit() && perception::IsIncapacitated(this) == 0 &&
        elapsed >= kNoSighting && !local)
        ReactToUnit(best, 0xFFFF);
    // 12. The weapon is lowered.
    if (best == nullptr && self != nullptr && now - LastSawEnemyTime > kLowerWeaponAfter)
        AsGrunt(this)->GruntFlags2 &= ~GRUNTF2_AIMHELD;
    // 13.
    SetPrimaryTarget(best);
}

int CHLOUnit::RecheckSeenTarget(CHLO* target)
{
    using namespace perceptionstep;
    if (target == nullptr) return 0;
    // The dead fail here, so a record filled by ScanForCorpses is dropped at its first re-check.
    if (target->IsUnit() && static_cast<const CHLOUnit*>(target)->Life <= 0.0f) return 0;
    if ((target->Flags & HLOF_ACTIVE) == 0) return 0;
    // An empty vehicle is dropped by other units, but the local player may keep it in sight.
    if (target->Type == HLOT_VEHICLE && !IsLocallyControlled() && !static_cast<const CHLOVehicle*>(target)->HasCrew())
        return 0;
    if (target->Type == HLOT_TARGET && (static_cast<const CHLOTarget*>(target)->TargetFlags & kTargetGone) != 0) return 0;
    // Stays null when the target is not in any record, hence the null tests before missCount is
    // touched.
    SeenTargetRecord* record = nullptr;
    for (SeenTargetRecord& r : SeenTargets)
        if (r.target == target) record = &r;
    CHLOGrunt* self = AsGrunt(this);
    if (self != nullptr && target->Type == HLOT_SOLDIER) {
        bool keep = false;
        if (target == PrimaryTarget) {
            const uint32_t joints = self->VisibleJoints != nullptr ? *self->VisibleJoints : 0;
            // The primary target costs no new ray: the joints already marked visible decide. The
            // mask takes bits 1 to 21, so a value of 0x1 alone does not count while 0x2 does.
            if ((joints & 0x3FFFFEu) != 0) {
                keep = true;
            } else if (IsPlayerSide()) {
                FVEC3 a, b;
                GetPosition(&a);
                target->GetPosition(&b);
                // Compared as squares: under 80 units, 6400 squared, a player-side unit keeps its
                // primary target with no joint visible. This return leaves missCount as it was.
                if (Vec3LengthSq(Vec3Sub(a, b)) < kCloseKeep * kCloseKeep) return 1;
            }
        } else {
            keep = CanSee(target, GetTargetJoint(), 1, 1) != 0;
        }
        if (keep) {
            if (record != nullptr) record->missCount = 0;
            return 1;
        }
        if (IsTargetRecognised(target) && !IsLocallyControlled() && record != nullptr) ++record->missCount;
        return 0;
    }
    return CanSee(target, kUnitHeadJoint, 1, 1) != 0 ? 1 : 0;
}

void CHLOUnit::ScanForCorpses(int limit, int* count)
{
    using namespace perceptionstep;
    if (g_pHLOManager == nullptr || count == nullptr || *count >= limit) return;
    const uint32_t now = GameMilliseconds();
    for (int side = 0; side < kHLOPlayers; ++side) {
        for (CHLO* o = g_pHLOManager->GetActiveList(side, HLOT_SOLDIER); o != nullptr; o = o->Next) {
            if (!o->IsUnit()) continue;
            const CHLOUnit* corpse = static_cast<const CHLOUnit*>(o);
            if (corpse->Life > 0.0f || Held(*this, o) || corpse->LastAttacker == nullptr) continue;
            // What counts is the side of the last attacker, not of the corpse: a body interests
            // the unit if someone hostile to it struck last.
            if (!Hostile(Player, corpse->LastAttacker->Player)) continue;
            // The ray is cast after the cheap tests, and the first corpse stored ends the scan, so
            // one call adds at most one record.
            if (CanSee(o, GetTargetJoint(), 1, 1) && AddSeenTarget(o, 0)) {
                ++*count;
                return;
            }
        }
        for (CHLO* o = g_pHLOManager->GetActiveList(side, HLOT_ANIMAL); o != nullptr; o = o->Next) {
            if (!o->IsUnit()) continue;
            const CHLOUnit* dog = static_cast<const CHLOUnit*>(o);
            // A dead dog is judged by time instead of attacker: it is noticed for less than 5000
            // ms after its last damage.
            if (dog->Life > 0.0f || Held(*this, o) || now - dog->LastDamageTime >= kDogCorpseWindow) continue;
            if (CanSee(o, GetTargetJoint(), 1, 1) && AddSeenTarget(o, 0)) {
                ++*count;
                return;
            }
        }
    }
}

void CHLOUnit::ScanForVehicles(int limit, int* count)
{
    using namespace perceptionstep;
    if (g_pHLOManager == nullptr || count == nullptr) return;
    const CHLOGrunt* self = AsGrunt(this);
    // Both loops test the count, so unlike the corpse scan this one can fill several records in a
    // call, up to the limit.
    for (int side = 0; side < kHLOPlayers && *count < limit; ++side) {
        for (CHLO* o = g_pHLOManager->GetActiveList(side, HLOT_VEHICLE); o != nullptr && *count < limit; o = o->Next) {
            if (!o->IsUnit()) continue;
            const CHLOVehicle* vehicle = static_cast<const CHLOVehicle*>(o);
            if (vehicle->Life <= 0.0f || (self != nullptr && self->Vehicle == vehicle)) continue;
            // A vehicle carrying the player or companion passes whatever the side table says;
            // others must belong to a hostile side.
            if (!CarriesPlayerOrCompanion(vehicle) && !Hostile(Player, vehicle->Player)) continue;
            if (Held(*this, o) || (o->Flags & 0x20) == 0) continue;
            if (CanSee(o, kUnitHeadJoint, 1, 1) && AddSeenTarget(o, 0)) ++*count;
        }
    }
}

void CHLOUnit::ScanForEnemies(int limit, int* count)
{
    using namespace perceptionstep;
    if (g_pHLOManager == nullptr || count == nullptr || *count >= limit) return;
    int k = 0;
    const int32_t joint = GetTargetJoint();
    for (int side = 0; side < kHLOPlayers; ++side) {
        if (side == Player || !Hostile(Player, side)) continue;
        for (const int32_t type : {static_cast<int32_t>(HLOT_SOLDIER), static_cast<int32_t>(HLOT_ANIMAL)}) {
            for (CHLO* o = g_pHLOManager->GetActiveList(side, type); o != nullptr; o = o->Next) {
                if (!o->IsUnit()) continue;
                CHLOUnit* candidate = static_cast<CHLOUnit*>(o);
                if (candidate->Life <= 0.0f || (candidate->UnitStateFlags & UNITF_NOTTARGETABLE) != 0 ||
                    Held(*this, o))
                    continue;
                // The third argument is 0, so candidates are gathered without a ray. Only the one
                // picked below pays for it.
                if (CanSee(o, joint, 0, 1) == 0) continue;
                // The list is bounded: candidates past it this step are left out and counted.
                if (k >= perception::kEnemyCandidates) {
                    ++perception::g_perceptionStats.candidatesDropped;
                    continue;
                }
                g_candidates[k++] = candidate;
            }
        }
    }
    if (k == 0) return;
    CHLOUnit* pick = g_candidates[0];
    if (k > 1) {
        // Takes turns among the candidates. With k = 3 and EnemyPickIndex 4, the index is 1 and 2
        // is stored for next time. The remainder also keeps an old index inside a list that has
        // shrunk.
        const uint32_t index = EnemyPickIndex % static_cast<uint32_t>(k);
        pick = g_candidates[index];
        EnemyPickIndex = index + 1;
    }
    // The index has already moved on, so when several candidates stand and this one is hidden, the
    // next call tries another.
    if (CanSee(pick, joint, 1, 1) == 0) return;
    if (AddSeenTarget(pick, 0) == 0) return;
    ++*count;
    // The pick can still be the primary target when its record was dropped earlier in the same
    // update; it is then not marked as newly spotted.
    if (pick == PrimaryTarget) return;
    if (IsFriendlyTo(pick, this) == 0 || perception::AlarmOn() == 1) {
        pick->SpottedBy = this;
        pick->SpottedTime = GameMilliseconds();
    }
}
