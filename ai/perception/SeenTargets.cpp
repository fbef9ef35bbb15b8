// What a unit has seen and what it deals with now: the three seen-target records with their
// recognition, the primary target and its choice, the player's target cycling and the turn on a
// strangler that lets go.
#include <cmath>

#include "ai/AIPartScope.h"
#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/RandomTables.h"
#include "ai/CollectiveManager.h"
#include "ai/DetectionMonitor.h"
#include "ai/perception/PerceptionSupport.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "objects/PlayLevelSettings.h"
#include "objects/Unit.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "shell/LevelStart.h"

namespace seentargets {

constexpr int32_t kEventPlayerSeen = 62;
constexpr int32_t kEventSightingFirst = 37;
constexpr int32_t kEventSightingSecond = 38;
// In game milliseconds: for three seconds after a unit drops its primary target, UpdateRecognition
// keeps the head on LastPrimaryTarget before idle looking may start.
constexpr uint32_t kHeadHold = 3000;
constexpr float kInstantRecognition = 500.0f;
constexpr float kPlayerAngleLimit = 40.0f;
// Behaviours that recognise at once: SEARCH, ARREST, ATTACK, ANIMAL_ATTACK.
constexpr int32_t kInstantBehaviours[] = {23, 30, 31, 34};
// Movement states of a strangled soldier breaking away or let go.
constexpr int32_t kStrangledBreakAway = 145;
constexpr int32_t kStrangledLetGo = 167;

bool InstantBehaviour(int32_t type)
{
    for (const int32_t t : kInstantBehaviours)
        if (t == type) return true;
    return false;
}

}  // namespace seentargets

// ---- Records ----

int CHLOUnit::AddSeenTarget(CHLO* target, int32_t force)
{
    // A target already on record answers 1 with its record untouched, so repeated sightings
    // neither restart its recognition nor tell the level again.
    for (const SeenTargetRecord& r : SeenTargets)
        if (r.target == target) return 1;
    SeenTargetRecord* taken = nullptr;
    // A forced add takes the first record whatever it holds, and the target there is forgotten. An
    // unforced add takes the first empty record and answers 0 when none is left.
    for (SeenTargetRecord& r : SeenTargets) {
        if (force != 0 || r.target == nullptr) {
            taken = &r;
            break;
        }
    }
    if (taken == nullptr) return 0;
    const uint32_t now = GameMilliseconds();
    // Emptying a record clears just its target pointer, so the other fields still hold the
    // previous target's values and must all be reset here. A recognition left at 1.0 or more would
    // make the newcomer recognised at once.
    taken->target = target;
    taken->timeAdded = taken->timeConfirmed = now;
    taken->timeRecognised = 0;
    taken->recognition = 0.0f;
    if (target != nullptr) AILogLine("seen %d fills %d", static_cast<int>(ID), static_cast<int>(target->ID));
    if (IsOtherSide() && target != nullptr && target == g_localPlayers[0].controlledUnit)
        TellLevel(seentargets::kEventPlayerSeen, {ID});
    return 1;
}

// Puts two refusals before the unit's own version, and force skips both. OnStrangleReleased relies
// on that to record the strangler even while Strangler is still set.
int CHLOGrunt::AddSeenTarget(CHLO* target, int32_t force)
{
    using namespace seentargets;
    if (force == 0) {
        // A searchlight's crew asks the level about what the lamp shows, when there is a level to ask.
        if (Vehicle != nullptr && Vehicle->GetPropulsion() == PROP_SEARCHLIGHT && perception::AlarmOn() == 0 &&
            g_pLevelTable != nullptr) {
            // Only a soldier has its disguise looked up; any other target goes to the level with
            // 0. An answer of 0 from the level keeps the target off the records.
            const CHLO* seen = target;
            const int32_t disguise =
                seen != nullptr && seen->Type == HLOT_SOLDIER ? DetectionUndisguised(seen) : 0;
            if (AskLevelSighting(CHLO::IdOf(target), ID, disguise, true) == 0) return 0;
        }
        if (Strangler != nullptr || MovementState == kStrangledBreakAway || MovementState == kStrangledLetGo)
            return 0;
    }
    return CHLOUnit::AddSeenTarget(target, force);
}

