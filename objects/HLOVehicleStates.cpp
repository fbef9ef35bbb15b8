// The movement states of vehicles that move without a physics object (goats above all, trains and
// trolleys without their record): the state table, the conditions the state rules test each frame,
// the action requests through the same rules, the speed ramp and heading of a state, the free
// steering of a player-driven one, and the developer text display of a vehicle.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/RandomTables.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/AnimPRS.h"
#include "media/anim/RuleSet.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Stats.h"
#include "player/AnimSlots.h"
#include "player/ControlAxes.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "render/ScreenEffects.h"
#include "media/camera/CameraManager.h"
#include "world/EmitterManager.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Particle.h"
#include "world/ParticleKind.h"
#include "world/ParticleManager.h"
#include "world/Projectile.h"
#include "world/ProjectileManager.h"
#include "world/Trail.h"

namespace hlovehiclestates {

// The sphere round a soldier that a train without physics must touch to run him down.
constexpr float kRunDownRadius = 250.0f;
// The player camera's mode that watches a soldier the train killed.
constexpr int32_t kRunDownCameraMode = 2;

// A state's number is its position in this table. The rule set hands back these numbers, so
// inserting or reordering rows would send every rule to the wrong state. Speed and turn speed are
// rates per second only in rows without an animation. In rows with one they are distances covered
// by a single play of it, which SpeedFromAnimation converts. Acceleration is per second squared in
// both kinds, and a direction of 180 makes the vehicle travel backwards without turning round.
const VehicleMovementState kStates[kVehicleStateCount] = {
    {491, 2, 0, 0.0f, 0.0f, 0.0f, 3, 0.0f, nullptr},
    {491, 2, 0, 2000.0f, 1500.0f, 0.0f, 3, 0.0f, nullptr},
    {491, 2, 0, 2000.0f, -1500.0f, 0.0f, 3, 0.0f, nullptr},
    {491, 2, 0, 500.0f, 1500.0f, 0.0f, 3, 0.0f, nullptr},
    {491, 2, 0, 500.0f, -1500.0f, 0.0f, 3, 0.0f, nullptr},
    {491, 2, 0, 0.0f, 0.0f, 0.0f, 3, 0.0f, "STATE_GOAT_DEAD"},
    {81, 5, 1, 0.0f, 0.0f, 0.0f, 3, 0.0f, "STATE_GOAT_BLENDING_TO_STANDING"},
    {81, 5, 0, 0.0f, 0.0f, 0.0f, 3, 0.0f, "STATE_GOAT_STANDING"},
    {83, 4, 1, 82.5f, 123.75f, 0.0f, 0, 60.0f, "STATE_GOAT_WALKING"},
    {83, 4, 0, 82.5f, -123.75f, 0.0f, 0, 60.0f, "STATE_GOAT_WALKING_STOPPING"},
    {82, 4, 1, 0.0f, 0.0f, 0.0f, 3, 0.0f, "STATE_GOAT_GRAZING"},
    {84, 5, 1, 0.0f, 0.0f, 0.0f, 3, 0.0f, "STATE_GOAT_DYING"},
    {491, 2, 0, 0.0f, 0.0f, 0.0f, 3, 0.0f, nullptr},
    {491, 2, 0, 0.0f, 0.0f, 0.0f, 0, 60.0f, nullptr},
    {491, 2, 0, 0.0f, 0.0f, 0.0f, 0, 60.0f, nullptr},
    {491, 2, 0, 0.0f, 0.0f, 0.0f, 0, 60.0f, nullptr},
    {491, 2, 0, 1000.0f, 1500.0f, 0.0f, 0, 60.0f, nullptr},
    {491, 2, 0, 1000.0f, -1500.0f, 0.0f, 0, 60.0f, nullptr},
    {491, 2, 0, 1000.0f, 1500.0f, 180.0f, 0, 60.0f, nullptr},
    {491, 2, 0, 1000.0f, -1500.0f, 180.0f, 0, 60.0f, nullptr},
};

// ApplyStateRules polls condition numbers 0 to 16, which double as rule numbers in the vehicle's
// rule set. Of these, 5, 6 and 16 have no case in ConditionHolds and so never hold.
constexpr int kConditionCount = 17;
constexpr int kGoatCall = 18;
constexpr float kGoatCallRange = 100.0f;

// DebugLines indexes these names with VehicleAction, so their order must follow the VA_ values. A
// new action needs a name here and a wider range check there.
const char* const kActionNames[] = {"HOLD_POSITION", "FOLLOW_WAYPOINTS", "STOPPED_FOR_TARGETTING", "FOLLOW_ROUTE"};

// Exhaust puffs: a small grey smoke particle every quarter second from the exhaust connector.
constexpr float kExhaustPeriod = 0.25f;
constexpr float kExhaustPuffSize = 20.0f;
// All four bytes are equal, so each channel, alpha included, sits at about half strength.
constexpr uint32_t kExhaustPuffColour = 0x80808080u;
// A destroyed searchlight's sparks: for 3 s, from 50 above it, short-lived and fast.
constexpr uint32_t kSparkMs = 3000;
constexpr float kSparkRaise = 50.0f;
constexpr float kSparkElevationLow = 10.0f;
constexpr float kSparkElevationHigh = 50.0f;
// These bounds are multiplied by 100 when the spark is fired, giving speeds from 50 to 300.
constexpr float kSparkSpeedLow = 0.5f;
constexpr float kSparkSpeedHigh = 3.0f;
constexpr int kSparkLifeLowMs = 100;
constexpr int kSparkLifeHighMs = 500;

}  // namespace hlovehiclestates

