// The driving controls of a vehicle whose physics object runs: the player's sticks per kind, the
// convoy keeping that sets an AI vehicle's throttle, and the AI steering towards the current
// destination per kind. Each turns into the demands of the kind's physics object.
#include <algorithm>
#include <cmath>

#include "Core/Clock.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/HalfTrackDynObject.h"
#include "dynamics/HeliDynObject.h"
#include "dynamics/PlaneDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "player/LocalPlayer.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/Zone.h"

namespace hlovehicledriving {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707963f;
// Throttle lost per second after the stick is let go: from full to nothing takes 2.5 seconds at
// this rate and half a second at the trolley's.
constexpr float kReleaseRate = 0.4f;
constexpr float kTrolleyReleaseRate = 2.0f;
constexpr float kTankStopAngle = 0.0523599f;   // 3 degrees
constexpr float kTankTurnAngle = 1.39626f;     // 80 degrees
constexpr float kTankSlowAngle = 0.174533f;    // 10 degrees
// One divided by the 70 degrees, in radians, between the slow and the turn angle. SteerTank's
// forward drive thus fades from full at 10 degrees to nothing at 80, where it goes over to turning
// on the spot.
constexpr float kTankSlowRate = 0.818511f;
constexpr float kLandingClearance = 20.0f;
// A helicopter setting down on its pad: within 10 across and 5 up or down it is down; it moves
// forward only while facing the pad within 20 degrees.
constexpr float kSettledRange = 10.0f;
constexpr float kSettledHeight = 5.0f;
constexpr float kSettleFacing = 0.349066f;

float Clamp1(float v) { return std::clamp(v, -1.0f, 1.0f); }

// A stick value, 0 when it is not finite.
float Stick(float v) { return std::isfinite(v) ? Clamp1(v) : 0.0f; }

}  // namespace hlovehicledriving

// ---- Player driving ----

float CHLOVehicle::PlayerThrottle(const CLocalPlayer& player, float rate) const
{
    // The stick forward is negative; the engine's damage scales the demand.
    const float t = ScaleByEngineDamage(PROP_WHEELS, DamageLevels[0], -hlovehicledriving::Stick(player.forward));
    // Letting go lowers the throttle gradually; reversing is at once.
    const float floor = Throttle - rate * GameFrameTime();
    // With the throttle at 0.8, a rate of 0.4 and a frame of 0.05 seconds, the floor is 0.78, so a
    // released stick gives 0.78 and not 0. A demand of 0.9 or of -0.5 passes unchanged. Once the
    // throttle is 0 or less, the floor no longer holds anything up.
    return t >= 0.0f && t < floor ? floor : t;
}

void CHLOVehicle::UpdatePlayerDriving()
{
    const CLocalPlayer* player = GetDriverPlayer();
    // Without a driver under local control there is no input.
    if (player == nullptr || Dynamics == nullptr || GetActiveDriver() == nullptr) {
        // Sent on every update without input, so the last demand of a driver who has left does not
        // go on driving the vehicle.
        if (Dynamics != nullptr) SetDriveDemand(0.0f, 1.0f);
        return;
    }
    if ((UnitStateFlags & UNITF_ENGINEENABLED) == 0) {
        SetDriveDemand(0.0f, 1.0f);
        return;
    }
    // Kinds not listed here, the helicopters and the AI plane among them, get no demands from the
    // player's sticks.
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK: DrivePlayerWheeled(*player); break;
    case PROP_TRACKS: DrivePlayerTracked(*player); break;
    case PROP_HALFTRACKS: DrivePlayerHalfTrack(*player); break;
    case PROP_BIKE: DrivePlayerBike(*player); break;
    case PROP_TRAIN: DrivePlayerTrainKind(*player, hlovehicledriving::kReleaseRate); break;
    case PROP_TROLLY: DrivePlayerTrainKind(*player, hlovehicledriving::kTrolleyReleaseRate); break;
    case PROP_DRIVABLEPLANE: DrivePlayerDrivablePlane(*player); break;
    default: break;
    }
}

