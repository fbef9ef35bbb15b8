// The soldier's side of perception and of the player's context actions: the target's joints
// tested one per frame, the nearest hostile soldier each player's soldier is watched by, the
// conspicuousness of a player's soldier, and the finders that tell the context actions which
// feature, climb box, vehicle, ladder, switch, door or soldier is at hand.
#include <algorithm>
#include <cmath>

#include "ai/AIPartScope.h"
#include "Core/Clock.h"
#include "ai/AIBrain.h"
#include "ai/ClimbBoxCache.h"
#include "ai/perception/PerceptionSupport.h"
#include "media/anim/AnimInstance.h"
#include "media/camera/CameraManager.h"
#include "objects/HLODoor.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/StatNames.h"
#include "objects/ViewTests.h"
#include "player/ControlAxes.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "shell/LevelStart.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/LadderList.h"
#include "world/NoiseEventManager.h"
#include "world/RegionManager.h"
#include "world/SwitchManager.h"

namespace gruntcontext {

// Joints run from 1 to 21 in the scan and in the choice of target joint; AnyJointVisible's mask
// 0x3FFFFE covers the same bits, so a change to either limit needs the mask changed with it.
constexpr int32_t kFirstJoint = 1;
constexpr int32_t kLastJoint = 21;
constexpr int32_t kDefaultJoint = 17;
constexpr float kDegreesPerRadian = 57.29577951f;
constexpr int32_t kOffenceEvent = 78;
constexpr float kFeatureRange = 200.0f;
constexpr float kFeatureReach = 50.0f;
constexpr float kClimbBoxRange = 100.0f;
constexpr float kVehicleRange = 300.0f;
constexpr int32_t kActionBoard = 61;
constexpr int32_t kActionBoardBike = 92;
constexpr int32_t kBikePropulsion = 11;
constexpr int32_t kActionLadderFoot = kActionLadderFootEnd;
constexpr int32_t kActionLadderTop = kActionLadderTopEnd;
constexpr int32_t kActionSwitch = 46;
// The soldier's step to a switch's use position: the speed and turn rate of a placed step.
constexpr float kSwitchStepSpeed = 350.0f;
constexpr float kSwitchStepTurnRate = 140.0f;
constexpr uint32_t kDoorRayMask = 2048;
constexpr float kHostileBusyRange = 500.0f;
// The HLO flag that keeps an object in its full update.
constexpr uint32_t kKeepUpdating = 0x8;
// The soldier flag that keeps it in its full update.
constexpr uint32_t kGruntKeepUpdating = 0x1000000;

uint32_t JointBit(int32_t joint) { return 1u << joint; }

float Distance(const FVEC3& a, const FVEC3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Left squared so that range tests need no root; callers must compare it with a squared range, as
// in 200 * 200.
float DistanceSquared(const FVEC3& a, const FVEC3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The signed difference of two yaws in degrees, within -180..180.
float YawDifference(float a, float b)
{
    // fmod leaves a value strictly between -360 and 360 with the sign of a - b, so one correction
    // either way is enough. For 350 and 10 it gives 340, which becomes -20.
    float d = std::fmod(a - b, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

// Whether the soldier's view includes the point within a cone of the given full angle.
bool InCone(const CHLOGrunt* soldier, const FVEC3& point, float cone)
{
    FVEC3 position, view;
    soldier->GetPosition(&position);
    soldier->GetViewDirection(&view);
    return isInFieldOfView(&position, view.y, &point, cone) != 0;
}

// The same test as InCone, but about the yaw of GetRotation instead of the view direction. The
// finders choose between the two, so swapping them changes which objects count as in front.
bool FacingCone(const CHLOGrunt* soldier, const FVEC3& point, float cone)
{
    FVEC3 position, rotation;
    soldier->GetPosition(&position);
    soldier->GetRotation(&rotation);
    return isInFieldOfView(&position, rotation.y, &point, cone) != 0;
}

// Whether the hostile relation holds from the observer's side to the other's.
bool HostileTo(const CHLO* observer, const CHLO* other)
{
    // Side numbers index the relation table, so a side at or past its end is answered as not
    // hostile before the lookup. The observer picks the row, and the opposite entry is not
    // consulted.
    if (observer->Player >= kSideCount || other->Player >= kSideCount) return false;
    return g_sideRelation[observer->Player][other->Player] == 1;
}

// A feature counts as climbable when its instance carries the climb-box mark.
bool HasClimbShape(const CHLO* feature)
{
    return feature->Instance != nullptr && (feature->Instance->flags & kClimbBoxInstanceFlag) != 0;
}

// Features carry no mark for a second climbable side yet: every climbable feature is one-sided.
bool IsTwoSided(const CHLO* /*feature*/) { return false; }

}  // namespace gruntcontext

// ---- Target joints ----

void CHLOGrunt::ResetJointScan(int keepDefault)
{
    // With keepDefault the mask starts with joint 17 marked visible, so the target counts as
    // partly seen before the first ray has answered.
    if (VisibleJoints != nullptr) *VisibleJoints = keepDefault ? gruntcontext::JointBit(gruntcontext::kDefaultJoint) : 0;
    TargetJoint = gruntcontext::kDefaultJoint;
    // ScanTargetJoints steps on before it tests, so the first joint tested after a reset is 19,
    // then 20, 21 and round to 1.
    SearchJoint = 18;
    // A time of 0 means the joint has not been seen; GetLastSeenJointPosition skips such joints,
    // so stored positions need no clearing.
    for (uint32_t& time : JointSeenTimes) time = 0;
}

// Each call tests one joint of the primary target and updates its bit, so a full picture takes 21
// calls and the mask mixes answers of different ages. The aimed joint is chosen from that mask on
// a slower timer.
void CHLOGrunt::ScanTargetJoints()
{
    const CAIPartScope aiPart;
    using namespace gruntcontext;
    CHLOGrunt* target = AsGrunt(PrimaryTarget);
    if (target == nullptr || VisibleJoints == nullptr) return;
    const uint32_t now = GameMilliseconds();
    // Wraps to 1 after 21 and also pulls a value outside the joint range back to 1, which keeps
    // the array index and the bit shift below in range.
    SearchJoint = SearchJoint >= kLastJoint || SearchJoint < kFirstJoint ? kFirstJoint : SearchJoint + 1;
    // The joint's ray is kept in the sight cache: while neither soldier moves, the next round of
    // the scan answers from it without a cast.
    const int seen = CanSee(target, SearchJoint, 1, 1, 0, 0, 1);
    // Only an answer of exactly 1 marks the joint visible and refreshes its time and place; any
    // other answer clears the bit but leaves the last sighting for GetLastSeenJointPosition.
    if (seen == 1) {
        *VisibleJoints |= JointBit(SearchJoint);
        JointSeenTimes[SearchJoint] = now;
        FVEC3 at;
        if (target->GetJointPosition(SearchJoint, &at)) JointSeenPositions[SearchJoint] = at;
    } else {
        *VisibleJoints &= ~JointBit(SearchJoint);
    }
    // The flag makes each time a moment of change: LostSightTime is stamped on the first hidden
    // answer and not moved by further ones, and RegainedSightTime works the same way in reverse.
    if (seen == 0 && (GruntFlags2 & GRUNTF2_LOSTSIGHT) == 0) {
        GruntFlags2 |= GRUNTF2_LOSTSIGHT;
        LostSightTime = now;
    } else if (seen != 0 && (GruntFlags2 & GRUNTF2_LOSTSIGHT) != 0) {
        GruntFlags2 &= ~GRUNTF2_LOSTSIGHT;
        RegainedSightTime = now;
    }
    if (now > NextJointScanTime) {
        // The range is tested first because TargetJoint can hold a value that is no valid shift
        // count.
        const bool visible = TargetJoint >= kFirstJoint && TargetJoint <= kLastJoint &&
                             (*VisibleJoints & JointBit(TargetJoint)) != 0;
        // While the aimed joint is visible the aim may move towards the preferred joint; once it
        // is hidden, the aim drops to the highest visible joint at 18 or below.
        if (visible)
            ChooseTargetJoint();
        else
            ChooseVisibleJointBelow(18);
        // The wait before the next choice depends on the joint just chosen: none for 0 or less,
        // 250 ms for 1 to 17, and 1500 ms for 18 to 21, so an aim at the upper numbers is held
        // longer.
        const uint32_t delay = TargetJoint <= 0 ? 0 : (TargetJoint <= 17 ? 250 : 1500);
        NextJointScanTime = now + delay;
    }
}

// Gives 21 unless this soldier is crawling. A crawling one gets the highest-numbered joint of the
// target that lies less than 5 degrees above its own joint 21, which limits how steeply it aims
// upwards.
int32_t CHLOGrunt::GetPreferredJointByAngle() const
{
    using namespace gruntcontext;
    const CHLOGrunt* target = AsGrunt(PrimaryTarget);
    if (MoveMode != MOVE_CRAWL || target == nullptr) return kLastJoint;
    FVEC3 eye;
    if (!GetJointPosition(kLastJoint, &eye)) GetPosition(&eye);
    for (int32_t joint = kLastJoint; joint >= kFirstJoint; --joint) {
        FVEC3 at;
        if (!target->GetJointPosition(joint, &at)) continue;
        const float distance = Distance(eye, at);
        // A joint at the very same point has no direction and would divide by zero below.
        if (distance <= 0.0f) continue;
        float ratio = (at.y - eye.y) / distance;
        // Rounding can push the ratio slightly past 1, where asin gives NaN and the comparison
        // would fail.
        ratio = ratio < -1.0f ? -1.0f : (ratio > 1.0f ? 1.0f : ratio);
        // At a distance of 1000, a joint 100 higher stands at about 5.7 degrees and is passed
        // over, while one 80 higher stands at about 4.6 and is taken. Joints below the eye give
        // negative angles and pass too.
        if (std::asin(ratio) * kDegreesPerRadian < 5.0f) return joint;
    }
    // Reached when each joint was too steep, had no position or lay at the eye itself.
    return 15;
}

// Moves the aim one visible joint at a time towards the preferred one. With the aim at 12, 21
// preferred and joints 14 and 18 visible, this call picks 14 and the next one 18.
int CHLOGrunt::ChooseTargetJoint()
{
    using namespace gruntcontext;
    const int32_t preferred = GetPreferredJointByAngle();
    if (preferred == TargetJoint) return 1;
    // Coming down is immediate and does not ask whether the joint is visible. The loop below then
    // has nothing to search, so the call returns 0 although TargetJoint has changed.
    if (preferred < TargetJoint) TargetJoint = preferred;
    const uint32_t visible = VisibleJoints != nullptr ? *VisibleJoints : 0;
    for (int32_t joint = TargetJoint + 1; joint <= preferred && joint <= kLastJoint; ++joint) {
        if (joint >= kFirstJoint && (visible & JointBit(joint)) != 0) {
            TargetJoint = joint;
            return 1;
        }
    }
    return 0;
}

// Searches downwards from n itself, so n is included. If no joint qualifies, TargetJoint keeps its
// old value and 0 is returned.
int CHLOGrunt::ChooseVisibleJointBelow(int32_t n)
{
    using namespace gruntcontext;
    const uint32_t visible = VisibleJoints != nullptr ? *VisibleJoints : 0;
    for (int32_t joint = n < kLastJoint ? n : kLastJoint; joint >= kFirstJoint; --joint) {
        if ((visible & JointBit(joint)) != 0) {
            TargetJoint = joint;
            return 1;
        }
    }
    return 0;
}

float CHLOGrunt::GetTargetSeenFraction() const
{
    if (PrimaryTarget == nullptr) return 0.0f;
    // Joints are tracked for soldiers only, so any other kind of target counts as wholly seen.
    if (AsGrunt(PrimaryTarget) == nullptr) return 1.0f;
    const uint32_t visible = VisibleJoints != nullptr ? *VisibleJoints : 0;
    int count = 0;
    for (int32_t joint = 0; joint < kGruntJoints; ++joint) count += (visible >> joint) & 1u;
    // The factor belongs to the aimed joint and scales the count of visible ones: four visible
    // joints at a factor of 0.1 give 0.4. The cap below keeps the result from passing 1.
    const float fraction = static_cast<float>(count) * GetJointFactor(TargetJoint);
    return fraction < 1.0f ? fraction : 1.0f;
}

int CHLOGrunt::GetLastSeenJointPosition(FVEC3* out) const
{
    if (AsGrunt(PrimaryTarget) == nullptr) return 0;
    int32_t best = -1;
    uint32_t bestTime = 0;
    for (int32_t joint = 0; joint < kGruntJoints; ++joint) {
        // The latest sighting wins, and of joints seen in the same millisecond the highest number
        // does, because >= lets a later one replace an equal time.
        if (JointSeenTimes[joint] != 0 && JointSeenTimes[joint] >= bestTime) {
            best = joint;
            bestTime = JointSeenTimes[joint];
        }
    }
    if (best < 0) return 0;
    // A caller may pass null to learn merely whether there is any sighting.
    if (out != nullptr) *out = JointSeenPositions[best];
    return 1;
}

int CHLOGrunt::AnyJointVisible() const
{
    const uint32_t visible = VisibleJoints != nullptr ? *VisibleJoints : 0;
    return (visible & 0x3FFFFEu) != 0 ? 1 : 0;
}

// ---- Watched enemies ----

void CHLOGrunt::WatchEnemies()
{
    // Run on the watched soldier, who offers himself as a candidate to each living soldier of the
    // local side that he is hostile to. Each of those keeps its own nearest candidate in
    // WatchEnemy.
    if (Life <= 0.0f || (Flags & HLOF_ACTIVE) == 0 || WatchOffValue > 0 || g_pHLOManager == nullptr) return;
    for (CHLO* hlo = g_pHLOManager->GetActiveList(g_localSide, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next) {
        CHLOGrunt* other = AsGrunt(hlo);
        if (other == nullptr || other->Life <= 0.0f || !gruntcontext::HostileTo(this, other)) continue;
        WatchEnemy(this, other);
    }
}

// Called once per candidate, so the nearest enemy emerges over several calls from TrackedEnemy and
// TrackedEnemyDistance on the watcher. The answer concerns the enemy tracked at the end of the
// call, which need not be the one passed in.
int CHLOGrunt::WatchEnemy(CHLOGrunt* enemy, CHLOGrunt* watcher)
{
    using namespace gruntcontext;
    if (enemy == nullptr || watcher == nullptr) return 0;
    CHLOGrunt* tracked = watcher->TrackedEnemy;
    // A tracked enemy who died, became inactive or is no longer hostile must go first; otherwise
    // his old distance could keep a living candidate out.
    if (tracked != nullptr &&
        (tracked->Life <= 0.0f || (tracked->Flags & HLOF_ACTIVE) == 0 || !HostileTo(tracked, watcher))) {
        watcher->TrackedEnemy = nullptr;
        tracked = nullptr;
    }
    FVEC3 from, to;
    watcher->GetPosition(&from);
    enemy->GetPosition(&to);
    const float d = DistanceSquared(from, to);
    // Compares with the distance stored by the previous call. If the tracked enemy stood 400 away
    // (160000 squared), a candidate at 300 (90000) replaces him.
    if (tracked == nullptr || d < watcher->TrackedEnemyDistance) {
        watcher->TrackedEnemy = enemy;
        tracked = enemy;
    }
    FVEC3 at;
    tracked->GetPosition(&at);
    // Measured afresh even when the tracked enemy stays the same, so that one who walks away can
    // be displaced by a nearer candidate on a later call.
    watcher->TrackedEnemyDistance = DistanceSquared(from, at);
    FVEC3 view;
    tracked->GetViewAngles(&view);
    const float range = tracked->SightRange;
    // The view test runs from the tracked enemy towards the watcher: the flag says whether that
    // enemy has the watcher in his cone and sight range. No ray is cast, so cover does not count.
    const bool seen = isInFieldOfView(&at, view.y, &from, tracked->GetFieldOfView()) != 0 &&
                      watcher->TrackedEnemyDistance <= range * range;
    if (seen)
        watcher->GruntFlags |= GRUNTF_SEENBYWATCHED;
    else
        watcher->GruntFlags &= ~GRUNTF_SEENBYWATCHED;
    return seen ? 1 : 0;
}

// ---- Conspicuousness ----

void CHLOGrunt::RaiseConspicuousness(int32_t level)
{
    // This method only ever raises the level. An equal or lower one returns before the flag is
    // set, so a repeated cause does not mark the soldier again after ReactToUnit has cleared it.
    if (Conspicuousness >= level) return;
    Conspicuousness = level;
    // The conspicuous time is left alone: it is the last door the soldier pushed open by hand,
    // which the judgement of an enemy reads; a raise that stamped it would stretch that window.
    GruntFlags2 |= GRUNTF2_CONSPICUOUS;
}

// The first matching cause decides: crawling, kneeling, sneaking or peeking, an aimed weapon, then
// the level's own answer. It returns 1 if one applies, even where the level was already higher and
// stays as it is.
int CHLOGrunt::UpdateConspicuousness()
{
    if (MoveMode == MOVE_CRAWL) {
        RaiseConspicuousness(3);
        return 1;
    }
    if (MoveMode == MOVE_KNEEL) {
        RaiseConspicuousness(4);
        return 1;
    }
    // A soldier without a local player or camera counts as not peeking, so only Sneaking can raise
    // level 5 for him.
    const int32_t player = LocalPlayerOf(this);
    const int32_t peek =
        player >= 0 && g_localPlayers[player].camera != nullptr ? g_localPlayers[player].camera->peekState : PEEK_NONE;
    if (Sneaking != 0 || (peek != PEEK_NONE && peek != PEEK_BACK)) {
        RaiseConspicuousness(5);
        return 1;
    }
    {
        const int32_t weaponClass = CHLOInventory::WeaponClassOf(CurrentItem);
        // An aimed weapon other than the fist is reported as conspicuous without changing the
        // level or setting the flag.
        if (weaponClass >= 0 && weaponClass != WEAPON_FIST && (GruntFlags2 & GRUNTF2_AIMED) != 0) return 1;
    }
    if (AskLevel(gruntcontext::kOffenceEvent, {ID}) != 1) return 0;
    RaiseConspicuousness(1);
    return 1;
}

// For a friendly observer, a door time stamped at 10000 raises level 1 up to and including 12000.
// In all other cases the ordinary causes in UpdateConspicuousness decide.
int CHLOGrunt::CheckConspicuousness(const CHLOUnit* observer)
{
    // A soldier who never pushed a door open by hand has no door time (0 is none, not the start).
    if (observer == nullptr || !IsFriendlyTo(this, observer) || ConspicuousTime == 0 ||
        GameMilliseconds() > ConspicuousTime + 2000)
        return UpdateConspicuousness();
    RaiseConspicuousness(1);
    return 1;
}

void CHLOGrunt::ReactToUnit(CHLO* other, int32_t sound)
{
    // Returns before the other soldier's flag is touched, so his conspicuousness is still there
    // for the next reaction.
    if (IsBeingStrangled()) return;
    if (CHLOGrunt* soldier = AsGrunt(other); soldier != nullptr && (soldier->GruntFlags2 & GRUNTF2_CONSPICUOUS) != 0) {
        // Clearing the flag uses up the raise: one reaction gets the sound chosen by level, and
        // later ones use the caller's sound until the level rises again.
        soldier->GruntFlags2 &= ~GRUNTF2_CONSPICUOUS;
        // Levels without a case, among them the 1, 3, 4 and 5 raised by UpdateConspicuousness,
        // keep the sound passed in.
        switch (soldier->Conspicuousness) {
        case 6: sound = 301; break;
        case 10: sound = 4001; break;
        case 11:
        case 12: sound = 1452; break;
        default: break;
        }
    }
    LastReactionSound = sound;
    CHLOUnit::ReactToUnit(other, sound);
}

// A newer noise displaces the held one. With a held noise that began at 5000, another from 5000 is
// refused and one from 5001 is accepted.
int CHLOGrunt::AcceptsNoise(const NoiseEvent* noise)
{
    if (noise == nullptr) return 0;
    const NoiseEvent* held = GetHeardNoise();
    if (held == nullptr) return 1;
    return noise != held && noise->startTime > held->startTime ? 1 : 0;
}

// ---- Finders ----

CHLO* CHLOGrunt::FindNearbyFeature()
{
    using namespace gruntcontext;
    // Both results are cleared before any exit, so a failed search cannot leave the feature or
    // side of an earlier one behind.
    NearbyFeature = nullptr;
    GruntFlags &= ~GRUNTF_BACKOFFEATURE;
    if (g_pHLOManager == nullptr) return nullptr;
    FVEC3 position, rotation;
    GetPosition(&position);
    GetRotation(&rotation);
    for (int side = 0; side < 4; ++side) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(side, HLOT_FEATURE); hlo != nullptr; hlo = hlo->Next) {
            if (!HasClimbShape(hlo)) continue;
            FVEC3 at, turn;
            hlo->GetPosition(&at);
            hlo->GetRotation(&turn);
            // Cheap rejection first: the feature's centre must lie within 200 and in the 90 degree
            // cone of the view. The closer test against its front point follows.
            if (DistanceSquared(position, at) > kFeatureRange * kFeatureRange || !InCone(this, at, 90.0f)) continue;
            const float radius = hlo->Instance->GetWorldSphere().w;
            // Yaw 0 points along +z here, and the front is taken opposite the feature's own yaw.
            // With yaw 0 and a sphere radius of 80, the front point lies 80 towards -z from the
            // centre, and the soldier must be within 50 of it.
            const float front = (turn.y + 180.0f) / kDegreesPerRadian;
            const float back = turn.y / kDegreesPerRadian;
            const FVEC3 frontPoint{at.x + std::sin(front) * radius, at.y, at.z + std::cos(front) * radius};
            const FVEC3 backPoint{at.x + std::sin(back) * radius, at.y, at.z + std::cos(back) * radius};
            if (!FacingCone(this, at, 180.0f)) continue;
            if (DistanceSquared(position, frontPoint) <= kFeatureReach * kFeatureReach) {
                // The first feature that fits is taken, in order of side and list, not the
                // nearest.
                NearbyFeature = hlo;
                return hlo;
            }
            // A feature climbable from both sides is also taken from behind.
            if (IsTwoSided(hlo) && DistanceSquared(position, backPoint) <= kFeatureReach * kFeatureReach) {
                GruntFlags |= GRUNTF_BACKOFFEATURE;
                NearbyFeature = hlo;
                return hlo;
            }
        }
    }
    return nullptr;
}

CEnvInstance* CHLOGrunt::FindClimbBoxInView()
{
    using namespace gruntcontext;
    if (g_pClimbBoxCache == nullptr || g_pClimbBoxCache->GetBoxes() == nullptr) return nullptr;
    FVEC3 position;
    GetPosition(&position);
    // The cache's array ends with a null entry. The first enabled box within 100 and inside the
    // field of view is returned, even if a later one is nearer.
    for (CEnvInstance* const* box = g_pClimbBoxCache->GetBoxes(); *box != nullptr; ++box) {
        if (((*box)->flags & INSTF_DISABLED) != 0) continue;
        FVEC3 at;
        (*box)->GetPosition(at);
        if (DistanceSquared(position, at) > kClimbBoxRange * kClimbBoxRange) continue;
        if (!InCone(this, at, GetFieldOfView())) continue;
        return *box;
    }
    return nullptr;
}

CHLOVehicle* CHLOGrunt::FindVehicleToBoard(int32_t* seat, int32_t* role)
{
    using namespace gruntcontext;
    if (g_pHLOManager == nullptr) return nullptr;
    FVEC3 position;
    GetPosition(&position);
    for (int side = 0; side < 4; ++side) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(side, HLOT_VEHICLE); hlo != nullptr; hlo = hlo->Next) {
            auto* vehicle = dynamic_cast<CHLOVehicle*>(hlo);
            // Soldier and vehicle must share the same parent instance, so one standing inside
            // another object is not offered a vehicle outside it.
            if (vehicle == nullptr || vehicle->ParentInstance != ParentInstance) continue;
            FVEC3 at;
            vehicle->GetPosition(&at);
            if (DistanceSquared(position, at) > kVehicleRange * kVehicleRange || !FacingCone(this, at, 180.0f)) continue;
            int32_t r = 0, s = 0;
            // CanEmbark fills the role first and the seat second, the reverse of this method's own
            // parameters.
            if (!vehicle->CanEmbark(this, &r, &s)) continue;
            // The movement rule binds locally controlled soldiers only; others need just
            // CanEmbark's consent. Propulsion 11 is checked as action 92, the rest as 61.
            if (IsLocallyControlled()) {
                const int32_t action = vehicle->GetPropulsion() == kBikePropulsion ? kActionBoardBike : kActionBoard;
                if (!MovementRuleAllows(action)) continue;
            }
            // The outputs are written only on success, so a caller that gets null finds its
            // variables unchanged.
            if (seat != nullptr) *seat = s;
            if (role != nullptr) *role = r;
            return vehicle;
        }
    }
    return nullptr;
}

// Returns the action for the nearest ladder end, or 0, and leaves the ladder's index in
// FoundLadder, which is -1 on each failure. Force drops the distance and heading limits but not
// the movement rule.
int32_t CHLOGrunt::FindLadderAction(int force)
{
    using namespace gruntcontext;
    FoundLadder = -1;
    if (g_pLadderList == nullptr) return 0;
    FVEC3 position, rotation;
    GetPosition(&position);
    GetRotation(&rotation);
    int index = -1, end = 0;
    const float distance = g_pLadderList->FindNearestEnd(position, &index, &end);
    if (index < 0 || index >= g_pLadderList->GetCount()) return 0;
    const Ladder& ladder = g_pLadderList->Get(index);
    const int32_t action = end == 0 ? kActionLadderFoot : kActionLadderTop;
    if (!force) {
        // The foot needs the soldier within 100 and turned within 45 degrees of the ladder's
        // heading: yaw 350 against heading 20 differs by 30 and passes. The top allows 150 and
        // asks for no heading.
        if (end == 0 && (distance > 100.0f || std::fabs(YawDifference(rotation.y, ladder.heading)) > 45.0f)) return 0;
        if (end == 1 && distance > 150.0f) return 0;
    }
    if (!MovementRuleAllows(action)) return 0;
    FoundLadder = index;
    return action;
}

_SWITCH* CHLOGrunt::FindSwitchToUse()
{
    using namespace gruntcontext;
    if (g_pSwitchManager == nullptr) return nullptr;
    FVEC3 position, rotation;
    GetPosition(&position);
    GetRotation(&rotation);
    _SWITCH* found = g_pSwitchManager->FindSwitchAt(position);
    if (found == nullptr) return nullptr;
    // Accepts the half circle about the use direction, so a soldier standing in the right place
    // with his back to the switch gets none.
    if (std::fabs(YawDifference(rotation.y, found->GetUseDirection())) > 90.0f) return nullptr;
    return MovementRuleAllows(kActionSwitch) ? found : nullptr;
}

int CHLOGrunt::UseSwitch(_SWITCH* which)
{
    using namespace gruntcontext;
    if (which == nullptr || which->region == nullptr) return 0;
    // The action must be accepted before the step is ordered; a refused request leaves the soldier
    // where he is.
    if (RequestAction(kActionSwitch) == 0) return 0;
    // The use position is the middle of the switch's box at the soldier's own height, so the
    // press ends inside the box whatever corner the soldier came in by.
    FVEC3 position;
    GetPosition(&position);
    const FVEC3& middle = which->region->sphere.centre;
    const FVEC3 at{middle.x, position.y, middle.z};
    StepTowards(&at, which->GetUseDirection(), 0.0f, kSwitchStepSpeed, kSwitchStepTurnRate);
    return 1;
}

CHLODoor* CHLOGrunt::FindDoorInReach()
{
    using namespace gruntcontext;
    NearestDoor = nullptr;
    if (g_pHLOManager == nullptr) return nullptr;
    FVEC3 position;
    GetPosition(&position);
    FVEC3 eye;
    // Without a position for joint 17 the ray starts 100 above the soldier's origin.
    if (!GetJointPosition(kDefaultJoint, &eye)) eye = FVEC3{position.x, position.y + 100.0f, position.z};
    for (int side = 0; side < 4; ++side) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(side, HLOT_DOOR); hlo != nullptr; hlo = hlo->Next) {
            CHLODoor* door = CHLODoor::AsDoor(hlo);
            // A door in motion is passed over, so it cannot be picked again until it has stopped.
            if (door == nullptr || (door->DoorFlags & CHLODoor::kMoving) != 0 || door->Instance == nullptr) continue;
            FVEC3 approach;
            door->GetApproachPoint(&approach, 1, 1);
            const FVEC4& sphere = door->Instance->GetWorldSphere();
            // Rules out a door whose bounding sphere lies wholly below the soldier's origin, as
            // from the floor above.
            if (position.y > sphere.y + sphere.w) continue;
            const float reach = sphere.w;
            // The reach grows with the door: its sphere radius, measured from the approach point
            // and not from the centre.
            if (DistanceSquared(position, approach) > reach * reach) continue;
            if (g_pEnvironment != nullptr) {
                // The ray starts inside the soldier's own body, which must not stop it.
                perception::HiddenFromRays own(Instance);
                _HITINFO hit;
                const int blocked = g_pEnvironment->CastRayThroughZones(nullptr, eye, approach, hit, kDoorRayMask, nullptr);
                // The door's own instance may stop the ray, and a hit that names no instance is
                // let through. An instance with any other owner blocks the door, and the search
                // goes on.
                if (blocked != 0 && hit.instance != nullptr && hit.instance->owner != door) continue;
            }
            NearestDoor = door;
            return door;
        }
    }
    return nullptr;
}

