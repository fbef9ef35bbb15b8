// What a unit notices and how it stands toward others: alertness with sleeping and waking, the
// noises it makes and hears, where it looks, its fields of view, friend or foe, the nearest
// enemy and the attacker it remembers.
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/RandomTables.h"
#include "ai/AIBrain.h"
#include "ai/DetectionMonitor.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Unit.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "media/camera/CameraManager.h"
#include "ai/SeatTable.h"
#include "ai/nav/MovementObserver.h"
#include "shell/LevelStart.h"
#include "world/NoiseEventManager.h"

namespace unitawareness {

constexpr int32_t kEventWoke = 74;
constexpr int32_t kEventFellAsleep = 75;
constexpr int32_t kEventAlarmed = 6;
constexpr int32_t kRuleSleep = 121;
constexpr int32_t kRuleSleepSeated = 158;
constexpr int32_t kRuleWake = 122;
// A squared distance, so a unit may fall asleep only within 100 units of its BasePosition.
constexpr float kSleepRadiusSq = 10000.0f;
constexpr uint32_t kNoiseInterval = 1000;
constexpr uint32_t kReactInterval = 2000;
constexpr int32_t kDefaultReactSound = 3;
constexpr float kReactSoundRange = 800.0f;
constexpr uint32_t kReactNoiseDuration = 4000;
constexpr float kReactNoiseRadius = 10000.0f;
constexpr int32_t kReactNoiseKind = 2;
// The call's noise carries the alarm bit: hearers answer it by joining the hunt for its target.
constexpr int32_t kReactNoiseFlags = 2;
constexpr float kHeadLimit = 40.0f;
constexpr uint32_t kDefaultRemember = 20000;

// Brings an angle into the range above -180 up to and including 180 by whole turns: 190 becomes
// -170, and -180 becomes 180.
float WrapHalf(float degrees)
{
    while (degrees > 180.0f) degrees -= 360.0f;
    while (degrees <= -180.0f) degrees += 360.0f;
    return degrees;
}

// With no detection monitor the AI counts as switched on; otherwise each side has its own switch.
int AISwitchOn(const CHLOUnit& unit)
{
    if (g_pDetectionMonitor == nullptr) return 1;
    return unit.IsPlayerSide() ? g_pDetectionMonitor->playerSideAIOn : g_pDetectionMonitor->otherSideAIOn;
}

bool MonitorOn() { return g_pDetectionMonitor != nullptr && g_pDetectionMonitor->alarmOn != 0; }

// The ring index of the record that holds a noise now posted (the newest live record from this
// source at this start time).
int32_t FindPostedNoise(const CHLO* source, uint32_t startTime)
{
    if (g_pNoiseEventManager == nullptr) return -1;
    for (uint32_t i = 0; i < g_pNoiseEventManager->GetCapacity(); ++i) {
        const NoiseEvent* e = g_pNoiseEventManager->GetEvent(i);
        if (e != nullptr && e->state == NOISE_LIVE && e->source == source && e->startTime == startTime)
            return static_cast<int32_t>(i);
    }
    return -1;
}

}  // namespace unitawareness


// ---- Alertness ----

