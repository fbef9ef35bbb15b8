// The distance, region and sight rows: the questions a level asks of the world every frame (is a
// unit near a waypoint, inside a region, facing something, in view, on screen; is the player's
// unit in a region or near someone), and three rows that move units (the player's teleports and
// the region transfer). Positions are the objects' model positions; a soldier counts as inside a
// region as soon as one sphere of its collision body touches it.
#include "player/script/UnitQueryRows.h"

#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "media/camera/CameraManager.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOWeapon.h"
#include "objects/HLOManager.h"
#include "objects/MovementStates.h"
#include "objects/Unit.h"
#include "objects/ViewTests.h"
#include "objects/WeaponStats.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/script/ScriptRows.h"
#include "player/script/UnitRowHelpers.h"
#include "world/NoiseEventManager.h"
#include "world/Region.h"

namespace queryrows {

// The sight test the level rows ask for: the target's joint 16.
constexpr int32_t kSightJoint = 16;
// Two spheres that meet within this much (squared units) still touch.
constexpr float kSphereEpsilon = 0.01f;
// The teleport flash: 1.5 seconds of pale blue.
constexpr float kTeleportFlashMs = 1500.0f;
constexpr int32_t kTeleportFlash[3] = {64, 64, 255};
// The item-noise step: the movement request that plays it when the upper body cannot, the item's
// sound, its noise and its sound's place in the mix.
constexpr int32_t kItemNoiseRequest = 76;
constexpr int32_t kItemNoiseSound = 2;
constexpr float kItemNoiseFollow = 1000.0f;
constexpr int32_t kItemNoisePriority = 7;
constexpr uint32_t kItemNoiseDuration = 1000;
// A moved object keeps its place on the ground.
constexpr int kExactPosition = 1;

FVEC3 PositionOf(const CHLO& object) {
    FVEC3 position;
    object.GetPosition(&position);
    return position;
}

float YawOf(const CHLO& object) {
    FVEC3 rotation;
    object.GetRotation(&rotation);
    return rotation.y;
}

bool IsActive(const CHLO& object) { return (object.Flags & HLOF_ACTIVE) != 0; }

bool IsSpeaking(const CHLO& object) {
    return g_pSoundManager != nullptr && g_pSoundManager->IsSoundPlaying(object.SoundKey) != 0;
}

CRegion* RegionAt(int32_t index) {
    if (index < 0 || g_pRegionManager == nullptr) return nullptr;
    return static_cast<CRegion*>(g_pRegionManager->GetRegion(index));
}

float DistanceBetween(const FVEC3& a, const FVEC3& b) { return Vec3Length(Vec3Sub(a, b)); }

// The collision body's spheres of a soldier, moved to its position.
int BodySpheres(const CHLOUnit& soldier, BSPHERE* out) {
    const FVEC3 at = PositionOf(soldier);
    const int count = soldier.Probe.sphereCount < CMovementProbe::kMaxSpheres ? soldier.Probe.sphereCount
                                                                               : CMovementProbe::kMaxSpheres;
    for (int i = 0; i < count; ++i) {
        out[i].centre = Vec3Add(at, soldier.Probe.spheres[i].offset);
        out[i].radius = soldier.Probe.spheres[i].radius;
    }
    return count < 0 ? 0 : count;
}

// A body sphere meets a sphere region when their centres lie within the two radii (plus a hair);
// a box region when the box touches it.
bool SphereTouches(const _REGION& region, const BSPHERE& sphere, float epsilon) {
    if (region.kind == REGION_SPHERE) {
        const float reach = sphere.radius + region.sphere.radius;
        return Vec3LengthSq(Vec3Sub(sphere.centre, region.sphere.centre)) <= reach * reach + epsilon;
    }
    if (region.kind == REGION_BOX) return region.box.TouchesSphere(sphere) != 0;
    return false;
}

// A soldier is inside once any sphere of its body touches the region; anything else by its
// position.
bool ObjectInRegion(const CHLO& object, const _REGION& region, float epsilon) {
    // Only a unit answers IsUnit, so the cast needs no run-time type search.
    if (object.Type == HLOT_SOLDIER && object.IsUnit()) {
        const CHLOUnit& soldier = static_cast<const CHLOUnit&>(object);
        BSPHERE spheres[CMovementProbe::kMaxSpheres];
        const int count = BodySpheres(soldier, spheres);
        for (int i = 0; i < count; ++i)
            if (SphereTouches(region, spheres[i], epsilon)) return true;
        return false;
    }
    return IsPointInRegion(&region, PositionOf(object)) != 0;
}

CHLO* PlayerUnit() { return g_localPlayers[0].controlledUnit; }

// A firearm with rounds in its magazine or in reserve.
bool IsLoadedFirearm(CHLOInventory* item) {
    const CHLOWeapon* weapon = AsWeapon(item);
    const WeaponStat* stat = weapon != nullptr ? weapon->GetWeaponStat() : nullptr;
    if (stat == nullptr) return false;
    switch (stat->weaponClass) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 10: case 12: break;
    // Class 15 counts when its record fires rounds.
    case 15: if (stat->numBullets == 0) return false; break;
    default: return false;
    }
    return weapon->quantity != 0 || weapon->looseRounds != 0;
}

