// The soldier in a vehicle: taking a seat (at once, or at the end of a boarding animation), the
// seat state of its role, and leaving (at once, through a leaving animation, or jumping down from
// a lorry's back).
#include <algorithm>
#include <cmath>

#include "Core/DebugMessage.h"
#include "Core/EventLog.h"
#include "ai/brain/BikeBehaviours.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "Core/Clock.h"
#include "objects/HLOGrunt.h"
#include "media/anim/AnimInstance.h"
#include "objects/HLOVehicle.h"
#include "player/LevelEvents.h"
#include "world/EnvInstance.h"

namespace gruntvehicle {

constexpr int kEventBoarded = 28;
constexpr int kEventLeft = 29;
constexpr uint32_t kBoardingFlag = 0x800000;
constexpr uint32_t kBikeReversedFlag = 0x400000;
constexpr uint32_t kBikeSitBackFlag = 0x100000;
// The least weight (the bike body's mass) at which the rider sits back on it.
constexpr float kSitBackWeight = 501.0f;
constexpr int32_t kStateBikeLean = 101;
constexpr int32_t kStateBikeUpright = 102;
constexpr int32_t kStateBikeIdle = 103;
constexpr int32_t kStateBikeBackUp = 105;
constexpr int32_t kStateBikeLeanDucked = 162;
constexpr int32_t kStateBikeIdleOther = 252;

// Boarding and leaving rules by the vehicle's kind index (car, lorry, half-track, drivable plane,
// field car); -1 where the kind has none.
// The boarding and leaving rules by the vehicle's kind index (car, lorry, half-track, plane,
// field car): numbers of the movement rule file that no other request uses.
constexpr int32_t kBoardingRules[] = {174, 175, 211, 180, 181};
constexpr int32_t kLeavingRules[] = {183, 191, 212, 192, 197};

constexpr int32_t kRuleVaultOut = 106;
// The half-track's place in the boarding and leaving tables.
constexpr int32_t kHalfTrackKindIndex = 2;
constexpr int32_t kStateVaultOut = 117;
// A plane's door closes once less than a third of the backwards animation is left.
constexpr float kPlaneDoorClosesBelow = 0.33f;

CDrivablePlaneDynObject* PlaneBody(CHLOVehicle* v)
{
    if (v == nullptr || v->GetPropulsion() != PROP_DRIVABLEPLANE || v->Dynamics == nullptr || v->DynamicsActive == 0)
        return nullptr;
    return static_cast<CDrivablePlaneDynObject*>(v->Dynamics);
}

int32_t PlaneDoorCount(CHLOVehicle* v)
{
    const CDrivablePlaneDynObject* plane = PlaneBody(v);
    return plane != nullptr ? plane->PartCount() : 0;
}

// The plane's door nearest the soldier opens for him (255: none).
uint8_t NearestPlaneDoor(CHLOVehicle* v, const CHLO* soldier)
{
    CDrivablePlaneDynObject* plane = PlaneBody(v);
    if (plane == nullptr) return 255;
    FVEC3 at;
    soldier->GetPosition(&at);
    return plane->OpenNearestPart(at.x, at.y, at.z);
}

void ClosePlaneDoor(CHLOVehicle* v, uint8_t door)
{
    if (CDrivablePlaneDynObject* plane = PlaneBody(v)) plane->ClosePart(door);
}

int32_t KindRule(const int32_t* table, const CHLOVehicle* v)
{
    const int32_t kind = v != nullptr ? v->SettingA : -1;
    return kind >= 0 && kind < 5 ? table[kind] : -1;
}

// The state a leaving animation plays in, for the event log.
void LogLeavingState(const CHLOGrunt& soldier)
{
    EventLogLine("grunt", "%d leaving vehicle %d state %d", static_cast<int>(soldier.ID),
                 soldier.Vehicle != nullptr ? static_cast<int>(soldier.Vehicle->ID) : -1,
                 static_cast<int>(soldier.MovementState));
}

}  // namespace gruntvehicle

using namespace gruntvehicle;

