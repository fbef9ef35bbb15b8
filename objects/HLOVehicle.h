// The vehicle: the unit kind of everything driven, ridden, crewed or mounted (cars and lorries,
// motorbikes, tanks and half-tracks, trains and trolleys, taxiing planes, helicopters and planes,
// fixed guns, searchlights, goats). On the unit it adds crew seats, weapon mounts, a physics object
// chosen by the propulsion kind with the part models that follow the body, engine sounds, a
// throttle, and the driving controls per kind that turn a player's sticks or an AI order into the
// physics object's demands. The physics objects are the dynamics subsystem's; the vehicle owns one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/anim/NodeOverrideList.h"
#include "platform/physics/Physics.h"
#include "objects/Unit.h"

class CDynDataRecord;
class CDynObject;
class CLocalPlayer;
class CSoundBank;
struct BaseVehicleStat;
struct PropulsionStat;
struct VehicleStat;

// Propulsion kinds (the propulsion record's kind).
enum PropulsionKind : int32_t {
    PROP_WHEELS = 0,
    PROP_TRACKS = 1,
    PROP_INFANTRY = 2,
    PROP_AMPHIBIOUS = 3,
    PROP_SKI = 4,
    PROP_AIRPLANE = 5,
    PROP_HALFTRACKS = 6,
    PROP_GOAT = 7,
    PROP_CHINOOK = 8,
    PROP_APACHE = 9,
    PROP_NONE = 10,
    PROP_BIKE = 11,
    PROP_TRAIN = 12,
    PROP_TRUCK = 13,
    PROP_DRIVABLEPLANE = 14,
    PROP_TROLLY = 15,
    PROP_SEARCHLIGHT = 16,
    PROP_AAGUN = 17,
};

// Vehicle actions.
enum VehicleActionKind : int32_t {
    VA_HOLD_POSITION = 0,
    VA_FOLLOW_WAYPOINTS = 1,
    VA_STOPPED_FOR_TARGETTING = 2,
    VA_FOLLOW_ROUTE = 3,
};

// UnitStateFlags bits of a vehicle.
constexpr uint32_t UNITF_VEHICLEBOARDABLE = 0x400000;  // the player may board
constexpr uint32_t UNITF_ENGINEENABLED = 0x200000;

// Sounds of a vehicle's bank.
constexpr int kVehicleEngineLoop = 3790;
constexpr int kVehicleIdleLoop = 2886;
constexpr int kVehicleRotorLoop = 3712;
constexpr int kVehicleRotorEngineLoop = 2208;
constexpr int kVehicleSkidLoop = 1819;
constexpr int kVehicleRevUp = 86;
constexpr int kVehicleWindDown = 3664;
constexpr int kVehicleEngineStop = 1134;
// The outer cone of a searchlight lamp's beam (degrees): what its crew can see.
constexpr float kSearchlightConeDegrees = 10.0f;
// How far a searchlight lamp's light reaches (the range a lamp's light is given): as far as its
// crew can see.
constexpr float kSearchlightRange = 1000.0f;
constexpr int kVehicleEngineStart = 3584;

constexpr int kVehicleMaxCrew = 8;

// Crew roles.
constexpr int32_t kCrewRoleDriver = 0;
constexpr int32_t kCrewRoleGunner = 1;
constexpr int32_t kCrewRolePassenger = 2;
constexpr int32_t kCrewRoleNotAboard = 3;
constexpr int kVehicleMaxMounts = 5;
constexpr int kVehicleMaxWheels = 22;
constexpr int kVehicleMaxBodyParts = 4;
constexpr int kVehicleSpeedSamples = 8;
// A vehicle of the other side farther from the camera than this is dormant.
constexpr float kVehicleActivityDistance = 20000.0f;
// Bytes of the vehicle's own part of its save record.
constexpr int kVehicleSaveSize = 268;

// A row of the vehicles' movement-state table.
struct VehicleMovementState {
    int32_t animSlot;    // 491: no animation
    int32_t playMode;    // 1 stop layer 0, 2 leave it, 4 loop, 5 play once
    int32_t playParam;
    float speed;         // units a second (a loop of the animation when it has one)
    float acceleration;  // units a second squared, signed
    float direction;     // degrees added to the heading
    int32_t turnMode;    // 0 both ways, 1 only negative, 2 only positive, 3 none
    float turnSpeed;     // degrees a second
    const char* name;    // the developer display's name, or null
};
constexpr int32_t kVehicleStateCount = 20;