void CHLOVehicle::DrivePlayerWheeled(const CLocalPlayer& player)
{
    using namespace hlovehicledriving;
    auto* car = static_cast<CWheeledDynObject*>(Dynamics);
    // Marks the vehicle as driven by the player; SteerTowards sets the same mark back to 0 when
    // the AI steers.
    car->SetRidden(1);
    // A quarter of the stick's travel already gives full steering.
    car->SetSteering(Clamp1(4.0f * Stick(player.turn)));
    float t = PlayerThrottle(player, kReleaseRate);
    // Throttle still holds the value of the last update here, because SetThrottle comes after. The
    // gear table's reverse factor therefore applies once the vehicle is rolling backwards under a
    // reverse throttle, not at the first pull on the stick.
    if (AverageSpeed < 0.0f && Throttle < 0.0f) t *= GetVehicleGearTable(Propulsion)->reverseFactor;
    car->SetThrottle(t);
    SetThrottle(t, 1);
}

void CHLOVehicle::TankStickMix(float x, float y, int32_t damageLevel, float* first, float* second)
{
    *first = hlovehicledriving::Clamp1(ScaleByEngineDamage(PROP_TRACKS, damageLevel, x - y));
    *second = hlovehicledriving::Clamp1(ScaleByEngineDamage(PROP_TRACKS, damageLevel, -y - x));
}

void CHLOVehicle::DrivePlayerTracked(const CLocalPlayer& player)
{
    using namespace hlovehicledriving;
    auto* tank = static_cast<CTankDynObject*>(Dynamics);
    tank->SetRidden(1);
    float first = 0.0f, second = 0.0f;
    // Stick forward is negative, so forward alone gives both tracks 1 before engine damage. Full
    // turn alone gives 1 and -1, which spins the tank on the spot. Half turn with full forward
    // gives 1.5, clamped to 1, and 0.5.
    TankStickMix(Stick(player.turn), Stick(player.forward), DamageLevels[0], &first, &second);
    tank->SetTrackDemand(first, second);
    // Throttle takes the stronger track without its sign, so reversing and turning on the spot
    // count as throttle too.
    SetThrottle(std::fabs(first) > std::fabs(second) ? std::fabs(first) : std::fabs(second), 1);
}

void CHLOVehicle::DrivePlayerHalfTrack(const CLocalPlayer& player)
{
    using namespace hlovehicledriving;
    auto* half = static_cast<CHalfTrackDynObject*>(Dynamics);
    half->SetRidden(1);
    half->SetSteering(Clamp1(4.0f * Stick(player.turn)));
    const float t = PlayerThrottle(player, kReleaseRate);
    half->SetDriveDemand(t);
    SetThrottle(t, 1);
}

void CHLOVehicle::DrivePlayerDrivablePlane(const CLocalPlayer& player)
{
    using namespace hlovehicledriving;
    auto* plane = static_cast<CDrivablePlaneDynObject*>(Dynamics);
    plane->SetRidden(1);
    // Driven like a car: this method sends steering and throttle, and no climb demand.
    plane->SetSteering(Clamp1(4.0f * Stick(player.turn)));
    const float t = PlayerThrottle(player, kReleaseRate);
    plane->SetThrottle(t);
    SetThrottle(t, 1);
}

void CHLOVehicle::DrivePlayerTrainKind(const CLocalPlayer& player, float releaseRate)
{
    using namespace hlovehicledriving;
    auto* train = static_cast<CTrainDynObject*>(Dynamics);
    train->SetRidden(1);
    // Only the throttle is passed on, as these kinds get no steering. The caller's release rate is
    // what sets the trolley apart from the train.
    const float t = PlayerThrottle(player, releaseRate);
    train->SetThrottle(t);
    SetThrottle(t, 1);
}