using namespace hlovehiclestates;

// Gives null for a number outside the table, so callers can pass an unchecked state but must test
// the result.
const VehicleMovementState* CHLOVehicle::GetStateRow(int32_t state)
{
    return state >= 0 && state < kVehicleStateCount ? &kStates[state] : nullptr;
}

// Turns the distance covered by one play of the layer 0 animation into a speed, at 15 animation
// frames per second. For example, 82.5 over a 30-frame animation takes 2 s and gives 41.25 per
// second. The result depends on the animation on the layer at the time of the call, so the state's
// animation must be started first.
float CHLOVehicle::SpeedFromAnimation(float distance) const
{
    // The negated test also turns a NaN distance into 0.
    if (!(distance > 0.0f)) return 0.0f;
    float frames = 1.0f;
    if (Instance != nullptr && (Instance->stateFlags & INSTS_ANIMATED) != 0) {
        const auto* anim = static_cast<const CAnimInstance*>(Instance);
        // At least one frame is assumed, so an empty animation cannot cause a division by zero.
        if (anim->GetLayerAnim(0) != nullptr) frames = std::max(1.0f, anim->GetLayerFrameCount(0));
    }
    return distance / (frames * (1.0f / 15.0f));
}

// Sets the ceiling that UpdateStateSpeed ramps towards. Damage scales the state's speed first and
// the statistic's maximum caps it afterwards: 1000 at damage level 2 becomes 500, and a maximum of
// 400 then brings it to 400. CurrentSpeed is not touched here; it meets the new ceiling at the
// next ramp update.
void CHLOVehicle::UpdateMaxSpeed()
{
    const VehicleMovementState* row = GetStateRow(MovementState);
    if (row == nullptr) return;
    float speed = row->animSlot == kNoAnimSlot ? row->speed : SpeedFromAnimation(row->speed);
    switch (DamageLevels[0]) {
    case 1: speed *= 0.75f; break;
    case 2: speed *= 0.5f; break;
    case 3: speed = 0.0f; break;
    default: break;
    }
    const BaseVehicleStat* base = GetBaseStat();
    // A maximum of 0 in the statistic means no cap, not a vehicle that cannot move.
    if (base != nullptr && base->maxSpeed > 0.0f) speed = std::min(speed, base->maxSpeed);
    Speed = speed;
}

// Mode 1 plays a null animation on the layer, mode 4 loops the slot's animation and mode 5 plays
// it once. Any other mode, such as the 2 of the rows without an animation, leaves the layer as it
// is.
void CHLOVehicle::PlayStateAnimation(int32_t state)
{
    const VehicleMovementState* row = GetStateRow(state);
    if (row == nullptr || Instance == nullptr || (Instance->stateFlags & INSTS_ANIMATED) == 0) return;
    auto* anim = static_cast<CAnimInstance*>(Instance);
    CAnim* slot = row->animSlot != kNoAnimSlot ? GetSlotAnim(row->animSlot) : nullptr;
    // -99999 is the layer's loop-for-ever count, not a start frame: taken as a start it left the
    // layer's frame far below 0, so a play-once animation after it (the goat's death) never came
    // to its end.
    if (row->playMode == 1) anim->PlayAnim(0, nullptr, 0, 1, 3.0f);
    else if (row->playMode == 4 && slot != nullptr && (anim->GetLayerAnim(0) != slot || anim->IsLayerPlaying(0) == 0))
        anim->PlayAnim(0, slot, kAnimLoopForever, 1, 3.0f);
    else if (row->playMode == 5 && slot != nullptr) anim->PlayAnim(0, slot, 0, 1, 3.0f);
}

