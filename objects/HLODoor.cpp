/*
 * Moves level doors between a shut and an open pose, by swing or slide, and keeps the portals of
 * the doorway in step. Operate starts or reverses a movement, and Process then drives it on each
 * update through Progress, ApplyPose and SweepBlocked. kClosed tells where the door is heading and
 * kMoving whether it is still on its way, so a closing door already counts as closed. A second
 * instance of the door can stand in the neighbouring zone and takes the same pose. Saved times are
 * relative, and Process makes them absolute again after a restore.
 */
#include "objects/HLODoor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/Matrix.h"
#include "media/sound/Sound.h"
#include "objects/DoorTables.h"
#include "objects/HLODef.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "world/EnvInstance.h"
#include "objects/Stats.h"
#include "objects/StatNames.h"
#include "objects/Unit.h"
#include "objects/WeaponStats.h"
#include "player/LevelEvents.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/NoiseEventManager.h"
#include "world/Portal.h"
#include "world/Zone.h"

DoorPushPoint g_doorPushPoint;

void RegisterDoorPushPoint(const FVEC3& position)
{
    g_doorPushPoint.position = position;
    g_doorPushPoint.valid = 1;
}

// Only the switch is cleared: the last position stays, and the auto-close test in Process goes on
// measuring against it.
void ClearDoorPushPointValid() { g_doorPushPoint.valid = 0; }