void CHLOVehicle::DrivePlayerBike(const CLocalPlayer& player)
{
    using namespace hlovehicledriving;
    auto* bike = static_cast<CBikeDynObject*>(Dynamics);
    bike->SetRidden(1);
    // A bike at rest sleeps and its wheels report no contact; it stands on them all the same.
    const bool grounded = (bike->GetFlags() & (CBikeDynObject::kFlagWheelTouched | CBikeDynObject::kFlagSettled)) != 0;
    // In the air the aim stick pitches the bike, and on the ground it has no say here.
    if (!grounded) bike->SetAirPitchRate(Clamp1(4.0f * Stick(player.aimPitch)));
    bike->SetSteering(Stick(player.turn), 0);
    // Off the ground the throttle is left as it was, so the bike lands with the demand it took off
    // with.
    if (!grounded) return;
    const float t = PlayerThrottle(player, kReleaseRate);
    bike->SetThrottle(t);
    SetThrottle(t, 1);
}

// ---- Convoy driving ----

void CHLOVehicle::UpdateConvoyDriving()
{
    const uint32_t now = GameMilliseconds();
    // A WaitUntil of 0 means no wait has been set.
    if (WaitUntil != 0 && WaitUntil > now) {
        SetThrottle(0.0f, 1);
    } else {
        float throttle = 1.0f;
        const FVEC3& final = MoveInfo.GetDestination();
        FVEC3 here;
        GetPosition(&here);
        const float dx = final.x - here.x, dy = final.y - here.y, dz = final.z - here.z;
        const bool headingForFinal = MoveInfo.IsOnLastPoint() != 0;
        // The limit is 2000 squared, which saves a square root. Within that distance of the last
        // route point the vehicle goes at half throttle, unless a bike attack is on.
        if (headingForFinal && BikeAttackActive == 0 && dx * dx + dy * dy + dz * dz < 4000000.0f) throttle = 0.5f;
        SetThrottle(throttle, 1);
    }
    switch (Propulsion) {
    case PROP_WHEELS:
    // The arguments are the distance taken off the measured gap, the throttle gained per call, the
    // factor used while closing up, and whether damping is applied. Tracked kinds gain speed more
    // slowly and close up at a quarter or a sixth of the throttle.
    case PROP_TRUCK: FollowAhead(400.0f, 0.1f, 1.0f, true); break;
    case PROP_TRACKS: FollowAhead(0.0f, 0.02f, 0.25f, false); break;
    case PROP_HALFTRACKS: FollowAhead(0.0f, 0.02f, 1.0f / 6.0f, false); break;
    case PROP_BIKE:
        if (Throttle == 0.0f) Throttle = 1e-14f;
        FollowAhead(400.0f, 0.1f, 1.0f, true);
        break;
    default: break;
    }
    CHLOUnit* driver = GetActiveDriver();
    if (driver != nullptr && driver->IsInState(1) == 0 && BikeAttackActive == 0) SlowForVehicleAhead();
}

void CHLOVehicle::FollowAhead(float offset, float step, float brakeFactor, bool brakes)
{
    // Without a vehicle ahead the throttle just set by UpdateConvoyDriving stands.
    if (ConvoyAhead == nullptr || ConvoyAhead->Instance == nullptr || Instance == nullptr) return;
    FVEC3 here, there;
    Instance->GetPosition(here);
    ConvoyAhead->Instance->GetPosition(there);
    const float d = Vec3Length(Vec3Sub(there, here)) - offset;
    // With a ConvoyGap of 1000 and an offset of 400, vehicles 1500 apart leave 1100, so this one
    // drives freely. The throttle grows by the step and is held at 1.
    if (d >= ConvoyGap) {
        SetThrottle(Throttle + step, 1);
        if (Throttle > 1.0f) Throttle = 1.0f;
        ConvoyDamping = 0.0f;
        return;
    }
    // The test for a gap above 0 also protects the division that follows.
    if (ConvoyAhead->VehicleAction == VA_FOLLOW_WAYPOINTS && GetActiveDriver() == nullptr && ConvoyGap > 0.0f) {
        // The throttle falls with the distance: 600 left of a gap of 1000 gives 0.6 at a factor of
        // 1, with a damping of 0.8, and 0.15 for a tank.
        const float f = (d / ConvoyGap) * brakeFactor;
        SetThrottle(f, 1);
        // The casts below fit because UpdateConvoyDriving asks for brakes only for the wheeled
        // kinds and the bike.
        if (brakes && Dynamics != nullptr) {
            const float damping = (1.0f - f) * 2.0f;
            ConvoyDamping = damping;
            if (Propulsion == PROP_BIKE) {
                static_cast<CBikeDynObject*>(Dynamics)->SetLinearDamping(damping);
                static_cast<CBikeDynObject*>(Dynamics)->SetAngularDamping(damping);
            } else {
                static_cast<CWheeledDynObject*>(Dynamics)->SetLinearDamping(damping);
                static_cast<CWheeledDynObject*>(Dynamics)->SetAngularDamping(damping);
            }
        }
        return;
    }
    SetThrottle(0.0f, 1);
    SetDriveDemand(0.0f, 1.0f);
    // Reached when this vehicle is too close and cannot follow by distance. If the one ahead has
    // halted for good, this one ends its own action instead of waiting behind it.
    if (ConvoyAhead->VehicleAction == VA_HOLD_POSITION) FinishAction();
}