const SeenTargetRecord* CHLOUnit::FindSeenRecord(const CHLO* target) const
{
    // Empty records hold a null target, so without this test a null argument would match one and
    // hand back its stale recognition and times.
    if (target == nullptr) return nullptr;
    for (const SeenTargetRecord& r : SeenTargets)
        if (r.target == target) return &r;
    return nullptr;
}

float CHLOUnit::GetTargetRecognition(const CHLO* target) const
{
    const SeenTargetRecord* r = FindSeenRecord(target);
    return r != nullptr ? r->recognition : 0.0f;
}

int CHLOUnit::IsTargetRecognised(const CHLO* target) const
{
    // A unit whose AI is not active recognises nothing, even with a full record. Otherwise the
    // record's recognition must have reached 1.0.
    if (target == nullptr || IsAIActive() == 0) return 0;
    const SeenTargetRecord* r = FindSeenRecord(target);
    return r != nullptr && r->recognition >= 1.0f ? 1 : 0;
}

// Goes by the order of the records, not by distance or bearing.
CHLO* CHLOUnit::GetFirstSeenVehicle() const
{
    for (const SeenTargetRecord& r : SeenTargets)
        if (r.target != nullptr && r.target->Type == HLOT_VEHICLE) return r.target;
    return nullptr;
}

// The angle in degrees between the unit's heading and the direction to the target, on the ground
// plane: height plays no part. A world heading of 0 runs along +z, so dx 100 and dz 100 give a
// heading of 45.
float CHLOUnit::GetBearingTo(const CHLO* target) const
{
    if (target == nullptr) return 0.0f;
    FVEC3 here, there, rotation;
    GetPosition(&here);
    target->GetPosition(&there);
    const float dx = there.x - here.x, dz = there.z - here.z;
    // With both on the same spot there is no direction, and atan2 would yield world heading 0 and
    // so a bearing that depends on where the unit faces. It counts as straight ahead instead.
    if (dx == 0.0f && dz == 0.0f) return 0.0f;
    GetRotation(&rotation);
    const float heading = WrapAngle(std::atan2(dx, dz) * kRadiansToDegrees);
    return AngleDifference(rotation.y, heading);
}

// ---- The primary target ----

void CHLOUnit::SetPrimaryTarget(CHLO* target)
{
    // Setting the same target again must change nothing: UpdateAim counts the settling of the aim
    // error from PrimaryChangedTime, and restarting that on each call would keep the aim from
    // settling.
    if (target == PrimaryTarget) return;
    const uint32_t now = GameMilliseconds();
    CHLOGrunt* soldier = AsGrunt(this);
    if (target != nullptr && soldier != nullptr) {
        // The flag has to be read before it is cleared, since the time of regained sight is
        // stamped only if sight had been lost.
        if ((soldier->GruntFlags2 & GRUNTF2_LOSTSIGHT) != 0) soldier->RegainedSightTime = now;
        soldier->GruntFlags2 &= ~GRUNTF2_LOSTSIGHT;
        if (target->Type == HLOT_SOLDIER) soldier->OnTargetAcquired();
    }
    PrimaryChangedTime = now;
    AILogLine("primary %d %d", static_cast<int>(ID), static_cast<int>(CHLO::IdOf(target)));
    if (target == nullptr) {
        // This runs while PrimaryTarget still holds the old target, which is then kept as
        // LastPrimaryTarget for the head to follow during the hold.
        LookAtTarget();
        HeadHoldUntil = now + seentargets::kHeadHold;
        LastPrimaryTarget = PrimaryTarget;
        PrimaryTarget = nullptr;
        // The expiry comes before the membership choice below, so that an attacker whose time has
        // run out no longer keeps the unit with the collective manager.
        if (RememberedAttacker != nullptr && now > RememberUntil) {
            RememberedAttacker = nullptr;
            RememberValue = 0;
        }
        if (g_pCollectiveManager != nullptr) {
            // Membership outlasts the target only while an attacker is remembered and one of the
            // low three bits of RememberValue is set: 9 keeps it (9 & 7 is 1), 8 does not (8 & 7
            // is 0).
            if (RememberedAttacker == nullptr || (RememberValue & 0x7) == 0)
                g_pCollectiveManager->RemoveMember(this);
            else
                g_pCollectiveManager->UpdateMembership(this);
        }
        return;
    }
    // Stamped only when a target is taken, whereas PrimaryChangedTime also marks the moment one is
    // dropped.
    PrimarySetTime = now;
    PrimaryTarget = target;
    if (g_pCollectiveManager != nullptr) g_pCollectiveManager->UpdateMembership(this);
}