namespace hlodoor {

constexpr uint32_t kOtherSideGrace = 2000;   // ms between accepted open attempts of the other side
constexpr uint32_t kAutoCloseDelay = 3000;
// This is compared with squared lengths, which spares a square root: 500 x 500 = 250000.
constexpr float kPushReachSquared = 250000.0f;  // 500 units
constexpr float kAutoCloseWatch = 500.0f;
constexpr float kLoudRange = 750.0f;
constexpr float kQuietRange = 100.0f;
constexpr float kQuietNoise = 50.0f;
constexpr float kForcedSoundRange = 1000.0f;
constexpr uint32_t kBumpRepeat = 750;
constexpr float kPortalReach = 350.0f;
constexpr float kPruneRadii = 1.5f;
constexpr int32_t kPushDoorUpperBodyRule = 30;
constexpr uint32_t kCopyFlag = 0x1;          // the copy's first flags word
constexpr uint32_t kCopyRenderFlag = 0x2;    // ... and its second
constexpr uint32_t kFrozenInstance = 0x8000;
constexpr int kPieces = 8;

// The running counter of other-side copies' names, per program run.
int32_t s_copyCounter = 0;

float HorizontalDistanceSquared(const FVEC3& a, const FVEC3& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The leaf runs at a quarter turn from the facing, so 90 degrees are added to the yaw. Callers
// scale the result by one half width for the leaf's middle and by two for its far edge.
FVEC3 LeafDirection(const FVEC3& angles)
{
    FVEC3 out;
    AnglesToDirection(FVEC3{angles.x, angles.y + 90.0f, angles.z}, out);
    return out;
}

// The distance in the horizontal plane from a point to the segment start + t x way, t in [0, 1].
float HorizontalSegmentDistance(const FVEC3& point, const FVEC3& start, const FVEC3& way)
{
    // A segment without length would divide by zero below, so t stays 0 and the distance is taken
    // to the start point.
    const float lengthSquared = way.x * way.x + way.z * way.z;
    float t = 0.0f;
    if (lengthSquared > 0.0f) t = ((point.x - start.x) * way.x + (point.z - start.z) * way.z) / lengthSquared;
    // Beyond either end the nearest point is the end itself. With way (100, 0, 0) a point 130
    // units along gives t = 1.3, held to 1, and the distance is measured from the end at 100.
    t = std::clamp(t, 0.0f, 1.0f);
    const FVEC3 nearest{start.x + way.x * t, point.y, start.z + way.z * t};
    return std::sqrt(HorizontalDistanceSquared(point, nearest));
}

// A unit's movement-probe sphere in the world.
bool ProbeSphere(const CHLOUnit* unit, FVEC3* centre, float* radius)
{
    // On failure neither output is written, so callers must test the result before using them.
    if (unit->Instance == nullptr) return false;
    FVEC3 at;
    unit->GetPosition(&at);
    *centre = Vec3Add(at, unit->Probe.spheres[0].offset);
    *radius = unit->Probe.spheres[0].radius;
    return true;
}

// Only the kind of object is tested here, not whether it is alive: the caller in Process checks
// Life itself.
const CHLOUnit* AsLivingUnit(const CHLO* hlo)
{
    if (hlo == nullptr || !hlo->IsUnit()) return nullptr;
    return static_cast<const CHLOUnit*>(hlo);
}

}  // namespace hlodoor

// Sets up the shut and open poses, the flags and the key list from the creation record and the
// door's stat row. Portals and the other side's copy are not made here but in LinkPortals, or on
// the first shutting.
CHLODoor::CHLODoor(const _HLODEF& def, const StatHead* stat) : CHLO(def, stat)
{
    Position = def.Position;
    ClosedRotation = def.Rotation;
    // The creation record's door words: the other side's zone instance, the linked door, the lock
    // and key switches and the key names.
    ZoneSourceId = static_cast<uint32_t>(def.KindParam(HLOKP_LINKEDINSTANCE).i);
    LinkedDoorId = def.ExtraValue;
    if (Instance != nullptr) ModelReference = static_cast<int32_t>(Instance->renderInfo.effectIndex);
    // Without a door stat the open pose equals the shut one, so the door has nowhere to move.
    SwingPoint = Position;
    OpenRotation = ClosedRotation;
    uint32_t initial = 0;
    if (const DoorStat* door = GetDoorStat()) {
        SwingPoint = Vec3Add(Position, FVEC3{door->OpenOffset[0], door->OpenOffset[1], door->OpenOffset[2]});
        OpenRotation = Vec3Add(ClosedRotation, FVEC3{door->OpenRotationDelta[0], door->OpenRotationDelta[1],
                                                     door->OpenRotationDelta[2]});
        // A time of zero or less becomes 0, which Progress treats as arriving at once.
        MoveDuration = door->OpenTime > 0 ? static_cast<uint32_t>(door->OpenTime) : 0u;
        initial = static_cast<uint32_t>(door->InitialDoorFlags);
        if (door->soundBank[0] != '\0' && g_pSoundManager != nullptr)
            SoundBank = g_pSoundManager->LoadSoundBank(door->soundBank, 1);
    }
    // The lock and the key switch come from the creation record alone; the same bits in the stat
    // row are dropped first.
    DoorFlags = initial & ~(kLocked | kKeysDisabled);
    if (def.TriggerValues[0] != 0) DoorFlags |= kLocked;
    if (def.TriggerValues[1] != 0) DoorFlags |= kKeysDisabled;
    const int32_t names = std::clamp(def.TriggerNameCount, 0, kHLOMaxItems);
    for (int32_t i = 0; i < names; ++i) {
        // A key may be an item or a weapon, and items are searched first. A name found in neither
        // table is left out.
        const StatHead* item = FindItemStat(def.TriggerNames[i]);
        if (item == nullptr) item = FindWeaponStat(def.TriggerNames[i]);
        if (item == nullptr) continue;
        if (KeyCount >= kMaxKeys) {
            DebugMessage("Door \"%s\": more than %d keys, \"%s\" is not kept", def.ScriptName, kMaxKeys,
                         def.TriggerNames[i]);
            // The loop goes on after the list is full, so that each further key that does not fit
            // is reported by name.
            continue;
        }
        // The hash is made from the stat row's own name, since KeyFits and CanUnlockWith compare
        // it with an object's StatNameHash.
        KeyHashes[KeyCount++] = CalcHash(item->name);
    }
    if (Instance != nullptr) Instance->flags |= hlodoor::kFrozenInstance;
    // A door that starts open stands in its open pose.
    if ((DoorFlags & kClosed) == 0) ApplyPose(1.0f);
    ClearAllBlocked();
}

CHLODoor::~CHLODoor()
{
    // Links and blocked entries that refer to this door are dropped before it goes, as they would
    // otherwise name a door that no longer exists.
    RemoveDoorLinks(this);
    ClearBlockedForDoor(this);
    // The copy is not deleted here. It only loses its owner pointer, which would otherwise point
    // to freed memory.
    if (OtherSideCopy != nullptr) OtherSideCopy->owner = nullptr;
}

// Null stands for a missing row as well as for a row of another type, so the cast is made only
// after the type has been checked.
const DoorStat* CHLODoor::GetDoorStat() const
{
    return Stat != nullptr && Stat->type == STAT_DOOR ? static_cast<const DoorStat*>(Stat) : nullptr;
}

CHLODoor* CHLODoor::AsDoor(CHLO* hlo) { return hlo != nullptr && hlo->Type == HLOT_DOOR ? static_cast<CHLODoor*>(hlo) : nullptr; }

CHLODoor* CHLODoor::Find(int32_t id)
{
    return g_pHLOManager != nullptr ? AsDoor(g_pHLOManager->GetHLO(id)) : nullptr;
}

// Half of the leaf's width, from the x extent of the instance's bounds. It is 0 without an
// instance or bounds, and every reach built on it shrinks accordingly.
float CHLODoor::HalfWidth() const
{
    const BoundRecord* bounds = Instance != nullptr ? Instance->GetObjectBounds() : nullptr;
    return bounds != nullptr ? bounds->halfExtents.x : 0.0f;
}

// Moves a unit out of the circle the leaf can sweep, straight along the door's shut facing and to
// the side it already stands on. A unit outside the circle is left alone.
void CHLODoor::PushUnitAside(CHLOUnit* unit)
{
    if (unit == nullptr) return;
    FVEC3 at;
    unit->GetPosition(&at);
    // The circle's radius is the full leaf width plus the unit's own radius: a half width of 50
    // and a radius of 20 give 120.
    const float reach = 2.0f * HalfWidth() + unit->Probe.spheres[0].radius;
    const FVEC3 v{at.x - Position.x, 0.0f, at.z - Position.z};
    const float c = v.x * v.x + v.z * v.z - reach * reach;
    if (c >= 0.0f) return;
    FVEC3 facing;
    AnglesToDirection(ClosedRotation, facing);
    facing.y = 0.0f;
    const float length = std::sqrt(facing.x * facing.x + facing.z * facing.z);
    // A facing that points straight up or down has no horizontal direction to push along.
    if (length <= 0.0f) return;
    facing = Vec3Scale(facing, (IsBehind(unit, 1) != 0 ? 1.0f : -1.0f) / length);
    // The step t along the facing that puts the unit on the swing's rim: |v + t f| = reach.
    const float b = v.x * facing.x + v.z * facing.z;
    // c is negative here, so the root is real and larger than b, and the step is positive. A unit
    // 30 units out along the facing with a reach of 120 has b = 30 and c = -13500, so t = -30 +
    // 120 = 90, which puts it at 120.
    const float t = -b + std::sqrt(b * b - c);
    const FVEC3 out = Vec3Add(at, Vec3Scale(facing, t));
    unit->SetPosition(&out, 1);
}

void CHLODoor::SendState(int32_t state, const CHLO* unit) const { TellLevel(EvDoorChanged::code, {ID, state, IdOf(unit)}); }

void CHLODoor::SetPortalsClosed(int closed)
{
    for (CPortal* portal : Portals) {
        if (portal != nullptr) portal->closed = closed;
    }
}

// The noise belongs to the unit that worked the door, not to the door, so a door moved by a script
// or by itself makes none. Its radius follows IsQuiet, so the quiet flag must be settled before
// the call.
void CHLODoor::MakeOperatorNoise(CHLOUnit* unit, const FVEC3& at) const
{
    if (unit == nullptr) return;
    NoiseEventRequest noise;
    noise.x = at.x;
    noise.y = at.y;
    noise.z = at.z;
    noise.duration = 2000;
    noise.radius = IsQuiet() ? hlodoor::kQuietNoise : hlodoor::kLoudRange;
    noise.source = unit;
    noise.kind = 1;
    noise.forced = 1;
    unit->MakeNoise(noise);
}

// Action 0 opens and any other value closes. The result is 1 only when a movement was started or
// turned round, and 0 when the attempt was refused or the door was already heading that way. The
// lock plays no part in here. A call during a movement reverses it from where the leaf stands.
int CHLODoor::Operate(int action, CHLOUnit* unit, int byHand, int sound, int forced)
{
    using namespace hlodoor;
    if (sound == kDefaultSound) sound = kSoundBump;
    // The unit is kept even if the attempt fails, because Progress later names it in the state
    // messages and lets it make the noise of shutting.
    Operator = unit;
    // Force lasts until the movement ends, so a second call during a forced movement is forced
    // too.
    if (Forced != 0) forced = 1;
    const uint32_t now = GameMilliseconds();
    if (action == 0) {
        // kClosed is cleared further down, before the sweep test, so the flags are kept here to be
        // put back if a unit is in the way.
        const uint32_t remembered = DoorFlags;
        if (unit != nullptr && unit->IsOtherSide()) {
            // Only an accepted attempt moves LastAttemptTime, so repeated tries do not prolong the
            // wait. After one at 10000 a try at 11500 is refused and one at 12000 goes through.
            if (now - LastAttemptTime < kOtherSideGrace) {
                // While the door is still marked as blocked, the refused unit is entered again as
                // one that cannot get through.
                if (Blocked != 0) AddBlocked(unit, this, IsBehind(unit, 0));
                return 0;
            }
            LastAttemptTime = now;
        }
        if (forced != 0) {
            Blocked = 0;
            Forced = 1;
            ClearBlockedForDoor(this);
            if (g_pSoundManager != nullptr)
                g_pSoundManager->PlaySound3D(SoundBank, kSoundForced, &Position, kForcedSoundRange, SoundKey, 7);
        }
        // The flag is clear for an opening door as well as an open one. Either way the auto-close
        // wait starts again and no new movement begins.
        if ((DoorFlags & kClosed) == 0) {
            SendState(DOOR_OPEN, unit);
            AutoCloseTime = now + kAutoCloseDelay;
            return 0;
        }
        // The swing side is changed only at rest: ApplyPose takes the sign of the angle from it,
        // and a change in mid-swing would throw the leaf across to the other side.
        if ((DoorFlags & kMoving) == 0) SwingReversed = 0;
        DoorFlags &= ~kClosed;
        SendState(DOOR_OPENING, unit);
        // A soldier's arms push the door open, and a friend who sees it notices him.
        if (CHLOGrunt* soldier = byHand == 1 ? AsGrunt(unit) : nullptr) {
            soldier->ApplyUpperBodyRule(kPushDoorUpperBodyRule);
            soldier->ConspicuousTime = now;
        }
        if (unit != nullptr && (DoorFlags & kSwingsAway) != 0 && (DoorFlags & kMoving) == 0)
            SwingReversed = IsBehind(unit, 0);
        // This comes after the swing side is chosen, since SweepBlocked works out the target
        // direction from SwingReversed. A forced opening skips the test and goes through whoever
        // stands there.
        if (forced == 0 && SweepBlocked(0)) {
            Blocked = 1;
            // Puts kClosed back, so that the door counts as shut again and the next attempt starts
            // afresh.
            DoorFlags = remembered;
            if (unit != nullptr) AddBlocked(unit, this, IsBehind(unit, 0));
            if (unit != nullptr && sound != kNoSound) PlayBumpSound(unit, sound);
            return 0;
        }
        Blocked = 0;
        ClearBlockedForDoor(this);
        // The wait runs from the start of the opening, not from its end. A door that needs 4000 ms
        // has used up its 3000 by the time it stands open and may shut on its next update.
        AutoCloseTime = now + kAutoCloseDelay;
        // The flag is settled before the sound and the noise below, whose ranges depend on
        // IsQuiet, and it is kept through to the shutting, where Progress clears it.
        if (unit != nullptr && unit->IsInState(1)) DoorFlags |= kQuiet;
        else DoorFlags &= ~kQuiet;
        FVEC3 at = Position;
        if (Instance != nullptr) GetPosition(&at);
        if (g_pSoundManager != nullptr)
            g_pSoundManager->PlaySound3D(SoundBank, kSoundOpening, &at, IsQuiet() ? kQuietRange : kLoudRange, SoundKey, 7);
        MakeOperatorNoise(unit, at);
    } else {
        // No flag has been changed yet on this path, so a blocked closing leaves the door as it
        // is, with nothing to put back.
        if (forced == 0 && SweepBlocked(1)) {
            Blocked = 1;
            if (unit != nullptr) AddBlocked(unit, this, IsBehind(unit, 0));
            return 0;
        }
        Blocked = 0;
        ClearBlockedForDoor(this);
        if (forced != 0) Forced = 1;
        if (CHLOGrunt* soldier = byHand == 1 ? AsGrunt(unit) : nullptr) soldier->ApplyUpperBodyRule(kPushDoorUpperBodyRule);
        if ((DoorFlags & kClosed) != 0) {
            SendState(DOOR_SHUT, unit);
            return 0;
        }
        // The flag is set as the closing begins, long before the leaf arrives. The shutting sound
        // and the closing of the portals wait for Progress.
        DoorFlags |= kClosed;
        SendState(DOOR_CLOSING, unit);
    }
    if ((DoorFlags & kMoving) == 0) {
        DoorFlags |= kMoving;
        MoveStartTime = now;
    } else {
        // Reversing: the start is moved so that the door goes back from where it stands. With a
        // movement shortened by force the elapsed share is of the shortened time.
        const uint32_t duration = Forced != 0 ? MoveDuration / 2 : MoveDuration;
        // The cap keeps duration - elapsed from going below zero in unsigned arithmetic when the
        // update that ends the movement is late.
        const uint32_t elapsed = std::min(now - MoveStartTime, duration);
        // With a duration of 1000, a door turned back 300 ms into its opening gets a start 700 ms
        // in the past. Progress then reads 0.7 of the closing as done, an openness of 0.3, which
        // is where the leaf stood.
        MoveStartTime = now - (duration - elapsed);
    }
    // The partner follows without force, without the hand animation and with the default sound. If
    // it is linked back, its own call to this door returns early because kClosed already has the
    // wanted value, so the calls do not go round for ever.
    if (LinkedDoorId >= 0 && LinkedDoorId != ID) {
        if (CHLODoor* linked = Find(LinkedDoorId)) linked->Operate(action, unit, 0, kDefaultSound, 0);
    }
    return 1;
}

// Only the flag changes: a door that is open or moving stays so.
void CHLODoor::Lock()
{
    DoorFlags |= kLocked;
    SendState(DOOR_LOCKED, nullptr);
}

void CHLODoor::Unlock()
{
    DoorFlags &= ~kLocked;
    SendState(DOOR_UNLOCKED, nullptr);
}

int CHLODoor::IsStandingOpen() const { return (DoorFlags & kClosed) == 0 && !HasMoved() ? 1 : 0; }

// Answers for a door that is shut but not locked whether the item is one of its keys. For a locked
// one CanUnlockWith is the question to ask.
int CHLODoor::KeyFits(const CHLO* item) const
{
    if ((DoorFlags & kLocked) != 0 || KeyCount == 0 || (DoorFlags & kKeysDisabled) != 0) return 0;
    if ((DoorFlags & kClosed) == 0 || item == nullptr) return 0;
    for (int32_t i = 0; i < KeyCount; ++i) {
        if (KeyHashes[i] == item->StatNameHash) return 1;
    }
    return 0;
}

// Answers for a locked door only. A lockpick is accepted whatever the key list holds, and the
// caller learns through needsPicking that it was not a key.
int CHLODoor::CanUnlockWith(const CHLO* item, int* needsPicking) const
{
    // Written before any return, so the caller gets a defined value on refusal too.
    if (needsPicking != nullptr) *needsPicking = 0;
    if ((DoorFlags & kLocked) == 0 || item == nullptr) return 0;
    if (item->Stat != nullptr && item->Stat->type == STAT_LOCKPICK) {
        if (needsPicking != nullptr) *needsPicking = 1;
        return 1;
    }
    for (int32_t i = 0; i < KeyCount; ++i) {
        if (KeyHashes[i] == item->StatNameHash) return 1;
    }
    return 0;
}

FVEC3 CHLODoor::GetKeyholePoint() const
{
    FVEC3 position;
    GetPosition(&position);
    return position;
}

// Returns 1 when the unit stands on the side the facing points to. With the door at the origin
// facing (0, 0, 1) and a unit at z = 50, d is (0, 0, -1), the product is -1 and the result is 1.
// With useStoredRotation set, the answer does not change as the leaf turns.
int CHLODoor::IsBehind(const CHLO* unit, int useStoredRotation) const
{
    if (unit == nullptr) return 0;
    FVEC3 here = Position;
    if (Instance != nullptr) GetPosition(&here);
    FVEC3 there;
    unit->GetPosition(&there);
    FVEC3 d = Vec3Sub(here, there);
    const float length = std::sqrt(Vec3Dot(d, d));
    // A unit exactly at the door's position leaves d at zero, which gives a product of 0 and the
    // answer 0.
    if (length > 0.0f) d = Vec3Scale(d, 1.0f / length);
    FVEC3 rotation = ClosedRotation;
    if (useStoredRotation == 0 && Instance != nullptr) GetRotation(&rotation);
    FVEC3 facing;
    AnglesToDirection(rotation, facing);
    return Vec3Dot(d, facing) < 0.0f ? 1 : 0;
}

// The point is the middle of the leaf, half a width along it. The two switches choose separately
// between the shut pose and the present one.
void CHLODoor::GetApproachPoint(FVEC3* out, int useStoredPosition, int useStoredRotation) const
{
    if (out == nullptr) return;
    FVEC3 at = Position;
    if (useStoredPosition == 0 && Instance != nullptr) GetPosition(&at);
    FVEC3 rotation = ClosedRotation;
    if (useStoredRotation == 0 && Instance != nullptr) GetRotation(&rotation);
    *out = Vec3Add(at, Vec3Scale(hlodoor::LeafDirection(rotation), HalfWidth()));
}

void CHLODoor::PlayBumpSound(CHLOUnit* unit, int sound)
{
    // A sneaking soldier bumps quietly.
    const CHLOGrunt* soldier = AsGrunt(unit);
    const int sneaking = soldier != nullptr ? soldier->Sneaking : 0;
    // The flag is set anew even when the sound itself is held back below.
    if (unit != nullptr && sneaking == 1) DoorFlags |= kQuiet;
    else DoorFlags &= ~kQuiet;
    const uint32_t now = GameMilliseconds();
    // The signed difference stays right when the millisecond counter wraps round. Zero means that
    // no bump has sounded yet, so the first one plays at once; after one at 5000 the next can
    // sound from 5751.
    if (static_cast<int32_t>(now - NextBumpSoundTime) <= 0 && NextBumpSoundTime != 0) return;
    FVEC3 at = Position;
    if (Instance != nullptr) GetPosition(&at);
    if (g_pSoundManager != nullptr)
        g_pSoundManager->PlaySound3D(SoundBank, sound, &at, IsQuiet() ? hlodoor::kQuietRange : hlodoor::kLoudRange,
                                     SoundKey, 7);
    NextBumpSoundTime = now + hlodoor::kBumpRepeat;
}

// The copy in the other zone must follow the door, or a door switched off would still be seen from
// the next room.
void CHLODoor::Activate(int on)
{
    CHLO::Activate(on);
    if (OtherSideCopy == nullptr) return;
    OtherSideCopy->SetVisible(on != 0 ? 1 : 0, 1);
    if (on != 0) OtherSideCopy->Enable();
    else OtherSideCopy->Disable();
}

// The door object itself is not deleted: its portals are opened, its pieces thrown, and
// Activate(0) switches off the door and its copy.
void CHLODoor::Destroy()
{
    SetPortalsClosed(0);
    RemoveDoorLinks(this);
    // The pieces are thrown as the environment instance's own (at its base priority), not as a game
    // object's: the door is part of the building it stands in.
    if (Instance != nullptr)
        Instance->DetachPieces(Instance->damage != nullptr ? Instance->damage->debrisObject : nullptr, hlodoor::kPieces, 0);
    Activate(0);
}

// A shut door shows only the instance on the camera's side. An open one can be seen from both
// rooms, so both are drawn.
void CHLODoor::ChooseDrawnCopy(const FVEC3& camera)
{
    if (OtherSideCopy == nullptr || Instance == nullptr) return;
    if ((DoorFlags & kClosed) == 0) {
        OtherSideCopy->Enable();
        OtherSideCopy->SetRayWhenDisabled(false);
        Instance->Enable();
        Instance->SetRayWhenDisabled(false);
        return;
    }
    if (Portals[0] == nullptr) return;
    // The copy stands in the other zone, so it is the one drawn when the camera is not behind the
    // first portal.
    const bool front = Portals[0]->CameraBehind(camera) == 0;
    CEnvInstance* drawn = front ? OtherSideCopy : Instance;
    CEnvInstance* hidden = front ? Instance : OtherSideCopy;
    drawn->Enable();
    drawn->SetRayWhenDisabled(false);
    hidden->Disable();
    // The hidden instance is disabled for drawing only; this setting keeps it in the ray tests.
    hidden->SetRayWhenDisabled(true);
}

// Returns how far open the door is, 0 for shut and 1 for open, whichever way it moves. It also
// ends the movement: on arrival it clears kMoving and Forced and sends the final state.
float CHLODoor::Progress(uint32_t now)
{
    // Force halves the time: with a MoveDuration of 1000 the door arrives after 500 ms and is half
    // way after 250.
    const float speed = Forced != 0 ? 2.0f : 1.0f;
    const float duration = static_cast<float>(MoveDuration) / speed;
    // A door of no movement time arrives at once.
    float p = duration > 0.0f ? static_cast<float>(now - MoveStartTime) / duration : 1.0f;
    const bool closing = (DoorFlags & kClosed) != 0;
    if (!closing) {
        // The portals open with the first update of an opening, since the next room shows as soon
        // as there is a gap.
        SetPortalsClosed(0);
        if (p >= 1.0f) {
            DoorFlags &= ~kMoving;
            p = 1.0f;
            Forced = 0;
            SendState(DOOR_OPEN, Operator);
        }
        return p;
    }
    // Time runs forward for a closing too, so the share is mirrored: 0.3 of the closing done
    // leaves the door 0.7 open.
    p = 1.0f - p;
    if (p <= 0.0f) {
        p = 0.0f;
        DoorFlags &= ~kMoving;
        CHLODoor* linked = LinkedDoorId >= 0 ? Find(LinkedDoorId) : nullptr;
        // With double doors the doorway stays see-through while the partner is open; the leaf that
        // shuts last closes its portals.
        if (linked == nullptr || (linked->DoorFlags & kClosed) != 0) SetPortalsClosed(1);
        Forced = 0;
        SendState(DOOR_SHUT, Operator);
        FVEC3 at = Position;
        if (Instance != nullptr) GetPosition(&at);
        if (g_pSoundManager != nullptr)
            g_pSoundManager->PlaySound3D(SoundBank, kSoundShut, &at,
                                         IsQuiet() ? hlodoor::kQuietRange : hlodoor::kLoudRange, SoundKey, 7);
        MakeOperatorNoise(Operator, at);
        // Cleared only after the shutting sound and noise, which still need it. The same order
        // holds for Operator below.
        DoorFlags &= ~kQuiet;
        Operator = nullptr;
        // A door that stood open when the level started has no copy on the other side yet: it
        // gets one on first shutting, so that it is seen from both rooms.
        if (OtherSideCopy == nullptr && Portals[0] != nullptr) MakeOtherSideCopy();
    }
    return p;
}

// Places the leaf for an openness p between 0 and 1. The angle changes sign for a reversed swing
// while the offset towards SwingPoint does not.
void CHLODoor::ApplyPose(float p)
{
    if (Instance == nullptr) return;
    // With a shut yaw of 0 and an open yaw of 90, half open gives 45, or -45 when the swing is
    // reversed.
    const float q = SwingReversed != 0 ? -p : p;
    const FVEC3 angles = Vec3Add(ClosedRotation, Vec3Scale(Vec3Sub(OpenRotation, ClosedRotation), q));
    _MATRIX turn;
    turn.Identity();
    // The offset is turned by the present angles, not the shut ones, so its direction follows the
    // leaf as it swings.
    turn.RotateY(angles.y);
    turn.RotateX(angles.x);
    FVEC3 way;
    turn.TransformNormal(Vec3Scale(Vec3Sub(SwingPoint, Position), p), way);
    const FVEC3 at = Vec3Add(Position, way);
    Instance->SetPosition(at, 1);
    SetRotation(&angles);
    // Both instances stand for one leaf and must agree, or the door would jump when the camera
    // changes rooms.
    if (OtherSideCopy != nullptr) {
        OtherSideCopy->SetPosition(at, 1);
        OtherSideCopy->SetRotation(angles);
    }
}

// One update: settles restored times, lets an automatic door open or shut, then advances a
// movement and looks for units in its way.
void CHLODoor::Process()
{
    using namespace hlodoor;
    PruneBlocked(this);
    const uint32_t now = GameMilliseconds();
    if (m_restorePending != 0) {
        m_restorePending = 0;
        const float duration = static_cast<float>(MoveDuration) / (Forced != 0 ? 2.0f : 1.0f);
        // A restored fraction of 0.25 of a 1000 ms movement puts the start 250 ms before now, so
        // Progress carries on from the same place.
        MoveStartTime = now - static_cast<uint32_t>(std::lround(m_restoredFraction * duration));
        AutoCloseTime = now + static_cast<uint32_t>(std::lround(m_restoredLeft));
    }
    // The comparison asks for three things at once: the door is at rest, shut, and of the kind
    // that opens by itself.
    if ((DoorFlags & (kMoving | kClosed | kAutoOpen)) == (kClosed | kAutoOpen) && g_doorPushPoint.valid != 0) {
        const FVEC3 d = Vec3Sub(Position, g_doorPushPoint.position);
        if (Vec3Dot(d, d) <= kPushReachSquared) Operate(0, nullptr, 0, kDefaultSound, 0);
    }
    // Here the door must be at rest and open. The signed difference keeps the test right when the
    // counter wraps.
    if ((DoorFlags & (kMoving | kClosed | kAutoClose)) == kAutoClose && static_cast<int32_t>(now - AutoCloseTime) >= 0) {
        const FVEC3 d = Vec3Sub(SwingPoint, g_doorPushPoint.position);
        if (Vec3Dot(d, d) > kPushReachSquared) {
            bool someoneNear = false;
            if (g_pHLOManager != nullptr) {
                for (int32_t type : {static_cast<int32_t>(HLOT_SOLDIER), static_cast<int32_t>(HLOT_ANIMAL)}) {
                    for (int player = 0; player < kHLOPlayers && !someoneNear; ++player) {
                        for (CHLO* hlo = g_pHLOManager->GetActiveList(player, type); hlo != nullptr; hlo = hlo->Next) {
                            const CHLOUnit* unit = AsLivingUnit(hlo);
                            if (unit == nullptr || unit->Life <= 0.0f) continue;
                            // Only units on their way somewhere hold the door open. One that
                            // merely stands nearby does not, though the sweep test can still stop
                            // the closing.
                            if (unit->MoveInfo.GetStatus() != MOVE_HAS_ROUTE) continue;
                            FVEC3 at;
                            unit->GetPosition(&at);
                            const FVEC3 gap = Vec3Sub(at, SwingPoint);
                            if (Vec3Dot(gap, gap) <= kAutoCloseWatch * kAutoCloseWatch) {
                                someoneNear = true;
                                break;
                            }
                        }
                    }
                }
            }
            // Instead of testing again on each update, the door waits another full 3000 ms.
            if (someoneNear) AutoCloseTime = now + kAutoCloseDelay;
            else Operate(1, Operator, 0, kDefaultSound, 0);
        }
    }
    if ((DoorFlags & kMoving) == 0) return;
    const float p = Progress(now);
    // The pose is applied before the sweep test, because SweepBlocked reads the leaf's present
    // rotation from the instance.
    ApplyPose(p);
    if ((DoorFlags & kMoving) != 0 && Forced == 0) {
        // A unit in the way turns the door back. The reversal clears the door's blocked units; the
        // one that turned it back is kept, so that routes avoid the door until it has gone.
        const int direction = (DoorFlags & kClosed) != 0 ? 1 : 0;
        // Cleared first, so that a blocker from an earlier sweep is not taken for this one.
        m_lastBlocker = nullptr;
        if (SweepBlocked(direction)) {
            // Taken into a local because Operate sweeps in the other direction and can overwrite
            // the member. It is null when the object in the way is not a unit.
            CHLOUnit* blocker = m_lastBlocker;
            Operate(direction == 1 ? 0 : 1, Operator, 0, kDefaultSound, 0);
            if (blocker != nullptr) AddBlocked(blocker, this, IsBehind(blocker, 0));
        }
    }
}

// Tells whether something stands where the leaf has yet to pass, with direction 0 for opening and
// 1 for closing. The first one found is entered as blocked if it is a unit, and is left in
// m_lastBlocker for Process.
int CHLODoor::SweepBlocked(int direction)
{
    using namespace hlodoor;
    if (g_pHLOManager == nullptr) return 0;
    const float h = HalfWidth();
    // A door whose open and shut rotations are equal does not turn, and is treated as a sliding
    // one.
    const bool turns = OpenRotation.x != ClosedRotation.x || OpenRotation.y != ClosedRotation.y ||
                       OpenRotation.z != ClosedRotation.z;
    const bool swingsAway = (DoorFlags & kSwingsAway) != 0;
    if (!turns) {
        // A sliding door only blocks while closing: the line across the doorway.
        if (direction != 1) return 0;
        const FVEC3 way = Vec3Scale(LeafDirection(ClosedRotation), 2.0f * h);
        for (int32_t type : {static_cast<int32_t>(HLOT_SOLDIER), static_cast<int32_t>(HLOT_ANIMAL)}) {
            for (int player = 0; player < kHLOPlayers; ++player) {
                for (CHLO* hlo = g_pHLOManager->GetActiveList(player, type); hlo != nullptr; hlo = hlo->Next) {
                    if (!hlo->IsUnit()) continue;
                    CHLOUnit* unit = static_cast<CHLOUnit*>(hlo);
                    FVEC3 centre;
                    float radius = 0.0f;
                    if (!ProbeSphere(unit, &centre, &radius)) continue;
                    // It is enough for the unit's probe sphere to touch the line; its centre need
                    // not be in the doorway.
                    if (HorizontalSegmentDistance(centre, Position, way) <= radius) {
                        AddBlocked(unit, this, IsBehind(unit, 0));
                        m_lastBlocker = unit;
                        return 1;
                    }
                }
            }
        }
        return 0;
    }
    // A closing leaf heads for the shut yaw. An opening one heads for the open yaw or its mirror
    // image: shut 90 and open 180 give 90 + (90 - 180) = 0 when reversed.
    float targetYaw = ClosedRotation.y;
    if (direction == 0)
        targetYaw = SwingReversed != 0 ? ClosedRotation.y + (ClosedRotation.y - OpenRotation.y) : OpenRotation.y;
    const FVEC3 t = LeafDirection(FVEC3{ClosedRotation.x, targetYaw, ClosedRotation.z});
    FVEC3 current = ClosedRotation;
    if (Instance != nullptr) GetRotation(&current);
    const FVEC3 c = LeafDirection(current);
    const FVEC3 centre = direction == 1 ? Position : SwingPoint;
    FVEC3 segment = Vec3Scale(t, 2.0f * h);
    if (!swingsAway && ClosedRotation.y - OpenRotation.y < 0.0f) segment = Vec3Scale(segment, -1.0f);
    // A door that swings away from its user looks through the lists of all players, any other door
    // only through the first.
    const int lastPlayer = swingsAway ? kHLOPlayers - 1 : 0;
    for (int32_t type : {static_cast<int32_t>(HLOT_SOLDIER), static_cast<int32_t>(HLOT_ANIMAL)}) {
        for (int player = 0; player <= lastPlayer; ++player) {
            for (CHLO* hlo = g_pHLOManager->GetActiveList(player, type); hlo != nullptr; hlo = hlo->Next) {
                CHLOUnit* unit = hlo->IsUnit() ? static_cast<CHLOUnit*>(hlo) : nullptr;
                if (unit != nullptr && unit->Life <= 0.0f) continue;
                FVEC3 at;
                hlo->GetPosition(&at);
                // 4h² is the square of the full leaf width. With a half width of 50, anything more
                // than 100 units from the hinge is passed over.
                if (HorizontalDistanceSquared(at, centre) > 4.0f * h * h) continue;
                bool blocks = false;
                FVEC3 sphere;
                float radius = 0.0f;
                if (unit != nullptr && ProbeSphere(unit, &sphere, &radius))
                    blocks = HorizontalSegmentDistance(sphere, centre, segment) <= radius;
                if (!blocks) {
                    FVEC3 n{centre.x - at.x, 0.0f, centre.z - at.z};
                    const float length = std::sqrt(n.x * n.x + n.z * n.z);
                    if (length > 0.0f) n = Vec3Scale(n, 1.0f / length);
                    // These are signed areas against the target and the present direction. In (x,
                    // z), a leaf at (1, 0) heading for (0, 1) has still = -1. A unit diagonally
                    // between them has n = (-0.7, -0.7), which gives a = 0.7 and b = -0.7, so both
                    // conditions hold and it blocks.
                    const float a = n.z * t.x - n.x * t.z;
                    const float b = n.z * c.x - n.x * c.z;
                    // The unit stands in the wedge the leaf still has to sweep, between its
                    // current and its target direction, whichever way the leaf turns (a door
                    // whose row turns it by -90 swings the other way from one turned by 90).
                    const float still = c.z * t.x - c.x * t.z;
                    blocks = b * still > 0.0f && a * still < 0.0f;
                }
                if (blocks) {
                    if (unit != nullptr) AddBlocked(unit, this, IsBehind(unit, 0));
                    m_lastBlocker = unit;
                    return 1;
                }
            }
        }
    }
    return 0;
}

// Zero closes and any other value opens. A door in motion ignores the switch, so it is not turned
// back half way.
void CHLODoor::OnSwitch(CHLO* hlo, float value)
{
    CHLODoor* door = AsDoor(hlo);
    if (door == nullptr || (door->DoorFlags & kMoving) != 0) return;
    door->Operate(value == 0.0f ? 1 : 0, nullptr, 0, kDefaultSound, 0);
}

// Finds the portals of the doorway by distance. The search stops at three, since a third serves
// only to report that there are too many.
void CHLODoor::LinkOwnPortals()
{
    if (g_pEnvironment == nullptr || (DoorFlags & kPortalDoor) == 0) return;
    CPortal* found[3] = {};
    int count = 0;
    auto take = [&](CEnvInstance* root) {
        if (root == nullptr || root->zone == nullptr) return;
        for (CPortal* portal = root->zone->portalList; portal != nullptr && count < 3; portal = portal->nextPortal) {
            const FVEC3 at{portal->polygonSphere.x, portal->polygonSphere.y, portal->polygonSphere.z};
            const FVEC3 d = Vec3Sub(at, Position);
            // The distance is taken to the centre of the portal's sphere, not to its edge.
            if (Vec3Dot(d, d) < hlodoor::kPortalReach * hlodoor::kPortalReach) found[count++] = portal;
        }
    };
    // The zone list when it is built, else every instance that owns a zone.
    if (g_pEnvironment->GetZoneCount() > 0) {
        for (int32_t z = 0; z < g_pEnvironment->GetZoneCount() && count < 3; ++z) take(g_pEnvironment->GetZone(z));
    } else {
        for (CEnvInstance* i = g_pEnvironment->GetFirstInstance(); i != nullptr && count < 3; i = i->nextInstance) take(i);
    }
    if (count == 3) {
        DebugMessage("Door '%s' has at least 3 portals near it.\nOnly 2 are allowed.\nPortals are:\n%s \n %s \n%s.\n",
                     ScriptName.c_str(), found[0]->name, found[1]->name, found[2]->name);
    }
    Portals[0] = found[0];
    Portals[1] = found[1];
    // When the search found one portal only, its twin fills the second slot, so that
    // SetPortalsClosed works on both.
    if (Portals[0] != nullptr && Portals[1] == nullptr) Portals[1] = Portals[0]->FindTwin();
}

// Puts a second instance of the door into the zone beyond the portal, so that the door can be
// drawn from either room. It needs Portals[0], so LinkOwnPortals must have run first.
void CHLODoor::MakeOtherSideCopy()
{
    if (g_pEnvironment == nullptr || Instance == nullptr || Portals[0] == nullptr) return;
    CEnvInstance* ownZone = ParentInstance != nullptr ? ParentInstance->GetRoot() : Instance->GetRoot();
    // A portal joins two zones; the one wanted is whichever end is not the door's own.
    CEnvInstance* otherZone = Portals[0]->target != ownZone ? Portals[0]->target : Portals[0]->owner;
    if (otherZone == nullptr) return;
    char name[96];
    std::snprintf(name, sizeof name, "%s_%d", Instance->GetName().c_str(), hlodoor::s_copyCounter++);
    // The counter has already moved on, so 1 is taken off to keep the same number: with the
    // counter at 4 both forms of the name end in _4.
    if (!ScriptName.empty()) std::snprintf(name, sizeof name, "%s_%d", ScriptName.c_str(), hlodoor::s_copyCounter - 1);
    FVEC3 at;
    Instance->GetPosition(at);
    FVEC3 rotation;
    Instance->GetRotation(rotation);
    const FVEC3 scale = Instance->scale;
    CEnvInstance* copy = g_pEnvironment->CreateInstance(name, Instance->object, &scale, at, rotation, Instance->kind, 0);
    if (copy == nullptr) return;
    copy->owner = this;
    copy->flags |= hlodoor::kCopyFlag;
    copy->renderFlags |= hlodoor::kCopyRenderFlag;
    otherZone->AddChild(copy);
    copy->renderInfo.CloneFrom(Instance->renderInfo);
    OtherSideCopy = copy;
    ZoneRoots[0] = ownZone;
    ZoneRoots[1] = otherZone;
    SideA = 1;
    SideB = 0;
    const CEnvInstance* source = ZoneSourceId != 0 ? g_pEnvironment->FindInstanceByHash(ZoneSourceId) : nullptr;
    if (source != nullptr && const_cast<CEnvInstance*>(source)->GetRoot() != Portals[0]->owner) {
        SideA = 0;
        SideB = 1;
    }
    // A copy made for an inactive door starts hidden, as Activate(0) would have left it.
    if ((Flags & HLOF_ACTIVE) == 0) {
        copy->SetVisible(0, 1);
        copy->Disable();
    }
}

// Prepares a list of doors for the level. Portals and copies that exist already are kept, so a
// second run adds nothing. Doors that start open get their copy from Progress when they first
// shut.
void CHLODoor::LinkPortals(CHLO* head)
{
    for (CHLO* hlo = head; hlo != nullptr; hlo = hlo->Next) {
        CHLODoor* door = AsDoor(hlo);
        if (door == nullptr) continue;
        if (door->Portals[0] == nullptr) door->LinkOwnPortals();
        if ((door->DoorFlags & kClosed) != 0 && door->Portals[0] != nullptr) {
            door->SetPortalsClosed(1);
            if (door->OtherSideCopy == nullptr) door->MakeOtherSideCopy();
        }
    }
}

void CHLODoor::LinkLevelDoors()
{
    if (g_pHLOManager == nullptr) return;
    for (int player = 0; player < kHLOPlayers; ++player) LinkPortals(g_pHLOManager->GetActiveList(player, HLOT_DOOR));
}

void CHLODoor::ChooseDrawnCopies(const FVEC3& camera)
{
    if (g_pHLOManager == nullptr) return;
    for (int player = 0; player < kHLOPlayers; ++player) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(player, HLOT_DOOR); hlo != nullptr; hlo = hlo->Next) {
            if (CHLODoor* door = AsDoor(hlo)) door->ChooseDrawnCopy(camera);
        }
    }
}