// ---- AI steering ----

// The angle between the instance's heading and the way to the destination (both flat and
// normalised) and the destination's side: the signed distance from the plane through P, P + 100h
// and P + 100h + up.
void CHLOVehicle::Bearing(const FVEC3& position, const FVEC3& destination, float* a, float* side) const
{
    FVEC3 heading;
    Instance->worldMatrix.TransformNormal(FVEC3{0.0f, 0.0f, 1.0f}, heading);
    heading.y = 0.0f;
    FVEC3 to = Vec3Sub(destination, position);
    to.y = 0.0f;
    // Normalising is skipped for a zero vector, such as a destination straight above or below,
    // which would otherwise mean dividing by a length of 0.
    if (Vec3LengthSq(heading) > 0.0f) heading = Vec3Normalize(heading);
    if (Vec3LengthSq(to) > 0.0f) to = Vec3Normalize(to);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN.
    // Such a value is treated as an angle of 0.
    const float dot = Vec3Dot(heading, to);
    *a = dot >= -1.0f && dot <= 1.0f ? std::acos(dot) : 0.0f;
    // For a heading along +Z the normal points along -X, so a destination on the +X side gives a
    // negative side. The steering methods here use only its sign, so the large scale does no harm.
    const FVEC3 normal = Vec3Cross(Vec3Scale(heading, 100.0f), FVEC3{0.0f, 100.0f, 0.0f});
    *side = Vec3Dot(normal, Vec3Sub(destination, position));
}

void CHLOVehicle::SteerTowards(const FVEC3& position, const FVEC3& destination)
{
    using namespace hlovehicledriving;
    // The unchecked casts in the steering methods below depend on this test and on the switch over
    // Propulsion.
    if (Dynamics == nullptr || Instance == nullptr) return;
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK: static_cast<CWheeledDynObject*>(Dynamics)->SetRidden(0); break;
    case PROP_TRACKS:
    case PROP_HALFTRACKS:
    case PROP_TRAIN:
    case PROP_TROLLY: static_cast<CBodyVehicleDynObject*>(Dynamics)->SetRidden(0); break;
    case PROP_BIKE: static_cast<CBikeDynObject*>(Dynamics)->SetRidden(0); break;
    default: break;
    }
    float a = 0.0f, side = 0.0f;
    Bearing(position, destination, &a, &side);
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK:
    // Half-tracks steer by their front like the wheeled kinds, and SteerWheeled tells the two
    // physics classes apart.
    case PROP_HALFTRACKS: SteerWheeled(a, side); break;
    case PROP_TRACKS: SteerTank(a, side); break;
    case PROP_AIRPLANE: SteerPlane(position, destination, a, side); break;
    case PROP_CHINOOK:
    case PROP_APACHE: SteerHeli(position, destination, a, side); break;
    case PROP_BIKE: SteerBike(a, side); break;
    case PROP_TRAIN:
    case PROP_TROLLY: DriveTrain(); break;
    default: break;
    }
}

