// The vehicle's frame: activation and its engine sounds, the per-frame update (waypoints and
// routes, the drive step, the parts following the body, the forward-speed samples and the engine
// pitch by gear), the throttle and its limits, the AI scheduler's slice and the script operations
// that place a vehicle or switch its engine.
#include <algorithm>
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/EventLog.h"
#include "Core/Hash.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/HalfTrackDynObject.h"
#include "dynamics/HeliDynObject.h"
#include "dynamics/PlaneDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "media/anim/AnimInstance.h"
#include "media/sound/Sound.h"
#include "objects/HLOFactory.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Stats.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "ai/nav/QuadTree.h"
#include "render/Lights.h"
#include "render/Primitives.h"
#include "render/RenderDevice.h"
#include "shell/GamePause.h"
#include "shell/LevelStart.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/WaypointManager.h"

namespace hlovehicleframe {

// Each row gives the reverse factor, the number of thresholds in use, the thresholds and the last
// gear. The last gear is the count minus 2, so reading thresholds[g + 1] stays inside the used
// part. The top speed is the last used threshold: 1400 here, 1200 for the truck and 1550 for the
// bike. Zeros behind the used part are padding and must not be read as speeds.
const VehicleGearTable kWheelsGears{0.35f, 6, {0.0f, 300.0f, 700.0f, 1000.0f, 1200.0f, 1400.0f}, 4};
const VehicleGearTable kTruckGears{0.35f, 5, {0.0f, 400.0f, 700.0f, 1000.0f, 1200.0f, 0.0f}, 3};
const VehicleGearTable kBikeGears{0.35f, 4, {0.0f, 600.0f, 1100.0f, 1550.0f, 0.0f, 0.0f}, 2};
constexpr float kSkidRange = 400.0f;
constexpr float kArrivalRange = 200.0f;
constexpr int kOneShotPriority = 7;
// The bike's brake light: a red point light (kind 2) of range 20 in the dynamic lights' list 1,
// lit again each frame the rider brakes.
constexpr int kBrakeLightList = 1;
constexpr uint32_t kBrakeLightKind = 2;
constexpr float kBrakeLightRange = 20.0f;
// The rider's skid: allowed for 1000 ms at a time, given back after 3000 ms without.
constexpr uint32_t kSkidAllowedMs = 1000;
constexpr uint32_t kSkidRestMs = 3000;

// The drivable plane is not among these kinds, so SetThrottle names it separately. SetThrottle
// also takes the trolley out again, because Process plays that one's sounds from its movement.
bool IsGroundEngineKind(int32_t kind)
{
    switch (kind) {
    case PROP_WHEELS:
    case PROP_TRACKS:
    case PROP_HALFTRACKS:
    case PROP_BIKE:
    case PROP_TRAIN:
    case PROP_TRUCK:
    case PROP_TROLLY: return true;
    default: return false;
    }
}

}  // namespace hlovehicleframe

// Kinds without gears get null, which ReadEngineSound turns into an unchanged default reading.
const VehicleGearTable* GetVehicleGearTable(int32_t kind)
{
    using namespace hlovehicleframe;
    switch (kind) {
    case PROP_WHEELS: return &kWheelsGears;
    case PROP_TRUCK: return &kTruckGears;
    case PROP_BIKE: return &kBikeGears;
    default: return nullptr;
    }
}

EngineSoundReading ReadEngineSound(int32_t kind, float v, float throttle)
{
    EngineSoundReading r;
    const VehicleGearTable* table = GetVehicleGearTable(kind);
    if (table == nullptr) return r;
    // The top speed scales both the reverse fraction and the skid tests below, so a new threshold
    // at the end of a table shifts all of them.
    const float top = table->thresholds[table->count - 1];
    if (v <= 0.0f) {
        // Reversing and standing still share gear 0. Reverse fills its range at reverseFactor
        // times the top speed: for PROP_WHEELS that is 0.35 * 1400 = 490, so v = -245 gives a
        // fraction of 0.5.
        r.gear = 0;
        r.fraction = std::min(1.0f, -v / (table->reverseFactor * top));
    } else {
        // The test is strict, so a speed exactly on a threshold stays in the lower gear with
        // fraction 1. With PROP_WHEELS, v = 500 passes 300 but not 700 and ends in gear 1 with
        // fraction (500 - 300) / 400 = 0.5.
        int32_t g = 0;
        while (g < table->lastGear && v > table->thresholds[g + 1]) ++g;
        const float low = table->thresholds[g];
        const float high = table->thresholds[g + 1];
        r.gear = g;
        // In the last gear a speed above the top threshold would give more than 1; the cap holds
        // the pitch there.
        r.fraction = std::min(1.0f, (v - low) / (high - low));
        if (kind == PROP_BIKE) {
            // A bike skids when braked harder than -0.5 above three tenths of its top speed. At v
            // = 930 with throttle -1, x is 931 / 1550 = 0.60 and the skid pitch about 1.43; x = 1
            // gives about 2.
            const float x = (v - throttle) / top;
            if (throttle < -0.5f && x > 0.3f) r.skidPitch = 1.0f + 1.4286f * (x - 0.3f);
        } else if (throttle < 0.0f && (v - throttle) / top > 0.5f) {
            r.skidPitch = 1.0f + 2.0f * ((v - throttle) / top - 0.5f);
        }
    }
    // Each higher gear lowers the pitch by a twelfth, while the fraction sweeps it from -0.25 to
    // +0.25. An upshift from gear 0 to 1 therefore drops from 1 + 2/12 + 0.25 = 1.42 to 1 + 1/12 -
    // 0.25 = 0.83, which is heard as the gear change.
    r.pitch = 1.0f + static_cast<float>(2 - r.gear) * (1.0f / 12.0f) + (r.fraction - 0.5f) * 0.5f;
    return r;
}

// The factor applies to the undamaged value, so the result must not be fed in again: at level 2 a
// limit of 1.0 becomes 0.5, and a second pass would make it 0.25. Bikes keep their full value at
// every level.
float ScaleByEngineDamage(int32_t kind, int32_t level, float m)
{
    if (kind == PROP_BIKE) return m;
    switch (level) {
    case 1: return m * 0.75f;
    case 2: return m * 0.5f;
    case 3: return 0.0f;
    default: return m;  // 0 and 4 leave it as it is
    }
}

// ---- Sounds ----

void CHLOVehicle::StartLoop(uint32_t* handle, int event, float range)
{
    // A handle other than 0 means a loop is already running, so repeated calls do not stack
    // emitters. It also means that a caller wanting another event or range on the same handle must
    // call ReleaseLoop first.
    if (g_pSoundManager == nullptr || SoundBank == nullptr || EngineSilenced != 0 || *handle != 0) return;
    FVEC3 at;
    GetPosition(&at);
    *handle = g_pSoundManager->StartEmitter(SoundBank, event, &at, range);
}

// The handle is zeroed even when there is no sound manager, since StartLoop refuses to start on a
// handle that is still set.
void CHLOVehicle::ReleaseLoop(uint32_t* handle)
{
    if (*handle == 0) return;
    if (g_pSoundManager != nullptr) g_pSoundManager->ReleaseEmitter(handle);
    *handle = 0;
}

void CHLOVehicle::ReleaseAllEmitters()
{
    ReleaseLoop(&EngineEmitter);
    ReleaseLoop(&IdleEmitter);
    ReleaseLoop(&TurretEmitter);
    ReleaseLoop(&SpareEmitter);
}

void CHLOVehicle::PlayOneShot(int event)
{
    // A one-shot leaves no handle behind, so ReleaseAllEmitters does not reach it. A range of 0
    // marks a vehicle without sounds.
    if (g_pSoundManager == nullptr || SoundBank == nullptr || EngineSilenced != 0 || SoundRange == 0.0f) return;
    FVEC3 at;
    GetPosition(&at);
    g_pSoundManager->PlaySound3D(SoundBank, event, &at, SoundRange, SoundKey, hlovehicleframe::kOneShotPriority);
}