// Enters a state; the order of the steps matters. The animation comes first because both speeds
// may be measured from it, and MovementState must be set before UpdateMaxSpeed, which reads its
// row from there. The start time and start speed are the base from which UpdateStateSpeed works
// out the ramp, so a new state carries on from the speed already reached.
void CHLOVehicle::SetMovementState(int32_t state)
{
    const VehicleMovementState* row = GetStateRow(state);
    if (row == nullptr) return;
    PlayStateAnimation(state);
    MovementState = state;
    UpdateMaxSpeed();
    TurnSpeed = row->animSlot == kNoAnimSlot ? row->turnSpeed : SpeedFromAnimation(row->turnSpeed);
    StateStartTime = GameMilliseconds();
    StateStartSpeed = CurrentSpeed;
}

// Looks up the state the rule leads to from the present one and enters it. It returns 1 only when
// a state was entered. The request is recorded in LastRequestedAction even when it is refused.
int CHLOVehicle::RequestAction(int32_t rule)
{
    LastRequestedAction = rule;
    if (VehicleStateRules == nullptr) return 0;
    const int next = VehicleStateRules->NextState(rule, MovementState);
    // A result outside the table means that the rule does not apply in this state.
    if (next < 0 || next >= kVehicleStateCount) return 0;
    SetMovementState(next);
    return 1;
}

namespace hlovehiclestates {
// The driver's throttle and steering inputs; none for a vehicle without an active driver under
// a local player's control.
bool DriverInputs(const CHLOVehicle& v, float* throttle, float* steering)
{
    *throttle = 0.0f;
    *steering = 0.0f;
    const CHLOUnit* driver = v.GetActiveDriver();
    const CLocalPlayer* player = v.GetDriverPlayer();
    // Both outputs are already 0 here, so a caller that ignores the result reads centred controls.
    // The throttle takes the opposite sign of the player's forward value: pushing that value above
    // 0 gives a negative throttle.
    if (driver == nullptr || player == nullptr) return false;
    *throttle = -player->forward;
    *steering = player->turn;
    return true;
}
}  // namespace hlovehiclestates