void CHLOVehicle::SteerWheeled(float a, float side)
{
    using namespace hlovehicledriving;
    const float lock = SteeringRange > 0.0f ? SteeringRange : 0.785398f;
    // Steering grows along a sine up to the lock: at half the lock angle it is already about 0.71,
    // and from the lock on it is full. A vehicle without a steering range uses 45 degrees.
    const float m = a < lock ? std::sin((a / lock) * kHalfPi) : 1.0f;
    const float steer = side > 0.0f ? -m : m;
    const float t = std::min(Throttle, MaxThrottle);
    if (Propulsion == PROP_HALFTRACKS) {
        auto* half = static_cast<CHalfTrackDynObject*>(Dynamics);
        half->SetSteering(steer);
        half->SetDriveDemand(t);
    } else {
        auto* car = static_cast<CWheeledDynObject*>(Dynamics);
        car->SetSteering(steer);
        car->SetThrottle(t);
    }
}

void CHLOVehicle::SteerTank(float a, float side)
{
    using namespace hlovehicledriving;
    auto* tank = static_cast<CTankDynObject*>(Dynamics);
    const float m = a < kHalfPi ? std::sin(a) : 1.0f;
    float first = 0.0f, second = 0.0f;
    // Mode 0 turns on the spot until the destination is within 3 degrees; mode 1 drives until it
    // is more than 80 degrees off. The wide gap between the limits keeps the tank from flipping
    // between the two. On the update that changes mode both tracks get 0.
    if (TankTurnMode == 0) {
        if (a < kTankStopAngle) {
            TankTurnMode = 1;
        } else if (side > 0.0f) {
            first = -m, second = m;
        } else {
            first = m, second = -m;
        }
    } else if (a > kTankTurnAngle) {
        TankTurnMode = 0;
    } else {
        float t = std::min(Throttle, MaxThrottle);
        // At 30 degrees off, a throttle of 0.5 shrinks to about 0.36. With a turn part of 0.5 the
        // tracks then get about -0.14 and 0.86, so the tank curves towards its destination while
        // still moving.
        if (a > kTankSlowAngle) t *= 1.0f - (a - kTankSlowAngle) * kTankSlowRate;
        if (side > 0.0f) first = t - m, second = t + m;
        else first = t + m, second = t - m;
    }
    tank->SetTrackDemand(first, second);
}