void CHLOVehicle::StartConstructionSound()
{
    if (SoundRange == 0.0f) return;
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRACKS:
        // The engine loop and the idle loop exclude each other, so one is released before the
        // other starts. With neither throttle nor an active driver no loop is started.
        if (Throttle != 0.0f) {
            ReleaseLoop(&IdleEmitter);
            StartLoop(&EngineEmitter, kVehicleEngineLoop, SoundRange);
        } else if (GetActiveDriver() != nullptr) {
            ReleaseLoop(&EngineEmitter);
            StartLoop(&IdleEmitter, kVehicleIdleLoop, 0.75f * SoundRange);
        }
        break;
    case PROP_AIRPLANE: StartLoop(&EngineEmitter, kVehicleEngineLoop, SoundRange); break;
    case PROP_CHINOOK:
    case PROP_APACHE:
        StartLoop(&EngineEmitter, kVehicleRotorLoop, SoundRange);
        // Helicopters keep their second rotor loop in the idle handle, at two thirds of the range
        // here: 300 becomes 200. Code that touches IdleEmitter has to allow for this second use.
        StartLoop(&IdleEmitter, kVehicleRotorEngineLoop, SoundRange * 2.0f / 3.0f);
        break;
    case PROP_TRAIN:
    case PROP_DRIVABLEPLANE:
        ReleaseLoop(&EngineEmitter);
        StartLoop(&IdleEmitter, kVehicleIdleLoop, 0.75f * SoundRange);
        break;
    default: break;
    }
}

void CHLOVehicle::SilenceEngine(int on)
{
    // The flag is set before the release, so StartLoop and PlayOneShot already refuse new sounds.
    // Clearing it starts nothing by itself; a loop returns with the next Activate or a throttle
    // change to or from 0.
    EngineSilenced = on != 0 ? 1 : 0;
    if (EngineSilenced != 0) ReleaseAllEmitters();
}

void CHLOVehicle::SetEngineEnabled(int on)
{
    // The unit flag is kept for every kind, but only the drivable plane has an engine switch that
    // reaches its dynamics object and its sounds.
    UnitStateFlags = on != 0 ? (UnitStateFlags | UNITF_ENGINEENABLED) : (UnitStateFlags & ~UNITF_ENGINEENABLED);
    if (Propulsion != PROP_DRIVABLEPLANE) return;
    if (Dynamics != nullptr) {
        auto* plane = static_cast<CDrivablePlaneDynObject*>(Dynamics);
        // Activate tests the same bit before it starts the plane's loops, so the two must stay in
        // step.
        constexpr uint32_t kEngineFlag = 0x40;
        plane->SetFlags(on != 0 ? (plane->GetFlags() | kEngineFlag) : (plane->GetFlags() & ~kEngineFlag));
    }
    if (SoundRange == 0.0f) return;
    if (on != 0 && (Flags & HLOF_ACTIVE) != 0) {
        ReleaseLoop(&EngineEmitter);
        StartLoop(&IdleEmitter, kVehicleIdleLoop, SoundRange);
    } else {
        ReleaseLoop(&EngineEmitter);
        ReleaseLoop(&IdleEmitter);
        PlayOneShot(kVehicleEngineStop);
    }
}

// ---- Activation ----

void CHLOVehicle::Activate(int on)
{
    const bool active = (Flags & HLOF_ACTIVE) != 0;
    // The base class and the dynamics are told only of a real change. A repeated Activate(1) still
    // goes on to the sounds below, and so can start a loop that is missing.
    if (active != (on != 0)) {
        CHLOUnit::Activate(on);
        EnableDynamics(on);
    }
    // Every loop goes with the vehicle's activity, the idle loop of a stopped one too.
    if (on == 0) {
        ReleaseAllEmitters();
        return;
    }
    // A running engine loop needs nothing more. An idle loop alone does not stop the code here,
    // because the throttle may have changed and the engine loop may have to replace it.
    if (EngineEmitter != 0 || EngineSilenced != 0 || SoundRange == 0.0f) return;
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRACKS:
    case PROP_HALFTRACKS:
    case PROP_BIKE:
    case PROP_TRAIN:
    case PROP_TRUCK:
    case PROP_TROLLY:
        // Ground vehicles are silent without a driver. The train is exempt from that test, but it
        // gets only the engine loop, and only with throttle.
        if (GetDriver() == nullptr && Propulsion != PROP_TRAIN) break;
        if (Throttle != 0.0f) {
            ReleaseLoop(&IdleEmitter);
            StartLoop(&EngineEmitter, kVehicleEngineLoop, SoundRange);
        } else if (Propulsion != PROP_TRAIN) {
            ReleaseLoop(&EngineEmitter);
            // StartConstructionSound may have started this loop at 0.75 of the range. StartLoop
            // would leave it alone while its handle is set, so it is released first to restart at
            // the full range.
            ReleaseLoop(&IdleEmitter);
            StartLoop(&IdleEmitter, kVehicleIdleLoop, SoundRange);
        }
        break;
    case PROP_AIRPLANE: StartLoop(&EngineEmitter, kVehicleEngineLoop, SoundRange); break;
    case PROP_CHINOOK:
    case PROP_APACHE:
        StartLoop(&EngineEmitter, kVehicleRotorLoop, SoundRange);
        StartLoop(&IdleEmitter, kVehicleRotorEngineLoop, SoundRange);
        break;
    case PROP_DRIVABLEPLANE:
        // A plane whose engine is switched off stays silent on activation; SetEngineEnabled sets
        // this bit and starts the idle loop itself.
        if (Dynamics == nullptr || (Dynamics->GetFlags() & 0x40) == 0) break;
        if (Throttle != 0.0f) {
            ReleaseLoop(&IdleEmitter);
            StartLoop(&EngineEmitter, kVehicleEngineLoop, SoundRange);
        } else {
            ReleaseLoop(&EngineEmitter);
            StartLoop(&IdleEmitter, kVehicleIdleLoop, SoundRange);
        }
        break;
    default: break;
    }
}

void CHLOVehicle::EnableDynamics(int on)
{
    if (Dynamics != nullptr) {
        const bool enabled = (Dynamics->GetFlags() & CDynObject::kFlagEnabled) != 0;
        // Enable is called only when the state differs, so switching twice the same way does not
        // reach the dynamics object again.
        if (enabled != (on != 0)) Dynamics->Enable(on);
    }
    // Flying kinds leave here, so their parts are neither attached nor detached.
    if (Instance == nullptr || IsFlying()) return;
    // While the dynamics are on, the parts hang on the body's instance as its children. Switching
    // off detaches only a part whose parent is still this body, so one that has been attached
    // elsewhere keeps its new parent. Both directions can be repeated without effect.
    auto follow = [&](CEnvInstance* part) {
        if (part == nullptr) return;
        if (on != 0) {
            if (part->parent != Instance) Instance->AddChild(part);
        } else if (part->parent == Instance) {
            part->Detach();
        }
    };
    for (int32_t i = 0; i < WheelCount; ++i) follow(WheelParts[i]);
    for (int32_t i = 0; i < BodyPartCount; ++i) follow(BodyParts[i]);
    for (int32_t i = 0; i < TrackPartCount; ++i) follow(TrackParts[i]);
    for (int32_t i = 0; i < TrainPartCount; ++i) follow(TrainParts[i]);
    follow(ForkPart);
}

// ---- Throttle ----

