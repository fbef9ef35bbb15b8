// Detours round what the navigation data does not know: an open door swung into a corridor and a
// vehicle parked across a path. While a unit walks, its follower asks whether such an object lies
// across the straight line ahead and steers the unit round it with temporary destinations, then
// hands the unit its own destination back.
#include <cfloat>
#include <cmath>

#include "Core/AABBox.h"
#include "Core/Angles.h"
#include "Core/Clock.h"
#include "ai/nav/Detour.h"
#include "ai/nav/MovementObserver.h"
#include "ai/nav/QuadTree.h"
#include "objects/HLODoor.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Unit.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"

namespace unitdetour {

constexpr float kDoorLift = 150.0f;
constexpr float kVehicleLift = 50.0f;
constexpr float kCornerPush = 75.0f;
constexpr float kDoorClearance = 75.0f;
constexpr float kInsidePush = 50.0f;
constexpr int kInsidePushSteps = 64;
constexpr float kPassedDot = 0.5f;
constexpr float kFaceTolerance = 0.0001f;
constexpr int32_t kRunMode = 3;
constexpr int32_t kRuleStandSoldier = 27;

FVEC3 Raised(const FVEC3& v, float lift) { return FVEC3{v.x, v.y + lift, v.z}; }

FVEC3 HorizontalUnit(const FVEC3& from, const FVEC3& to)
{
    const FVEC3 d{to.x - from.x, 0.0f, to.z - from.z};
    const float length = Vec3Length(d);
    return length > 0.0f ? Vec3Scale(d, 1.0f / length) : FVEC3{};
}

// An object's pose about its yaw: world points into the frame its bounds are given in, and back.
struct YawFrame {
    FVEC3 origin;
    float s = 0.0f, c = 1.0f;
    YawFrame(const FVEC3& position, float yawDegrees)
        : origin(position), s(std::sin(yawDegrees * kDegreesToRadians)), c(std::cos(yawDegrees * kDegreesToRadians)) {}
    FVEC3 ToLocal(const FVEC3& w) const
    {
        const float x = w.x - origin.x, z = w.z - origin.z;
        return FVEC3{x * c - z * s, w.y - origin.y, x * s + z * c};
    }
    FVEC3 ToWorld(const FVEC3& l) const
    {
        return FVEC3{origin.x + l.x * c + l.z * s, origin.y + l.y, origin.z - l.x * s + l.z * c};
    }
};

bool Bounds(const CHLO* hlo, AABBOX* box, float* radius)
{
    const BoundRecord* bounds = hlo->Instance != nullptr ? hlo->Instance->GetObjectBounds() : nullptr;
    if (bounds == nullptr) return false;
    box->Set(bounds->minimum, bounds->maximum);
    *radius = bounds->sphere.radius;
    return true;
}

YawFrame FrameOf(const CHLO* hlo, float yawOverride, bool useOverride)
{
    FVEC3 at, rotation;
    hlo->GetPosition(&at);
    hlo->GetRotation(&rotation);
    return YawFrame(at, useOverride ? yawOverride : rotation.y);
}

bool InsideXZ(const AABBOX& box, const FVEC3& p, float margin)
{
    return p.x >= box.min.x - margin && p.x <= box.max.x + margin && p.z >= box.min.z - margin && p.z <= box.max.z + margin;
}

bool SegmentHitsBox(const AABBOX& box, const FVEC3& a, const FVEC3& b)
{
    if (box.ContainsPoint(a, 0.0f) || box.ContainsPoint(b, 0.0f)) return true;
    FVEC3 point;
    int face = 0;
    return box.IntersectSegment(a, b, point, face) != 0;
}

// An obstacle nearer than the best so far, within reach radii of the walker, whose box (in its
// own frame as it now stands) the walk from p to d crosses; best becomes its squared distance.
bool CrossesNearer(const CHLO* hlo, const FVEC3& p, const FVEC3& d, float reach, float* best)
{
    AABBOX box;
    float radius = 0.0f;
    if (!Bounds(hlo, &box, &radius)) return false;
    FVEC3 at;
    hlo->GetPosition(&at);
    const float d2 = Vec3LengthSq(Vec3Sub(p, at));
    if (d2 >= *best || d2 >= (reach * radius) * (reach * radius)) return false;
    const YawFrame frame = FrameOf(hlo, 0.0f, false);
    if (!SegmentHitsBox(box, frame.ToLocal(p), frame.ToLocal(d))) return false;
    *best = d2;
    return true;
}

}  // namespace unitdetour