// Answers whether condition c holds now, but not every case is a pure test. Case 4 clears an
// expired wait, case 7 may play a call, and 8, 9, 14 and 15 pass a request to the unit in seat 0.
// Call it only when the answer will be acted on, as ApplyStateRules does.
int CHLOVehicle::ConditionHolds(int32_t c)
{
    float throttle = 0.0f;
    float steering = 0.0f;
    const bool input = DriverInputs(*this, &throttle, &steering);
    auto driverAsks = [this](int32_t rule) {
        if (CHLOUnit* driver = GetCrew(0)) driver->RequestAction(rule);
    };
    switch (c) {
    case 0: {
        // A vehicle that has no animation counts as having finished it, so a state that waits for
        // the end is not stuck.
        if (Instance == nullptr || (Instance->stateFlags & INSTS_ANIMATED) == 0) return 1;
        return static_cast<CAnimInstance*>(Instance)->IsLayerPlaying(0) != 0 ? 0 : 1;
    }
    // The exact comparison works because the clamp in UpdateStateSpeed brings a slowing vehicle to
    // exactly 0.
    case 1: return CurrentSpeed == 0.0f ? 1 : 0;
    case 2: return Life > 0.0f ? 1 : 0;
    case 3: return Life <= 0.0f ? 1 : 0;
    case 4: {
        // A player's vehicle is never held back by a wait or a hold order.
        if (IsPlayerDriven() != 0) return 0;
        const uint32_t now = GameMilliseconds();
        // Holding position keeps the condition true without a time limit, and WaitUntil is then
        // left as it was. It is cleared only once the time has passed and no hold order stands.
        if (WaitUntil > now || VehicleAction == VA_HOLD_POSITION) return 1;
        WaitUntil = 0;
        return 0;
    }
    case 7: {
        // The wait is drawn again on every test, so the state lasts at least 5 s and ends by the
        // first test after 10 s. Frequent tests make the earlier end more likely, since any one
        // short draw is enough.
        const uint32_t wait = static_cast<uint32_t>(RandFloatRange(5000.0f, 10000.0f));
        if (GameMilliseconds() <= StateStartTime + wait) return 0;
        // The call sounds only when the state ends on an odd frame, which is about half the time.
        // The condition holds either way.
        const uint32_t frame = g_pGameClock != nullptr ? g_pGameClock->GetFrameCounter() : 0;
        if ((frame & 1) != 0 && EngineSilenced == 0) {
            ++GoatCalls;
            if (g_pSoundManager != nullptr && SoundBank != nullptr) {
                FVEC3 at;
                GetPosition(&at);
                g_pSoundManager->PlaySound3D(SoundBank, kGoatCall, &at, kGoatCallRange, 0, 7);
            }
        }
        return 1;
    }
    case 8:
        // Without a driving player none of the conditions 8 to 15 holds. A centred throttle
        // satisfies both 9 and 15, while 8 and 14 need a real push in opposite directions.
        if (!input || throttle >= 0.0f) return 0;
        driverAsks(65);
        return 1;
    case 9:
        if (!input || throttle < 0.0f) return 0;
        driverAsks(64);
        return 1;
    // Conditions 10 and 11 are opposites, and so are 12 and 13. Centred steering counts for 11 and
    // 13.
    case 10: return input && steering < 0.0f ? 1 : 0;
    case 11: return input && steering >= 0.0f ? 1 : 0;
    case 12: return input && steering > 0.0f ? 1 : 0;
    case 13: return input && steering <= 0.0f ? 1 : 0;
    case 14:
        if (!input || throttle <= 0.0f) return 0;
        driverAsks(65);
        return 1;
    case 15:
        if (!input || throttle > 0.0f) return 0;
        driverAsks(64);
        return 1;
    default: return 0;
    }
}

// Tests the conditions in rising order against the state as it stands at that moment. A change
// made by a low number therefore decides which rules apply to the higher ones, and one call can
// pass through several states.
void CHLOVehicle::ApplyStateRules()
{
    if (VehicleStateRules == nullptr) return;
    for (int32_t c = 0; c < kConditionCount; ++c) {
        // The rule is looked up before the condition is tested, so that the sounds, driver
        // requests and cleared waits in ConditionHolds happen only in states that have a use for
        // them.
        const int next = VehicleStateRules->NextState(c, MovementState);
        if (next < 0 || next >= kVehicleStateCount) continue;
        if (ConditionHolds(c) != 0) SetMovementState(next);
    }
}

// Works the speed out from the state's start instead of adding to it each frame, so the frame rate
// does not affect the ramp. From rest with an acceleration of 1500 and a ceiling of 1000, it is
// 600 after 0.4 s and stays at 1000 from about 0.67 s. With -1500 from 1000, it is 400 after 0.4 s
// and then falls to 0.
void CHLOVehicle::UpdateStateSpeed()
{
    const VehicleMovementState* row = GetStateRow(MovementState);
    if (row == nullptr) return;
    // The subtraction is unsigned, so it stays right when the millisecond counter wraps round.
    const float elapsed = static_cast<float>(GameMilliseconds() - StateStartTime) / 1000.0f;
    // The upper bound is kept from going below 0 because std::clamp requires its bounds in order.
    CurrentSpeed = std::clamp(StateStartSpeed + elapsed * row->acceleration, 0.0f, std::max(0.0f, Speed));
}

// Gives the direction and speed of this frame's move and returns 1, or returns 0 for a standing
// vehicle and leaves both outputs untouched. The state's direction is added to the heading only
// for the travel: facing 30 degrees in a state with 180, the vehicle backs away along 210 while
// its own rotation stays the same.
int CHLOVehicle::StateMoveStep(const FVEC3& rotation, FVEC3* direction, float* speed)
{
    if (direction == nullptr || speed == nullptr || CurrentSpeed == 0.0f) return 0;
    const VehicleMovementState* row = GetStateRow(MovementState);
    const float travel = row != nullptr ? row->direction : 0.0f;
    const FVEC3 angles{rotation.x, WrapAngle(rotation.y + travel), rotation.z};
    AnglesToDirection(angles, *direction);
    *speed = CurrentSpeed;
    // Soldiers are tested only on this path, so a standing train, or one moved by physics, strikes
    // nobody here.
    if (Propulsion == PROP_TRAIN && DynamicsActive == 0) RunDownInPath();
    return 1;
}