void CHLOVehicle::SetThrottle(float t, int withSound)
{
    // A NaN would pass through the std::min below and stay in Throttle, where the comparisons that
    // pick sounds and limits would all fail on it.
    if (!std::isfinite(t)) {
        DebugMessage("CHLOVehicle::SetThrottle: a throttle that is not finite is ignored");
        return;
    }
    // This compares with the stored value, which has already been limited. Asking for 1.0 under a
    // limit of 0.5 gets past it every time, but plays no sound again, because the sounds follow
    // only a change between 0 and not 0.
    if (t == Throttle) return;
    // Trolleys are left out because Process starts and stops their sounds by whether they have
    // moved.
    const bool soundKind = hlovehicleframe::IsGroundEngineKind(Propulsion) && Propulsion != PROP_TROLLY;
    if ((soundKind || Propulsion == PROP_DRIVABLEPLANE) && withSound != 0 && EngineSilenced == 0 && SoundRange != 0.0f) {
        // The choice rests on the old Throttle, so the sounds must come before the assignment
        // below.
        if (Throttle == 0.0f && t != 0.0f) {
            PlayOneShot(kVehicleRevUp);
            ReleaseLoop(&IdleEmitter);
            StartLoop(&EngineEmitter, kVehicleEngineLoop, SoundRange);
        } else if (Throttle != 0.0f && t == 0.0f) {
            PlayOneShot(kVehicleWindDown);
            ReleaseLoop(&EngineEmitter);
            StartLoop(&IdleEmitter, kVehicleIdleLoop, SoundRange);
        }
    }
    // Only the upper side is limited; a negative throttle is stored as given.
    Throttle = std::min(t, MaxThrottle);
    // While backing up, whatever was asked for is replaced by full reverse: with MaxThrottle 0.5,
    // a request for 0.3 stores -0.5. To drive forward again the action has to change before the
    // throttle is set.
    if (Action == BACKING_UP) Throttle = -MaxThrottle;
}

void CHLOVehicle::SetMaxThrottle(float m)
{
    if (!std::isfinite(m)) return;
    // The caller passes the undamaged limit, not MaxThrottle, or the engine damage would be
    // counted twice.
    MaxThrottle = ScaleByEngineDamage(Propulsion, DamageLevels[0], m);
    // The throttle is lowered directly, not through SetThrottle, so a limit that falls to 0 plays
    // no wind-down and leaves the loops as they are.
    if (Throttle > MaxThrottle) Throttle = MaxThrottle;
}

// The demand goes straight to the dynamics object and leaves Throttle as it is. DriveStep and
// Process use it with 0 to stop the physics. Each cast relies on Propulsion matching the class of
// the object, so a new kind needs its own case.
void CHLOVehicle::SetDriveDemand(float d, float /*second*/)
{
    if (Dynamics == nullptr || !std::isfinite(d)) return;
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK: static_cast<CWheeledDynObject*>(Dynamics)->SetThrottle(d); break;
    case PROP_TRACKS: {
        auto* tank = static_cast<CTankDynObject*>(Dynamics);
        // Both tracks get the same demand, scaled by the tank's speed factor, so the tank drives
        // straight.
        tank->SetTrackDemand(d * tank->GetSpeedFactor(), d * tank->GetSpeedFactor());
        break;
    }
    case PROP_HALFTRACKS: static_cast<CHalfTrackDynObject*>(Dynamics)->SetDriveDemand(d); break;
    case PROP_CHINOOK:
    case PROP_APACHE: {
        auto* heli = static_cast<CHeliDynObject*>(Dynamics);
        // One demand sets both speed and climb, and the turn is cleared, so a demand of 0 asks for
        // a hover without turning.
        heli->SetSpeed(d, ThrottleImmediate);
        heli->SetClimb(d, ThrottleImmediate);
        heli->SetTurn(0.0f);
        break;
    }
    // The bike takes whole steps only: the cast cuts towards zero, so 0.9 becomes 0 and -1.7
    // becomes -1.
    case PROP_BIKE: static_cast<CBikeDynObject*>(Dynamics)->SetThrottle(static_cast<float>(static_cast<int>(d))); break;
    case PROP_TRAIN:
    case PROP_TROLLY: static_cast<CTrainDynObject*>(Dynamics)->SetThrottle(d); break;
    case PROP_DRIVABLEPLANE: static_cast<CDrivablePlaneDynObject*>(Dynamics)->SetThrottle(d); break;
    default: break;
    }
}

void CHLOVehicle::SetSteerDemand(float s)
{
    // Unlike the drive demand, steering also needs active physics. Kinds without a case, tanks
    // among them, ignore it.
    if (DynamicsActive == 0 || Dynamics == nullptr || !std::isfinite(s)) return;
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK: static_cast<CWheeledDynObject*>(Dynamics)->SetSteering(s * SteeringRange); break;
    case PROP_HALFTRACKS: {
        auto* half = static_cast<CHalfTrackDynObject*>(Dynamics);
        half->SetSteering(half->GetSteering() >= 0.0f ? SteeringRange : -SteeringRange);
        break;
    }
    case PROP_BIKE: static_cast<CBikeDynObject*>(Dynamics)->SetSteering(s * SteeringRange, 1); break;
    default: break;
    }
}

void CHLOVehicle::DriveTrain()
{
    if (Dynamics == nullptr || (Propulsion != PROP_TRAIN && Propulsion != PROP_TROLLY)) return;
    // The stored throttle is limited once more on its way to the train, so the object gets no more
    // than MaxThrottle; a negative throttle passes through.
    static_cast<CTrainDynObject*>(Dynamics)->SetThrottle(std::min(Throttle, MaxThrottle));
}

// ---- Orders ----

void CHLOVehicle::FinishAction()
{
    // Only a destination of kind 1, a waypoint, is reported to the level. The test has to come
    // before the kind is cleared on the next line.
    if (DestinationKind == 1) TellLevel(11, {ID});
    DestinationKind = 0;
    VehicleAction = VA_HOLD_POSITION;
    RequestAction(4);
}

void CHLOVehicle::FollowWaypoints()
{
    if (VehicleAction == VA_FOLLOW_WAYPOINTS) {
        FVEC3 here;
        GetPosition(&here);
        const float dx = Destination.x - here.x;
        const float dz = Destination.z - here.z;
        // Height is ignored, so a flying vehicle arrives when it is above the point. Squares are
        // compared to save the root: dx = 120 and dz = 160 give 14400 + 25600 = 40000, which is
        // just inside the range of 200.
        const bool arrived = dx * dx + dz * dz <= hlovehicleframe::kArrivalRange * hlovehicleframe::kArrivalRange;
        if (!arrived) return;
        if (DestinationKind == 1 && g_pWaypointManager != nullptr && Waypoint >= 0) {
            // A negative wait time is raised to 0 first; cast to unsigned it would become a wait
            // of many days.
            WaitUntil = GameMilliseconds() + static_cast<uint32_t>(std::max(0, g_pWaypointManager->GetWaitTime(Waypoint)));
            // The level hears of the waypoint just reached, and the clearance point is noted,
            // before Waypoint moves on to the next one.
            TellLevel(10, {ID, Waypoint});
            HeliClearanceRoutePoint = Waypoint;
            Waypoint = g_pWaypointManager->GetNextWaypoint(Waypoint);
        } else if (DestinationKind == 1) {
            Waypoint = -1;
        }
        // -1 marks the end of the route. After a destination of another kind, Waypoint has not
        // been advanced, so the vehicle now heads for the waypoint it already holds.
        if (Waypoint == -1) {
            FinishAction();
            return;
        }
        const FVEC3* next = g_pWaypointManager != nullptr ? g_pWaypointManager->GetPosition(Waypoint) : nullptr;
        if (next == nullptr) {
            FinishAction();
            return;
        }
        StartMoveTo(next);
        // Marks the new destination as a waypoint, so that the next arrival is reported and moves
        // on along the route.
        DestinationKind = 1;
        if (Propulsion == PROP_TRACKS || Propulsion == PROP_HALFTRACKS) RequestAction(4);
        return;
    }
    if (VehicleAction == VA_FOLLOW_ROUTE && GetActiveDriver() != nullptr && DestinationKind != 0) {
        FVEC3 here;
        GetPosition(&here);
        FollowRoute(here);
    }
}