// The player camera of viewport 0 looks at the unit again.
void RetargetPlayerCamera(CHLO* unit) {
    if (CPlayerCamera* camera = GetViewportCamera(0)) camera->SetTarget(unit);
}

int32_t Teleport(const FVEC3& position) {
    CHLO* player = PlayerUnit();
    if (player != nullptr && player->Type == HLOT_SOLDIER) {
        player->SetPosition(&position, kExactPosition);
        RetargetPlayerCamera(player);
        if (CHLOUnit* unit = unitrows::AsUnit(player)) {
            unit->ClearThreats();
            if (g_pMarkerManager != nullptr && g_pMarkerManager->GetCount() > 0)
                unit->MoveInfo.SetNearestMarker(g_pMarkerManager->FindNearestIndex(position), position);
        }
    }
    return script::ScreenFlash(kTeleportFlashMs, kTeleportFlash[0], kTeleportFlash[1], kTeleportFlash[2]);
}

// ---- Distances ----

int32_t UnitNearWaypoint(int32_t id, int32_t waypoint, float radius) {
    const CHLO* object = unitrows::Object(id);
    const FVEC3* at = unitrows::WaypointPosition(waypoint);
    if (object == nullptr || at == nullptr) return 0;
    const FVEC3 position = PositionOf(*object);
    return isWithinRange(&position, at, radius);
}

int32_t UnitDistanceToWaypoint(int32_t id, int32_t waypoint, float* outDistance) {
    const CHLO* object = unitrows::Object(id);
    const FVEC3* at = unitrows::WaypointPosition(waypoint);
    if (object == nullptr || !IsActive(*object) || at == nullptr || outDistance == nullptr) return 0;
    *outDistance = DistanceBetween(PositionOf(*object), *at);
    return 1;
}

int32_t UnitFacesWaypoint(int32_t id, int32_t waypoint, float angle) {
    const CHLO* object = unitrows::Object(id);
    const FVEC3* at = unitrows::WaypointPosition(waypoint);
    if (object == nullptr || at == nullptr) return 0;
    const FVEC3 position = PositionOf(*object);
    return isInFieldOfView(&position, YawOf(*object), at, angle);
}

// Both objects exist and, when asked, are active.
bool Pair(int32_t a, int32_t b, int32_t activeOnly, const CHLO** outA, const CHLO** outB) {
    *outA = unitrows::Object(a);
    *outB = unitrows::Object(b);
    if (*outA == nullptr || *outB == nullptr) return false;
    return activeOnly != 1 || (IsActive(**outA) && IsActive(**outB));
}

int32_t UnitsWithinRange(int32_t a, int32_t b, float radius, int32_t activeOnly) {
    const CHLO *first, *second;
    if (!Pair(a, b, activeOnly, &first, &second)) return 0;
    const FVEC3 pa = PositionOf(*first), pb = PositionOf(*second);
    return isWithinRange(&pa, &pb, radius);
}

int32_t UnitsDistance(int32_t a, int32_t b, float* outDistance, int32_t activeOnly) {
    const CHLO *first, *second;
    if (outDistance == nullptr || !Pair(a, b, activeOnly, &first, &second)) return 0;
    *outDistance = DistanceBetween(PositionOf(*first), PositionOf(*second));
    return 1;
}

int32_t HLOPositionQuery(int32_t id, const float* position, float radius) {
    const CHLO* object = unitrows::Object(id);
    FVEC3 at;
    if (object == nullptr || !unitrows::ReadVector(position, &at)) return 0;
    const FVEC3 here = PositionOf(*object);
    return isWithinRange(&here, &at, radius);
}