// ---- Save ----

namespace hlodoor {
// The order and the types must match what SaveKind writes and RestoreKind reads, one four-byte
// word for each entry.
const HLOSaveField kDoorFields[] = {
    {"DoorFlags", 'x'}, {"MoveFraction", 'f'}, {"AutoCloseLeft", 'f'}, {"SwingSign", 'f'}, {"Mode", 'i'},
    {"Switches", 'x'},
};
static_assert(sizeof kDoorFields / sizeof kDoorFields[0] * 4 == CHLODoor::kSaveSize, "the door part is 6 words");
}  // namespace hlodoor

bool CHLODoor::SaveKind(const CHLO* hlo, ByteWriter& out)
{
    const CHLODoor* door = hlo != nullptr && hlo->Type == HLOT_DOOR ? dynamic_cast<const CHLODoor*>(hlo) : nullptr;
    // An object that is not a door still fills its space with zeros, so the part keeps its fixed
    // size.
    if (door == nullptr) return out.Zeros(kSaveSize);
    const uint32_t now = GameMilliseconds();
    float fraction = 0.0f;
    if (door->m_restorePending != 0) {
        // Until the first update after a restore the start time means nothing yet, so the fraction
        // is written back as it was read.
        fraction = door->m_restoredFraction;
    } else if ((door->DoorFlags & kMoving) != 0) {
        const float duration = static_cast<float>(door->MoveDuration) / (door->Forced != 0 ? 2.0f : 1.0f);
        fraction = duration > 0.0f ? std::min(static_cast<float>(now - door->MoveStartTime) / duration, 1.0f) : 1.0f;
    }
    // The difference is read as signed, so a time already past comes out negative and is saved as
    // 0. A close due at 8000 saves 1500 at 6500, and 0 at 9000.
    const int32_t left = static_cast<int32_t>(door->AutoCloseTime - now);
    out.U32(door->DoorFlags);
    out.F32(fraction);
    out.F32(door->m_restorePending != 0 ? door->m_restoredLeft : static_cast<float>(std::max(left, 0)));
    out.F32(door->SwingReversed != 0 ? -1.0f : 1.0f);
    out.I32(door->Mode);
    // The swing side is written here once more as bit 4, and this is the form RestoreKind uses.
    out.U32((door->Forced != 0 ? 1u : 0u) | (door->Blocked != 0 ? 2u : 0u) | (door->SwingReversed != 0 ? 4u : 0u));
    return out.Ok();
}