namespace hlovehicleframe {

// The first point of the line from -> to that the quad tree finds blocked, to within 10 units;
// false when the whole line is clear.
bool FindBlockedPoint(CHLOUnit* /*unit*/, const FVEC3& from, const FVEC3& to, FVEC3* blocked)
{
    // A clear line is the usual early way out. Past this test the far end is known to be blocked,
    // which the halving below depends on.
    if (NavIsClearLine(from, to) != 0) return false;
    // These are fractions of the line: up to clear it is open, up to hit it is blocked. Each round
    // halves the gap and keeps both statements true, so hit closes in on the first obstacle from
    // behind. A line of 10000 units takes ten rounds, as 10000 / 1024 is 9.8.
    float clear = 0.0f, hit = 1.0f;
    const float length = Vec3Length(Vec3Sub(to, from));
    while ((hit - clear) * length > 10.0f) {
        const float middle = 0.5f * (clear + hit);
        if (NavIsClearLine(from, Vec3Lerp(from, to, middle)) != 0) clear = middle;
        else hit = middle;
    }
    *blocked = Vec3Lerp(from, to, hit);
    return true;
}

}  // namespace hlovehicleframe

void CHLOVehicle::FollowRoute(const FVEC3& pos)
{
    // Without a current route point nothing is changed, neither the destination nor the throttle.
    const FVEC3* point = MoveInfo.GetWaypoint();
    if (point == nullptr) return;
    // The next point when it can be seen from here.
    const FVEC3* next = MoveInfo.GetNextPoint();
    // At most one point is skipped per call. The point is read again after Advance because the old
    // one is now behind in the route.
    if (next != nullptr && NavIsClearLine(pos, *next) != 0) {
        MoveInfo.Advance();
        point = MoveInfo.GetWaypoint();
    }
    const FVEC3 target = *point;
    // Distance and direction are taken on the ground plane, so slopes do not count.
    const FVEC3 toTarget{target.x - pos.x, 0.0f, target.z - pos.z};
    const float distance = Vec3Length(toTarget);
    if (distance < 300.0f) NearDestination = 1;
    FVEC3 facing;
    Instance->worldMatrix.TransformNormal(FVEC3{0.0f, 0.0f, 1.0f}, facing);
    facing.y = 0.0f;
    // The route point counts as lost when it lies behind the vehicle, when the vehicle stands
    // exactly on it, or when the vehicle points straight up or down and has no heading. On the
    // last point this is the sign of arrival; there is no arrival radius here. On an earlier point
    // the vehicle simply goes on steering for it.
    const bool lost = Vec3LengthSq(facing) == 0.0f || distance == 0.0f || Vec3Dot(toTarget, facing) < 0.0f;
    if (lost && MoveInfo.IsOnLastPoint()) {
        StampWeaponUse();
        DestinationKind = 0;
        VehicleAction = VA_HOLD_POSITION;
        SetThrottle(0.0f, 1);
        RequestAction(4);
        return;
    }
    // DriveStep steers for this destination later in the same frame. Kind 2 tells it from a
    // waypoint, and being other than 0 it keeps FollowWaypoints calling this method.
    Destination = target;
    DestinationKind = 2;

    const uint32_t now = GameMilliseconds();
    // Backing up ends by time; a BackUpUntil of 0 means that no time is set.
    if (Action == BACKING_UP && BackUpUntil != 0 && now >= BackUpUntil) {
        ReverseStarted = 1;
        VehicleAction = VA_FOLLOW_ROUTE;
        // The action changes before the throttle below, because SetThrottle forces full reverse as
        // long as Action is BACKING_UP.
        SetAction(1, FOLLOW_ROUTE);
        ActionTime = now;
        BackUpUntil = 0;
        SetThrottle(1.0f, 1);
    }

    // An obstacle ahead: slow, brake and back up.
    const FVEC3 ahead = Vec3Add(pos, Vec3Scale(Vec3Normalize(facing), 10000.0f));
    FVEC3 blocked;
    if (!hlovehicleframe::FindBlockedPoint(this, pos, ahead, &blocked)) return;
    // The floors of 1 here and on the next two lines keep the divisions below from meeting a zero
    // when the vehicle stands still or touches the obstacle.
    const float speed = std::max(std::fabs(AverageSpeed), 1.0f);
    const float top = std::max(GetMaxSpeed(), 1.0f);
    const float toBlocked = std::max(Vec3Length(Vec3Sub(blocked, pos)), 1.0f);
    // This works out as speed * speed / (top * distance), so it grows with the square of the
    // speed. At speed 700 and top 1400, an obstacle 450 away gives r = 0.78 and f = 0.22: slow
    // down. At 280 away r is 1.25: back up.
    const float r = (speed / top) / (toBlocked / speed);
    float f = 1.0f - r;
    if (f > 1.0f) f = 1.0f;
    // A negative f becomes 0.1, not 0. That is still below both limits that follow, so the
    // throttle is cut and the steering locked.
    if (f < 0.0f) f = 0.1f;
    SteeringLocked = 0;
    if (f < 0.3f) {
        SetThrottle(f, 1);
        if (f < 0.2f) SteeringLocked = 1;
    }
    if (r <= 1.0f) {
        // Once the way is open enough, backing up goes on for another 500 ms. ReverseStarted lets
        // that end be set only once; otherwise each frame would push it back and the vehicle would
        // reverse on.
        if (f > 0.4f && Action == BACKING_UP && ReverseStarted == 0) {
            ReverseStarted = 1;
            BackUpUntil = now + 500;
        }
    } else if (Action != BACKING_UP) {
        ReverseStarted = 0;
        // Backing up lasts 4000 ms at most, unless the way opens sooner and the branch above
        // shortens it.
        BackUpUntil = now + 4000;
        if (Action != STUCK_WHILST_ROUTING) {
            Action = BACKING_UP;
            ActionTime = now;
            SetThrottle(-MaxThrottle, 1);
        }
    }
}

void CHLOVehicle::DriveStep(const FVEC3& pos)
{
    const bool ordered = VehicleAction == VA_FOLLOW_WAYPOINTS ||
                         (VehicleAction == VA_FOLLOW_ROUTE && GetActiveDriver() != nullptr);
    if (!ordered) {
        // SettleHeli is asked first, and the zero demand is sent only when it returns false.
        // Without an order this is repeated every frame, so an earlier demand does not keep the
        // vehicle driving.
        if (DynamicsActive != 0 && !SettleHeli()) SetDriveDemand(0.0f, 1.0f);
        return;
    }
    if (DynamicsActive != 0) {
        SteerTowards(pos, Destination);
        return;
    }
    // A train or trolley without physics is not turned towards its destination; only the action is
    // requested.
    if (Propulsion == PROP_TRAIN || Propulsion == PROP_TROLLY) {
        RequestAction(5);
        return;
    }
    FVEC3 rotation;
    GetRotation(&rotation);
    // With x first and z second, 0 degrees points along +z and 90 along +x: a destination 100
    // units away in x alone gives 90. The factor turns radians into degrees.
    const float wanted = WrapAngle(std::atan2(Destination.x - pos.x, Destination.z - pos.z) * 57.29578f);
    // Within 3 degrees the heading is good enough and action 5 is requested. Otherwise the vehicle
    // turns under action 6, by a step scaled with the frame time so that the turn does not depend
    // on the frame rate.
    if (std::fabs(AngleDifference(rotation.y, wanted)) < 3.0f) {
        RequestAction(5);
    } else {
        RequestAction(6);
        rotation.y = ApproachAngle(rotation.y, wanted, GameFrameTime() * TurnSpeed, 3.0f, 1);
        SetRotation(&rotation);
    }
}