void CHLOVehicle::SteerBike(float a, float side)
{
    auto* bike = static_cast<CBikeDynObject*>(Dynamics);
    const float lock = SteeringRange > 0.0f ? SteeringRange : 0.785398f;
    float m = a >= lock ? 1.0f : a / lock;
    float c = 0.0f;
    if (bike->WheelCount() == 2) {
        // The bike's ground velocity, from the probed facing and speed. Below, the first wheel's
        // spin crossed with each wheel's position is added to it, giving one flat velocity per
        // wheel to compare.
        const FVEC3 u{Probe.facing.x * Probe.speed, 0.0f, Probe.facing.z * Probe.speed};
        FVEC3 w0, w1, axle;
        bike->GetWheelPosition(0, w0);
        bike->GetWheelPosition(1, w1);
        bike->GetWheelAxle(0, axle);
        const FVEC3 r = Vec3Scale(axle, bike->GetWheelSpinRate(0));
        FVEC3 q0 = Vec3Add(u, Vec3Cross(r, w0));
        FVEC3 q1 = Vec3Add(u, Vec3Cross(r, w1));
        q0.y = q1.y = 0.0f;
        const FVEC3 e = Vec3Sub(q0, q1);
        const float dead = BikeCorrectionDeadZone;
        // A negative dead zone switches the zone off, so that even the smallest difference is
        // corrected.
        const bool within = dead >= 0.0f && std::fabs(e.x) <= dead && std::fabs(e.z) <= dead;
        const bool sa = u.x * q0.z - u.z * q0.x >= 0.0f;
        const bool sb = u.x * q1.z - u.z * q1.x >= 0.0f;
        // Both divisors have to be set, as either may be used below; with one of them at 0 the
        // steering stays uncorrected.
        if (!within && BikeCorrectionDivisorA != 0.0f && BikeCorrectionDivisorB != 0.0f) {
            float cx = 0.0f, cz = 0.0f;
            // sa and sb tell on which side of the bike's travel each wheel velocity lies. Opposite
            // sides compare the sizes of the two velocities, while the same side uses their
            // difference or their sum.
            if (sa != sb) {
                cx = (std::fabs(q1.x) - std::fabs(q0.x)) / BikeCorrectionDivisorA;
                cz = (std::fabs(q1.z) - std::fabs(q0.z)) / BikeCorrectionDivisorA;
            } else if (q1.x > q0.x && q1.z > q0.z) {
                cx = std::fabs(e.x) / BikeCorrectionDivisorA;
                cz = std::fabs(e.z) / BikeCorrectionDivisorA;
            } else {
                cx = std::fabs(q0.x + q1.x) / BikeCorrectionDivisorB;
                cz = std::fabs(q0.z + q1.z) / BikeCorrectionDivisorB;
            }
            c = std::min(std::sqrt(cx * cx + cz * cz), 1.0f);
            // NaN survives std::min, because comparisons with it are false. Unchecked, it would go
            // on into the steering and stay in Throttle.
            if (!std::isfinite(c)) c = 0.0f;
            // With a steering of 0.5 and a correction of 0.2 this gives 0.3 or 0.7. The clamp
            // below keeps it from 0 to 1, so the correction cannot turn the bike the other way.
            m = sa ? m - c : m + c;
        }
    }
    m = std::clamp(m, 0.0f, 1.0f);
    // Rolling backwards, the bike has to steer to the other side to bring its nose round, and it
    // reverses at full throttle whatever Throttle says.
    if (Action == BACKING_UP) side = -side;
    const float steer = side > 0.0f ? -m : m;
    if (SteeringLocked != 0) SetSteerDemand(steer);
    else bike->SetSteering(steer, 0);
    Throttle -= c;
    bike->SetThrottle(Action == BACKING_UP ? -1.0f : std::min(Throttle, MaxThrottle));
}

namespace hlovehicledriving {

// Turn, climb and the horizontal distance a flying kind steers by.
struct FlightDemand {
    float turn;
    float climb;
    float horizontal;
};

FlightDemand FlightTowards(const FVEC3& position, const FVEC3& destination, float a, float side)
{
    FlightDemand d{};
    // The turn is full from 90 degrees on and in proportion below it: 45 degrees gives 0.5.
    d.turn = a >= kHalfPi ? 1.0f : a * 2.0f / kPi;
    if (side > 0.0f) d.turn = -d.turn;
    const float dy = destination.y - position.y;
    d.climb = dy > 0.0f ? 1.0f : (dy < 0.0f ? -1.0f : 0.0f);
    // A destination 1000 or more above asks for a full climb, and one 250 above for 0.25, so the
    // climb eases off near the height.
    if (dy < 1000.0f) d.climb = dy * 0.001f;
    const float dx = destination.x - position.x, dz = destination.z - position.z;
    d.horizontal = std::sqrt(dx * dx + dz * dz);
    return d;
}

}  // namespace hlovehicledriving

void CHLOVehicle::SteerPlane(const FVEC3& position, const FVEC3& destination, float a, float side)
{
    using namespace hlovehicledriving;
    auto* plane = static_cast<CPlaneDynObject*>(Dynamics);
    const FlightDemand d = FlightTowards(position, destination, a, side);
    plane->SetTurn(d.turn);
    float f = 1.0f;
    // When the destination is high above but close by, the plane slows to gain height before it
    // gets there: 1000 away gives half speed, and under 500 none.
    if (destination.y - position.y >= 1000.0f && d.horizontal < 2000.0f)
        f = d.horizontal < 500.0f ? 0.0f : d.horizontal * 0.0005f;
    plane->SetSpeed(f * Throttle, ThrottleImmediate);
    // The flag works for one update only: it is passed on with the speed and then cleared.
    ThrottleImmediate = 0;
    plane->SetClimb(d.climb, 0);
    LastFlightDemand[0] = d.turn, LastFlightDemand[1] = f * Throttle, LastFlightDemand[2] = d.climb;
}