// Tests in the model's own space, where the body's tree and box are stored, so the centre goes
// through the inverse matrix and the radius is divided by the scale. A radius of 250 at scale 2
// becomes 125. Only the x scale is used, which is exact for a uniform scale.
int CHLOVehicle::SphereTouchesBody(const FVEC3& centre, float radius) const
{
    if (Instance == nullptr || Instance->object == nullptr) return 0;
    const CEnvObject* body = Instance->object;
    FVEC3 local;
    Instance->inverseMatrix.TransformPoint(centre, local);
    const float r = Instance->scale.x != 0.0f ? radius / Instance->scale.x : radius;
    if (body->collisionTree != nullptr) return Instance->SphereTouchesTree(BSPHERE{local, r}, body, 0);
    // A body struck only by its bounds: the box's nearest point to the centre.
    const BoundRecord& bounds = body->GetCollisionBounds();
    // A centre inside the box is its own nearest point, so the distance is 0 and it counts as
    // touching.
    const FVEC3 nearest{std::clamp(local.x, bounds.minimum.x, bounds.maximum.x),
                        std::clamp(local.y, bounds.minimum.y, bounds.maximum.y),
                        std::clamp(local.z, bounds.minimum.z, bounds.maximum.z)};
    return Vec3LengthSq(Vec3Sub(nearest, local)) <= r * r ? 1 : 0;
}

// Called from StateMoveStep on each moving step of a train without physics. The cheap distance
// test against the world sphere comes before the body test, which may have to go through the
// collision tree.
void CHLOVehicle::RunDownInPath()
{
    using namespace hlovehiclestates;
    if (g_pHLOManager == nullptr || Instance == nullptr) return;
    const FVEC4& bounds = Instance->GetWorldSphere();
    const FVEC3 centre{bounds.x, bounds.y, bounds.z};
    // Only a soldier within the train's bounds is tried, and only one its sphere touches the train
    // itself is struck: the soldier beside the line lives.
    g_pHLOManager->ForEach(-1, [&](CHLO* hlo) {
        if (hlo->Type != HLOT_SOLDIER || !hlo->IsUnit() || (hlo->Flags & HLOF_ACTIVE) == 0) return 0;
        auto* unit = static_cast<CHLOUnit*>(hlo);
        // The dead are passed over so that a body on the line is not struck again each frame, and
        // those riding the train are spared.
        if (unit->Life <= 0.0f || IsAboard(unit) != 0) return 0;
        FVEC3 at;
        unit->GetPosition(&at);
        if (Vec3LengthSq(Vec3Sub(at, centre)) >= bounds.w * bounds.w) return 0;
        if (SphereTouchesBody(at, kRunDownRadius) == 0) return 0;
        // One point more than the life he has left is asked for, enough to kill if it is applied
        // in full. His life is read again below because the damage may not be, and the camera
        // moves only for a soldier who really died. RunDown counts the blow in both cases.
        unit->TakeDamage(unit->Life + 1.0f, this, 1);
        ++RunDown;
        if (unit->Life > 0.0f) return 0;
        // A player's soldier killed by the train: his camera watches the body.
        if (const int32_t player = LocalPlayerOf(unit); player >= 0 && g_localPlayers[player].camera != nullptr) {
            g_localPlayers[player].camera->SetTarget(unit);
            g_localPlayers[player].camera->SetMode(kRunDownCameraMode);
        }
        return 0;
    }, 0);
}

// Turns the heading directly from the player's steering at TurnSpeed degrees per second: at 60, a
// frame of 1/30 s turns it by 2 degrees. Only the sign of the steering counts, not how far it is
// pushed. The heading is not wrapped here.
void CHLOVehicle::FreeSteer(FVEC3* rotation)
{
    if (rotation == nullptr || TurnSpeed <= 0.0f) return;
    float throttle = 0.0f;
    float steering = 0.0f;
    if (!DriverInputs(*this, &throttle, &steering)) return;
    const VehicleMovementState* row = GetStateRow(MovementState);
    // Mode 0 allows turning both ways, 1 only towards lower angles and 2 only towards higher ones.
    // Mode 3, also used when there is no row, allows neither.
    const int32_t mode = row != nullptr ? row->turnMode : 3;
    const float step = GameFrameTime() * TurnSpeed;
    if (steering < 0.0f && (mode == 0 || mode == 1)) rotation->y -= step;
    if (steering > 0.0f && (mode == 0 || mode == 2)) rotation->y += step;
}