// An engine-sound gear table: its reverse factor, thresholds (units a second) and last gear.
struct VehicleGearTable {
    float reverseFactor;
    int32_t count;
    float thresholds[6];
    int32_t lastGear;
};
// The table of a propulsion kind (Wheels, Truck, Bike), or null.
const VehicleGearTable* GetVehicleGearTable(int32_t kind);

// What the engine-sound step makes of an average forward speed.
struct EngineSoundReading {
    int32_t gear = 0;
    float fraction = 0.0f;
    float pitch = 1.0f;
    // The skid loop's pitch; 0 when the skid loop does not run.
    float skidPitch = 0.0f;
};
// The gear, fraction and pitch of the kind's table at the average speed v with the throttle.
EngineSoundReading ReadEngineSound(int32_t kind, float v, float throttle);
// The throttle limit after scaling m by the engine damage level (every kind but Bike).
float ScaleByEngineDamage(int32_t kind, int32_t level, float m);

class CHLOVehicle : public CHLOUnit {
public:
    CHLOVehicle(const _HLODEF& def, const StatHead* stat);
    ~CHLOVehicle() override;

    // ---- HLO and unit operations the vehicle overrides ----
    void Process() override;                                                   // 1
    void Activate(int on) override;                                            // 2
    void Hit(const FVEC3* direction, float amount, CHLO* attacker) override;   // 5
    void SliceUpdate() override;                                               // 7
    void MarkShapeChanged() override;                                          // 16
    void SetWaypoint(int32_t index) override { CHLOUnit::SetWaypoint(index); } // 19
    int IsInState(int /*kind*/) const override { return 0; }                   // 26
    void GetViewDirection(FVEC3* /*out*/) const override {}                    // 27
    int GetJointPosition(int32_t joint, FVEC3* out) const override;            // 28
    float GetJointFactor(int32_t /*joint*/) const override { return 0.0f; }    // 29
    float ApplyExperienceModifier(int /*kind*/, float value) const override { return value; }  // 30
    int RequestAction(int32_t rule) override;                                  // 34
    int CanMove() const override { return CHLOUnit::CanMove(); }               // 37
    void UpdateTargeting() override { UpdateTargeting(GetWeapon(FireWeaponIndex)); }  // 49
    void GetVelocity(FVEC3* out) const override;                               // 66
    float GetMoveSpeed() const override { return GetMaxSpeed(); }              // 67

    // ---- Kind, statistics and small queries ----
    const VehicleStat* GetVehicleStat() const;
    const BaseVehicleStat* GetBaseStat() const;
    int32_t GetPropulsion() const { return Propulsion; }
    static int IsUnmannedKind(int32_t kind);
    static int IsFlyingKind(int32_t kind);
    int IsUnmanned() const { return IsUnmannedKind(Propulsion); }
    int IsFlying() const { return IsFlyingKind(Propulsion); }
    int32_t GetVehicleAction() const { return VehicleAction; }
    void SetVehicleAction(int32_t action) { VehicleAction = action; }
    int32_t GetWeaponCount() const { return WeaponCount; }
    CHLO* GetWeapon(int32_t i) const { return i >= 0 && i < WeaponCount && Weapons != nullptr ? Weapons[i] : nullptr; }
    int32_t GetWeaponIndex(const CHLO* weapon) const;
    int32_t GetCrewSize() const { return Crew != nullptr ? CrewSize : 0; }
    CHLOUnit* GetCrew(int32_t seat) const { return seat >= 0 && seat < GetCrewSize() ? Crew[seat] : nullptr; }
    // The unit in seat 0 of a driven kind, or null.
    CHLOUnit* GetDriver() const;
    // The driver when it is active (in the active table), else null.
    CHLOUnit* GetActiveDriver() const;
    // The local player controlling the driver, or null.
    CLocalPlayer* GetDriverPlayer() const;
    int IsPlayerDriven() const { return GetDriverPlayer() != nullptr ? 1 : 0; }
    void ClearSeat(int32_t seat);
    // The vehicle a unit sits in, or null.
    static CHLOVehicle* GetUnitVehicle(const CHLO* unit);