void CHLOVehicle::SlowForVehicleAhead()
{
    const CHLOUnit* driver = GetActiveDriver();
    if (driver == nullptr || g_pHLOManager == nullptr || Instance == nullptr) return;
    FVEC3 here, facing, rotation;
    GetPosition(&here);
    GetRotation(&rotation);
    Instance->worldMatrix.TransformNormal(FVEC3{0.0f, 0.0f, 1.0f}, facing);
    for (int side = 0; side < kHLOPlayers; ++side) {
        g_pHLOManager->ForEach(side, [&](CHLO* hlo) {
            if (hlo == this || hlo->Type != HLOT_VEHICLE || (hlo->Flags & HLOF_ACTIVE) == 0) return 0;
            auto* other = dynamic_cast<CHLOVehicle*>(hlo);
            if (other == nullptr) return 0;
            const CHLOUnit* otherDriver = other->GetActiveDriver();
            if (otherDriver == nullptr) return 0;
            // Both player numbers are checked against kSideCount before they index the relation
            // table.
            if (otherDriver->Player < kSideCount && driver->Player < kSideCount &&
                g_sideRelation[otherDriver->Player][driver->Player] == 1)
                return 0;
            FVEC3 there, otherRotation;
            other->GetPosition(&there);
            other->GetRotation(&otherRotation);
            const FVEC3 to = Vec3Sub(there, here);
            // The square of 1000 units. The cheap tests on type, driver and distance come before
            // the angle and direction tests.
            if (Vec3LengthSq(to) >= 1000000.0f) return 0;
            // Only vehicles heading roughly the same way count, so oncoming and crossing ones do
            // not slow this one down.
            if (std::fabs(AngleDifference(rotation.y, otherRotation.y)) >= 40.0f) return 0;
            // A cosine of 0.25 lets through what lies within about 75 degrees to either side of
            // straight ahead.
            if (Vec3Dot(Vec3Normalize(to), facing) < 0.25f) return 0;
            // The throttle is only ever lowered here, so with several vehicles ahead the lowest
            // value wins. One ahead at throttle 1.0 brings this one down to 0.1.
            if (0.1f * other->Throttle < Throttle) SetThrottle(0.1f * other->Throttle, 1);
            return 0;
        }, 0);
    }
}

// ---- Dormancy and the AI slice ----

int CHLOVehicle::IsDormant() const
{
    if (IsOtherSide() == 0) return 0;
    if ((Flags & 0x8) != 0) return 0;
    // A vehicle not drawn yet, or not for 30 seconds, is dormant at any distance. One drawn more
    // recently is dormant only beyond the activity distance. The unsigned subtraction stays right
    // when the millisecond clock wraps.
    if (HasBeenDrawn() == 0 || GameMilliseconds() - GetLastDrawTime() > 30000) return 1;
    return CameraDistance > kVehicleActivityDistance ? 1 : 0;
}

// Process skips nearly its whole frame when this returns other than 0, so each reason to stay
// awake returns 0 early. A new kind of activity that must go on far from the camera needs its own
// test here.
int CHLOVehicle::IsIdleFarAway() const
{
    if ((Flags & (0x400 | 0x8)) != 0) return 0;
    // The first second after ActivationTime is run in full, even when nothing moves yet.
    if (GameMilliseconds() - ActivationTime < 1000) return 0;
    // At rest: the probe still and, for a vehicle its physics moves, the object not moved either.
    if (Probe.speed != 0.0f || HasMoved() != 0) return 0;
    // Crewed by a friend of the local player's side (a vehicle he drives among them) is never idle.
    if (GetDriverPlayer() != nullptr || IsCrewedByFriendOf(g_localSide) != 0) return 0;
    // A computer gunner turning on to a target or firing at it keeps the vehicle awake.
    if (IsEngagingTarget() != 0) return 0;
    // A vehicle given an order to follow is not idle, though it has not moved yet.
    if (VehicleAction == VA_FOLLOW_WAYPOINTS || VehicleAction == VA_FOLLOW_ROUTE) return 0;
    // A helicopter or plane moves itself: flying, climbing or turning, however slowly, it is not
    // at rest (skipping its frame would leave it flying on its last demands).
    if (DynamicsActive != 0 && Dynamics != nullptr) {
        if (Propulsion == PROP_CHINOOK || Propulsion == PROP_APACHE) {
            const auto* heli = static_cast<const CHeliDynObject*>(Dynamics);
            if (heli->GetSpeed() != 0.0f || heli->GetClimbSpeed() != 0.0f || heli->GetTurnRate() != 0.0f) return 0;
        } else if (Propulsion == PROP_AIRPLANE) {
            const auto* plane = static_cast<const CPlaneDynObject*>(Dynamics);
            if (plane->GetSpeed() != 0.0f || plane->GetClimbSpeed() != 0.0f || plane->GetTurnRate() != 0.0f) return 0;
        }
    }
    if (Propulsion == PROP_TRAIN && DynamicsActive == 0) return 0;
    if (FreeThrottle != 0.0f) return 0;
    return IsDormant();
}

void CHLOVehicle::SliceUpdate()
{
    if (RamDamage != 0.0f) {
        // Kept for the log line, since ApplyDamage changes Life.
        const float lifeBefore = Life;
        ApplyDamage(RamDamage, RamAttacker, 0, 4.0f, 0);
        EventLogLine("object", "vehicle %d rammed: damage %.2f by %d, life %.2f -> %.2f", static_cast<int>(ID),
                     RamDamage, RamAttacker != nullptr ? static_cast<int>(RamAttacker->ID) : -1, lifeBefore, Life);
        if (RamAttacker != nullptr && RamAttacker->Type == HLOT_SOLDIER) RamAttacker->StampWeaponUse();
        // Damage and attacker are cleared together after use, so one ram counts once and the
        // pointer is not held into later slices.
        RamDamage = 0.0f;
        RamAttacker = nullptr;
    }
    // A ground vehicle that leaves the level switches off; one that has never been inside it (a
    // vehicle parked beyond the world's geometry until the level brings it in) is left alone.
    if (IsFlying()) return;
    if (IsOutsideLevel() == 0) {
        // Once set, this allows the switch-off below; it is what tells a vehicle that left from
        // one still waiting outside.
        HasBeenInsideLevel = 1;
    } else if (HasBeenInsideLevel != 0) {
        FVEC3 p;
        GetPosition(&p);
        DebugMessage("vehicle %d: left the world's bounds at %.0f %.0f %.0f; switched off", ID, p.x, p.y, p.z);
        // Activate(0) also disables the dynamics and releases every loop, so the vehicle does not
        // go on driving or sounding out there.
        Activate(0);
    }
}

// ---- Placement ----