void CHLOGrunt::SetCrewState(int32_t role, int32_t seat)
{
    if (Vehicle == nullptr) return;
    const int32_t kind = Vehicle->Propulsion;
    int32_t rule = 66;
    if (role == kCrewRoleGunner) rule = (kind == PROP_TRACKS || kind == PROP_HALFTRACKS) && seat == 1 ? 63 : 62;
    else if (role == kCrewRoleDriver) rule = kind == PROP_DRIVABLEPLANE ? 203 : 64;
    LastVehicleRule = rule;
    RequestAction(rule);
}

int CHLOGrunt::EnterVehicle(int32_t seat, CHLOVehicle* vehicle, int32_t role)
{
    if (vehicle == nullptr || Life <= 0.0f) return 0;
    if (vehicle->TakeSeat(this, role, seat) == 0) return 0;
    int32_t rule = 61;
    if (vehicle->Propulsion == PROP_BIKE) rule = 92;
    else if (vehicle->Propulsion == PROP_TROLLY) rule = 171;
    LastVehicleRule = rule;
    if (RequestAction(rule) == 0) {
        // A refused rule leaves the soldier where it stood.
        vehicle->SeatCrewMember(this, kCrewRoleNotAboard, 0, 0);
        vehicle->SeatedUnits[seat] = nullptr;
        vehicle->Crew[seat] = nullptr;
        Vehicle = nullptr;
        vehicle->UpdateForceTarget();
        return 0;
    }
    NoteVehicleBoarded(this, vehicle);
    if (vehicle->Propulsion == PROP_BIKE) {
        GruntFlags = (GruntFlags | 0x200000) & ~0x100000u;
        if (vehicle->Dynamics != nullptr) {
            // Mounted, the bike stands on its wheels and is no longer down: the rider can ride off
            // at once, though a resting bike reports no wheel contact.
            auto* bike = static_cast<CBikeDynObject*>(vehicle->Dynamics);
            bike->SetFlags((bike->GetFlags() | CBikeDynObject::kFlagWheelTouched) & ~CBikeDynObject::kFlagCrashed);
            bike->SetRidden(1);
        }
    }
    Vehicle = vehicle;
    vehicle->UpdateForceTarget();
    SetCrewState(role, seat);
    if (vehicle->Propulsion != PROP_BIKE && Instance != nullptr) Instance->flags &= ~0x2u;
    FollowTarget = nullptr;
    // Seated, his hands are on the wheel or the gun: the held item is put away until he is out.
    PutAwayHeldItem();
    GruntFlags &= ~kBoardingFlag;
    BoardingVehicle = nullptr;
    UpdateStruckByVehicles();
    TellLevel(kEventBoarded, {ID, vehicle->ID});
    return 1;
}

void CHLOGrunt::TakeSeatState(int32_t role, int32_t seat)
{
    if (Vehicle == nullptr || Vehicle->Propulsion == PROP_BIKE) return;
    const int32_t rule = Vehicle->Propulsion == PROP_TROLLY ? 171 : 61;
    LastVehicleRule = rule;
    if (RequestAction(rule) == 0) return;
    SetCrewState(role, seat);
    PutAwayHeldItem();
}