    // ---- Crew and seats (HLOVehicleCrew.cpp) ----
    // Roles: 0 driver, 1 gunner, 2 passenger, 3 not aboard. Seat layout: a driven kind's seat 0 is
    // the driver's; one gunner seat follows per weapon object made; the rest are passenger seats.
    int32_t GunnerSeatCount() const;
    int32_t FirstGunnerSeat() const { return IsUnmanned() ? 0 : 1; }
    int32_t RoleOfSeat(int32_t seat) const;
    int32_t RoleForSeatNumber(int32_t seat) const;
    int HasCrew() const;
    int IsAboard(const CHLOUnit* unit) const { return GetCrewIndex(unit) >= 0 ? 1 : 0; }
    int32_t GetCrewIndex(const CHLOUnit* unit) const;
    int32_t GetCrewRole(const CHLOUnit* unit, int32_t* seat = nullptr) const;
    int IsCrewedByFriendOf(int32_t side) const;
    CHLOUnit* GetHostileCrewMember(const CHLOUnit* unit) const;
    void UpdateForceTarget();
    int32_t GetForceTarget() const { return HasCrew() != 0 ? ForceTarget : 0; }
    int CanEmbark(const CHLOUnit* unit, int32_t* role, int32_t* seat) const;
    int CanTakeSeat(const CHLOUnit* unit, int32_t wantedRole, int32_t* seat) const;
    // From `*seat` (kind 1) or the seat after it, the first free seat, wrapping; its role in *role.
    int FindFreeSeat(int32_t* seat, int32_t kind, int32_t* role = nullptr) const;
    int SeatForCrewEntry(int32_t requested, int32_t* role, int32_t* seat) const;
    // Moves the unit's model from its seat (if any) to the seat given, or out (role 3), with the
    // driver's engine sounds; the crew array is the caller's.
    int SeatCrewMember(CHLOUnit* unit, int32_t role, int32_t seat, int withSound);
    // Crew[seat] = unit and SeatCrewMember; the seat is emptied again on failure.
    int TakeSeat(CHLOUnit* unit, int32_t role, int32_t seat);
    int TakeSeat(CHLOUnit* unit, int32_t seat) { return TakeSeat(unit, RoleOfSeat(seat), seat); }
    int ChangeSeat(CHLOUnit* unit, int32_t seat);
    int Disembark(CHLOUnit* unit);
    int GetExitFacing(int32_t seat, FVEC3* angles) const;
    int GetCrewSeatPosition(int32_t seat, int useSeatNode, FVEC3* out) const;
    // Whether a point beside the vehicle is a free place to stand; the ground point in *exit.
    int TestExitPoint(const FVEC3& start, const FVEC3& wanted, FVEC3* exit) const;
    int ExitPointClear(int32_t seat) const;
    int FindExitPoint(const CHLOUnit* unit) const;
    int ThrowOutCrewMember(float* spiral, CHLOUnit* unit);
    int ThrowOffRider(CHLOUnit* unit);
    // ---- Guns and turrets (HLOVehicleTurrets.cpp) ----
    // Weapon i's limits: out[0] upper and out[1] lower pitch, out[2] and out[3] the yaw range;
    // 1 for a free-turning turret (arc 360).
    int GetTurretLimits(int32_t i, float out[4]) const;
    // The wanted yaw (angles.x) and pitch (angles.z) of weapon i, held to its limits.
    void SetWeaponAim(int32_t i, const FVEC3& angles, CHLO* target, float range);
    int GetTurretAngles(int32_t i, FVEC3* out) const;
    int32_t SeatToWeaponIndex(int32_t seat) const;
    // The gun a gunner's seat (as GetCrewRole gives it) works, and that gun's yaw in degrees;
    // -1 (yaw 0) for a seat that is no gunner's.
    int32_t GetGunForRole(int32_t seat, float* yaw) const;
    // Where a gunner's sight rests on gun i: the first point of what hangs on the gun's connector,
    // else the top of the vehicle's model above its position (0 without an output).
    int GetWeaponSightPoint(int32_t i, FVEC3* out) const;
    int32_t WeaponToSeatIndex(int32_t i) const;
    int IsTurretAtLimit(int32_t i) const;
    // The gunner of weapon w (none for the flying kinds, and none past the crew).
    CHLOUnit* GetGunner(int32_t w) const;
    // Turns every turret node towards its wanted angles; runs the traverse sound.
    void UpdateTurrets();
    // Sets every turret node to its present angles at once (a restore) and hands the list to the
    // animated instance.
    void PoseTurretNodes();
    // The airplane guns' timer and one burst of them.
    void UpdateAirplaneGuns();
    void FireAirplaneGuns();
    // One tracer round from a gun connector (its matrix), along its heading turned half round,
    // with the muzzle's particle, flash and two lights.
    void FireAirplaneGun(const _MATRIX& connector);