int32_t UnitIsFacing(int32_t a, int32_t b, float angle) {
    const CHLO *first, *second;
    if (!Pair(a, b, 0, &first, &second)) return 0;
    const FVEC3 pa = PositionOf(*first), pb = PositionOf(*second);
    return isInFieldOfView(&pa, YawOf(*first), &pb, angle);
}

uint32_t UnitTimeInState(int32_t id) {
    const CHLOUnit* unit = unitrows::Unit(id);
    return unit != nullptr ? GameMilliseconds() - unit->ActionTime : 0;
}

int32_t AnyGruntNearPosition(const float* position, int32_t player, float radius) {
    FVEC3 at;
    if (!unitrows::ReadVector(position, &at) || g_pHLOManager == nullptr || player < 0 || player >= kHLOPlayers)
        return 0;
    for (CHLO* object = g_pHLOManager->GetActiveList(player, HLOT_SOLDIER); object != nullptr; object = object->Next) {
        const FVEC3 here = PositionOf(*object);
        if (isWithinRange(&here, &at, radius)) return 1;
    }
    return 0;
}

// ---- Regions ----

int32_t UnitInRegion(int32_t id, int32_t region) {
    const CHLO* object = unitrows::Object(id);
    const CRegion* found = RegionAt(region);
    if (object == nullptr || found == nullptr) return 0;
    return ObjectInRegion(*object, *found, 0.0f) ? 1 : 0;
}

// A soldier on foot (walking or running) inside the region, turned the way the region's box
// faces within the tolerance, across the 0/360 wrap.
int32_t GruntHiddenInRegion(int32_t id, int32_t region, float tolerance) {
    const CHLOGrunt* soldier = unitrows::Grunt(id);
    const CRegion* found = RegionAt(region);
    if (soldier == nullptr || found == nullptr) return 0;
    if (soldier->MoveMode != MOVE_WALK && soldier->MoveMode != MOVE_RUN) return 0;
    if (IsPointInRegion(found, PositionOf(*soldier)) == 0) return 0;
    FVEC3 angles;
    found->box.GetAngles(angles);
    float difference = std::fmod(std::fabs(YawOf(*soldier) - angles.y), 360.0f);
    if (difference > 180.0f) difference = 360.0f - difference;
    return difference <= tolerance ? 1 : 0;
}

int32_t PlayerUnitInRegion(int32_t region) {
    const CHLO* player = PlayerUnit();
    const CRegion* found = RegionAt(region);
    if (player == nullptr || found == nullptr) return 0;
    return IsPointInRegion(found, PositionOf(*player));
}

// Any active soldier of the player's side, tested with its body. The game sets no local side
// (only owhlo's scenarios do): then the side is the player's unit's.
int32_t PlayerInRegion(int32_t region) {
    const CRegion* found = RegionAt(region);
    const CHLO* player = PlayerUnit();
    const int side = g_localSide < kHLOPlayers ? g_localSide : player != nullptr ? player->Player : kHLOPlayers;
    if (found == nullptr || g_pHLOManager == nullptr || side < 0 || side >= kHLOPlayers) return 0;
    for (CHLO* object = g_pHLOManager->GetActiveList(side, HLOT_SOLDIER); object != nullptr;
         object = object->Next) {
        if (ObjectInRegion(*object, *found, kSphereEpsilon)) return 1;
    }
    return 0;
}

int32_t PlayerNearUnit(int32_t id, float radius) {
    const CHLO* player = PlayerUnit();
    const CHLO* object = unitrows::Object(id);
    if (player == nullptr || object == nullptr) return 0;
    const FVEC3 pa = PositionOf(*player), pb = PositionOf(*object);
    return isWithinRange(&pa, &pb, radius);
}

int32_t PlayerGetUnitKey() { return CHLO::IdOf(PlayerUnit()); }

int32_t PlayerTeleport(const float* position) {
    FVEC3 at;
    if (!unitrows::ReadVector(position, &at)) return 0;
    return Teleport(at);
}

int32_t PlayerTeleportToWaypoint(int32_t waypoint) {
    const FVEC3* at = unitrows::WaypointPosition(waypoint);
    if (at == nullptr) return 0;
    return Teleport(*at);
}