int CHLOGrunt::BoardVehicle(int32_t seat, CHLOVehicle* vehicle, int32_t role)
{
    if (vehicle == nullptr) return 0;
    const int32_t rule = KindRule(kBoardingRules, vehicle);
    const int32_t kind = vehicle->Propulsion;
    const bool doorKind = kind == PROP_WHEELS || kind == PROP_TRUCK || kind == PROP_DRIVABLEPLANE;
    const bool animated = rule >= 0 && ((doorKind && vehicle->DoorCount() > 0) || kind == PROP_HALFTRACKS);
    if (!animated) return EnterVehicle(seat, vehicle, role);
    // The boarding animation: the soldier is seated without sound and takes its seat when the
    // animation ends.
    if (vehicle->TakeSeat(this, role, seat) == 0) return 0;
    Vehicle = nullptr;
    BoardingVehicle = vehicle;
    BoardingRole = role;
    BoardingSeat = seat;
    LastVehicleRule = rule;
    if (RequestAction(rule) == 0) {
        // Without the animation's state the soldier boards at once.
        vehicle->SeatCrewMember(this, kCrewRoleNotAboard, 0, 0);
        vehicle->SeatedUnits[seat] = nullptr;
        vehicle->Crew[seat] = nullptr;
        BoardingVehicle = nullptr;
        return EnterVehicle(seat, vehicle, role);
    }
    // A car or lorry chooses the door nearest the seat now and opens it part way into the
    // animation; other kinds open theirs at once.
    BoardingDoorOpened = 0;
    if (kind == PROP_WHEELS || kind == PROP_TRUCK) {
        const int32_t door = vehicle->DoorNearestSeat(seat);
        BoardingDoor = static_cast<uint8_t>(door < 0 ? 255 : door);
    } else {
        const int32_t door = vehicle->OpenDoorNearestSeat(seat);
        BoardingDoor = static_cast<uint8_t>(door < 0 ? 255 : door);
        BoardingDoorOpened = 1;
    }
    // The vehicle he climbs into must not strike him.
    UpdateStruckByVehicles();
    GruntFlags |= kBoardingFlag;
    return 1;
}

int CHLOGrunt::CompleteBoarding()
{
    CHLOVehicle* vehicle = BoardingVehicle;
    if (vehicle == nullptr) return 0;
    const int32_t seat = BoardingSeat;
    if (vehicle->GetCrew(seat) == this) {
        vehicle->SeatedUnits[seat] = nullptr;
        vehicle->Crew[seat] = nullptr;
    }
    return EnterVehicle(seat, vehicle, BoardingRole);
}

int CHLOGrunt::LeaveVehicle()
{
    using namespace gruntvehicle;
    if (Vehicle == nullptr) return 0;
    const int32_t rule = KindRule(kLeavingRules, Vehicle);
    const int32_t kind = Vehicle->Propulsion;
    int32_t seat = 0;
    const int32_t role = Vehicle->GetCrewRole(this, &seat);
    if (rule >= 0) {
        // Out through the door: the boarding played backwards.
        const bool door = (kind == PROP_WHEELS || kind == PROP_TRUCK) && Vehicle->DoorCount() > 0;
        const bool plane = kind == PROP_DRIVABLEPLANE && PlaneDoorCount(Vehicle) > 0;
        if ((door || plane) && StartLeaving(rule)) {
            if (plane) BoardingDoor = NearestPlaneDoor(Vehicle, this);
            return 1;
        }
        if (kind == PROP_HALFTRACKS) {
            // A passenger vaults over the side; a gunner first points his gun ahead.
            if (role != kCrewRoleDriver && role != kCrewRoleGunner && RequestAction(kRuleVaultOut) != 0) {
                LastVehicleRule = kRuleVaultOut;
                GruntFlags |= kBoardingFlag;
                LogLeavingState(*this);
                return 1;
            }
            // The rest get out by the half-track's own animation; a half-track that names another
            // kind's animations (a level's borrowed car kind) lets them out at once.
            if (role == kCrewRoleGunner) Vehicle->SetWeaponAim(Vehicle->SeatToWeaponIndex(seat), FVEC3{}, nullptr, 10000.0f);
            if (Vehicle->SettingA == kHalfTrackKindIndex && StartLeaving(rule)) return 1;
        }
    }
    ExitVehicle();
    return Vehicle == nullptr ? 1 : 0;
}

// The kind's leaving animation starts at its end and plays back to its start (the crew step).
bool CHLOGrunt::StartLeaving(int32_t rule)
{
    LastVehicleRule = rule;
    if (RequestAction(rule) == 0) return false;
    BlendTimer = 1.0f;
    GruntFlags |= gruntvehicle::kBoardingFlag;
    LogLeavingState(*this);
    return true;
}