void CHLOUnit::SetAlertness(int32_t level, int force)
{
    // The comparison is unsigned, so a negative level reads as a very large number and is not
    // lifted to the minimum here.
    if (!force && static_cast<uint32_t>(level) < static_cast<uint32_t>(MinAlertness)) level = MinAlertness;
    if (level == Alertness) return;
    const uint32_t now = GameMilliseconds();
    // The time is stamped before the sleep test below, so a refused attempt to sleep still counts
    // as a change for the timers.
    if (level > Alertness) AlertnessRiseTime = now;
    else AlertnessFallTime = now;
    const int32_t before = Alertness;
    FVEC3 here;
    GetPosition(&here);
    if (level == SLEEPING) {
        // Too far from its base the unit stays as it was: Alertness is not stored, and force does
        // not get past this test.
        if (Vec3LengthSq(Vec3Sub(here, BasePosition)) > unitawareness::kSleepRadiusSq) return;
        if (Type == HLOT_SOLDIER) {
            // Sent while Alertness still holds the old level, whereas the waking event further
            // down goes out after the new level is stored.
            TellLevel(unitawareness::kEventFellAsleep, {ID});
            bool seated = false;
            seated = seatIsOccupiedBy(g_pSeatTable, this) != 0;
            RequestAction(seated ? unitawareness::kRuleSleepSeated : unitawareness::kRuleSleep);
            CHLOGrunt::PlayFaceAnim(nullptr, this);
        }
        // A sleeper must not carry on with a journey, so the route search, the current action, the
        // right to move and the movement status are all dropped together.
        RouteSearch.Reset();
        // A unit already holding position keeps its ActionTime, and one stuck while routing keeps
        // that action.
        if (Action != STUCK_WHILST_ROUTING && Action != HOLD_POSITION) {
            FacePending = 0;
            Action = HOLD_POSITION;
            ActionTime = now;
        }
        UnitStateFlags &= ~UNITF_CANMOVE;
        if (g_pSoundManager != nullptr) {
            // The handle is about to be overwritten, so an emitter still held has to be released
            // first or nothing could stop it later.
            if (SnoreEmitter != 0) g_pSoundManager->ReleaseEmitter(&SnoreEmitter);
            SnoreEmitter = g_pSoundManager->StartEmitter(SoundBank, kUnitSnoreSound, &here, 100.0f);
        }
        RouteDone = 1;
        MoveInfo.ClearStatus();
    } else if (before == SLEEPING) {
        if (Type == HLOT_SOLDIER) {
            // A seated soldier wakes by standing up through the seat table; the wake rule is
            // requested only when there is no table or it did not stand him up.
            if (g_pSeatTable == nullptr || !seatStandUp(g_pSeatTable, this, 0)) RequestAction(unitawareness::kRuleWake);
            // Waking ends the sleeping face.
            if (CHLOGrunt* soldier = AsGrunt(this)) soldier->StartDefaultFaceAnim();
        }
        if (g_pSoundManager != nullptr) {
            if (SnoreEmitter != 0) g_pSoundManager->ReleaseEmitter(&SnoreEmitter);
            g_pSoundManager->PlaySound3D(SoundBank, kUnitWakeSound, &here, 150.0f, SoundKey, 7);
        }
        // Cleared even without a sound manager, so no old handle outlives the sleep.
        SnoreEmitter = 0;
        // Undoes the flag cleared on falling asleep; without it the woken unit would stay unable
        // to move.
        UnitStateFlags |= UNITF_CANMOVE;
        AlertnessFallTime = now;
    }
    // The branches above compare against the old level, so the new one is stored only after them.
    Alertness = level;
    if (before == SLEEPING && level >= PASSIVE) TellLevel(unitawareness::kEventWoke, {ID});
    if (level == ALARMED && Player != g_localSide) TellLevel(unitawareness::kEventAlarmed, {ID});
}

// Goes down one level, never below MinAlertness. A unit already at its minimum only has its fall
// time restarted, so the wait before the next attempt begins again.
void CHLOUnit::LowerAlertness()
{
    if (MinAlertness >= Alertness) {
        AlertnessFallTime = GameMilliseconds();
        return;
    }
    SetAlertness(Alertness - 1, 0);
    AlertnessFallTime = GameMilliseconds();
}

// Goes up one level and stops at ALARMED. At the top nothing is touched, not even the rise time,
// unlike the lower end in LowerAlertness.
void CHLOUnit::RaiseAlertness()
{
    if (Alertness >= ALARMED) return;
    SetAlertness(Alertness + 1, 0);
    AlertnessRiseTime = GameMilliseconds();
}

// ---- Noise ----

void CHLOUnit::MakeNoise(const NoiseEventRequest& request)
{
    if (request.source == nullptr) {
        DebugMessage("unit %d: a noise request without a source is dropped", ID);
        return;
    }
    // A soldier's noise that cannot reach the nearest enemy found by FindNearestEnemy is not
    // posted: radius 500 with the enemy at 800 is dropped. This comes before the forced test, so
    // forced noises are dropped too.
    if (Type == HLOT_SOLDIER && request.radius < NearestEnemyDistance) return;
    const uint32_t now = GameMilliseconds();
    // Unforced noises need more than a second between them: after one at 5000, 6000 is refused and
    // 6001 passes. A last time of zero means none has been made yet.
    if (!request.forced && now - LastNoiseTime <= unitawareness::kNoiseInterval && LastNoiseTime != 0) return;
    if (g_pNoiseEventManager == nullptr) return;
    g_pNoiseEventManager->AddEvent(request);
    LastNoiseTime = now;
}