// The next side face round the box about its y axis: way 0 runs -z, -x, +z, +x; way 1 runs -z,
// +x, +z, -x (faces numbered 0 -z, 1 +z, 2 -x, 3 +x).
int DetourNextFace(int way, int face)
{
    static const int kWay0[4] = {2, 3, 1, 0};  // after 0 (-z) comes 2 (-x), after 2 comes 1 ...
    static const int kWay1[4] = {3, 2, 0, 1};
    if (face < 0 || face > 3) return face;
    return way == 0 ? kWay0[face] : kWay1[face];
}

// The corner between two side faces pushed out from the box's centre, in the box's frame.
static FVEC3 CornerPoint(const AABBOX& box, int faceA, int faceB)
{
    FVEC3 corner;
    box.GetEdgeMidpoint(faceA, faceB, corner);
    const FVEC3 out = unitdetour::HorizontalUnit(box.centre, corner);
    return Vec3Add(corner, Vec3Scale(out, unitdetour::kCornerPush));
}

// ---- Doors ----

CHLO* CHLOUnit::FindBlockingDoor()
{
    using namespace unitdetour;
    if (BlockingDoor != nullptr) return BlockingDoor;
    SavedDestination = Destination;
    if (g_pHLOManager == nullptr) return nullptr;
    FVEC3 here;
    GetPosition(&here);
    const FVEC3 p = Raised(here, kDoorLift);
    const FVEC3 d = Raised(Destination, kDoorLift);
    const float reach = MoveMode == kRunMode ? 3.0f : 2.0f;
    float best = FLT_MAX;
    CHLO* found = nullptr;
    for (int player = 0; player < kHLOPlayers; ++player) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(player, HLOT_DOOR); hlo != nullptr; hlo = hlo->Next) {
            const CHLODoor* door = CHLODoor::AsDoor(hlo);
            // Only a door that stands open: a shut one, or one that moved this frame or is still
            // swinging, is not where it will stand.
            if (door == nullptr || door->IsStandingOpen() == 0 || (door->DoorFlags & CHLODoor::kMoving) != 0) continue;
            FVEC3 rotation;
            hlo->GetRotation(&rotation);
            // A door at rest (shut) never blocks.
            if (rotation.x == door->ClosedRotation.x && rotation.y == door->ClosedRotation.y &&
                rotation.z == door->ClosedRotation.z)
                continue;
            // The door's box as the door now stands, the door itself untouched.
            if (CrossesNearer(hlo, p, d, reach, &best)) found = hlo;
        }
    }
    BlockingDoor = found;
    if (found != nullptr) AvoidanceSide = 2;
    return found;
}

void CHLOUnit::DetourAroundDoor()
{
    using namespace unitdetour;
    if (BlockingDoor == nullptr) return;
    FVEC3 here;
    GetPosition(&here);
    const FVEC3 p = Raised(here, kDoorLift);
    const FVEC3 path = HorizontalUnit(p, Destination);
    if (AvoidanceSide == 2) {
        AABBOX box;
        float radius = 0.0f;
        if (!Bounds(BlockingDoor, &box, &radius)) {
            BlockingDoor = nullptr;
            return;
        }
        FVEC3 rotation, at;
        BlockingDoor->GetRotation(&rotation);
        BlockingDoor->GetPosition(&at);
        // A quarter turn from the door's standing yaw, two leaf widths and a step out; of the two
        // quarter turns the one toward the goal (the door records no swing side of its own).
        const float reach = 2.0f * box.halfExtents.x + kDoorClearance;
        FVEC3 point = at;
        float best = FLT_MAX;
        for (float turn : {-90.0f, 90.0f}) {
            FVEC3 direction;
            AnglesToDirection(FVEC3{0.0f, rotation.y + turn, 0.0f}, direction);
            const FVEC3 candidate = Vec3Add(at, Vec3Scale(direction, reach));
            const float d = Vec3LengthSq(Vec3Sub(candidate, SavedDestination));
            if (d < best) best = d, point = candidate;
        }
        const FVEC3 target{point.x, here.y, point.z};
        SetDestination(&target);
        AvoidanceSide = 0;
        DetourDirection = HorizontalUnit(p, target);
        MovementObserve(this, "detour", "door");
        return;
    }
    if (Vec3LengthSq(path) == 0.0f || Vec3LengthSq(DetourDirection) == 0.0f || Vec3Dot(path, DetourDirection) < kPassedDot) {
        BlockingDoor = nullptr;
        AvoidanceSide = 2;
        SetDestination(&SavedDestination);
    }
}