    // ---- Firing the guns (HLOVehicleGuns.cpp) ----
    // The angles (pitch, yaw, roll) of weapon i's mount connector when the model has it and it
    // carries the weapon; out is left alone otherwise (answer 0).
    int GetWeaponAngles(int32_t i, FVEC3* out) const;
    // The world position of point `point` (its connector number) of the object hung on weapon w's
    // connector; the connector's matrix, or null (out untouched) when any step is missing.
    const _MATRIX* GetMountPoint(const CHLO* weapon, int32_t point, FVEC3* out) const;
    // Where a shot of weapon i leaves and the way it goes (elevation up, yaw): the mount when the
    // model has one, else from outside the vehicle's bounds along its heading turned by the turret.
    void GetShotStart(int32_t i, FVEC3* out) const;
    void GetShotDirection(int32_t i, float* elevation, float* yaw) const;
    // Where weapon i is mounted (what its gunner aims from): its connector on a model that has the
    // mount, else where its shots leave.
    void GetWeaponPosition(int32_t i, FVEC3* out) const;
    // Fires weapon w once when its class fires from a vehicle and its trigger is pulled.
    int FireWeapon(CHLO* weapon, CHLO* target);
    // The targeting bookkeeping for weapon i, then a shot under FireWeapon's conditions.
    int AimAndFire(int32_t i);
    // Ends the current fire: a last pull at a living target, then no target and no weapon.
    void StopFiring();
    // Pulls the weapon's trigger while the primary target is fully seen and the weapon is ready.
    void UpdateTargeting(CHLO* weapon);
    // Turns weapon i's wanted angles towards the primary target.
    void AimAtTarget(int32_t i);
    // The first weapon of an aircraft with more than one round a magazine; 255 for none.
    int32_t GetFlyingGunIndex() const;
    // The flying kinds' gun sequence of the frame.
    void FlyingFire();
    // The crewed guns of the frame: a gun whose gunner is not a local player's follows the
    // vehicle's primary target and fires once it points at it.
    void UpdateCrewedGuns();
    // A gun of the vehicle manned by a computer gunner has a live target to turn on to and fire at.
    int IsEngagingTarget() const;
    // The crew member whose gun fires: the gunner of the gun firing now, else the first gunner
    // (nullptr for a vehicle without one).
    CHLOUnit* GetFiringGunner() const;
    static int WeaponFiresFromVehicle(const CHLO* weapon);
    uint32_t GunShotsFired = 0;
    CSoundBank* GunBank = nullptr;
    uint32_t AirplaneBursts = 0;
    uint32_t AirplaneRounds = 0;
    uint32_t AirplaneLights = 0;
    uint32_t AirplaneFlashes = 0;
    uint32_t ExhaustPuffs = 0;
    uint32_t SearchlightSparks = 0;
    uint32_t TurretLoopStarts = 0;
    uint32_t TurretLoopStops = 0;
    int32_t TurretTurning = 0;