// Keeps its own timer, so quiet noises and those of MakeNoise do not hold each other back. Neither
// the forced field nor the distance to the nearest enemy matters here.
void CHLOUnit::MakeQuietNoise(const NoiseEventRequest& request)
{
    if (request.source == nullptr) {
        DebugMessage("unit %d: a noise request without a source is dropped", ID);
        return;
    }
    const uint32_t now = GameMilliseconds();
    if (now - LastQuietNoiseTime <= unitawareness::kNoiseInterval && LastQuietNoiseTime != 0) return;
    if (g_pNoiseEventManager == nullptr) return;
    g_pNoiseEventManager->AddEvent(request);
    LastQuietNoiseTime = now;
}

const NoiseEvent* CHLOUnit::GetHeardNoise() const
{
    if (HeardNoise < 0 || g_pNoiseEventManager == nullptr) return nullptr;
    const NoiseEvent* e = g_pNoiseEventManager->GetEvent(static_cast<uint32_t>(HeardNoise));
    // The ring index alone is not enough, because a slot can come to hold another noise. The start
    // time saved by TakeNoise must still match, or the noise counts as gone.
    if (e == nullptr || e->state != NOISE_LIVE || e->startTime != HeardNoiseStart) return nullptr;
    return e;
}

int CHLOUnit::AcceptsNoise(const NoiseEvent* noise)
{
    if (noise == nullptr) return 0;
    const NoiseEvent* held = GetHeardNoise();
    if (held == nullptr) return 1;
    // Only a higher kind displaces a noise still held: with kind 1 held, kind 2 is accepted, while
    // another of kind 1 is not.
    return noise != held && noise->kind > held->kind ? 1 : 0;
}

void CHLOUnit::TakeNoise(const NoiseEvent* noise)
{
    if (noise == nullptr || !AIEnabled || !unitawareness::AISwitchOn(*this)) return;
    if (Life <= 0.0f || noise->source == this || g_pNoiseEventManager == nullptr) return;
    // The record is looked up by address to get its ring index, which is kept with the start time
    // instead of the pointer. If the pointer is not in the ring, the noise held before stays.
    for (uint32_t i = 0; i < g_pNoiseEventManager->GetCapacity(); ++i) {
        if (g_pNoiseEventManager->GetEvent(i) != noise) continue;
        HeardNoise = static_cast<int32_t>(i);
        HeardNoiseStart = noise->startTime;
        HeardNoiseTime = GameMilliseconds();
        return;
    }
}

void CHLOUnit::ForgetStaleNoise()
{
    // GetHeardNoise gives null for a record that ended or was replaced, and also when there is no
    // manager; in each case the stored index is cleared.
    if (HeardNoise < 0 || GetHeardNoise() != nullptr) return;
    HeardNoise = -1;
    HeardNoiseStart = 0;
    HeardNoiseTime = 0;
}

void CHLOUnit::ReactToUnit(CHLO* other, int32_t sound)
{
    if (other == nullptr) return;
    const uint32_t now = GameMilliseconds();
    // Low bits of 0xFFFF, as in -1 or 65535, mean that no particular sound was asked for. Only
    // such calls are limited to one every two seconds; a named sound goes through at once but
    // still restarts that wait.
    if ((sound & 0xFFFF) == 0xFFFF) {
        if (LastReactTime != 0 && now - LastReactTime < unitawareness::kReactInterval) return;
        sound = unitawareness::kDefaultReactSound;
    }
    FVEC3 here, there;
    GetPosition(&here);
    other->GetPosition(&there);
    if (g_pSoundManager != nullptr) g_pSoundManager->PlaySound3D(SoundBank, sound, &here, unitawareness::kReactSoundRange, SoundKey, 7);
    NoiseEventRequest noise;
    // The noise is placed at the other unit while this unit is its source, so hearers are drawn to
    // the target and not to the caller. TakeNoise ignores a unit's own noises, so the caller does
    // not answer itself.
    noise.x = there.x, noise.y = there.y, noise.z = there.z;
    noise.duration = unitawareness::kReactNoiseDuration;
    noise.radius = unitawareness::kReactNoiseRadius;
    noise.source = this;
    noise.kind = unitawareness::kReactNoiseKind;
    noise.forced = unitawareness::kReactNoiseFlags;
    int32_t ring = -1;
    // Posted directly, so the interval and enemy distance tests of MakeNoise do not apply, yet a
    // successful post does delay the next unforced MakeNoise.
    if (g_pNoiseEventManager != nullptr && g_pNoiseEventManager->AddEvent(noise)) {
        LastNoiseTime = now;
        // The search relies on the record bearing the same start time as now; if none matches,
        // ring stays at -1.
        ring = unitawareness::FindPostedNoise(this, now);
    }
    MovementObserve(this, "shout", "alarm at");
    TellLevelAlarmNoise(ID, NoiseHandleOf(ring));
    LastReactTime = now;
}