// Reads the whole part before touching the door, so that a short or damaged record leaves it as it
// was.
void CHLODoor::RestoreKind(CHLO* hlo, ByteReader& in)
{
    CHLODoor* door = hlo != nullptr && hlo->Type == HLOT_DOOR ? dynamic_cast<CHLODoor*>(hlo) : nullptr;
    if (door == nullptr) return;
    const uint32_t flags = in.U32();
    float fraction = in.F32();
    float left = in.F32();
    // The swing sign is read only to keep the place in the stream; the side is taken from the
    // switches.
    in.F32();
    const int32_t mode = in.I32();
    const uint32_t switches = in.U32();
    if (!in.Ok()) return;
    // This must come before the clamp, which would let a value that is not a number through.
    if (!std::isfinite(fraction)) fraction = 0.0f;
    if (!std::isfinite(left) || left < 0.0f) left = 0.0f;
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    door->DoorFlags = flags;
    door->Mode = mode;
    door->Forced = (switches & 1u) != 0 ? 1 : 0;
    door->Blocked = (switches & 2u) != 0 ? 1 : 0;
    door->SwingReversed = (switches & 4u) != 0 ? 1 : 0;
    // The level start that restores the door sets its clock going afterwards: the times are made
    // absolute at the door's first update, and a save before it writes them as they were read.
    door->m_restorePending = 1;
    door->m_restoredFraction = fraction;
    // The cap keeps the rounded time within the half range of the counter, beyond which the signed
    // test in Process would take a future time for a past one.
    door->m_restoredLeft = std::min(left, 1.0e9f);
    const float duration = static_cast<float>(door->MoveDuration) / (door->Forced != 0 ? 2.0f : 1.0f);
    // The unit is not part of the save, so the rest of the movement has no operator.
    door->Operator = nullptr;
    // A door that is not shut leaves its doorway open, a shut one closes it.
    const bool closed = (flags & kClosed) != 0;
    const bool moving = (flags & kMoving) != 0;
    // A door still closing keeps its portals open; Progress closes them when it arrives.
    door->SetPortalsClosed(closed && !moving ? 1 : 0);
    // A moving door takes the pose of its elapsed time, as its updates give it.
    if (moving) {
        // Rounded to whole milliseconds as Process does it, so that the first update does not
        // shift the leaf: 0.3333 of 1000 becomes 333 in both places.
        const float elapsed = static_cast<float>(std::lround(fraction * duration));
        float p = duration > 0.0f ? elapsed / duration : 1.0f;
        if (closed) p = 1.0f - p;
        door->ApplyPose(std::clamp(p, 0.0f, 1.0f));
    }
}