// Soldiers on foot, items, weapons and dogs inside region A move by the offset between the two
// regions' centres.
void RegionMoveContents(int32_t regionA, int32_t regionB) {
    const CRegion* from = RegionAt(regionA);
    const CRegion* to = RegionAt(regionB);
    if (from == nullptr || to == nullptr || g_pHLOManager == nullptr) return;
    const FVEC3 offset = Vec3Sub(to->sphere.centre, from->sphere.centre);
    for (int player = 0; player < kHLOPlayers; ++player) {
        for (const int type : {HLOT_SOLDIER, HLOT_INVENTORY, HLOT_WEAPON, HLOT_ANIMAL}) {
            for (CHLO* object = g_pHLOManager->GetActiveList(player, type); object != nullptr;) {
                CHLO* next = object->Next;
                const CHLOGrunt* soldier = type == HLOT_SOLDIER ? AsGrunt(object) : nullptr;
                const FVEC3 here = PositionOf(*object);
                if ((soldier == nullptr || soldier->Vehicle == nullptr) && IsPointInRegion(from, here) != 0) {
                    const FVEC3 moved = Vec3Add(here, offset);
                    object->SetPosition(&moved, kExactPosition);
                    if (object == PlayerUnit()) RetargetPlayerCamera(object);
                }
                object = next;
            }
        }
    }
}

// ---- Sight and speech ----

int32_t UnitCanSee(int32_t observer, int32_t target, int32_t value1, int32_t value2) {
    CHLOUnit* viewer = unitrows::Unit(observer);
    CHLO* seen = unitrows::Object(target);
    if (viewer == nullptr || seen == nullptr) return 0;
    return viewer->CanSee(seen, kSightJoint, value1, value2, 0, 0, 0) != 0 ? 1 : 0;
}

int32_t UnitIsSpeaking(int32_t id) {
    const CHLO* object = unitrows::Object(id);
    return object == nullptr || IsSpeaking(*object) ? 1 : 0;
}

int32_t GruntHasAmmo(int32_t id) {
    const CHLOGrunt* soldier = unitrows::Grunt(id);
    if (unitrows::Object(id) == nullptr) return 1;
    if (soldier == nullptr || soldier->Items == nullptr) return 0;
    for (int32_t slot = 0; slot < kGruntItemSlots; ++slot)
        if (IsLoadedFirearm(soldier->Items[slot])) return 1;
    return 0;
}

// The moment two characters can start a conversation: B alive and in range, both active and
// silent, A sees B (and, mutual, B sees A).
int32_t UnitInViewCone(int32_t a, int32_t b, int32_t value, float range, int32_t value2, int32_t mutual) {
    CHLOUnit* first = unitrows::Unit(a);
    CHLOUnit* second = unitrows::Unit(b);
    if (first == nullptr || second == nullptr) return 0;
    if (second->Life <= 0.0f || !IsActive(*first) || !IsActive(*second)) return 0;
    const FVEC3 pa = PositionOf(*first), pb = PositionOf(*second);
    if (isWithinRange(&pa, &pb, range) == 0) return 0;
    if (IsSpeaking(*first) || IsSpeaking(*second)) return 0;
    if (first->CanSee(second, kSightJoint, value, 0, value2, 0, 0) == 0) return 0;
    if (mutual == 1 && second->CanSee(first, kSightJoint, value, 0, value2, 0, 0) == 0) return 0;
    return 1;
}

void UnitsFaceEachOther(int32_t a, int32_t b, int32_t apply) {
    CHLOUnit* first = unitrows::Unit(a);
    CHLOUnit* second = unitrows::Unit(b);
    if (first == nullptr || second == nullptr) return;
    const FVEC3 pa = PositionOf(*first), pb = PositionOf(*second);
    FVEC3 towardB, towardA;
    AnglesBetweenPoints(pb, pa, towardB);
    AnglesBetweenPoints(pa, pb, towardA);
    first->BaseRotation = FVEC3{towardB.x, towardB.y, 0.0f};
    second->BaseRotation = FVEC3{towardA.x, towardA.y, 0.0f};
    if (apply == 1) {
        first->SetRotation(&first->BaseRotation);
        second->SetRotation(&second->BaseRotation);
    }
}