// Builds the text that DrawDebugInfo prints, one string per line. Lines that do not apply are left
// out, so their number varies.
std::vector<std::string> CHLOVehicle::DebugLines() const
{
    std::vector<std::string> lines;
    char text[160];
    // snprintf cuts a line that is too long to 159 characters. The values go through as plain
    // variadic arguments, so each must match its format; this is why several are cast to int.
    auto line = [&](const char* format, auto... values) {
        std::snprintf(text, sizeof text, format, values...);
        lines.emplace_back(text);
    };
    FVEC3 rot, pos;
    GetRotation(&rot);
    GetPosition(&pos);
    line("Unique ID: %d", ID);
    line("Rot : %2.2f,%2.2f,%2.2f", rot.x, rot.y, rot.z);
    line("Pos : %2.2f,%2.2f,%2.2f", pos.x, pos.y, pos.z);
    line("Dest : %2.2f,%2.2f,%2.2f", Destination.x, Destination.y, Destination.z);
    line("Time/Time to move off: %d/%d", static_cast<int>(GameMilliseconds()), static_cast<int>(WaitUntil));
    // Each weapon owns two neighbouring turret entries: the even one holds its yaw in x, the odd
    // one its pitch in z.
    for (int32_t w = 0; w < 2; ++w)
        if (GetWeapon(w) != nullptr)
            line("Barrel Weapon Yaw: %4.2f, Weapon Pitch: %4.2f", TurretAngles[2 * w].x, TurretAngles[2 * w + 1].z);
    if ((Flags & HLOF_ACTIVE) == 0) line("Vehicle is inactive!!!");
    if (DestinationKind == 1) line("Destination is a waypoint");
    if (DestinationKind == 2) line("Destination is a routing path point");
    line("Movement State : %d", MovementState);
    line("Action : %d", static_cast<int>(Action));
    line("Vehicle Action : %s", VehicleAction >= 0 && VehicleAction < 4 ? kActionNames[VehicleAction] : "?");
    line("Waypoint : %d", static_cast<int>(Waypoint));
    line("Life : %d", static_cast<int>(Life));
    const float max = GetMaxSpeed();
    // With a maximum of 0 the percentage is shown as 0 instead of dividing by it.
    line("Speed : %.2f (%.2f%%)", GetSpeed(), max > 0.0f ? GetSpeed() / max * 100.0f : 0.0f);
    line("Max Throttle : %.2f", MaxThrottle);
    line("Turn Speed : %f", TurnSpeed);
    line("Steering locked: %s", SteeringLocked == 1 ? "YES" : "NO");
    const VehicleMovementState* row = GetStateRow(MovementState);
    line("Acceleration : %f", row != nullptr ? row->acceleration : 0.0f);
    line("Direction : %f", row != nullptr ? row->direction : 0.0f);
    line("Player Num: %d     Force target: %s", static_cast<int>(Player), GetForceTarget() != 0 ? "YES" : "NO");
    line("Player Can Embark: %d", (UnitStateFlags & UNITF_VEHICLEBOARDABLE) != 0 ? 1 : 0);
    line("Visibility: %.2f", Visibility);
    if ((Flags & 0x20) == 0) line("Will NOT Autotarget this vehicle!");
    if (row != nullptr && row->name != nullptr) line("State: %s", row->name);
    line("Crew: ");
    for (int32_t seat = 0; seat < GetCrewSize(); ++seat) {
        const CHLOUnit* member = Crew[seat];
        if (member == nullptr) continue;
        const char* name = member->Stat != nullptr && member->Stat->name != nullptr ? member->Stat->name : "";
        const int32_t role = RoleOfSeat(seat);
        // The statistic name is cut to keep the line within its buffer.
        line(role == 0 ? "   DRIVER - %.64s (%d)" : role == 1 ? "   GUNNER - %.64s (%d)" : "   PASSENGER - %.64s (%d)", name,
             member->ID);
    }
    return lines;
}