    // ---- Damage, burning and destruction (HLOVehicleDamage.cpp) ----
    // The hull zone (0 front, 1 rear, 2 and 3 sides) of a hit travelling along a bearing.
    int32_t ZoneForBearing(float hitBearing) const;
    float ArmourReduce(int32_t zone, float amount) const;
    // A hit on a zone (-1 none, 0..3 hull, 4..7 engine, 8..11 upper hull).
    void HitZone(int32_t zone, uint16_t amount, CHLO* attacker);
    // The zone a shot travelling along `direction` strikes on the model's part `part` (the node the
    // ray hit): the bearing's hull zone, moved to the engine's zones for a node named "ENGINE"
    // and to the upper hull's for one named "TURRET" (or for any node under one of them).
    int32_t ShotZone(const CEnvObject* part, const FVEC3& direction) const;
    // A weapon's shot striking the vehicle: the zone by the part hit, then HitZone.
    void TakeShot(const CEnvObject* part, const FVEC3& direction, float damage, CHLO* attacker);
    void ApplyDamage(float amount, CHLO* attacker, int leaveWreck, float blastScale, int forced);
    void Jolt(float force);
    // A level's or a cut-scene's shake of the vehicle (row 510, with the camera's shake): for
    // `ms` game milliseconds the hull on its physics body is pushed up and down in turn every
    // frame, the pushes scaled by `strength` (the camera shake's amplitude) and dying away as the
    // camera's do; a vehicle without a body keeps still. A new shake replaces a running one.
    void StartShake(float strength, float ms);
    void UpdateShake();
    float ShakeStrength = 0.0f;
    uint32_t ShakeStart = 0;
    uint32_t ShakeLength = 0;
    uint32_t ShakeFrames = 0;
    float GetMassValue() const;
    void CrewHitEffects(CHLO* attacker, int zoneDestroyed, int32_t zone);
    void CrewOnDestruction();
    void ThrowRiders(int flag);
    // A collision of the vehicle's instance with another object's (its owner, or null).
    void CollisionDamage(float force, CHLO* other);
    // The damage callback of the vehicle's instance: the other instance's owner rams it. Returns 1.
    static int OnInstanceCollision(CEnvInstance* instance, float force, CEnvInstance* other);
    // The burning step of the frame.
    void UpdateBurning();
    int IsBurning() const { return (Flags & 0x400) != 0 ? 1 : 0; }
    // The wreck's fire and smoke emitters on the wreck (onWreck 1) or the vehicle's own model,
    // each running for `seconds`; nothing when no emitter is free.
    void SpawnWreckFire(float seconds, int onWreck);
    void SpawnWreckSmoke(float seconds, int onWreck);
    // A load's restart of a wreck effect (which 0 the smoke, 1 the fire) for the time left.
    void StartWreckEffect(int which, float seconds);
    // The wreck model's instance: hidden until destruction swaps it with the vehicle's own model,
    // which it then holds (null when the statistics name no wreck).
    CEnvInstance* WreckModel = nullptr;
    // The wreck's fire emitter (the smoke is `Smoke`); handed back with the vehicle.
    struct _EMITTER* WreckFire = nullptr;
    // 1 once the wreck has taken the vehicle's place.
    int32_t WreckShown = 0;
    int32_t LastHitZone = -1;
    int32_t Destroyed = 0;
    uint32_t ZoneSoundsPlayed = 0;
    uint32_t Jolts = 0;
    uint32_t DestroyedEvents = 0;

    // ---- Movement states (HLOVehicleStates.cpp) ----
    static const VehicleMovementState* GetStateRow(int32_t state);
    void SetMovementState(int32_t state);
    // Starts the state's animation on an animated model (a load's restored state plays its own).
    void PlayStateAnimation(int32_t state);
    void UpdateMaxSpeed();
    float SpeedFromAnimation(float distance) const;
    int ConditionHolds(int32_t condition);
    void ApplyStateRules();
    void UpdateStateSpeed();
    // Direction and speed of a vehicle moving by its state; 0 while it stands.
    int StateMoveStep(const FVEC3& rotation, FVEC3* direction, float* speed);
    void FreeSteer(FVEC3* rotation);
    // A ground vehicle stopped for targeting takes up its waypoints again.
    void ResumeAfterTargeting();
    // The damage smoke of the frame; the emitter goes back with the vehicle.
    void UpdateEffects();
    // The exhaust's puffs while the engine runs; a destroyed searchlight's sparks.
    void PuffExhaust();
    void ThrowSearchlightSparks();
    void ReleaseSmoke();
    struct _EMITTER* Smoke = nullptr;
    float SmokeDensity = 0.0f;
    // A train without physics runs down the soldiers in its path.
    void RunDownInPath();
    // 1 when the sphere touches the vehicle's own body (its collision tree, or its bounds box).
    int SphereTouchesBody(const FVEC3& centre, float radius) const;
    // The developer display's lines.
    std::vector<std::string> DebugLines() const;
    // The developer display: the lines printed from the vehicle's place raised by 200 downwards,
    // when it is on screen and within 1000 of a camera. Answers how many lines were printed.
    int DrawDebugInfo(void (*print)(const char16_t* line, int32_t x, int32_t y)) const;
    uint32_t GoatCalls = 0;
    uint32_t RunDown = 0;