// The leaving animations of the crew step: the boarding played backwards (closing a car's door
// near its end, a plane's before it), and the vault out of a half-track's back; at the end the
// soldier is out.
void CHLOGrunt::UpdateLeaving()
{
    using namespace gruntvehicle;
    CAnimInstance* anim = GetAnimInstance();
    const int32_t s = MovementState;
    if (s == kStateVaultOut) {
        if (anim != nullptr && anim->IsLayerPlaying(0) != 0) return;
        FinishLeaving();
        return;
    }
    const float frames = anim != nullptr ? anim->GetLayerFrameCount(0) : 0.0f;
    const float rate = anim != nullptr ? anim->GetLayerAnimRate(0) : 0.0f;
    if (frames > 1.0f && rate > 0.0f) BlendTimer -= GameFrameTime() * rate / (frames - 1.0f);
    else BlendTimer = 0.0f;
    if (BlendTimer < 0.0f) BlendTimer = 0.0f;
    const float frame = frames > 1.0f ? BlendTimer * (frames - 1.0f) : 0.0f;
    if (anim != nullptr) anim->SetLayerFrame(0, frame);
    CHLOVehicle* vehicle = Vehicle;
    const int32_t kind = vehicle != nullptr ? vehicle->GetPropulsion() : -1;
    if (kind == PROP_DRIVABLEPLANE && BoardingDoor != 255 && BlendTimer < kPlaneDoorClosesBelow) {
        ClosePlaneDoor(vehicle, BoardingDoor);
        BoardingDoor = 255;
    }
    // A car's door shuts behind the soldier: closed before he is out, it would stand in his way
    // out of that side.
    if (BlendTimer > 0.0f) return;
    const uint8_t door = BoardingDoor;
    FinishLeaving();
    if ((kind == PROP_WHEELS || kind == PROP_TRUCK) && door != 255 && vehicle != nullptr) vehicle->CloseDoor(door);
    BoardingDoor = 255;
}

void CHLOGrunt::FinishLeaving()
{
    using namespace gruntvehicle;
    GruntFlags2 |= GRUNTF2_HARDCUT;
    BlendTimer = 0.0f;
    if (CAnimInstance* anim = GetAnimInstance()) anim->SetLayerFrame(0, 0.0f);
    ExitVehicle();
    StartMovementStateAnim(MovementState, 0);
    GruntFlags &= ~kBoardingFlag;
}

void CHLOGrunt::ExitVehicle()
{
    CHLOVehicle* vehicle = Vehicle != nullptr ? Vehicle : BoardingVehicle;
    if (vehicle == nullptr) return;
    int32_t seat = 0;
    const int32_t role = vehicle->GetCrewRole(this, &seat);
    if (role == kCrewRoleNotAboard) {
        Vehicle = nullptr;
        BoardingVehicle = nullptr;
        return;
    }
    const int32_t kind = vehicle->Propulsion;
    // The front-seat count is the statistic's second extra integer.
    const int32_t front = vehicle->SettingB;
    int32_t side = 0;
    if (seat > 0 || CHLOVehicle::IsUnmannedKind(kind)) side = seat <= front ? 1 : 2;
    // A player's soldier at a fixed gun first turns the gun ahead and stays seated meanwhile; the
    // process lets it go once the gun points ahead.
    if ((kind == PROP_NONE || kind == PROP_AAGUN) && Life > 0.0f && IsLocallyControlled() != 0 &&
        (GruntFlags2 & GRUNTF2_LEAVEVEHICLE) == 0) {
        vehicle->SetWeaponAim(vehicle->SeatToWeaponIndex(seat), FVEC3{}, nullptr, 10000.0f);
        GruntFlags2 |= GRUNTF2_LEAVEVEHICLE;
        return;
    }
    if (vehicle->Disembark(this) == 0) return;
    int32_t rule = 71;
    if (kind == PROP_BIKE && side == 0) {
        rule = 93;
        GruntFlags &= ~0x200000u;
    } else if (kind == PROP_TRUCK && side == 2) {
        // The back of a lorry: jumping down while it is whole, climbing out of a wreck.
        rule = vehicle->Life <= 0.0f || IsLocallyControlled() != 0 ? 71 : 190;
    }
    LastVehicleRule = rule;
    if (RequestAction(rule) == 0 && Life > 0.0f) {
        // Refused: back into the seat.
        vehicle->TakeSeat(this, role, seat);
        Vehicle = vehicle;
        return;
    }
    GruntFlags2 &= ~GRUNTF2_LEAVEVEHICLE;
    GruntFlags &= ~kBoardingFlag;
    vehicle->UpdateForceTarget();
    // Out on his feet he runs (a trolley's rider kneels), the mode he had kept for later.
    const int32_t outMode = kind == PROP_TROLLY ? MOVE_KNEEL : MOVE_RUN;
    if (MoveMode != MOVE_RUN || kind == PROP_TROLLY) SetMovementMode(outMode, 0);
    TellLevel(kEventLeft, {ID, vehicle->ID});
    Vehicle = nullptr;
    BoardingVehicle = nullptr;
    if (Instance != nullptr) {
        Instance->flags |= 0x2u;
        Instance->Enable();
        if (HeldProp == nullptr) Instance->flags |= 0x8u;
    }
    // The item put away on boarding is in his hand again.
    SelectItem(CurrentItem, 0);
    UpdateProbeShape();
    UpdateStruckByVehicles();
    // Whatever walk he had before he got in is over: he stands where he got out.
    MoveInfo.ResetProgress();
    DestinationKind = 0;
    RouteSearch.Reset();
    if (Action != HOLD_POSITION) {
        if (Action != STUCK_WHILST_ROUTING) FacePending = 0;
        Action = HOLD_POSITION;
        ActionTime = GameMilliseconds();
    }
    EventLogLine("grunt", "%d out of vehicle %d state %d mode %d item %d action %d", static_cast<int>(ID),
                 static_cast<int>(vehicle->ID), static_cast<int>(MovementState), static_cast<int>(MoveMode),
                 CurrentItem != nullptr ? static_cast<int>(CurrentItem->ID) : -1, static_cast<int>(Action));
}