// ---- Looking ----

void CHLOUnit::SetDesiredHeadRotation(const FVEC3* rotation)
{
    if (rotation == nullptr) return;
    DesiredHeadRotation = *rotation;
    ClampTurnStep(&DesiredHeadRotation.x, 1.0f);
    // The head turns at most 40 degrees to either side of the view direction: a request for -55
    // becomes -40.
    if (DesiredHeadRotation.y < -unitawareness::kHeadLimit) DesiredHeadRotation.y = -unitawareness::kHeadLimit;
    if (DesiredHeadRotation.y > unitawareness::kHeadLimit) DesiredHeadRotation.y = unitawareness::kHeadLimit;
}

// Adds the torso's turn to the body's but leaves out the head's own, so LookAt can subtract this
// result from a direction to get the head turn needed.
void CHLOUnit::GetViewAngles(FVEC3* out) const
{
    if (out == nullptr) return;
    FVEC3 rotation;
    GetRotation(&rotation);
    *out = Vec3Add(rotation, TorsoRotation);
    out->x -= 2.0f * EyeOffset;
}

void CHLOUnit::LookAt(const FVEC3* point)
{
    if (point == nullptr) return;
    FVEC3 head;
    // Without a head joint the angles are measured from the unit's own position.
    if (!GetJointPosition(kUnitHeadJoint, &head)) GetPosition(&head);
    FVEC3 angles, view;
    AnglesBetweenPoints(*point, head, angles);
    GetViewAngles(&view);
    // Wrapping picks the short way round: a direction of 170 seen from a view of -170 differs by
    // 340, which becomes -20.
    const FVEC3 rotation{unitawareness::WrapHalf(angles.x - view.x), unitawareness::WrapHalf(angles.y - view.y), 0.0f};
    SetDesiredHeadRotation(&rotation);
}

CHLO* CHLOUnit::LookAtTarget()
{
    CHLO* target = PrimaryTarget;
    // The target is returned even when head tracking is off; only the head movement is skipped.
    if (target == nullptr || (UnitStateFlags & UNITF_HEADTRACKING) == 0) return target;
    FVEC3 head;
    if (target->IsUnit() && static_cast<CHLOUnit*>(target)->GetJointPosition(kUnitHeadJoint, &head)) {
        LookAt(&head);
    } else {
        target->GetPosition(&head);
        LookAt(&head);
    }
    return target;
}

void CHLOUnit::IdleLook()
{
    const uint32_t now = GameMilliseconds();
    if (Life <= 0.0f || now <= NextIdleLookTime) return;
    // For a non-negative draw the next glance comes 2000 to 4999 milliseconds later, so units do
    // not all look about in step.
    NextIdleLookTime = now + 2000 + static_cast<uint32_t>(RandInt() % 3000);
    const FVEC3 rotation{RandFloatRange(-13.0f, 13.0f), RandFloatRange(-20.0f, 20.0f), 0.0f};
    SetDesiredHeadRotation(&rotation);
}

// A soldier at a searchlight sees only what its beam lights.
static bool ManningSearchlight(const CHLOUnit* unit)
{
    const CHLOGrunt* soldier = AsGrunt(unit);
    return soldier != nullptr && soldier->Vehicle != nullptr && soldier->Vehicle->GetPropulsion() == PROP_SEARCHLIGHT;
}