    // The hinged parts (doors) of a car, lorry or drivable plane's physics object.
    int32_t DoorCount() const;
    // Opens the door nearest the seat's place (boarding); -1 when there is none.
    int32_t OpenDoorNearestSeat(int32_t seat);
    // The door of a car or lorry nearest the seat (-1 for none), and opening one by its index.
    int32_t DoorNearestSeat(int32_t seat) const;
    void OpenDoor(int32_t door);
    void CloseDoor(int32_t door);
    // The unit whose model each seat's connector holds (set and cleared by SeatCrewMember).
    CHLOUnit* SeatedUnits[kVehicleMaxCrew] = {};
    // Engine-stop sounds played by drivers leaving (kept for the developer display and tests).
    uint32_t EngineStopsPlayed = 0;
    // Whether an item is one of the vehicle's keys: IsKeyItem while it stands unlocked (the item
    // can lock it), IsKeyItemWhenFlagged while it is locked (the item can unlock it).
    int IsKeyItem(const CHLO* item) const;
    int IsKeyItemWhenFlagged(const CHLO* item) const;
    void SetKeyFlag() { VehicleFlags |= 0x20; }
    void ClearKeyFlag() { VehicleFlags &= ~0x20u; }
    int IsKeyFlagSet() const { return (VehicleFlags & 0x20) != 0 ? 1 : 0; }
    void SetConvoy(CHLOVehicle* ahead, CHLOVehicle* behind, float gap);
    void SetCameraRecord(const FVEC3& offset, const FVEC3& target, int32_t mode);
    void SetThrottleImmediateFor(const void* p) { ThrottleImmediate = p == nullptr ? 1 : 0; }
    void SetFreeThrottle(float v);
    void SetBikeCorrection(int which, float value);
    void ReleaseTimers() {}
    static void GetMatrixColumnZ(const _MATRIX* m, FVEC3* out);

    // ---- Physics readings ----
    float GetSpeed() const;
    float GetMaxSpeed() const;
    float GetSteering() const;
    // Where the driver's camera wants to swing (radians): toward the way the vehicle steers, the
    // steering reading (its sign turned so that right is positive) times pi/6, so that full lock
    // asks for the camera's whole 30 degrees; 0 for the kinds without steering.
    float GetCameraSlewTarget() const;
    // A ridden motorbike's lean reading (the bike object's lean value, 1.5 times its steering
    // while it runs forward); 0 for every other kind and without physics.
    float GetBikeLean() const;
    int IsMotorbike() const { return Propulsion == PROP_BIKE ? 1 : 0; }
    // The kind's top speed in the physics kit's units (0 without physics).
    float GetKindTopSpeed() const;

    // ---- Frame, activation and engine sounds ----
    void EnableDynamics(int on);
    void SetThrottle(float t, int withSound);
    void SetMaxThrottle(float m);
    void SetDriveDemand(float d, float second);
    void SetSteerDemand(float s);
    void DriveTrain();
    void SetEngineEnabled(int on);
    void SilenceEngine(int on);
    void FinishAction();
    void FollowWaypoints();
    void FollowRoute(const FVEC3& pos);
    void DriveStep(const FVEC3& pos);
    // A helicopter whose last destination was on the ground (its landing run) sets down on it
    // once the run has ended: false for any other vehicle, which then gets no drive demand.
    bool SettleHeli();
    // The bike's brake light at its model's "CONNECTOR_BRAKELIGHT" (none without the connector),
    // and the rider's skid (the player's control calls it each frame with the skid input).
    void LightBrakeLight();
    void UpdateBikeSkid(int on);
    // The rider's duck: a ridden motorbike on its wheels rides low while it is held and the rider
    // sits upright or leans (states 101, 102, 162). The wheelie: held, a ridden motorbike lifts
    // its front.
    void SetBikeLeanMode(int32_t riderState, int on);
    // A motorbike whose physics run: its body's speed factor (the attacking rider's pace).
    void SetBikeSpeedFactor(float factor);
    // A motorbike's body state word (CBikeDynObject::GetStateWord); -1 without a body.
    int32_t GetBikeBodyState() const;
    void SetBikeWheelie(int on);
    void SlowForVehicleAhead();
    int IsDormant() const;
    int IsIdleFarAway() const;
    // Places the vehicle (script operations); false for a value that is not finite.
    bool SetPlacement(const FVEC3& pos, const FVEC3& rot, int startThrottle, int snapToGround);
    // The engine-sound step of the frame (speed sample, gear, pitch, skid).
    void UpdateEngineSound(const FVEC3& position);
    // Takes this frame's forward-speed sample.
    void SampleSpeed(const FVEC3& position);

    // ---- Driving controls ----
    void UpdatePlayerDriving();
    void UpdateConvoyDriving();
    void SteerTowards(const FVEC3& position, const FVEC3& destination);
    // The tank's two track demands from a stick (x, y), scaled by the engine damage level.
    static void TankStickMix(float x, float y, int32_t damageLevel, float* first, float* second);

    // ---- Save section ----
    static const HLOKindEntry& KindEntry();

