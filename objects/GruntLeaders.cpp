// Soldiers following a leader (three followers a leader), carrying an object in both arms, and the
// steps that walk a soldier to where an action starts.
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/ServiceTrace.h"
#include "media/anim/AnimInstance.h"
#include "media/sound/Sound.h"
#include "objects/Feature.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "player/LevelEvents.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

namespace gruntleaders {

constexpr int32_t kEventCarryStart = 70;
constexpr int32_t kEventCarryStop = 71;
constexpr float kStandUpHeight = 150.0f;
constexpr float kLeanRayHeight = 75.0f;
// Length of the sideways rays and also the scale of the lean that is worked out from them.
constexpr float kLeanRayReach = 55.0f;
constexpr uint32_t kLeaderRefresh = 1000;
// How far beyond the pushable's own radius the soldier may stand to take hold of it.
constexpr float kPushReach = 50.0f;

}  // namespace gruntleaders

// Keeps both ends in step: the follower's Leader and the leader's Followers. The old leader's slot
// is emptied first, or that leader would go on counting a soldier who has left.
void CHLOGrunt::SetLeaderLink(CHLOGrunt* follower, CHLOGrunt* leader)
{
    if (follower == nullptr) return;
    if (leader == nullptr) follower->SetBasePlacement();
    if (CHLOGrunt* old = follower->Leader) {
        for (CHLOGrunt*& slot : old->Followers)
            if (slot == follower) slot = nullptr;
    }
    follower->Leader = leader;
    if (leader == nullptr) return;
    // Must come after Leader is set, since it returns at once without one. Forced, so that the
    // heading is not left over from the previous leader.
    follower->RefreshLeaderHeading(1);
    // A fourth follower keeps its leader but is not listed.
    for (CHLOGrunt*& slot : leader->Followers) {
        if (slot == nullptr) {
            slot = follower;
            return;
        }
    }
}

// Soldiers who followed the new follower are moved to the leader as well, so that no chain forms:
// if B leads C and D and now follows A, then A leads B, C and D. The result is 1 if a link
// changed. A soldier in a vehicle is refused.
int CHLOGrunt::SetLeader(CHLOGrunt* leader, CHLOGrunt* follower)
{
    if (follower == nullptr || follower->Vehicle != nullptr) return 0;
    int linked = 0;
    if (follower->Leader != leader) {
        SetLeaderLink(follower, leader);
        linked = 1;
    }
    if (leader != nullptr && g_pHLOManager != nullptr) {
        for (CHLO* o = g_pHLOManager->GetActiveList(leader->Player, HLOT_SOLDIER); o != nullptr; o = o->Next) {
            CHLOGrunt* s = AsGrunt(o);
            // Goes by each soldier's own Leader, not by the Followers slots, so a fourth follower
            // who is not listed is found too.
            if (s == nullptr || s == leader || s->Leader != follower) continue;
            SetLeaderLink(s, leader);
            linked = 1;
        }
        leader->ArrangeFollowers();
    }
    return linked;
}

void CHLOGrunt::LeaveLeader(CHLOGrunt* soldier, CHLOGrunt* other)
{
    if (soldier == nullptr) return;
    soldier->SetBasePlacement();
    if (CHLOGrunt* leader = soldier->Leader) {
        for (CHLOGrunt*& slot : leader->Followers)
            if (slot == soldier) slot = nullptr;
    }
    soldier->Leader = nullptr;
    if (other != nullptr && other->StateRow().FullBody != 1) other->ApplyUpperBodyRule(2);
}

// Takes over the leader's yaw at most once a second and just while HasMoved gives 0; force skips
// both conditions. After a refresh at 5000 ms, a call at 6000 still does nothing and one at 6001
// works.
void CHLOGrunt::RefreshLeaderHeading(int force)
{
    if (Leader == nullptr) return;
    const uint32_t now = GameMilliseconds();
    if (Leader->HasMoved() != 0 && force == 0) return;
    if (now <= LeaderRefreshTime && force == 0) return;
    LeaderRefreshTime = now + gruntleaders::kLeaderRefresh;
    FVEC3 rotation;
    Leader->GetRotation(&rotation);
    LeaderYaw = rotation.y;
}

// ---- Carrying ----