float CHLOUnit::GetFieldOfView() const
{
    // Local control comes first, then the searchlight, and neither is widened by the alarm. Only
    // the unit's own value grows by half, so 80 degrees becomes 120.
    if (IsLocallyControlled()) return 60.0f;
    if (ManningSearchlight(this)) return kSearchlightConeDegrees;
    return FieldOfView * (unitawareness::MonitorOn() ? 1.5f : 1.0f);
}

float CHLOUnit::GetVerticalFieldOfView() const
{
    if (IsLocallyControlled()) return 80.0f;
    if (ManningSearchlight(this)) return kSearchlightConeDegrees;
    return VerticalFieldOfView * (unitawareness::MonitorOn() ? 1.5f : 1.0f);
}

// ---- Judging others ----

int CHLOUnit::IsFriendlyTo(const CHLOUnit* subject, const CHLOUnit* observer)
{
    // Whatever cannot be judged, a missing unit or a side outside the relation table, counts as
    // friendly. The range test must also come before the table is indexed.
    if (subject == nullptr || observer == nullptr) return 1;
    if (subject->Player >= kSideCount || observer->Player >= kSideCount) return 1;
    if (g_sideRelation[subject->Player][observer->Player] != 1) return 1;
    // Only the subject's uniform is looked at, so the answer can differ when the two units are
    // swapped.
    if (subject->Type == HLOT_SOLDIER && subject->IsLocallyControlled() && CHLOGrunt::GetUniformClass(subject) > 2)
        return 1;
    return 0;
}

// Starts by clearing the last result, so an early exit or an empty search leaves no enemy and
// kNoEnemyDistance. It goes by the side relation alone and not by IsFriendlyTo, so a uniform does
// not hide a soldier here.
void CHLOUnit::FindNearestEnemy()
{
    NearestEnemy = nullptr;
    NearestEnemyViewAngles = FVEC3{};
    NearestEnemyDistance = kNoEnemyDistance;
    NearestEnemyTime = GameMilliseconds();
    if (g_pHLOManager == nullptr || Player >= kSideCount) return;
    FVEC3 here;
    GetPosition(&here);
    for (int p = 0; p < kHLOPlayers; ++p) {
        if (g_sideRelation[Player][p] != 1) continue;
        for (CHLO* o = g_pHLOManager->GetActiveList(p, HLOT_SOLDIER); o != nullptr; o = o->Next) {
            if (o == this || !o->IsUnit() || static_cast<CHLOUnit*>(o)->Life <= 0.0f) continue;
            FVEC3 at;
            o->GetPosition(&at);
            const float d = Vec3Length(Vec3Sub(at, here));
            // The best distance so far is also the limit, so of two enemies equally far the first
            // one found is kept.
            if (d >= NearestEnemyDistance) continue;
            NearestEnemyDistance = d;
            NearestEnemy = static_cast<CHLOUnit*>(o);
            NearestEnemy->GetViewAngles(&NearestEnemyViewAngles);
        }
    }
}

void CHLOUnit::RememberAttacker(CHLOUnit* attacker, uint32_t duration, int32_t value)
{
    // Passing null or the unit itself is the way to forget the attacker at once.
    if (attacker == nullptr || attacker == this) {
        RememberedAttacker = nullptr;
        RememberValue = 0;
        return;
    }
    RememberedAttacker = attacker;
    RememberValue = value;
    RememberUntil = GameMilliseconds() + (duration == 0 ? unitawareness::kDefaultRemember : duration);
}

CHLOUnit* CHLOUnit::GetRememberedAttacker(int32_t mask)
{
    // Expiry is handled on reading: the memory lasts until the first call after RememberUntil,
    // which clears it.
    if (RememberedAttacker != nullptr && GameMilliseconds() > RememberUntil) {
        RememberedAttacker = nullptr;
        RememberValue = 0;
        RememberUntil = 0;
    }
    // The attacker is given only if the stored value shares a bit with the mask: value 4 answers
    // mask 6 but not mask 3, and a stored 0 answers none.
    return (RememberValue & mask) != 0 ? RememberedAttacker : nullptr;
}