// Puts a vehicle that stopped to aim back on its waypoints. Any other action, holding position
// included, is kept, and kinds of propulsion not listed are left alone.
void CHLOVehicle::ResumeAfterTargeting()
{
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRACKS:
    case PROP_HALFTRACKS:
    case PROP_BIKE:
    case PROP_TRUCK:
    case PROP_DRIVABLEPLANE:
    case PROP_TROLLY: break;
    default: return;
    }
    if ((UnitStateFlags & 0x80) != 0) return;
    if (VehicleAction == VA_STOPPED_FOR_TARGETTING) VehicleAction = VA_FOLLOW_WAYPOINTS;
}

// The smoke emitter is taken once, at the first damage, and kept in Smoke until ReleaseSmoke.
// Later frames only adjust how often it puffs.
void CHLOVehicle::UpdateEffects()
{
    PuffExhaust();
    if (Propulsion == PROP_SEARCHLIGHT && Life <= 0.0f) ThrowSearchlightSparks();
    // Damage smoke: the worse of the engine and running-gear levels sets its density.
    const uint8_t level = std::max(DamageLevels[0], DamageLevels[3]);
    if (level == 0 || Instance == nullptr || Destroyed != 0) return;
    if (Smoke == nullptr) {
        if (g_pEmitterManager == nullptr) return;
        Smoke = g_pEmitterManager->GetFreeEmitter();
        if (Smoke == nullptr) return;  // none free: the next frame tries again
        const FVEC4& sphere = Instance->GetWorldSphere();
        FVEC3 at;
        GetPosition(&at);
        // The position is an offset from the vehicle, since the emitter is attached to its
        // instance: the centre of the bounding sphere, raised by 150 except on a bike.
        Smoke->position = FVEC3{sphere.x - at.x, sphere.y - at.y + (Propulsion == PROP_BIKE ? 0.0f : 150.0f),
                                sphere.z - at.z};
        Smoke->attached = Instance;
        Smoke->kind = 6;
        Smoke->size = 0.4f;
        Smoke->endSizeFrom = Smoke->endSizeTo = 0.8f;
        Smoke->velocityFrom = FVEC3{25.0f, 75.0f, 25.0f};
        Smoke->velocityTo = FVEC3{50.0f, 150.0f, 70.0f};
        Smoke->lifetimeFrom = 1.5f;
        Smoke->lifetimeTo = 2.3f;
        Smoke->flags |= EMITF_GROWING | EMITF_GROWTHFROMSIZES | EMITF_JITTER | EMITF_ALWAYS;
    }
    static const float kDensity[] = {0.0f, 0.1f, 0.3f, 0.5f, 0.7f};
    // The check keeps the index inside the table; a higher level keeps the last density. Level 1
    // gives 0.05 / 0.1, a puff every 0.5 s, and level 4 gives 0.05 / 0.7, one about every 0.07 s.
    if (level <= 4) SmokeDensity = kDensity[level];
    // Denser smoke puffs more often.
    Smoke->intervalFrom = Smoke->intervalTo = SmokeDensity > 0.0f ? 0.05f / SmokeDensity : 1.0f;
}

void CHLOVehicle::PuffExhaust()
{
    using namespace hlovehiclestates;
    // Searchlights, guns and vehicles without propulsion have no engine; a wreck puffs nothing.
    if (ExhaustMatrix == nullptr || Destroyed != 0) return;
    if (Propulsion == PROP_NONE || Propulsion == PROP_SEARCHLIGHT || Propulsion == PROP_AAGUN) return;
    ExhaustTimer -= GameFrameTime();
    if (ExhaustTimer > 0.0f) return;
    // The timer is set afresh instead of being topped up, so a long frame gives one puff and not a
    // burst to catch up.
    ExhaustTimer = kExhaustPeriod;
    if (g_pParticleManager == nullptr) return;
    FVEC3 at, zAxis;
    ExhaustMatrix->Decompose(&at, nullptr, &zAxis, nullptr, nullptr);
    CParticle* puff = g_pParticleManager->AddParticle(at, PT_ALPHA_SMOKE);
    if (puff == nullptr) return;
    puff->direction = FVEC3{-zAxis.x, -zAxis.y, zAxis.z};
    puff->SetSize(kExhaustPuffSize);
    puff->SetPackedColour(kExhaustPuffColour);
    ++ExhaustPuffs;
}