// The entry is built on the first call and shared after that. It ties the door kind to its
// creation, save, restore and portal-linking functions.
const HLOKindEntry& CHLODoor::KindEntry()
{
    static const HLOKindEntry entry{
        "CHLODoor", [](const _HLODEF& def, const StatHead* stat) -> CHLO* { return new CHLODoor(def, stat); },
        &CHLODoor::SaveKind, &CHLODoor::RestoreKind, &CHLODoor::LinkPortals, nullptr, hlodoor::kDoorFields,
        static_cast<int32_t>(sizeof hlodoor::kDoorFields / sizeof hlodoor::kDoorFields[0])};
    return entry;
}

// ---- Level-script functions ----

namespace doorscript {

// Works like OnSwitch, with the door given by its id: a moving door is left alone. DoorOpen and
// DoorClose, by contrast, turn a moving door back.
void DoorMove(int32_t id, float amount)
{
    CHLODoor* door = CHLODoor::Find(id);
    if (door == nullptr || (door->DoorFlags & CHLODoor::kMoving) != 0) return;
    door->Operate(amount == 0.0f ? 1 : 0, nullptr, 0, CHLODoor::kDefaultSound, 0);
}

CHLO* DoorSetFlags(int32_t id, int32_t clearMask, int32_t setMask)
{
    CHLODoor* door = CHLODoor::Find(id);
    if (door == nullptr) return nullptr;
    // Bits are cleared first and set afterwards, so a bit in both masks ends up set: flags 7 with
    // clear 6 and set 2 give 3. Nothing moves and no message is sent.
    door->DoorFlags = (door->DoorFlags & ~static_cast<uint32_t>(clearMask)) | static_cast<uint32_t>(setMask);
    return door;
}

int32_t DoorClose(int32_t id, int32_t forced)
{
    CHLODoor* door = CHLODoor::Find(id);
    // The result is that of Operate, so 0 can mean an unknown door, a blocked one, or one that was
    // already closed or closing.
    return door != nullptr ? door->Operate(1, nullptr, 0, CHLODoor::kDefaultSound, forced) : 0;
}

int32_t DoorOpen(int32_t id)
{
    CHLODoor* door = CHLODoor::Find(id);
    return door != nullptr ? door->Operate(0, nullptr, 0, CHLODoor::kDefaultSound, 0) : 0;
}

int32_t DoorIsOpen(int32_t id)
{
    const CHLODoor* door = CHLODoor::Find(id);
    // The answer changes when a movement starts, not when it ends: an opening door counts as open,
    // a closing one does not. An unknown id gives 0.
    return door != nullptr && (door->DoorFlags & CHLODoor::kClosed) == 0 ? 1 : 0;
}

int32_t DoorGetMode(int32_t id)
{
    const CHLODoor* door = CHLODoor::Find(id);
    return door != nullptr ? door->Mode : 0;
}

}  // namespace doorscript