// ---- Vehicles ----

void CHLOUnit::FindBlockingVehicle()
{
    using namespace unitdetour;
    if (ObstacleVehicle != nullptr || g_pHLOManager == nullptr) return;
    FVEC3 here;
    GetPosition(&here);
    const FVEC3 p = Raised(here, kVehicleLift);
    const FVEC3 d = Raised(AvoidanceSide != 2 ? SavedDestination : Destination, kVehicleLift);
    const float reach = MoveMode == kRunMode ? 2.0f : 1.5f;
    float best = FLT_MAX;
    CHLO* found = nullptr;
    for (int player = 0; player < kHLOPlayers; ++player) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(player, HLOT_VEHICLE); hlo != nullptr; hlo = hlo->Next) {
            const auto* vehicle = static_cast<const CHLOVehicle*>(hlo);
            if (hlo == this || vehicle->GetSpeed() != 0.0f || vehicle->GetPropulsion() == PROP_DRIVABLEPLANE) continue;
            if (CrossesNearer(hlo, p, d, reach, &best)) found = hlo;
        }
    }
    ObstacleVehicle = found;
}

void CHLOUnit::DetourAroundVehicle()
{
    using namespace unitdetour;
    if (ObstacleVehicle == nullptr) return;
    FVEC3 here;
    GetPosition(&here);
    const FVEC3 p = Raised(here, kVehicleLift);
    if (MoveInfo.IsReversed()) {
        // A unit backing away gives the move up rather than turn its back on the vehicle.
        MoveEnded = 1;
        MoveInfo.ClearRoute();
        ClearObstacleState();
        if (Action != STUCK_WHILST_ROUTING && Action != TURN_ON_SPOT_TO_FACE_TARGET) EnterAIState(TURN_ON_SPOT_TO_FACE_TARGET);
        RequestAction(kRuleStandSoldier);
        return;
    }
    AABBOX box;
    float radius = 0.0f;
    if (!Bounds(ObstacleVehicle, &box, &radius)) {
        ClearObstacleState();
        return;
    }
    const YawFrame frame = FrameOf(ObstacleVehicle, 0.0f, false);
    const float speed = static_cast<const CHLOVehicle*>(ObstacleVehicle)->GetSpeed();
    bool started = false;
    if (AvoidanceSide == 2) {
        SavedDestination = Destination;
        FVEC3 lp = frame.ToLocal(p);
        const FVEC3 ld = frame.ToLocal(Raised(SavedDestination, kVehicleLift));
        if (InsideXZ(box, lp, 0.0f)) {
            // Out of the box first, along the way from its centre (its +x axis from the very centre).
            FVEC3 away = HorizontalUnit(box.centre, lp);
            if (Vec3LengthSq(away) == 0.0f) away = FVEC3{1.0f, 0.0f, 0.0f};
            for (int step = 0; step < kInsidePushSteps && InsideXZ(box, lp, 0.0f); ++step) lp = Vec3Add(lp, Vec3Scale(away, kInsidePush));
        }
        // The side faces through which the line from the unit enters and leaves the box.
        const FVEC3 dir{ld.x - lp.x, 0.0f, ld.z - lp.z};
        int entry = -1, exit = -1;
        float entryT = FLT_MAX, exitT = FLT_MAX;
        for (int face = 0; face < 4; ++face) {
            const bool alongZ = face < 2;
            const float plane = face == 0 ? box.min.z : face == 1 ? box.max.z : face == 2 ? box.min.x : box.max.x;
            const float inward = face == 0 || face == 2 ? 1.0f : -1.0f;
            const float along = alongZ ? dir.z : dir.x;
            if (along == 0.0f) continue;
            const float t = (plane - (alongZ ? lp.z : lp.x)) / along;
            if (t < 0.0f) continue;
            const FVEC3 hit{lp.x + dir.x * t, lp.y, lp.z + dir.z * t};
            if (!InsideXZ(box, hit, kFaceTolerance)) continue;
            if (inward * along > 0.0f) {
                if (t < entryT) entryT = t, entry = face;
            } else if (t < exitT) {
                exitT = t, exit = face;
            }
        }
        if (entry < 0 || exit < 0) {
            // The line passes beside the vehicle: back to the route's steering point.
            const FVEC3 steer = MoveInfo.GetWaypoint() != nullptr ? *MoveInfo.GetWaypoint() : SavedDestination;
            SetDestination(&steer);
            ObstacleVehicle = nullptr;
            return;
        }
        if (InsideXZ(box, ld, 0.0f)) {
            SetDestination(&here);
            ObstacleVehicle = nullptr;
            DestinationInVehicle = 1;
            return;
        }
        if (speed > 0.0f) {
            if (entry == 2) AvoidanceSide = 1, CurrentFace = 2, TargetFace = 3;
            else if (entry == 3) AvoidanceSide = 0, CurrentFace = 3, TargetFace = 2;
        } else if (speed < 0.0f) {
            if (entry == 2) AvoidanceSide = 0, CurrentFace = 2, TargetFace = 3;
            else if (entry == 3) AvoidanceSide = 1, CurrentFace = 3, TargetFace = 2;
        } else {
            float length[2] = {0.0f, 0.0f};
            for (int way = 0; way < 2; ++way) {
                FVEC3 from = p;
                int face = entry;
                for (int steps = 0; face != exit && steps < 4; ++steps) {
                    const int next = DetourNextFace(way, face);
                    FVEC3 corner = frame.ToWorld(CornerPoint(box, face, next));
                    if (g_pQuadTree != nullptr && g_pQuadTree->IsWalkableFast(corner) == 0) {
                        length[way] = FLT_MAX;
                        break;
                    }
                    length[way] += Vec3LengthSq(Vec3Sub(corner, from));
                    from = corner;
                    face = next;
                }
            }
            if (length[0] < length[1]) {
                AvoidanceSide = 0;
            } else if (length[1] < FLT_MAX) {
                AvoidanceSide = 1;
            } else {
                MoveEnded = 1;
                MoveInfo.ClearRoute();
                SetDestination(&here);
                ClearObstacleState();
                if (Action != STUCK_WHILST_ROUTING && Action != HOLD_POSITION) EnterAIState(HOLD_POSITION);
                MovementObserve(this, "detour", "vehicle blocked both ways");
                return;
            }
            CurrentFace = entry;
            TargetFace = exit;
        }
        if (AvoidanceSide == 2) return;
        started = true;
        MovementObserve(this, "detour", AvoidanceSide == 0 ? "vehicle way 0" : "vehicle way 1");
    }
    const FVEC3 path = HorizontalUnit(p, Destination);
    if (!started && Vec3LengthSq(path) != 0.0f && Vec3LengthSq(DetourDirection) != 0.0f &&
        Vec3Dot(path, DetourDirection) >= kPassedDot)
        return;
    if (CurrentFace == TargetFace) {
        SetDestination(&SavedDestination);
        AvoidanceSide = 2;
        ObstacleVehicle = nullptr;
        return;
    }
    const int next = DetourNextFace(AvoidanceSide, CurrentFace);
    FVEC3 corner = frame.ToWorld(CornerPoint(box, CurrentFace, next));
    corner.y = here.y;
    SetDestination(&corner);
    CurrentFace = next;
    DetourDirection = HorizontalUnit(p, corner);
}