void CHLOVehicle::SteerHeli(const FVEC3& position, FVEC3 destination, float a, float side)
{
    using namespace hlovehicledriving;
    auto* heli = static_cast<CHeliDynObject*>(Dynamics);
    // A helicopter set down on a pad takes off again with its next order.
    if (heli->GetMode() != CHeliDynObject::kModeFlying) heli->SetMode(CHeliDynObject::kModeFlying);
    if (PrimaryTarget != nullptr && HoverAtTarget == 1) {
        SetThrottle(0.0f, 1);
        heli->SetSpeed(0.0f, 1);
        heli->SetClimb(0.0f, 0);
        // destination is a copy, so the change stays within this call. Height and distance below
        // are then measured to the target instead of the route point.
        PrimaryTarget->GetPosition(&destination);
    } else if (WaitUntil != 0 && WaitUntil > GameMilliseconds()) {
        SetThrottle(0.0f, 1);
        heli->SetSpeed(0.0f, 1);
        heli->SetClimb(0.0f, 0);
        heli->SetTurn(0.0f);
        LastFlightDemand[0] = LastFlightDemand[1] = LastFlightDemand[2] = 0.0f;
        // Unlike hovering at a target, waiting ends here, so neither the pad measurement nor the
        // landing below runs.
        return;
    } else {
        SetThrottle(MaxThrottle, 1);
    }
    // The ground under the destination, measured once per route point.
    const int32_t point = DestinationKind == 1 ? Waypoint : MoveInfo.GetCurrentIndex();
    if (point != HeliClearanceRoutePoint) {
        // Stays at this value when the cast finds nothing, which is far above the landing limit,
        // so such a point is flown over and not landed on.
        HeliGroundClearance = 10000.0f;
        HeliClearanceRoutePoint = point;
        if (g_pEnvironment != nullptr) {
            // The ray runs from 50 above the destination to 50 below it. Ground 10 under the point
            // gives a clearance of 10 and so a landing; ground 30 under it does not.
            const FVEC3 from{destination.x, destination.y + 50.0f, destination.z};
            const FVEC3 to{destination.x, destination.y - 50.0f, destination.z};
            _HITINFO hit;
            // The own instance is left out of the cast; the surface nearest the destination counts.
            const uint32_t savedFlags = Instance->flags;
            // Only set for the cast, so the helicopter does not find itself as the ground. The
            // saved flags must be put back straight after it.
            Instance->flags |= INSTF_DISABLED;
            const int found = g_pEnvironment->GetZoneCount() > 0
                                  ? g_pEnvironment->CastRayNearbyZones(from, to, 0.5f, hit, 0)
                                  : g_pEnvironment->CastRayAllInstancesNearest(from, to, 0.5f, hit, 0);
            Instance->flags = savedFlags;
            CZone::MoversChanged();
            if (found != 0 && hit.instance != nullptr) HeliGroundClearance = destination.y - hit.GetWorldPoint().y;
        }
    }
    const bool landing = std::fabs(HeliGroundClearance) < kLandingClearance;
    // Must follow the cast, because the clearance is measured from the route point itself and not
    // from the lowered one.
    destination.y -= HeliHeightOffset;
    // The turn towards the target, recomputed for the lowered destination.
    FlightDemand d = FlightTowards(position, destination, a, side);
    if (landing) {
        float f = 1.0f;
        // The approach flies at half strength and slows with distance: at 1000 the speed is 0.5 *
        // 0.5 = 0.25, and within 200 both speed and turn are 0, leaving only the descent.
        if (d.horizontal < 2000.0f) f = d.horizontal < 200.0f ? 0.0f : d.horizontal * 0.0005f;
        if (d.horizontal <= 200.0f) d.turn = 0.0f;
        heli->SetTurn(d.turn);
        heli->SetSpeed(f * 0.5f, 0);
        heli->SetClimb(d.climb * 0.5f, 0);
        LastFlightDemand[0] = d.turn, LastFlightDemand[1] = f * 0.5f, LastFlightDemand[2] = d.climb * 0.5f;
        return;
    }
    float f = 1.0f;
    if (destination.y - position.y >= 1000.0f && d.horizontal < 2000.0f)
        f = d.horizontal < 500.0f ? 0.0f : d.horizontal * 0.0005f;
    heli->SetTurn(d.turn);
    heli->SetSpeed(f * Throttle, ThrottleImmediate);
    ThrottleImmediate = 0;
    // Climb is scaled by Throttle as well, so a lower throttle slows the helicopter in height as
    // it does in speed.
    heli->SetClimb(d.climb * Throttle, 0);
    LastFlightDemand[0] = d.turn, LastFlightDemand[1] = f * Throttle, LastFlightDemand[2] = d.climb * Throttle;
}