void CHLOGrunt::OnTargetAcquired()
{
    // Clears the value pointed at, not the pointer, so joints noted for the previous target are
    // not carried over to the new one.
    if (VisibleJoints != nullptr) *VisibleJoints = 0;
    TargetJoint = 18;
    // With a remainder of 0 to 1500 the time lies 500 to 2000 milliseconds ahead. Until
    // TargetJoint changes, UpdateAim aims at joint 18.
    NextAimJointTime = GameMilliseconds() + 500 + static_cast<uint32_t>(RandInt() % 1501);
}

// Drops the primary target directly, without the release steps of SetPrimaryTarget: the change
// time, the head hold, LastPrimaryTarget and the collective membership stay as they were. The
// counts move into their Last fields, so a second call in a row leaves those at 0.
void CHLOUnit::ClearThreats()
{
    AttackedByCountLast = AttackedByCount;
    AttackedByCount = 0;
    ViewedByCountLast = ViewedByCount;
    ViewedByCount = 0;
    for (SeenTargetRecord& r : SeenTargets) r.target = nullptr;
    PrimaryTarget = nullptr;
}

// ---- Recognition ----

void CHLOUnit::UpdateRecognition()
{
    const CAIPartScope aiPart;
    using namespace seentargets;
    const uint32_t now = GameMilliseconds();
    const bool vehicle = Type == HLOT_VEHICLE;
    const bool local = IsLocallyControlled() != 0;
    const CHLOGrunt* self = AsGrunt(this);
    // 1. The head.
    if (PrimaryTarget == nullptr && now >= HeadHoldUntil) {
        if (!vehicle && !local && (UnitStateFlags & UNITF_HEADTRACKING) != 0) IdleLook();
    } else if (!local && !vehicle) {
        const bool gunner = perception::IsGunner(self);
        if (!gunner && (UnitStateFlags & UNITF_HEADTRACKING) != 0) {
            // Reached with a primary target or during the head hold after one was dropped. If the
            // head joint can't be had, only a present target falls back to LookAtTarget; a former
            // one leaves the head alone.
            const CHLO* look = PrimaryTarget != nullptr ? PrimaryTarget : LastPrimaryTarget;
            FVEC3 at;
            if (look != nullptr && look->IsUnit() &&
                static_cast<const CHLOUnit*>(look)->GetJointPosition(kUnitHeadJoint, &at))
                LookAt(&at);
            else if (PrimaryTarget != nullptr)
                LookAtTarget();
        }
    }
    // 2. The records. A calm unit mostly has none, and then nothing below need be read.
    bool anyRecord = false;
    for (const SeenTargetRecord& r : SeenTargets) anyRecord = anyRecord || r.target != nullptr;
    if (!anyRecord) return;
    const float dt = GameFrameTime();
    const float sideFactor = IsPlayerSide() ? 1.0f : 0.75f;
    const float a = g_pPlayLevelSettings != nullptr ? g_pPlayLevelSettings->GetModifierA(CPlayLevelSettings::kCurrentLevel) : 1.0f;
    FVEC3 here;
    GetPosition(&here);
    for (SeenTargetRecord& r : SeenTargets) {
        if (r.target == nullptr) continue;
        // A soldier who has lost sight of his primary soldier target neither gains nor loses
        // recognition of it here; the adjustments after this block still apply.
        const bool keep = self != nullptr && r.target->Type == HLOT_SOLDIER &&
                          (self->GruntFlags2 & GRUNTF2_LOSTSIGHT) != 0 && r.target == PrimaryTarget;
        if (!keep) {
            // Once recognised, the value goes on growing by time alone, whatever the distance, and
            // so tells how long the target has been known.
            if (r.recognition >= 1.0f) {
                r.recognition += dt * sideFactor;
            } else {
                const float range = GetBaseSightRange();
                FVEC3 there;
                r.target->GetPosition(&there);
                const float d = Vec3Length(Vec3Sub(there, here));
                // A sleeping unit (range 0) grows by the floor alone.
                float g = range > 0.0f ? 1.0f - std::fmin(d, range) / range : 0.0f;
                // At range 4000 and distance 1000, g is 0.75, so a player-side unit needs about
                // 1.33 of summed frame time to recognise. At the floor of 0.2 it needs 5, and with
                // the 0.75 side factor and a modifier of 1 about 6.67.
                if (g < 0.2f) g = 0.2f;
                g *= dt * sideFactor;
                if (IsOtherSide()) g *= a;
                const bool searchlight = self != nullptr && self->Vehicle != nullptr &&
                                         self->Vehicle->GetPropulsion() == PROP_SEARCHLIGHT;
                // The modifier scales the distance too: at 0.5, only targets within 250 are
                // recognised at once.
                if (d <= kInstantRecognition * a || InstantBehaviour(GetCurrentBehaviourType()) ||
                    r.target->Type == HLOT_VEHICLE || searchlight)
                    r.recognition = 1.0f;
                else
                    r.recognition += g;
            }
        }
        if (local && r.recognition < 1.0f) r.recognition = 1.0f;
        // A recognised target that is dead is set back to 1.01 on each update: still recognised,
        // but no longer gaining time.
        if (r.target->IsUnit() && static_cast<const CHLOUnit*>(r.target)->Life <= 0.0f && r.recognition >= 1.0f)
            r.recognition = 1.01f;
        if (r.target == PrimaryTarget && LockedOnTarget == 1 && r.recognition < 1.0f) r.recognition = 1.0f;
        // Stamps only the first crossing, and stands after the raises above so that they are
        // stamped in the same update. UpdateBurstPause holds fire on a locally controlled unit
        // until a second after this time.
        if (r.timeRecognised == 0 && r.recognition >= 1.0f) {
            r.timeRecognised = now;
            AILogLine("recognised %d %d", static_cast<int>(ID), static_cast<int>(r.target->ID));
        }
    }
}