// The rider follows his motorbike: idle while it stands, upright while it runs straight, leaning
// into its steering (ducked when the bike rides low), backing up while it rolls backwards. The
// leaning states show the lean through their animation's frame.
bool CHLOGrunt::BikeLetsRiderSitBack(bool braking, bool onItsSide, float weight)
{
    return !braking && !onItsSide && weight >= gruntvehicle::kSitBackWeight;
}

bool CHLOGrunt::BikeLetsRiderSitBack(const CBikeDynObject& bike)
{
    // The bike's braking and its lying on its side, as the rider's states name them (the bike's
    // own flag word keeps other things in those bits: a wheel's contact and the settled body).
    const bool braking = bike.GetBrake() > 0.0f;
    const bool onItsSide = (bike.GetFlags() & (CBikeDynObject::kFlagCrashed | CBikeDynObject::kFlagThrown)) != 0;
    const float weight = bike.GetBody() != nullptr ? plat::PhysBodyGetMass(bike.GetBody()) : 0.0f;
    return BikeLetsRiderSitBack(braking, onItsSide, weight);
}

void CHLOGrunt::UpdateBikeRider()
{
    using namespace gruntvehicle;
    if (Vehicle == nullptr || Vehicle->Dynamics == nullptr || Vehicle->GetPropulsion() != PROP_BIKE) return;
    const auto* bike = static_cast<const CBikeDynObject*>(Vehicle->Dynamics);
    CAnimInstance* anim = GetAnimInstance();
    const float frames = anim != nullptr ? anim->GetLayerFrameCount(0) : 0.0f;
    // Sitting back on a heavy bike that is neither braking nor on its side, while it is not
    // rolling backwards. A rider who sits back gets up again as soon as the bike brakes or falls
    // (were the bit kept until then unexamined, he would sit back for good).
    if (bike->IsReversing() == 0 && BikeLetsRiderSitBack(*bike)) {
        if ((GruntFlags & kBikeSitBackFlag) == 0) {
            GruntFlags |= kBikeSitBackFlag;
            if (MovementState != kStateBikeUpright) SetMovementState(kStateBikeUpright);
            RiderLean = 1.0f;
        }
        if (anim != nullptr && frames > 1.0f) anim->SetLayerFrame(0, (frames - 1.0f) * RiderLean);
        return;
    }
    GruntFlags &= ~kBikeSitBackFlag;
    if (MovementState == kStateBikeIdle || MovementState == kStateBikeIdleOther) {
        RiderLean = 0.5f;
        GruntFlags &= ~kBikeReversedFlag;
        return;
    }
    if (bike->IsReversing() != 0) {
        if (MovementState != kStateBikeBackUp) SetMovementState(kStateBikeBackUp);
        RiderLean = 0.5f + std::clamp(bike->GetSteerCurrent(), -0.5f, 0.5f);
        GruntFlags |= kBikeReversedFlag;
        return;
    }
    GruntFlags &= ~kBikeReversedFlag;
    const float target = 0.5f + std::clamp(bike->GetSteerCurrent(), -0.5f, 0.5f);
    if (std::fabs(target - 0.5f) < 0.01f) {
        // Straightening up: the lean comes back to the middle a little every step.
        if (MovementState != kStateBikeUpright) SetMovementState(kStateBikeUpright);
        RiderLean += std::clamp(0.5f - RiderLean, -0.05f, 0.05f);
    } else {
        const bool ducked = (bike->GetFlags() & CBikeDynObject::kFlagLowProfile) != 0;
        const int32_t state = ducked ? kStateBikeLeanDucked : kStateBikeLean;
        if (MovementState != state) SetMovementState(state);
        RiderLean = target;
    }
    if (anim != nullptr && frames > 1.0f) anim->SetLayerFrame(0, (frames - 1.0f) * RiderLean);
}