// Looks for a nearby door not flagged closed that has this soldier and the unit on opposite sides.
// With a null unit, any such door in reach and in the cone is enough.
int CHLOGrunt::IsDoorBetween(CHLOUnit* unit)
{
    if (g_pHLOManager == nullptr) return 0;
    FVEC3 position;
    GetPosition(&position);
    for (CHLO* hlo = g_pHLOManager->GetActiveList(1, HLOT_DOOR); hlo != nullptr; hlo = hlo->Next) {
        CHLODoor* door = CHLODoor::AsDoor(hlo);
        if (door == nullptr || (door->DoorFlags & CHLODoor::kClosed) != 0 || door->Instance == nullptr) continue;
        const FVEC4& sphere = door->Instance->GetWorldSphere();
        // The soldier must be within the door's sphere radius plus 50, so a radius of 120 gives a
        // limit of 170 from its centre.
        const float reach = sphere.w + 50.0f;
        const FVEC3 centre{sphere.x, sphere.y, sphere.z};
        if (gruntcontext::DistanceSquared(position, centre) > reach * reach) continue;
        if (!gruntcontext::FacingCone(this, centre, 2.0f * GetFieldOfView())) continue;
        if (unit == nullptr || door->IsBehind(this, 0) != door->IsBehind(unit, 0)) return 1;
    }
    return 0;
}