// ---- Choosing ----

CHLO* CHLOUnit::ChoosePrimaryTarget()
{
    // Drops to 0 when the weapon does not suit the target: a vehicle without anti-tank arms, or a
    // soldier with them.
    int keep = 1;
    if (PrimaryTarget != nullptr) {
        if (PrimaryTarget->Type == HLOT_VEHICLE && AntiTankArmed == 0) keep = 0;
        if (PrimaryTarget->Type == HLOT_SOLDIER && AntiTankArmed == 1) keep = 0;
    }
    // A null primary target also arrives here with keep at 1, but FindSeenRecord answers null for
    // it and the choice goes on. Units not on the other side always choose anew.
    if (IsOtherSide() && keep == 1 && FindSeenRecord(PrimaryTarget) != nullptr) return PrimaryTarget;
    const bool local = IsLocallyControlled() != 0;
    if (!local && AntiTankArmed == 1) {
        if (CHLO* vehicle = GetFirstSeenVehicle()) return vehicle;
    }
    if (local) {
        if (CHLO* chosen = ChooseTargetForPlayer()) return chosen;
    }
    return ChooseTargetByBearing();
}

CHLO* CHLOUnit::ChooseTargetByBearing() const
{
    CHLO* best = nullptr;
    float bestAngle = 360.0f;
    for (const SeenTargetRecord& r : SeenTargets) {
        if (r.target == nullptr) continue;
        const float a = std::fabs(GetBearingTo(r.target));
        bool replace;
        if (r.target->IsUnit()) {
            // A soldier displaces a vehicle already held as best even at a wider angle, unless the
            // unit is armed against tanks: with a vehicle at 10 degrees and then a soldier at 90,
            // the soldier is taken and bestAngle becomes 90.
            replace = best == nullptr ||
                      (best->Type == HLOT_VEHICLE && AntiTankArmed == 0 && r.target->Type == HLOT_SOLDIER) ||
                      (a < bestAngle && best->IsUnit() && static_cast<const CHLOUnit*>(best)->Life > 0.0f) ||
                      (a < bestAngle && !best->IsUnit());
        } else {
            replace = a < bestAngle;
        }
        if (replace) {
            best = r.target;
            bestAngle = a;
        }
    }
    return best;
}