void CHLOVehicle::ThrowSearchlightSparks()
{
    using namespace hlovehiclestates;
    // A destroyed searchlight spits sparks for a while, on about every other frame.
    if (DestroyedTime == 0 || GameMilliseconds() - DestroyedTime >= kSparkMs) return;
    if (RandIntBelow(2) != 0 || g_pProjectileManager == nullptr) return;
    FVEC3 at;
    GetPosition(&at);
    _PROJECTILEINFO info;
    info.Clear();
    info.owner = Instance != nullptr ? Instance->parent : nullptr;
    info.start = FVEC3{at.x, at.y + kSparkRaise, at.z};
    info.heading = static_cast<float>(RandIntRange(0, 359));
    info.elevation = RandFloatRange(kSparkElevationLow, kSparkElevationHigh);
    info.speed = RandFloatRange(kSparkSpeedLow, kSparkSpeedHigh) * 100.0f;
    info.kind = CProjectile::KIND_BALLISTIC;
    info.flags = CProjectile::FLAG_TRAIL | CProjectile::FLAG_MAY_BOUNCE | CProjectile::FLAG_PASSES_OBJECTS;
    info.shooter = this;
    info.trailRed = 1.0f;
    info.trailGreen = 0.694f;
    info.trailBlue = 0.208f;
    info.trailAlpha = 1.0f;
    CProjectile* spark = g_pProjectileManager->Fire(info);
    // Without a projectile there is nothing to set up, and the spark is not counted.
    if (spark == nullptr) return;
    spark->SetLifetime(static_cast<uint32_t>(RandIntRange(kSparkLifeLowMs, kSparkLifeHighMs)));
    if (spark->trail != nullptr) spark->trail->width = RandFloatRange(1.0f, 2.0f);
    ++SearchlightSparks;
}

// Gives the emitter back by clearing its active and reserved flags, and detaches it so that it
// keeps no pointer to this vehicle's instance. With Smoke null again, a second call does nothing
// and UpdateEffects can take a new emitter.
void CHLOVehicle::ReleaseSmoke()
{
    // The emitters go with the level: after its shut-down there is nothing to hand back.
    if (Smoke == nullptr || g_pEmitterManager == nullptr) {
        Smoke = nullptr;
        return;
    }
    Smoke->flags &= ~(EMITF_ACTIVE | EMITF_RESERVED);
    Smoke->attached = nullptr;
    Smoke = nullptr;
}

// Prints the developer text at a point 200 above the vehicle and returns the number of lines. It
// returns 0 when no active camera is within 1000 of that point or when the point does not project
// to the screen.
int CHLOVehicle::DrawDebugInfo(void (*print)(const char16_t* line, int32_t x, int32_t y)) const
{
    constexpr float kRaise = 200.0f;
    constexpr float kFarthest = 1000.0f;
    constexpr int kLineSpacing = 13;
    constexpr size_t kLineChars = 160;
    if (print == nullptr || g_pCameraManager == nullptr) return 0;
    FVEC3 at;
    GetPosition(&at);
    at.y += kRaise;
    // Starting just beyond the limit makes the case of no active camera fail the distance test
    // below.
    float nearest = kFarthest + 1.0f;
    for (int32_t viewport = 0; viewport < CCameraManager::kViewports; ++viewport) {
        const int32_t camera = g_pCameraManager->GetActiveCamera(viewport);
        if (camera >= 0) nearest = std::min(nearest, Vec3Length(Vec3Sub(g_pCameraManager->GetCameraPosition(camera), at)));
    }
    float x = 0.0f, y = 0.0f;
    if (nearest > kFarthest || !CScreenEffects::ProjectToScreen(at, &x, &y)) return 0;
    const std::vector<std::string> lines = DebugLines();
    char16_t wide[kLineChars];
    int printed = 0;
    for (const std::string& line : lines) {
        size_t n = 0;
        // Each byte is widened through unsigned char, so that values above 127 do not turn into
        // large character codes by sign extension. The loop stops one short to leave room for the
        // terminator.
        for (; n + 1 < kLineChars && n < line.size(); ++n) wide[n] = static_cast<unsigned char>(line[n]);
        wide[n] = u'\0';
        // The same buffer is filled again for the next line, so the callback must use or copy the
        // text before it returns.
        print(wide, static_cast<int32_t>(x), static_cast<int32_t>(y) + printed * kLineSpacing);
        ++printed;
    }
    return printed;
}