CHLOGrunt* CHLOGrunt::FindNearestSoldierInView(float range)
{
    using namespace gruntcontext;
    if (g_pHLOManager == nullptr) return nullptr;
    FVEC3 position;
    GetPosition(&position);
    CHLOGrunt* best = nullptr;
    // Starting at the squared range lets one comparison serve as both limit and search for the
    // nearest. A soldier at exactly the range is left out.
    float bestDistance = range * range;
    for (CHLO* hlo = g_pHLOManager->GetActiveList(g_localSide, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next) {
        CHLOGrunt* other = AsGrunt(hlo);
        if (other == nullptr || other == this) continue;
        FVEC3 at;
        other->GetPosition(&at);
        const float d = DistanceSquared(position, at);
        if (d >= bestDistance || !FacingCone(this, at, 60.0f)) continue;
        best = other;
        bestDistance = d;
    }
    return best;
}

CHLOGrunt* CHLOGrunt::FindNearestHostileBusy()
{
    using namespace gruntcontext;
    // The search runs only in link mode 1; in other modes the answer is null whoever stands near.
    if (LinkMode != 1 || g_pHLOManager == nullptr) return nullptr;
    FVEC3 position;
    GetPosition(&position);
    CHLOGrunt* best = nullptr;
    float bestDistance = kHostileBusyRange * kHostileBusyRange;
    for (int side = 0; side < 4; ++side) {
        // The side number is tested before it indexes the relation table, and only sides this
        // soldier's own row marks hostile are searched.
        if (Player >= kSideCount || g_sideRelation[Player][side] != 1) continue;
        for (CHLO* hlo = g_pHLOManager->GetActiveList(side, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next) {
            CHLOGrunt* other = AsGrunt(hlo);
            if (other == nullptr) continue;
            const int32_t behaviour = other->GetCurrentBehaviourType();
            // Only soldiers whose current behaviour type is 24 or 25 qualify; the nearest of them
            // within 500 and in the 60 degree body cone is returned.
            if (behaviour != 24 && behaviour != 25) continue;
            FVEC3 at;
            other->GetPosition(&at);
            const float d = DistanceSquared(position, at);
            if (d > bestDistance || !FacingCone(this, at, 60.0f)) continue;
            best = other;
            bestDistance = d;
        }
    }
    return best;
}

void CHLOGrunt::UpdateLightVisibility()
{
    // Measured here rather than taken from the instance's last draw, so that a soldier nobody has
    // drawn (a run without pictures, a guard off screen) is judged by the same light. A unit whose
    // lighting word is set leaves the searchlights and vehicle lights out, as the sky's pass does.
    float light = Instance != nullptr ? std::clamp(Instance->MeasureLightLevel(LightingWord == 0), 0.0f, 1.0f) : 1.0f;
    // Stance scales the clamped light: at 0.8 a standing soldier keeps 0.8, a kneeling one gets
    // 0.6 and a crawling one 0.2. Without an instance the light counts as 1 before this step.
    if (MoveMode == MOVE_KNEEL) light *= 0.75f;
    else if (MoveMode == MOVE_CRAWL) light *= 0.25f;
    Visibility = light;
}

// Returns 1 when this update may be left out. The other side's soldiers get an early test by death
// and distance; whoever is not settled there goes through the general rules below, which also
// require firm ground.
int CHLOGrunt::CanSkipUpdate()
{
    const uint32_t now = GameMilliseconds();
    const CAnimInstance* anim = GetAnimInstance();
    // A dead soldier whose death animation has run out lies at rest (one still falling is animated).
    const bool deadAtRest = MovementState == kStateDead && (anim == nullptr || anim->IsLayerPlaying(0) == 0);
    const int32_t camera = g_pCameraManager != nullptr ? g_pCameraManager->GetActiveCamera(0) : -1;
    const float far = g_pEnvironment != nullptr ? g_pEnvironment->GetProcessingDistance() : 0.0f;
    auto farFromCamera = [&]() {
        // Without an active camera nothing counts as far, so distance alone cannot stop a
        // soldier's updates.
        if (camera < 0) return false;
        FVEC3 position;
        GetPosition(&position);
        return gruntcontext::DistanceSquared(position, g_pCameraManager->GetCameraPosition(camera)) > far * far;
    };
    if (IsOtherSide()) {
        // Tested before the keep-updating flag, so a body of the other side at rest is skipped
        // even when that flag is set.
        if (deadAtRest) return 1;
        if ((Flags & gruntcontext::kKeepUpdating) != 0) return 0;
        if (farFromCamera()) return 1;
    }
    // A soldier in the air, or activated less than 1000 ms ago, falls through to the full update
    // at the end.
    if (Probe.onGround != 0 && now >= ActivationTime + 1000) {
        // A running speech sequence or either keep-updating flag outranks the rules below,
        // including those for the dead and the long unseen.
        if ((GruntFlags & (GRUNTF_SPEECHSEQUENCE | gruntcontext::kGruntKeepUpdating)) != 0 || (Flags & gruntcontext::kKeepUpdating) != 0) return 0;
        if (IsPlayerSide()) return 0;
        // Unseen for a minute. A soldier never drawn at all (a run without pictures) keeps its
        // full update: the drawn mark it would be judged by is the on-foot mark of its instance,
        // which this engine's instance flags do not keep.
        if ((HasBeenDrawn() && now - GetLastDrawTime() > 60000) || deadAtRest) return 1;
        if (camera < 0) return 0;
        return farFromCamera() ? 1 : 0;
    }
    return 0;
}