bool CHLOVehicle::SetPlacement(const FVEC3& pos, const FVEC3& rot, int startThrottle, int snapToGround)
{
    // Everything is checked before anything changes, so a refused placement leaves the vehicle as
    // it was.
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(pos.z) || !std::isfinite(rot.x) ||
        !std::isfinite(rot.y) || !std::isfinite(rot.z)) {
        DebugMessage("CHLOVehicle::SetPlacement: a place or turn that is not finite is refused");
        return false;
    }
    FVEC3 at = pos;
    FVEC3 ground;
    // The ground found becomes the parent instance even when the height is not snapped to it.
    // Where no ground is found, the given height and the old parent stay.
    if (CEnvInstance* hit = FindGroundAt(pos, &ground)) {
        if (snapToGround != 0) at.y = ground.y;
        SetParentInstance(hit);
    }
    if (startThrottle != 0) SetThrottle(1.0f, 1);
    // Without a dynamics object, or for a train whose physics are not active, the instance is
    // placed directly. The parts then have to be moved by hand, or they would stay behind until
    // the next frame.
    if (Dynamics == nullptr || ((Propulsion == PROP_TRAIN || Propulsion == PROP_TROLLY) && DynamicsActive == 0)) {
        CHLO::SetPosition(&at, 1);
        SetRotation(&rot);
        if (Propulsion == PROP_TRAIN || Propulsion == PROP_TROLLY) EnableDynamics(1);
        FVEC3 rotation;
        GetRotation(&rotation);
        PartsFollowBody(at, rotation);
        return true;
    }
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK: static_cast<CWheeledDynObject*>(Dynamics)->SetPlacement(at, rot); break;
    case PROP_TRACKS: static_cast<CTankDynObject*>(Dynamics)->MoveTo(at, rot); break;
    case PROP_HALFTRACKS: static_cast<CHalfTrackDynObject*>(Dynamics)->MoveTo(at, rot); break;
    case PROP_TRAIN:
    case PROP_TROLLY: static_cast<CTrainDynObject*>(Dynamics)->MoveTo(at, rot); break;
    case PROP_DRIVABLEPLANE: static_cast<CDrivablePlaneDynObject*>(Dynamics)->MoveTo(at, rot); break;
    case PROP_CHINOOK:
    case PROP_APACHE: {
        auto* heli = static_cast<CHeliDynObject*>(Dynamics);
        heli->SetPosition(at);
        heli->SetAngles(rot);
        // The 1 stands where SetDriveDemand passes ThrottleImmediate. Speed, climb and turn are
        // all cleared, so the helicopter does not carry its old motion to the new place; the
        // airplane below is treated alike.
        heli->SetSpeed(0.0f, 1);
        heli->SetClimb(0.0f, 1);
        heli->SetTurn(0.0f);
        break;
    }
    case PROP_AIRPLANE: {
        auto* plane = static_cast<CPlaneDynObject*>(Dynamics);
        plane->SetPosition(at);
        plane->SetAngles(rot);
        plane->SetSpeed(0.0f, 1);
        plane->SetClimb(0.0f, 1);
        plane->SetTurn(0.0f);
        break;
    }
    case PROP_BIKE:
        // The bike's object hears of the starting throttle only when the bike is also snapped to
        // the ground.
        static_cast<CBikeDynObject*>(Dynamics)->SetPlacement(at, rot, snapToGround != 0 ? startThrottle : 0);
        break;
    default: break;
    }
    return true;
}

// ---- The frame ----

void CHLOVehicle::PartsFollowBody(const FVEC3& position, const FVEC3& rotation)
{
    if (Instance == nullptr || Propulsion == PROP_NONE) return;
    const float dt = GameFrameTime();
    const float speed = CurrentSpeed;
    // Offsets are in the body's own space and go through its world matrix, so the body must be in
    // its new place before this runs. Turned parts get the body's rotation, not one of their own.
    auto place = [&](CEnvInstance* part, const FVEC3& offset) {
        if (part == nullptr) return;
        FVEC3 at;
        Instance->worldMatrix.TransformPoint(offset, at);
        part->SetPosition(at, 1);
        part->SetRotation(rotation);
    };
    const bool train = Propulsion == PROP_TRAIN || Propulsion == PROP_TROLLY;
    for (int32_t i = 0; i < WheelCount; ++i) {
        place(WheelParts[i], WheelOffsets[i]);
        if (!train || WheelParts[i] == nullptr || WheelRadii[i] <= 0.0f) continue;
        // Distance rolled over the circumference, in degrees. At speed 100 and a frame of 0.02 s
        // the train moves 2 units; a wheel of radius 10 has a circumference of 62.8 and turns by
        // 11.5 degrees. Moving forward lowers the angle, and the loop below lifts it back above 0.
        WheelSpin[i] -= dt * speed * 360.0f / (WheelRadii[i] * 6.2831853f);
        while (WheelSpin[i] < 0.0f) WheelSpin[i] += 360.0f;
        // Replaces the plain body rotation that place has just set, adding the spin about x.
        WheelParts[i]->SetRotation(FVEC3{rotation.x + WheelSpin[i], rotation.y, rotation.z});
    }
    for (int32_t i = 0; i < BodyPartCount; ++i) place(BodyParts[i], BodyPartOffsets[i]);
    place(ForkPart, ForkOffset);
    for (int32_t i = 0; i < TrackPartCount; ++i) {
        // Track parts, like the train parts below, have no offset: they sit at the body's own
        // position.
        TrackParts[i]->SetPosition(position, 1);
        TrackParts[i]->SetRotation(rotation);
    }
    for (int32_t i = 0; i < TrainPartCount; ++i) {
        TrainParts[i]->SetPosition(position, 1);
        TrainParts[i]->SetRotation(rotation);
        if (TrainPartLoopDistance <= 0.0f) continue;
        // At least 1, because a count of 0 would break the division below and leave the wrapping
        // loops without an end.
        const float frames = static_cast<float>(std::max(1, TrainParts[i]->GetLastAnimFrame()));
        // The animation advances with the distance covered, not with time. With a loop distance of
        // 60 over 30 frames, one frame stands for 2 units, so moving 2 units advances it by 3.14
        // frames. Reversing runs it backwards, hence the wrap at both ends.
        TrainPartStates[i] += dt * speed * 3.14f / (TrainPartLoopDistance / frames);
        while (TrainPartStates[i] > frames) TrainPartStates[i] -= frames;
        while (TrainPartStates[i] < 0.0f) TrainPartStates[i] += frames;
        TrainParts[i]->SetAnimFrame(TrainPartStates[i]);
    }
}

void CHLOVehicle::SampleSpeed(const FVEC3& position)
{
    // On the first sample and while paused the old position is set to the new one, so the distance
    // is 0 and no jump shows up as speed.
    if (!m_hasSamplePosition || isGamePaused() != 0) {
        m_lastSamplePosition = position;
        m_hasSamplePosition = true;
    }
    const float dt = GameFrameTime();
    FVEC3 forward{0.0f, 0.0f, 1.0f};
    if (Instance != nullptr) Instance->worldMatrix.TransformNormal(FVEC3{0.0f, 0.0f, 1.0f}, forward);
    const float length = Vec3Length(forward);
    // Only movement along the vehicle's forward axis counts: sideways sliding gives nothing and
    // reversing gives a negative speed. Moving 10 units backwards in 0.02 s gives -500. Dividing
    // by the length takes any scale in the matrix out again.
    const float along = length > 0.0f ? Vec3Dot(Vec3Sub(position, m_lastSamplePosition), forward) / length : 0.0f;
    // A paused frame has no time: its sample is 0, not 0/0.
    const float speed = dt > 0.0f ? along / dt : 0.0f;
    m_lastSamplePosition = position;
    const int32_t frame = g_pGameClock != nullptr ? static_cast<int32_t>(g_pGameClock->GetFrameCounter()) : 0;
    // Samples are averaged only over frames that follow one another. After a gap, as when Process
    // skipped a dormant vehicle's frames, the else branch fills the whole ring with the new speed,
    // so old samples do not mix in.
    if (frame == SpeedSampleFrame + 1) {
        SpeedSampleSlot = (SpeedSampleSlot + 1) % kVehicleSpeedSamples;
        SpeedSamples[SpeedSampleSlot] = speed;
        float sum = 0.0f;
        for (float s : SpeedSamples) sum += s;
        // 0.125 is one eighth, so it must change together with kVehicleSpeedSamples. A jump from 0
        // to 800 raises the average by 100 a frame.
        AverageSpeed = sum * 0.125f;
    } else {
        for (float& s : SpeedSamples) s = speed;
        AverageSpeed = speed;
        SpeedSampleSlot = 0;
    }
    SpeedSampleFrame = frame;
}