// A kick from the motorbike: while the kick's animation runs the bike's steering is held and its
// kick probe reaches out to one side, then the other, and stops before the animation ends.
void CHLOGrunt::UpdateBikeKick()
{
    constexpr float kKickEnds = 0.75f;
    constexpr float kKickSwaps = 0.5f;
    if (Vehicle == nullptr || Vehicle->Dynamics == nullptr || Vehicle->GetPropulsion() != PROP_BIKE) return;
    auto* bike = static_cast<CBikeDynObject*>(Vehicle->Dynamics);
    bike->SetFlags(bike->GetFlags() | CBikeDynObject::kFlagSteeringLocked);
    const CAnimInstance* anim = GetAnimInstance();
    const float frames = anim != nullptr ? anim->GetLayerFrameCount(0) : 0.0f;
    const float run = frames > 1.0f ? std::clamp(anim->GetLayerFrame(0) / (frames - 1.0f), 0.0f, 1.0f) : 0.0f;
    bike->kickSide = run > kKickEnds ? 0 : run > kKickSwaps ? 2 : 1;
}

// The kick over: the steering is free again and the probe stops, so a kick reaches out only while
// it is played.
void CHLOGrunt::EndBikeKick()
{
    if (Vehicle == nullptr || Vehicle->Dynamics == nullptr || Vehicle->GetPropulsion() != PROP_BIKE) return;
    auto* bike = static_cast<CBikeDynObject*>(Vehicle->Dynamics);
    bike->SetFlags(bike->GetFlags() & ~CBikeDynObject::kFlagSteeringLocked);
    bike->kickSide = 0;
}

// On foot in a boarding animation: a car's or lorry's door opens once the animation's frame
// passes 10.
void CHLOGrunt::OpenBoardingDoor()
{
    constexpr float kDoorFrame = 10.0f;
    CHLOVehicle* vehicle = BoardingVehicle;
    if (vehicle == nullptr || BoardingDoorOpened != 0) return;
    if (MovementState != 107 && MovementState != 163 && MovementState != 205 && MovementState != 343) return;
    const int32_t kind = vehicle->GetPropulsion();
    if (kind != PROP_WHEELS && kind != PROP_TRUCK) return;
    const CAnimInstance* anim = GetAnimInstance();
    if (anim == nullptr || anim->GetLayerFrame(0) <= kDoorFrame) return;
    vehicle->OpenDoor(BoardingDoor == 255 ? -1 : BoardingDoor);
    BoardingDoorOpened = 1;
}