int CHLOUnit::IsNearUnit(const CHLOUnit* other) const
{
    if (other == nullptr) return 0;
    FVEC3 a, b;
    GetPosition(&a);
    other->GetPosition(&b);
    return Vec3LengthSq(Vec3Sub(a, b)) <= 10000.0f * 10000.0f ? 1 : 0;
}

uint16_t CHLOUnit::GetArmour(int32_t region) const
{
    if (region >= 13 && region <= 18) return BodyArmour;
    if (region == 20 || region == 21) return HeadArmour;
    return 0;
}

CHLO* CHLOUnit::GetFirstSeenTarget() const
{
    for (const SeenTarget& seen : SeenTargets) {
        if (seen.target == nullptr) continue;
        // Soldiers with a non-zero stat class are passed over. The result is the first fitting
        // entry in list order, not the nearest.
        if (seen.target->Type == HLOT_SOLDIER && seen.target->IsUnit() &&
            static_cast<const CHLOUnit*>(seen.target)->GetStatClass() != 0)
            continue;
        return seen.target;
    }
    return nullptr;
}

int CHLOUnit::IsAIActive() const { return AIEnabled && unitawareness::AISwitchOn(*this) ? 1 : 0; }

int CHLOUnit::CanTakeDamage() const
{
    if (!g_playerSideVulnerable && IsPlayerSide()) return 0;
    if (Destructible == 0) return 0;
    return (Flags2 & HLOF2_DAMAGEABLE) != 0 ? 1 : 0;
}

void CHLOUnit::UpdateCameraDistance()
{
    // This large distance remains when there is no camera manager or no viewport has an active
    // camera.
    float best = 100000000.0f;
    FVEC3 here;
    GetPosition(&here);
    for (int32_t viewport = 0; g_pCameraManager != nullptr && viewport < CCameraManager::kViewports; ++viewport) {
        const int32_t camera = g_pCameraManager->GetActiveCamera(viewport);
        if (camera < 0) continue;
        const float d = Vec3Length(Vec3Sub(g_pCameraManager->GetCameraPosition(camera), here));
        if (d < best) best = d;
    }
    CameraDistance = best;
}

// Lets a unit back away only while the alarm is on, a locally controlled unit lies in its front
// half, and the goal is both close and behind it.
int CHLOUnit::CanBackUpTo(const FVEC3* position, int alongRoute)
{
    if (position == nullptr || !unitawareness::MonitorOn() || GetCurrentBehaviourType() == 23) return 0;
    const CHLO* player = nullptr;
    for (const CLocalPlayer& p : g_localPlayers)
        if (player == nullptr) player = p.controlledUnit;
    if (player == nullptr) return 0;
    FVEC3 here, rotation, at;
    GetPosition(&here);
    GetRotation(&rotation);
    player->GetPosition(&at);
    // Tests whether a point lies within half the cone to either side of a yaw, seen from above;
    // height plays no part, and yaw 0 faces along positive z.
    auto within = [](const FVEC3& from, float yaw, const FVEC3& to, float cone) {
        const float toYaw = std::atan2(to.x - from.x, to.z - from.z) * kRadiansToDegrees;
        return std::fabs(AngleDifference(yaw, toYaw)) <= cone * 0.5f;
    };
    if (!within(here, rotation.y, at, 180.0f)) return 0;
    float distanceSq = Vec3LengthSq(Vec3Sub(*position, here));
    if (alongRoute == 1 && MoveInfo.GetStatus() == MOVE_HAS_ROUTE && MoveInfo.GetWaypoint() != nullptr) {
        float length = Vec3Length(Vec3Sub(*MoveInfo.GetWaypoint(), here));
        // Runs at most once, since next is then set to null: the length covers the current
        // waypoint and one point after it. Legs of 300 and 250 give 550, whose square of 302500 is
        // over the limit below.
        for (const FVEC3* next = MoveInfo.GetNextPoint(); next != nullptr; next = nullptr)
            length += Vec3Length(Vec3Sub(*next, *MoveInfo.GetWaypoint()));
        distanceSq = length * length;
    }
    // The limit is 500 units, squared.
    if (distanceSq > 250000.0f) return 0;
    // The goal must lie within 80 degrees of straight behind: a unit facing 30 looks back along
    // 210 and accepts directions from 130 to 290.
    return within(here, rotation.y + 180.0f, *position, 160.0f) ? 1 : 0;
}