void CHLOGrunt::StartCarrying(CHLO* object)
{
    using namespace gruntleaders;
    if (object == nullptr) return;
    GruntFlags |= GRUNTF_CARRYING;
    CarriedObject = object;
    object->Carried = 1;
    object->Carrier = this;
    if (MoveMode == MOVE_SIT || MoveMode == MOVE_RUN) {
        MoveMode = MOVE_WALK;
    } else if (MoveMode == MOVE_CRAWL || MoveMode == MOVE_KNEEL) {
        // Only where there is room to stand up.
        if (Probe.SweepSphere(Instance, 0, FVEC3{0.0f, kStandUpHeight, 0.0f}) == 0) MoveMode = MOVE_WALK;
    }
    CarryLean = 0.0f;
    if (g_pEnvironment != nullptr) {
        FVEC3 here, rotation;
        GetPosition(&here);
        GetRotation(&rotation);
        const float a = (rotation.y + 90.0f) * kDegreesToRadians;
        const FVEC3 right{std::sin(a), 0.0f, std::cos(a)};
        const FVEC3 from{here.x, here.y + kLeanRayHeight, here.z};
        // Both are made non-collidable for the rays, which start inside the soldier and would hit
        // him or his load. The former states are kept and put back below.
        const int own = Instance != nullptr ? Instance->SetCollidable(0, 1) : 1;
        const int carried = object->Instance != nullptr ? object->Instance->SetCollidable(0, 1) : 1;
        _HITINFO hit;
        if (g_pEnvironment->CastRayThroughZones(ParentInstance, from, Vec3Add(from, Vec3Scale(right, kLeanRayReach)), hit,
                                                0, nullptr) != 0) {
            // The closer the wall, the greater the lean: at a distance of 22 it is (1.1 - 0.4) *
            // 55 = 38.5, at the full 55 still 5.5. It is negative for a wall on the right,
            // positive on the left, and the right is tested first.
            CarryLean = (1.1f - Vec3Length(Vec3Sub(hit.GetWorldPoint(), from)) / kLeanRayReach) * -kLeanRayReach;
        } else if (g_pEnvironment->CastRayThroughZones(ParentInstance, from,
                                                       Vec3Add(from, Vec3Scale(right, -kLeanRayReach)), hit, 0,
                                                       nullptr) != 0) {
            CarryLean = (1.1f - Vec3Length(Vec3Sub(hit.GetWorldPoint(), from)) / kLeanRayReach) * kLeanRayReach;
        }
        if (object->Instance != nullptr) object->Instance->SetCollidable(carried, 1);
        if (Instance != nullptr) Instance->SetCollidable(own, 1);
    }
    TellLevel(kEventCarryStart, {IdOf(object)});
}

void CHLOGrunt::StopCarrying(CHLO* object)
{
    if (object == nullptr) return;
    if (g_pSoundManager != nullptr && object->SoundKey != 0) g_pSoundManager->ReleaseEmitter(&object->SoundKey);
    GruntFlags &= ~GRUNTF_CARRYING;
    // Cleared just for this object, so stopping with another one does not lose the current load,
    // although the carrying flag goes in either case.
    if (CarriedObject == object) CarriedObject = nullptr;
    object->Carried = 0;
    object->Carrier = nullptr;
    TellLevel(gruntleaders::kEventCarryStop, {IdOf(object)});
}

// Gives the first match, not the nearest. Distance is measured flat, without height, from the
// feature's position: with a radius of 40 the soldier may stand up to 90 away.
CHLOFeature* CHLOGrunt::PushableAtHand() const
{
    if (g_pHLOManager == nullptr || CarriedObject != nullptr) return nullptr;
    FVEC3 here, rotation;
    GetPosition(&here);
    GetRotation(&rotation);
    const FVEC3 facing{std::sin(rotation.y * kDegreesToRadians), 0.0f, std::cos(rotation.y * kDegreesToRadians)};
    for (int side = 0; side < 4; ++side) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(side, HLOT_FEATURE); hlo != nullptr; hlo = hlo->Next) {
            CHLOFeature* feature = static_cast<CHLOFeature*>(hlo);
            // A positive TrackLength is what makes a feature pushable; one that somebody already
            // holds is left out.
            if (feature->TrackLength <= 0.0f || feature->Instance == nullptr || feature->Carried != 0) continue;
            FVEC3 at;
            feature->GetPosition(&at);
            FVEC3 d{at.x - here.x, 0.0f, at.z - here.z};
            const float distance = Vec3Length(d);
            const float reach = feature->Probe.spheres[0].radius + gruntleaders::kPushReach;
            // Only a feature before the soldier (within a quarter turn either side of its facing).
            if (distance > reach || (distance > 0.0f && Vec3Dot(d, facing) <= 0.0f)) continue;
            return feature;
        }
    }
    return nullptr;
}

CHLOFeature* CHLOGrunt::PushedFeature() const
{
    // The type is tested before the cast, because a carried object need not be a feature.
    if (CarriedObject == nullptr || CarriedObject->Type != HLOT_FEATURE) return nullptr;
    CHLOFeature* feature = static_cast<CHLOFeature*>(CarriedObject);
    return feature->TrackLength > 0.0f ? feature : nullptr;
}