void CHLOVehicle::UpdateEngineSound(const FVEC3& position)
{
    if (EngineSilenced != 0 || EngineEmitter == 0 || g_pSoundManager == nullptr) return;
    // Reads the averaged speed, so SampleSpeed has to run earlier in the frame. The average also
    // keeps a single uneven frame from changing gear audibly.
    const EngineSoundReading r = ReadEngineSound(Propulsion, AverageSpeed, Throttle);
    LastEngineReading = r;
    float pitch = r.pitch;
    bool skid = r.skidPitch > 0.0f;
    float skidPitch = r.skidPitch;
    if (Propulsion == PROP_BIKE && Dynamics != nullptr) {
        // A rider braking lights the brake light.
        if (Throttle < 0.0f && GetDriverPlayer() != nullptr) LightBrakeLight();
        // The wheel spin the rider's skid sets (the object's wheelie demand), while ridden.
        const auto* bike = static_cast<const CBikeDynObject*>(Dynamics);
        const uint32_t flags = bike->GetFlags();
        if ((flags & CBikeDynObject::kFlagWheelie) != 0 && (flags & CBodyVehicleDynObject::kFlagRidden) != 0) {
            skid = true;
            // The rider's skid may come at a speed where the reading itself has none; the loop
            // then plays at its normal pitch.
            if (skidPitch == 0.0f) skidPitch = 1.0f;
            pitch += 0.2f;
            AppendDebugText("BIKE SKIDDING\n");
        }
    }
    if (skid) {
        // The skid loop borrows the idle handle. If a loop already holds it, none is started and
        // only its pitch changes.
        if (IdleEmitter == 0) StartLoop(&IdleEmitter, kVehicleSkidLoop, hlovehicleframe::kSkidRange);
        g_pSoundManager->SetEmitterPitch(IdleEmitter, skidPitch);
    } else if (AverageSpeed <= 0.0f || Throttle >= 0.0f) {
        // The second loop is the skid loop only while moving; a stopped vehicle's idle loop stays.
        if (AverageSpeed != 0.0f && IdleEmitter != 0 && Throttle != 0.0f) ReleaseLoop(&IdleEmitter);
    }
    g_pSoundManager->SetEmitterPitch(EngineEmitter, pitch);
    g_pSoundManager->SetEmitterPosition(EngineEmitter, &position);
}

void CHLOVehicle::Process()
{
    m_restored.valid = false;
    CHLOUnit::Process();
    FVEC3 position, rotation;
    GetPosition(&position);

    // Trolley sounds: moving off and stopping.
    if (Propulsion == PROP_TROLLY && SoundRange != 0.0f) {
        // Sounds follow the change, not the state, so each start and stop is heard once. This
        // comes before the dormancy test, so a trolley that has just halted still winds down.
        const int moved = HasMoved();
        if (moved != 0 && TrolleyMoving == 0) {
            PlayOneShot(kVehicleRevUp);
            ReleaseLoop(&IdleEmitter);
            StartLoop(&EngineEmitter, kVehicleEngineLoop, SoundRange);
        } else if (moved == 0 && TrolleyMoving != 0) {
            PlayOneShot(kVehicleWindDown);
            ReleaseLoop(&EngineEmitter);
            StartLoop(&IdleEmitter, kVehicleIdleLoop, SoundRange);
        }
        TrolleyMoving = moved;
    }

    // A dormant vehicle far away keeps still.
    if (IsIdleFarAway() != 0) {
        // From here on a dormant vehicle does no orders, guns, movement, effects or parts this
        // frame; only the probe's time is kept current.
        Probe.StampTime();
        ++SkippedFrames;
        return;
    }

    CLocalPlayer* player = GetDriverPlayer();
    if (!IsUnmanned() && player != nullptr && player->vehicleLock != 0) {
        // Both calls are needed: the first sets the stored throttle and its sounds, the second
        // reaches the physics. They repeat each frame while the lock holds.
        SetThrottle(0.0f, 1);
        SetDriveDemand(0.0f, 1.0f);
    }
    GetRotation(&rotation);
    // A motorbike that went down throws its riders off.
    if (Propulsion == PROP_BIKE && Life > 0.0f && Dynamics != nullptr && HasCrew() != 0) {
        const uint32_t flags = static_cast<const CBikeDynObject*>(Dynamics)->GetFlags();
        if ((flags & CBikeDynObject::kFlagCrashed) != 0) ThrowRiders((flags & CBikeDynObject::kFlagThrown) != 0 ? 1 : 0);
    }
    ApplyStateRules();

    FVEC3 moveDirection{};
    float moveSpeed = 0.0f;
    if (Life > 0.0f) {
        // On its roof: destroyed on its next update, except bikes and airplanes.
        if (Instance != nullptr && Propulsion != PROP_BIKE && Propulsion != PROP_AIRPLANE) {
            FVEC3 up;
            Instance->worldMatrix.TransformNormal(FVEC3{0.0f, 1.0f, 0.0f}, up);
            // The body's up axis points below the horizon, so it has tilted by more than 90
            // degrees.
            if (up.y < 0.0f) {
                ++RoofDestructionRequests;
                // One more than the remaining life, so the blow is meant to kill whatever the life
                // is. The rest of the frame is skipped.
                ApplyDamage(Life + 1.0f, nullptr, 1, 1.0f, 1);
                return;
            }
        }
        if (WeaponCount > 0) {
            UpdateCrewedGuns();
            UpdateTurrets();
        }
        const bool playerDriven = player != nullptr;
        if (!IsUnmanned() && !playerDriven) FollowWaypoints();
        if (!IsUnmanned() && HasCrew() != 0) ResumeAfterTargeting();
        // Guns and orders have been updated by now, but an inactive vehicle is not moved and its
        // effects, sounds and heading are left as they were.
        if ((Flags & HLOF_ACTIVE) == 0) return;
        UpdateStateSpeed();
        if (!playerDriven) {
            switch (Propulsion) {
            case PROP_WHEELS:
            case PROP_TRACKS:
            case PROP_AMPHIBIOUS:
            case PROP_HALFTRACKS:
            case PROP_GOAT:
            case PROP_BIKE:
            case PROP_TRAIN:
            case PROP_TRUCK:
            case PROP_DRIVABLEPLANE:
            case PROP_TROLLY: DriveStep(position); break;
            case PROP_AIRPLANE:
            case PROP_CHINOOK:
            case PROP_APACHE: DriveStep(position); break;
            default: break;
            }
            // The drive step turns a vehicle without physics towards its destination: the move
            // below goes on and sets that heading, not the one read before it.
            if (DynamicsActive == 0) GetRotation(&rotation);
            if (!IsFlying() && (VehicleAction == VA_FOLLOW_WAYPOINTS || VehicleAction == VA_FOLLOW_ROUTE)) {
                // With physics the convoy driving takes the state-driven move step's place.
                if (DynamicsActive != 0) UpdateConvoyDriving();
                else StateMoveStep(rotation, &moveDirection, &moveSpeed);
            }
        } else if (DynamicsActive != 0) {
            UpdatePlayerDriving();
        } else {
            // FreeSteer gets the rotation by pointer, so the move step already uses the heading it
            // sets.
            FreeSteer(&rotation);
            StateMoveStep(rotation, &moveDirection, &moveSpeed);
        }
    }
    // Moving without physics: straight along the state's direction, on at the same height.
    if (DynamicsActive == 0 && moveSpeed > 0.0f && Instance != nullptr) {
        const float step = moveSpeed * GameFrameTime();
        // The local position is updated too, because the parts and sound emitters further down use
        // it.
        position = Vec3Add(position, FVEC3{moveDirection.x * step, 0.0f, moveDirection.z * step});
        SetPosition(&position, 1);
        SetRotation(&rotation);
    }

    if (Propulsion == PROP_AIRPLANE && Life > 0.0f) UpdateAirplaneGuns();
    if (IsFlying() && Life > 0.0f && WeaponCount > 0) FlyingFire();
    // An animated model steps its animation layers here: the world's pass over animated
    // instances leaves out those an object owns, so nothing else advances a vehicle's (a goat's
    // dying animation would never end).
    if (Instance != nullptr && (Instance->stateFlags & INSTS_ANIMATED) != 0)
        static_cast<CAnimInstance*>(Instance)->Animate();
    UpdateEffects();
    UpdateShake();
    if (IsBurning() != 0) UpdateBurning();
    // Runs after the move above, since it places the parts by the body's world matrix.
    if (DynamicsActive == 0) PartsFollowBody(position, rotation);

    // Speed samples and the engine pitch.
    if (Life > 0.0f && (Propulsion == PROP_WHEELS || Propulsion == PROP_BIKE || Propulsion == PROP_TRUCK)) {
        SampleSpeed(position);
        UpdateEngineSound(position);
    }
    if (EngineSilenced == 0 && g_pSoundManager != nullptr) {
        // Covers the loops that UpdateEngineSound does not move, and all loops of the kinds that
        // do not go through it.
        if (IdleEmitter != 0) g_pSoundManager->SetEmitterPosition(IdleEmitter, &position);
        if (TurretEmitter != 0) g_pSoundManager->SetEmitterPosition(TurretEmitter, &position);
        if (EngineEmitter != 0) g_pSoundManager->SetEmitterPosition(EngineEmitter, &position);
    }
    if (EngineSilenced != 0) ReleaseAllEmitters();
    GetRotation(&rotation);
    // AngleDifference is used rather than a plain subtraction, so that crossing from 359 to 1
    // degree is a small change and not almost a full turn. After frames that returned early, the
    // change covers the whole gap.
    HeadingChange = AngleDifference(LastHeading, rotation.y);
    LastHeading = rotation.y;
}