// The soldier handles its held item audibly: the upper body plays it where it can, else the whole
// body must take movement request 76; then the item's sound and a noise the guards may hear.
int32_t GruntMakeItemNoise(int32_t id) {
    CHLOGrunt* soldier = unitrows::Grunt(id);
    if (soldier == nullptr) return 0;
    if (soldier->StateRow().FullBody == 1 || soldier->ApplyUpperBodyRule(kItemNoiseRequest) == 0) {
        if (soldier->RequestAction(kItemNoiseRequest) == 0) return 0;
    }
    const FVEC3 at = PositionOf(*soldier);
    const CHLOInventory* item = AsInventory(soldier->GetCurrentItem());
    if (item != nullptr && g_pSoundManager != nullptr)
        g_pSoundManager->PlaySound3D(item->SoundBank, kItemNoiseSound, &at, kItemNoiseFollow, 0, kItemNoisePriority);
    const WeaponStat* stat = item != nullptr ? item->GetWeaponStat() : nullptr;
    NoiseEventRequest noise;
    noise.x = at.x, noise.y = at.y, noise.z = at.z;
    noise.duration = kItemNoiseDuration;
    noise.radius = stat != nullptr ? stat->handlingNoiseRadius : 0.0f;
    noise.source = soldier;
    noise.kind = 0;
    noise.forced = 0;
    soldier->MakeNoise(noise);
    return 1;
}

// ---- The world and the screen ----

int32_t WorldPointInside(const float* position) {
    FVEC3 at;
    if (g_pQuadTree == nullptr || !unitrows::ReadVector(position, &at)) return 0;
    return g_pQuadTree->IsWalkable(at) != 0 ? 1 : 0;
}

int32_t WorldRayHit(const float* from, const float* to, float* out) {
    FVEC3 start, finish;
    if (g_pQuadTree == nullptr || out == nullptr || !unitrows::ReadVector(from, &start) ||
        !unitrows::ReadVector(to, &finish))
        return 0;
    QuadPoint end;
    g_pQuadTree->ClipToBounds(QuadPoint{start.x, start.z}, QuadPoint{finish.x, finish.z}, &end);
    QuadPoint blocked;
    if (g_pQuadTree->FindBlockedPoint(QuadPoint{start.x, start.z}, end, &blocked) == 0) return 0;
    // The walk also ends at the far end when nothing blocks it: that is no hit.
    const QuadNode* leaf = g_pQuadTree->GetLeaf(blocked);
    if (leaf == nullptr || leaf->IsWalkable()) return 0;
    out[0] = blocked.x;
    out[1] = start.y;
    out[2] = blocked.z;
    return 1;
}

int32_t UnitOnScreen(int32_t id, float angle) {
    const CHLO* object = unitrows::Object(id);
    if (object == nullptr || g_pCameraManager == nullptr) return 0;
    const CameraRecord* camera = g_pCameraManager->GetCamera(g_pCameraManager->GetActiveCamera(0));
    if (camera == nullptr) return 0;
    const FVEC3 position = PositionOf(*object);
    return isInViewCone(&camera->position.point, &position, &camera->angles, angle, angle);
}

}  // namespace queryrows

void FillQueryRows(GameFuncs& t) {
    using namespace queryrows;
    t.UnitNearWaypoint = &UnitNearWaypoint;
    t.UnitDistanceToWaypoint = &UnitDistanceToWaypoint;
    t.UnitFacesWaypoint = &UnitFacesWaypoint;
    t.UnitsWithinRange = &UnitsWithinRange;
    t.UnitsDistance = &UnitsDistance;
    t.HLOPositionQuery = &HLOPositionQuery;
    t.UnitIsFacing = &UnitIsFacing;
    t.UnitInRegion = &UnitInRegion;
    t.UnitCanSee = &UnitCanSee;
    t.UnitTimeInState = &UnitTimeInState;
    t.GruntHasAmmo = &GruntHasAmmo;
    t.UnitsFaceEachOther = &UnitsFaceEachOther;
    t.GruntMakeItemNoise = &GruntMakeItemNoise;
    t.UnitInViewCone = &UnitInViewCone;
    t.UnitIsSpeaking = &UnitIsSpeaking;
    t.GruntHiddenInRegion = &GruntHiddenInRegion;
    t.PlayerUnitInRegion = &PlayerUnitInRegion;
    t.PlayerNearUnit = &PlayerNearUnit;
    t.PlayerGetUnitKey = &PlayerGetUnitKey;
    t.PlayerInRegion = &PlayerInRegion;
    t.PlayerTeleport = &PlayerTeleport;
    t.PlayerTeleportToWaypoint = &PlayerTeleportToWaypoint;
    t.RegionMoveContents = &RegionMoveContents;
    t.AnyGruntNearPosition = &AnyGruntNearPosition;
    t.WorldPointInside = &WorldPointInside;
    t.WorldRayHit = &WorldRayHit;
    t.UnitOnScreen = &UnitOnScreen;
}