CHLO* CHLOUnit::ChooseTargetForPlayer() const
{
    // One target that is not a soldier is enough to give up the scoring, and ChoosePrimaryTarget
    // then chooses by bearing.
    for (const SeenTargetRecord& r : SeenTargets)
        if (r.target != nullptr && r.target->Type != HLOT_SOLDIER) return nullptr;
    const float D = perception::ProcessingDistance();
    FVEC3 here;
    GetPosition(&here);
    CHLO* best = nullptr;
    float bestScore = 0.0f;
    for (const SeenTargetRecord& r : SeenTargets) {
        if (r.target == nullptr) continue;
        const float a = std::fabs(GetBearingTo(r.target));
        float score = 0.0f;
        if (!(Type == HLOT_SOLDIER && a > seentargets::kPlayerAngleLimit)) {
            FVEC3 there;
            r.target->GetPosition(&there);
            const float distance = Vec3Length(Vec3Sub(there, here));
            const float angleScore = 1.0f - std::fmin(a / 180.0f, 1.0f);
            const float distanceScore = 1.0f - std::fmin(distance / D, 1.0f);
            // Distance weighs half as much as angle: straight ahead at 10000 scores 1 + 0.25 =
            // 1.25 with D at 20000, while 36 degrees off at 1000 scores 0.8 + 0.475 = 1.275 and
            // wins.
            score = angleScore + 0.5f * distanceScore;
        }
        // The comparison is strict, so a score of 0, as for a target outside a soldier's angle
        // limit, is never chosen and the answer may be null.
        if (score > bestScore) {
            bestScore = score;
            best = r.target;
        }
    }
    return best;
}

int CHLOUnit::NextTargetRight()
{
    // Without a primary target the bearing is 0, so the search starts from straight ahead.
    const float c = GetBearingTo(PrimaryTarget);
    CHLO* chosen = nullptr;
    float smallest = 180.0f;
    for (const SeenTargetRecord& r : SeenTargets) {
        if (r.target == nullptr || r.target == PrimaryTarget) continue;
        const float b = GetBearingTo(r.target);
        // Takes the nearest bearing above the present one, without wrapping round: among -30, 10
        // and 50 with the primary at 10 it picks 50, and from 50 it finds nothing. NextTargetLeft
        // mirrors this and picks -30.
        if (b > c && b < smallest) {
            smallest = b;
            chosen = r.target;
        }
    }
    if (chosen == nullptr) return 0;
    SetPrimaryTarget(chosen);
    return 1;
}

int CHLOUnit::NextTargetLeft()
{
    const float c = GetBearingTo(PrimaryTarget);
    CHLO* chosen = nullptr;
    float largest = -180.0f;
    for (const SeenTargetRecord& r : SeenTargets) {
        if (r.target == nullptr || r.target == PrimaryTarget) continue;
        const float b = GetBearingTo(r.target);
        if (b < c && b > largest) {
            largest = b;
            chosen = r.target;
        }
    }
    if (chosen == nullptr) return 0;
    SetPrimaryTarget(chosen);
    return 1;
}

int CHLOUnit::CycleTarget()
{
    if ((CycleDirection == 1 ? NextTargetLeft() : NextTargetRight()) != 0) return 1;
    // At the end of the row the direction turns round and stays so for later calls, even if the
    // second try fails too. Going right from 50 among -30, 10 and 50 comes back to 10.
    CycleDirection = CycleDirection == 1 ? 0 : 1;
    return (CycleDirection == 1 ? NextTargetLeft() : NextTargetRight()) != 0 ? 1 : 0;
}

// ---- The strangler lets go ----

void CHLOUnit::OnStrangleReleased(CHLO* attacker)
{
    // Comes before the tests below, so the unit is alarmed even without a known attacker.
    // Alertness is only ever raised here.
    if (Alertness < ALARMED) SetAlertness(ALARMED, 0);
    if (attacker == nullptr || !attacker->IsUnit() || !IsOtherSide()) return;
    // Both sides are checked against the table's size before they index it.
    if (Player >= kSideCount || attacker->Player >= kSideCount || g_sideRelation[Player][attacker->Player] != 1) return;
    FVEC3 at;
    attacker->GetPosition(&at);
    TurnToFacePosition(&at, 0);
    // The order matters: clearing later would wipe the attacker again. It also nulls
    // PrimaryTarget, so SetPrimaryTarget runs in full and restarts its times even if the attacker
    // was the target already.
    ClearThreats();
    AddSeenTarget(attacker, 1);
    SetPrimaryTarget(attacker);
    if (g_pDetectionMonitor != nullptr) g_pDetectionMonitor->RaiseAlarm(1);
}