void CHLOVehicle::LightBrakeLight()
{
    // Only an animated model has connectors; a model without the brake light's has none.
    if (Instance == nullptr || (Instance->stateFlags & INSTS_ANIMATED) == 0) return;
    auto* anim = static_cast<CAnimInstance*>(Instance);
    // Hashed once on the first call, since this runs every frame the rider brakes.
    static const uint32_t kBrakeLightHash = CalcHash("CONNECTOR_BRAKELIGHT");
    const int connector = anim->FindConnector(kBrakeLightHash);
    if (connector < 0) return;
    const _MATRIX* matrix = anim->CalcConnectorMatrix(connector);
    CLights* lights = g_pEnvironment != nullptr ? g_pEnvironment->GetLights() : nullptr;
    // The environment's lights come first; the render device's serve only when there are none.
    if (lights == nullptr && g_pRenderDevice != nullptr) lights = g_pRenderDevice->GetLights();
    if (matrix == nullptr || lights == nullptr) return;
    const int slot = lights->AddDynamicLight(hlovehicleframe::kBrakeLightList, hlovehicleframe::kBrakeLightKind);
    if (slot == CLights::kNone) return;
    FVEC3 at;
    matrix->GetTranslation(at);
    lights->SetPosition(slot, at);
    lights->SetRange(slot, hlovehicleframe::kBrakeLightRange);
    lights->SetDiffuse(slot, CColour(1.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    // Switched on last, when place, range and colour are set.
    lights->SwitchOn(slot);
    ++BrakeLightsLit;
}

void CHLOVehicle::UpdateBikeSkid(int on)
{
    if (Propulsion != PROP_BIKE || Dynamics == nullptr) return;
    auto* bike = static_cast<CBikeDynObject*>(Dynamics);
    const uint32_t now = GameMilliseconds();
    // The three slots hold whether skidding is allowed, whether the bike skidded on the last call,
    // and when either of these last changed. The first two are references, so writing to them
    // updates the array.
    int32_t& allowed = BikeSkid[0];
    int32_t& last = BikeSkid[1];
    const uint32_t since = static_cast<uint32_t>(BikeSkid[2]);
    uint32_t flags = bike->GetFlags();
    const bool ridden = (flags & CBodyVehicleDynObject::kFlagRidden) != 0;
    const bool leaning = (flags & CBikeDynObject::kFlagLowProfile) != 0;
    // The rider's wish counts only while skidding is allowed, the bike is ridden and it is not in
    // low profile.
    bool skidding = allowed != 0 && on != 0 && ridden && !leaning;
    // Any start or stop restarts the time, so the branches below measure an unbroken stretch.
    // Skidding from 5000 is cut off at 6000; held on, it counts as not skidding, is allowed again
    // at 9000 and starts anew on the next call.
    if (skidding != (last != 0)) {
        last = skidding ? 1 : 0;
        BikeSkid[2] = static_cast<int32_t>(now);
    } else if (allowed != 0 && skidding && now - since >= hlovehicleframe::kSkidAllowedMs) {
        // Skidding too long: the allowance is withdrawn until the rider has not skidded a while.
        allowed = 0;
        last = 0;
        skidding = false;
        BikeSkid[2] = static_cast<int32_t>(now);
    } else if (allowed == 0 && now - since >= hlovehicleframe::kSkidRestMs) {
        allowed = 1;
        BikeSkid[2] = static_cast<int32_t>(now);
    }
    flags = skidding ? (flags | CBikeDynObject::kFlagWheelie) : (flags & ~CBikeDynObject::kFlagWheelie);
    bike->SetFlags(flags);
}

void CHLOVehicle::SetBikeSpeedFactor(float factor)
{
    if (Propulsion != PROP_BIKE || DynamicsActive == 0 || Dynamics == nullptr || !std::isfinite(factor)) return;
    static_cast<CBikeDynObject*>(Dynamics)->SetSpeedScale(factor);
}

int32_t CHLOVehicle::GetBikeBodyState() const
{
    // -1 stands for a vehicle that is not a bike or has no dynamics object.
    if (Propulsion != PROP_BIKE || Dynamics == nullptr) return -1;
    return static_cast<const CBikeDynObject*>(Dynamics)->GetStateWord();
}

void CHLOVehicle::SetBikeLeanMode(int32_t riderState, int on)
{
    if (Propulsion != PROP_BIKE || Dynamics == nullptr) return;
    auto* bike = static_cast<CBikeDynObject*>(Dynamics);
    const uint32_t flags = bike->GetFlags();
    const bool ridden = (flags & CBodyVehicleDynObject::kFlagRidden) != 0;
    // Either flag is enough: a wheel touching or the bike settled.
    const bool onWheels = (flags & (CBikeDynObject::kFlagWheelTouched | CBikeDynObject::kFlagSettled)) != 0;
    const bool riderUp = riderState == 101 || riderState == 102 || riderState == 162;
    // All four conditions must hold. When one fails the low profile is actively switched off, not
    // just left as it was.
    bike->SetLowProfile(on != 0 && ridden && onWheels && riderUp ? 1 : 0);
}

void CHLOVehicle::SetBikeWheelie(int on)
{
    if (Propulsion != PROP_BIKE || Dynamics == nullptr) return;
    auto* bike = static_cast<CBikeDynObject*>(Dynamics);
    const uint32_t flags = bike->GetFlags();
    const bool ridden = (flags & CBodyVehicleDynObject::kFlagRidden) != 0;
    // This writes the same flag as UpdateBikeSkid, but without its time limits, so whichever of
    // the two runs last decides. Switching off works on a bike without a rider too.
    bike->SetFlags(on != 0 && ridden ? (flags | CBikeDynObject::kFlagWheelie) : (flags & ~CBikeDynObject::kFlagWheelie));
}