    // ---- Fields, under their record names ----
    int32_t Propulsion = PROP_NONE;
    uint32_t VehicleFlags = 0;
    uint32_t KeyItems[10] = {};
    uint32_t KeyItemCount = 0;
    float RamDamage = 0.0f;
    // 1 once an AI turn found the vehicle inside the level: leaving it then switches it off.
    int32_t HasBeenInsideLevel = 0;
    CHLOUnit* RamAttacker = nullptr;
    CHLOUnit** Crew = nullptr;
    int32_t CrewSize = 0;
    CHLO** Weapons = nullptr;
    int32_t WeaponCount = 0;
    int32_t VehicleAction = VA_HOLD_POSITION;
    float TurnSpeed = 10.0f;
    float StateStartSpeed = 0.0f;
    int32_t MovementState = -1;
    int32_t EngineSilenced = 0;
    uint32_t StateStartTime = 0;
    uint32_t EngineEmitter = 0;
    uint32_t IdleEmitter = 0;
    uint32_t TurretEmitter = 0;
    uint32_t SpareEmitter = 0;
    float SoundRange = 0.0f;
    uint8_t DamageLevels[4] = {};
    CHLO* FireTarget = nullptr;
    int8_t FireWeaponIndex = -1;
    CNodeOverrideList TurretNodes;
    FVEC3 TurretTargets[10];
    FVEC3 TurretAngles[10];
    int32_t TrackPartCount = 0;
    CEnvInstance* TrackParts[2] = {};
    int32_t TrainPartCount = 0;
    CEnvInstance* TrainParts[2] = {};
    float TrainPartStates[2] = {};
    float TrainPartLoopDistance = 0.0f;
    int32_t WheelCount = 0;
    CEnvInstance* WheelParts[kVehicleMaxWheels] = {};
    float WheelSpin[kVehicleMaxWheels] = {};
    float WheelRadii[kVehicleMaxWheels] = {};
    FVEC3 WheelOffsets[kVehicleMaxWheels];
    CEnvInstance* ForkPart = nullptr;
    FVEC3 ForkOffset;
    int32_t BodyPartCount = 0;
    CEnvInstance* BodyParts[kVehicleMaxBodyParts] = {};
    FVEC3 BodyPartOffsets[kVehicleMaxBodyParts];
    CDynObject* Dynamics = nullptr;
    CHLOVehicle* ConvoyAhead = nullptr;
    CHLOVehicle* ConvoyBehind = nullptr;
    float ConvoyGap = 0.0f;
    float Throttle = 0.0f;
    float MaxThrottle = 1.0f;
    int32_t CameraMode = 0;
    FVEC3 CameraOffset;
    FVEC3 CameraTarget;
    int32_t TankTurnMode = 0;
    float HeliGroundClearance = 10000.0f;
    int32_t HeliClearanceRoutePoint = -1;
    const _MATRIX* ExhaustMatrix = nullptr;
    float ExhaustTimer = 0.0f;
    uint32_t BurnOutTime = 0;
    CEnvObject* WeaponMounts[kVehicleMaxMounts] = {};
    int32_t SharedMount = 0;
    int32_t HoverAtTarget = 0;
    int32_t ForceTarget = 0;
    int32_t ReverseStarted = 0;
    int32_t SteeringLocked = 0;
    int32_t BikeAttackActive = 0;
    int32_t ThrottleImmediate = 0;
    int32_t DynamicsActive = 0;
    float BailOutSpiral[3] = {1.0f, 3.14159265f, 1.0472f};
    float BikeCorrectionDivisorA = 500.0f;
    float BikeCorrectionDivisorB = 500.0f;
    float BikeCorrectionDeadZone = 5.0f;
    float BurnBlastTimer = 0.0f;
    int32_t SettingA = 0;
    int32_t SettingB = 0;
    uint32_t DestroyedTime = 0;
    float SpeedSamples[kVehicleSpeedSamples] = {};
    uint32_t SpeedSampleSlot = 0;
    int32_t SpeedSampleFrame = -1;
    float AverageSpeed = 0.0f;
    float FreeThrottle = 0.0f;
    float GunInterval = 500.0f;
    float GunCountdown = 500.0f;
    int32_t GunsFiring = 0;
    int32_t GunSound = 1;
    float AimRange = 10000.0f;
    int32_t TrolleyMoving = 0;
    int32_t BikeSkid[3] = {1, 0, 0};
    // Brake lights lit so far (each frame's light is a dynamic light of that frame).
    uint32_t BrakeLightsLit = 0;
    float HeadingChange = 0.0f;
    float LastHeading = 0.0f;
    // The last movement rule asked for.
    int32_t LastRequestedAction = -1;
    // The last engine-sound reading (gear, fraction, pitch, skid pitch) the frame made.
    EngineSoundReading LastEngineReading;
    // Frames skipped while idle far away, and destructions of a vehicle found on its roof.
    int32_t SkippedFrames = 0;
    int32_t RoofDestructionRequests = 0;
    // The damping the convoy keeping gave the body last (0 none).
    float ConvoyDamping = 0.0f;
    // The last turn, speed and climb demands handed to a flying kind.
    float LastFlightDemand[3] = {};
    // The height offset of a helicopter's model (its destination is lowered by it).
    float HeliHeightOffset = 0.0f;
    // The back-up time of route following (now + 500 or 4000 ms).
    uint32_t BackUpUntil = 0;
    // The physics kind's steering range (the lock the demands are scaled by), read at binding.
    float SteeringRange = 0.0f;

private:
    void StartBurning(CHLO* attacker);
    void Destroy(int leaveWreck, float blastScale, int forced);
    void MakeWreckModel();
    // Puts the wreck in the vehicle's place: the wheel parts and the physics object follow it.
    void SwapInWreck();
    CEnvInstance* WreckEffectSource(int onWreck) const;
    void ReleaseWreckFire();
    void PlayZoneSound();
    plat::PhysBody* JoltBody() const;
    void BindPhysics();
    void InitWheeledDynamics(CDynDataRecord& data, int enable);
    void InitTrackedDynamics(CDynDataRecord& data, int enable, bool halfTrack);
    void InitTrainDynamics(CDynDataRecord& data, int enable);
    void InitBikeDynamics(CDynDataRecord& data, int enable);
    void InitDrivablePlaneDynamics(CDynDataRecord& data, int enable);
    void InitHeliDynamics(CDynDataRecord& data);
    void InitPlaneDynamics(CDynDataRecord& data);
    // The wheel parts of a ground kind's record, each at its offset and in its record slot.
    void MakeWheelParts(CDynDataRecord& data, int countCell, int firstCell, int most, bool carHeight);
    // Makes one part model under the vehicle's instance; null (reported) when it cannot be loaded.
    CEnvInstance* MakePart(const char* modelName, int32_t loadMode, bool atOffset, const FVEC3& offset);
    // The number of node entries in use (one past the highest in-use entry).
    int32_t NodeEntriesInUse() const;
    void MakeWeapons(const _HLODEF& def);
    void SeatCreationCrew(const _HLODEF& def);
    void StartConstructionSound();
    void StartLoop(uint32_t* handle, int event, float range);
    void ReleaseLoop(uint32_t* handle);
    void ReleaseAllEmitters();
    void PlayOneShot(int event);
    void PartsFollowBody(const FVEC3& position, const FVEC3& rotation);
    // The per-kind routines.
    void DrivePlayerWheeled(const CLocalPlayer& player);
    void DrivePlayerTracked(const CLocalPlayer& player);
    void DrivePlayerHalfTrack(const CLocalPlayer& player);
    void DrivePlayerBike(const CLocalPlayer& player);
    void DrivePlayerTrainKind(const CLocalPlayer& player, float releaseRate);
    void DrivePlayerDrivablePlane(const CLocalPlayer& player);
    // The throttle demand of the player's forward stick, damage-scaled and release-limited.
    float PlayerThrottle(const CLocalPlayer& player, float rate) const;
    void FollowAhead(float offset, float step, float brakeFactor, bool brakes);
    void SteerWheeled(float a, float side);
    void SteerTank(float a, float side);
    void SteerBike(float a, float side);
    void SteerPlane(const FVEC3& position, const FVEC3& destination, float a, float side);
    void SteerHeli(const FVEC3& position, FVEC3 destination, float a, float side);
    void Bearing(const FVEC3& position, const FVEC3& destination, float* a, float* side) const;
    void SaveVehicle(ByteWriter& out) const;
    void RestoreVehicle(ByteReader& in);
    void RestorePhysics(const FVEC3& linear, const FVEC3& angular, const float speeds[2], const plat::PhysQuat& q,
                        int32_t awake, const FVEC3& position, const FVEC3& rotation);
    static bool SaveKind(const CHLO* hlo, ByteWriter& out);
    static void RestoreKind(CHLO* hlo, ByteReader& in);

    // The physics state a restore gave, saved again as it was until the vehicle's next frame.
    struct RestoredState {
        bool valid = false;
        FVEC3 linear;
        FVEC3 angular;
        float speeds[2] = {};
        float q[4] = {};
        int32_t awake = 0;
    } m_restored;
    FVEC3 m_lastSamplePosition;
    bool m_hasSamplePosition = false;
};