bool CHLOVehicle::SettleHeli()
{
    using namespace hlovehicledriving;
    if (Propulsion != PROP_CHINOOK && Propulsion != PROP_APACHE) return false;
    if (Dynamics == nullptr || DynamicsActive == 0 || Instance == nullptr) return false;
    // Relies on the clearance SteerHeli measured for the last route point. A false return means
    // nothing was done here and the caller still has to fly the helicopter.
    if (!(std::fabs(HeliGroundClearance) < kLandingClearance)) return false;
    auto* heli = static_cast<CHeliDynObject*>(Dynamics);
    LastFlightDemand[0] = LastFlightDemand[1] = LastFlightDemand[2] = 0.0f;
    // Once out of flying mode the helicopter stays down on each further call, until SteerHeli puts
    // it back into flying mode for its next order.
    if (heli->GetMode() != CHeliDynObject::kModeFlying) {
        // Down: the rotor winds down and nothing moves it.
        heli->SetTurn(0.0f);
        heli->SetSpeed(0.0f, 1);
        heli->SetClimb(0.0f, 1);
        return true;
    }
    // The helicopter's own place (the instance shows it with the hover's wobble) against the pad,
    // the destination lowered by the model's height offset as in the flight to it.
    const FVEC3 at = heli->GetPosition();
    FVEC3 pad = Destination;
    pad.y -= HeliHeightOffset;
    float a = 0.0f, side = 0.0f;
    Bearing(at, pad, &a, &side);
    const FlightDemand d = FlightTowards(at, pad, a, side);
    const float dy = pad.y - at.y;
    // Both limits must be met, so a helicopter hovering right above the pad keeps sinking before
    // its rotor winds down.
    if (d.horizontal <= kSettledRange && std::fabs(dy) <= kSettledHeight) {
        heli->SetMode(CHeliDynObject::kModeWindDown);
        heli->SetTurn(0.0f);
        heli->SetSpeed(0.0f, 1);
        heli->SetClimb(0.0f, 1);
        return true;
    }
    // Turns on the spot towards the pad, creeps forward while facing it, and sinks or rises onto
    // its height.
    const bool near = d.horizontal <= kSettledRange;
    // Over the pad the bearing to it swings wildly with the smallest drift, so turning stops
    // there.
    const float turn = near ? 0.0f : d.turn;
    // 150 away gives 0.075; from 200 on it is held at 0.1, and under 80 it stays at 0.04 so the
    // approach does not stall short of the pad.
    const float speed = near || a > kSettleFacing ? 0.0f : std::clamp(d.horizontal * 0.0005f, 0.04f, 0.1f);
    // 15 below the pad's height gives a climb of 0.15; from 20 up or down it is limited to 0.2.
    const float climb = std::clamp(dy * 0.01f, -0.2f, 0.2f);
    heli->SetTurn(turn);
    heli->SetSpeed(speed, 0);
    heli->SetClimb(climb, 0);
    LastFlightDemand[0] = turn, LastFlightDemand[1] = speed, LastFlightDemand[2] = climb;
    return true;
}
