// The unit: the common base of the soldier, the vehicle and the guard dog. On the HLO base it
// gives life and death, a start and a base placement, a movement destination and a unit action,
// alertness and what the unit hears and sees, a movement probe, route state and an AI brain, and
// 74 virtual operations (the HLO's 17 and 57 more) through which the AI, the player's controls
// and the level scripts drive every kind alike. Pointers to other objects are for memory only:
// the save record names them by identifier, and a held noise is a ring index with its start time.
#pragma once

#include <cstdint>

#include "ai/Behaviour.h"
#include "ai/nav/MoveInfo.h"
#include "ai/nav/QuadLeafHint.h"
#include "ai/nav/MovementObserver.h"
#include "objects/HLOFactory.h"
#include "objects/HLO.h"
#include "world/MovementProbe.h"

class ByteReader;
class ByteWriter;
class CAIBrain;
class CHLOInventory;
struct HLOSaveField;
struct NoiseEventRequest;

// Unit actions.
enum UnitAction : int32_t {
    FOLLOW_WAYPOINTS = 0,
    TALKING_TO_SOMEONE = 1,
    HOLD_POSITION = 2,
    FOLLOW_ROUTE = 3,
    ROUTE_SCANNING = 4,
    WAITING_FOR_ROUTER = 5,
    STUCK_WHILST_ROUTING = 6,
    ROUTING_RANDOM_DIR = 7,
    TURN_ON_SPOT_TO_LEADERS_ORIENTATION = 8,
    TURN_ON_SPOT_TO_FACE_TARGET = 9,
    TURN_ON_SPOT_TO_FACE_NOISE = 10,
    TURN_ON_SPOT_TO_FACE_POSITION = 11,
    TURN_ON_SPOT_TO_BASE_ROTATION = 12,
    DO_NOTHING = 13,
    CLIMB_UP_LADDER = 14,
    CLIMB_DOWN_LADDER = 15,
    SURRENDERING = 16,
    MARKER_SCANNING = 17,
    QUEUING = 18,
    BACKING_UP = 19,
    VEHICLE_HOLD_POSITION = 20,
    VEHICLE_FOLLOW_WAYPOINTS = 21,
    VEHICLE_STOPPED_FOR_TARGETTING = 22,
    VEHICLE_FOLLOW_ROUTE = 23,
};
constexpr int kUnitActionCount = 24;
// The action's name as the debug text shows it; "UNKNOWN" outside 0..23.
const char* UnitActionName(int32_t action);

enum UnitAlertness : int32_t { SLEEPING = 1, PASSIVE = 2, ALERT = 3, ALARMED = 4 };
// "SLEEPING" ... "ALARMED"; "WEIRD VALUE!" for anything else.
const char* UnitAlertnessName(int32_t level);

// UnitStateFlags bits.
constexpr uint32_t UNITF_FACEPOINT = 0x1;
// The unit turns to DesiredYaw while set.
constexpr uint32_t UNITF_TURNTOYAW = 0x8;
constexpr uint32_t UNITF_IGNOREDISTRACTIONS = 0x80;
constexpr uint32_t UNITF_CANMOVE = 0x100;
constexpr uint32_t UNITF_NOTTARGETABLE = 0x200;
constexpr uint32_t UNITF_FLEEALLOWED = 0x400;
constexpr uint32_t UNITF_HEADTRACKING = 0x20000;
// HLO flags of a unit: 0x10 from its creation record (the distracted mode rules the choice while
// that behaviour could start); 0x20 tells the unit to refresh its animation set for a new mode.
constexpr uint32_t HLOF_UNIT10 = 0x10;
constexpr uint32_t HLOF_MODECHANGED = 0x20;
// Set by a vehicle's burning step: the unit is on fire (state query 11).
constexpr uint32_t UNITF_ONFIRE = 0x20;

constexpr float kNoEnemyDistance = 10000000.0f;
constexpr int kUnitSeenTargets = 3;
constexpr int kUnitSearchRegions = 8;
constexpr int32_t kUnitHeadJoint = 21;
// Bytes of the unit part of a unit's save record.
constexpr int kUnitSaveSize = 260;

// Sounds of a unit's bank.
constexpr int kUnitDeathSound = 3417;
constexpr int kUnitWakeSound = 501;
constexpr int kUnitSnoreSound = 1248;

// One thing a unit has seen: free while the target is null. Recognition grows from 0 towards 1
// each frame; 1 and above is recognised (1.01 a recognised unit that is dead).
struct SeenTargetRecord {
    CHLO* target = nullptr;
    uint32_t timeAdded = 0;
    uint32_t timeConfirmed = 0;
    uint32_t timeRecognised = 0;
    float recognition = 0.0f;
    // Re-checks in a row that found a recognised target out of sight; kept when refilled.
    uint32_t missCount = 0;
};
using SeenTarget = SeenTargetRecord;

// The state of a placed step (StepTowards).
struct UnitStepState {
    int32_t active = 0;
    FVEC3 target{};
    float yaw = 0.0f;
    float distance = 0.0f;
};

class CHLOUnit : public CHLO {
public:
    CHLOUnit(const _HLODEF& def, const StatHead* stat);
    ~CHLOUnit() override;

    // ---- The HLO operations the unit overrides ----
    void Process() override;                                       // 1
    void Activate(int on) override;                                // 2
    int IsUnit() const override { return 1; }                      // 3
    void SetPosition(const FVEC3* position, int exact) override;   // 10
    int AcceptsNoise(const NoiseEvent* noise) override;            // 13
    void TakeNoise(const NoiseEvent* noise) override;              // 15
    void MarkShapeChanged() override {}                            // 16

    // ---- Unit operations 17 to 73, in slot order ----
    virtual int GetInjuryLevel() const { return 0; }                                  // 17
    virtual void SetRespawnOnDeath(int on) { RespawnOnDeath = on; }                   // 18
    virtual void SetWaypoint(int32_t index);                                          // 19
    virtual void Heal(float amount);                                                  // 20
    virtual void TakeDamage(float amount, CHLO* attacker, int loud);                  // 21
    virtual void SetLife(float value) { Life = value; }                               // 22
    virtual void Reset();                                                             // 23
    virtual int CheckRespawn();                                                       // 24
    virtual int GetStatClass() const { return 0; }                                    // 25
    // Kind 1: whether a local player controls the unit.
    virtual int IsInState(int kind) const;                                            // 26
    virtual void GetViewDirection(FVEC3* /*out*/) const {}                            // 27
    virtual int GetJointPosition(int32_t /*joint*/, FVEC3* /*out*/) const { return 0; }  // 28
    virtual float GetJointFactor(int32_t /*joint*/) const { return 1.0f; }            // 29
    virtual float ApplyExperienceModifier(int /*kind*/, float value) const { return value; }  // 30
    virtual int IsOnLadder() const { return 0; }                                      // 31
    virtual void RequestSpecialAction() {}                                            // 32
    virtual int HasWeapon() const { return 0; }                                       // 33
    // Asks the kind's state machine for a movement rule.
    virtual int RequestAction(int32_t /*rule*/) { return 0; }                         // 34
    virtual CHLO* GetCurrentItem() const { return nullptr; }                          // 35
    virtual void SetCanMove(int on);                                                  // 36
    virtual int CanMove() const;                                                      // 37
    virtual int MovementQueryA() const { return 0; }                                  // 38
    virtual void SetFacePoint(const FVEC3* /*point*/) {}                              // 39
    virtual int MovementQueryB() const { return 0; }                                  // 40
    virtual float GetTurnRate() const { return 0.0f; }                                // 41
    virtual int TargetsMovedAway() const { return 0; }                                // 42
    virtual void ArrangeFollowers() {}                                                // 43
    virtual CHLOUnit* GetLeader() const { return nullptr; }                           // 44
    virtual void RefreshLeaderHeading(int /*force*/) {}                               // 45
    virtual void StampWeaponUse() {}                                                  // 46
    virtual float GetLifeFraction() const { return 1.0f; }                            // 47
    virtual void UpdateMoveSpeed(float /*speed*/) {}                                  // 48
    virtual void UpdateTargeting() {}                                                 // 49
    virtual int DefaultUnitQuery(int /*value*/) const { return 0; }                   // 50
    virtual void DefaultUnitHook() {}                                                 // 51
    virtual int GetLastSeenJointPosition(FVEC3* /*out*/) const { return 0; }          // 52
    virtual float GetTargetSeenFraction() const { return PrimaryTarget != nullptr ? 1.0f : 0.0f; }  // 53
    // Of the observation points around a soldier primary target, the one from which the unit at its
    // eye height would see most of the target (ties to the one nearest the unit); 0 without a
    // soldier target or a point that sees it.
    int GetBestViewPoint(FVEC3* out) const;
    virtual void UnitOperation54() {}                                                 // 54
    virtual void UnitOperation55() {}                                                 // 55
    virtual void UnitOperation56() {}                                                 // 56
    virtual void UnitOperation57() {}                                                 // 57
    virtual void UnitOperation58() {}                                                 // 58
    virtual void UnitOperation59() {}                                                 // 59
    // Records the target in one of the three seen-target records (force: record 0 when all are
    // taken): 1 added or already held, 0 refused or no free record.
    virtual int AddSeenTarget(CHLO* target, int32_t force);                           // 60
    virtual int32_t GetSearchJoint() const { return 20; }                             // 61
    virtual void IdleLook();                                                          // 62
    virtual int GetDefenceValue() const { return 0; }                                 // 63
    virtual void SetDefenceValue(int /*value*/) {}                                    // 64
    virtual void ClampTurnStep(float* value, float scale) const;                      // 65
    virtual void GetVelocity(FVEC3* out) const = 0;                                   // 66
    virtual float GetMoveSpeed() const = 0;                                           // 67
    virtual void Seize(CHLOUnit* victim);                                             // 68
    virtual void SetAISuspended(int /*on*/) {}                                        // 69
    virtual int IsAISuspended() const { return IsAIPaused(); }                        // 70
    virtual int IsAIPaused() const;                                                   // 71
    virtual void ReactToUnit(CHLO* other, int32_t sound);                             // 72
    virtual void SprayBlood() {}                                                      // 73
    // Out of the fight for now: stunned; a soldier also while groaning or getting up again.
    virtual int IsIncapacitated() const;

    // ---- Life ----
    int IsAlive() const { return Life > 0.0f ? 1 : 0; }
    float GetStatMaxLife() const;
    void SavePlacement();
    void PauseAI(uint32_t milliseconds);
    int32_t GetCurrentBehaviourType() const { return CurrentBehaviour; }
    void ReleaseSeized(int pause);
    void CheckFlee();
    // 1 when the key was added or is listed; a ninth key is refused with a report.
    int AddSearchRegion(int32_t key);
    void RemoveSearchRegion(int32_t key);

    // ---- Orders and actions ----
    void SetAction(int force, int32_t action);
    void SetDestination(const FVEC3* position);
    void StartMoveTo(const FVEC3* position);
    void AdvanceWaypoint();
    int RouteToWaypoint();
    void TurnToFacePosition(const FVEC3* position, int32_t value);
    int StartFollowingRoute();
    void ScanFromHere();
    void FollowUnit(CHLOUnit* target, int32_t value);
    void SetBasePlacement();
    // Sets the creation record's rotation through the turned form a kind uses from then on, and
    // makes it the base rotation: the one read at construction came from the unturned instance.
    void SetStartRotation(const FVEC3* rotation);
    void PlaceAt(const FVEC3* position, const FVEC3* rotation);
    void PlaceRelativeTo(const FVEC3* target, const FVEC3* rotation, float distance);
    int StepTowards(const FVEC3* target, float yaw, float distance, float speed, float turnRate);
    float TurnTowardsDestination(const FVEC3* from, float* yaw);
    void UpdateWaypointFollowing(FVEC3* position, float yawDifference, FVEC3* rotation);
    int ComputeSeparation(FVEC3* direction, float* strength);
    int PickRandomMarker(FVEC3* out) const;
    int IsWayAheadBlocked(float radius);
    void GetGroupSteering(FVEC3* push, float* speedChange) const;
    int HasArrivedOrPassed(float range) const;

    // ---- Movement orders (ai/nav/UnitMovement.cpp) ----
    // Sends the unit to the target: walks straight when the line is clear, else routes over the
    // markers from the start marker to goalMarker (0xFFFF: the marker of the target's leaf).
    // force 1 moves a unit that does not accept orders. 1 when the unit now walks, scans, waits for
    // the router or already heads there; 0 when refused or the router gave a partial route (which
    // the unit still walks).
    int MoveTo(const FVEC3* target, uint16_t goalMarker, int force);
    // One frame of the marker scan of ROUTE_SCANNING.
    void UpdateRouteScan();
    // Cuts the route where it leaves the unit's search regions: 0 when the unit must drop it.
    int ConfineRouteToRegions();
    static int MoveToUnit(CHLOUnit* target, CHLOUnit* mover);
    static int MoveToDog(CHLOUnit* target, CHLOUnit* mover);
    static int MoveToHLO(CHLO* target, CHLOUnit* mover);
    static void ReplanIfNearestIs(CHLOUnit* unit, int skip);
    // The movement states' step of the unit update: the router wait, the scan, stuck recovery.
    void UpdateMovementOrders();
    // The route following of destination type 2 at the unit's position: advances at a clear line
    // to the next point; 1 when the steering point moved.
    int FollowRouteStep(const FVEC3& position);
    // At the steering point: advances (twice when only a short last leg is left); 1 when the route
    // is done (level event 12 sent).
    int AdvanceAtSteeringPoint();
    // The landing step: the unit routes again to its route destination.
    void RouteAfterLanding();
    // MoveTo (route destination, 0xFFFF, 0): the unit's own order again, a patrol's routing to its
    // waypoint kept.
    int ReissueRoute();
    void ClearObstacleState();
    // Sets the AI state as this subsystem does: the state timer cleared (unless stuck), a
    // non-player soldier's settling actions, the time noted.
    void EnterAIState(int32_t state);
    // The shared steps of a new route: obstacle state cleared, steering point, FOLLOW_ROUTE.
    void BeginRoute();
    // ---- Stuck units (ai/nav/UnitStuck.cpp) ----
    void UpdateStuckTime(int moveResult, float achieved);
    void UpdateIdleScan();
    int OnStuck();
    void Unstick(int snapToMarker);
    void TurnAround();
    float GetRandomWalkTime() const;
    // One frame of ROUTING_RANDOM_DIR: 1 when the unit should make its normal walking step.
    int UpdateRandomDirection();
    // ---- Detours (ai/nav/UnitDetour.cpp) ----
    CHLO* FindBlockingDoor();
    void DetourAroundDoor();
    void FindBlockingVehicle();
    void DetourAroundVehicle();
    // ---- Leaps, intercepts and clamping (ai/nav/UnitLeap.cpp) ----
    void Leap(float horizontalSpeed, float verticalSpeed);
    static int GetInterceptPoint(const CHLOUnit* unit, const FVEC3& targetPosition, const FVEC3& targetVelocity, FVEC3* out);
    static void ClampMoveTarget(const CHLOUnit* unit, FVEC3* target, FVEC3* from, int useHeightMap, int useQuadTree);
    float DistanceToPoint(const FVEC3& point) const;

    // ---- Movement modes (ai/MovementModes.cpp) ----
    // 1 when the unit now has the mode, 0 when there is no room for it. Neither the previous mode
    // nor the refresh flag is touched (the player's controls and level scripts).
    int RequestMovementMode(int32_t mode, int checkRoom = 1);
    // As above for the AI, behaviours, seats and spawning: head-room only for a player-side unit
    // rising from crawl or kneel; records the previous mode and sets the refresh flag.
    int SetMovementMode(int32_t mode, int checkRoom = 1);
    // The stance toggle of a player-controlled unit.
    void ToggleKneel();
    // The per-frame mode choice of a unit under AI control, behind its switches.
    void UpdateAIMovementMode();
    void ChooseMovementMode();
    // 1 when a sweep of the unit's body 150 up hits nothing (its own collision off meanwhile).
    int HasHeadRoom();
    // ---- Seen targets and the primary target (ai/perception/SeenTargets.cpp) ----
    void SetPrimaryTarget(CHLO* target);
    // The counts start afresh and the records and the primary target are emptied (nothing else).
    void ClearThreats();
    void UpdateRecognition();
    CHLO* ChoosePrimaryTarget();
    CHLO* ChooseTargetByBearing() const;
    CHLO* ChooseTargetForPlayer() const;
    float GetTargetRecognition(const CHLO* target) const;
    int IsTargetRecognised(const CHLO* target) const;
    const SeenTargetRecord* FindSeenRecord(const CHLO* target) const;
    CHLO* GetFirstSeenVehicle() const;
    int NextTargetRight();
    int NextTargetLeft();
    int CycleTarget();
    void OnStrangleReleased(CHLO* attacker);
    float GetBearingTo(const CHLO* target) const;
    // ---- Line of sight (ai/perception/LineOfSight.cpp) ----
    // 1 when the unit sees the target now. rayTest 0 checks range, zones and the view cone only;
    // the spare word is not read; weaponEye looks from the held weapon; useCache uses and
    // refreshes a soldier viewer's sight cache for a soldier target.
    int CanSee(CHLO* target, int32_t joint, int rayTest = 1, int32_t spare = 1, int noCone = 0, int weaponEye = 0,
               int useCache = 0);
    float GetBaseSightRange();
    float GetSightRange(const CHLO* target);
    // The joint a unit looks at on its targets (a soldier's aim joint; 20 for other units).
    int32_t GetTargetJoint() const;
    // ---- The perception step (ai/perception/Perception.cpp) ----
    void UpdatePerception();
    int RecheckSeenTarget(CHLO* target);
    void ScanForCorpses(int limit, int* count);
    void ScanForVehicles(int limit, int* count);
    void ScanForEnemies(int limit, int* count);
    // ---- Aiming (ai/perception/SoldierAiming.cpp) ----
    void TurnToDesiredYaw();
    float GetAimSpreadFactor() const;
    // The region under the unit and its last position inside a flagged region.
    void UpdateRegion();
    // The alertness upkeep from what the unit sees (while its side's AI runs).
    void UpdateAlertnessFromSight();
    int MayEngage(const CHLO* target) const;
    // ---- Hit reactions (ai/perception/HitReactions.cpp) ----
    // A shot, thrown object or blow reaching the victim; nothing without a shooter.
    static void OnHit(uint16_t amount, CHLOUnit* victim, float shotYaw, int32_t joint, int32_t weaponClass,
                      CHLOUnit* shooter, CHLO* projectile, int melee);
    void SprayBloodAt(int32_t joint, float shotYaw);
    // The hit-zone damage factor of soldiers and dogs (a joint outside 0..21 counts 1.0).
    static float GetHitZoneFactor(int32_t joint);

    // ---- Alertness, noise, looking and judgement ----
    void SetAlertness(int32_t level, int force);
    void LowerAlertness();
    void RaiseAlertness();
    void MakeNoise(const NoiseEventRequest& request);
    void MakeQuietNoise(const NoiseEventRequest& request);
    // The held noise, or null when it is gone or its ring record now holds another noise.
    const NoiseEvent* GetHeardNoise() const;
    void ForgetStaleNoise();
    void SetDesiredHeadRotation(const FVEC3* rotation);
    void LookAt(const FVEC3* point);
    CHLO* LookAtTarget();
    float GetFieldOfView() const;
    float GetVerticalFieldOfView() const;
    static int IsFriendlyTo(const CHLOUnit* subject, const CHLOUnit* observer);
    void FindNearestEnemy();
    void RememberAttacker(CHLOUnit* attacker, uint32_t duration, int32_t value);
    CHLOUnit* GetRememberedAttacker(int32_t mask);
    int IsNewlyAttacked() const { return AttackedByCount != 0 && AttackedByCountLast == 0 ? 1 : 0; }
    int IsNearUnit(const CHLOUnit* other) const;
    uint16_t GetArmour(int32_t region) const;
    CHLO* GetFirstSeenTarget() const;
    int IsAIActive() const;
    int CanTakeDamage() const;
    void SetCanDie(int on) { CanDie = on != 0 ? 1 : 0; }
    void UpdateCameraDistance();
    int CanBackUpTo(const FVEC3* position, int alongRoute);
    // Sets off the first charge laid to go off at a touch that the unit has come upon (players 0 to
    // 3 in order): a vehicle within 50 of it, a soldier standing over it.
    void TriggerChargesNear(int isVehicle);
    // The view angles another unit judges this one by: rotation plus torso rotation, the pitch
    // reduced by twice the eye offset.
    void GetViewAngles(FVEC3* out) const;
    // Whether a local player controls the unit.
    int IsLocallyControlled() const;

    // ---- The save record's unit part (260 bytes) ----
    void SaveUnit(ByteWriter& out) const;
    void RestoreUnit(ByteReader& in);
    static const HLOSaveField* SaveFields(int32_t* count);

    // ---- Fields, under their table names ----
    float Life = 0.0f;
    float LastLifeFraction = 1.0f;
    float MaxLife = 0.0f;
    int32_t StartWaypoint = -1;
    int32_t RespawnOnDeath = 0;
    CMovementProbe Probe;
    FVEC3 StartPosition;
    CEnvInstance* StartParent = nullptr;
    int32_t Waypoint = -1;
    FVEC3 Destination;
    int32_t DestinationKind = 0;
    uint32_t WaitUntil = 0;
    float StartDistance = 0.0f;
    FVEC3 MoveStartPosition;
    uint32_t LastNoiseTime = 0;
    uint32_t LastQuietNoiseTime = 0;
    int32_t AttackedByCount = 0;
    int32_t AttackedByCountLast = 0;
    int32_t ViewedByCount = 0;
    int32_t ViewedByCountLast = 0;
    float NearestEnemyDistance = kNoEnemyDistance;
    CHLOUnit* NearestEnemy = nullptr;
    FVEC3 NearestEnemyViewAngles;
    float CameraDistance = 0.0f;
    uint32_t NearestEnemyTime = 0;
    uint32_t UnitStateFlags = 0;
    int32_t ProcessCount = 0;
    SeenTarget SeenTargets[kUnitSeenTargets];
    int32_t Alertness = PASSIVE;
    int32_t MinAlertness = 0;
    float FieldOfView = 0.0f;
    float VerticalFieldOfView = 0.0f;
    uint32_t LastSawEnemyTime = 0;
    uint32_t AlertnessFallTime = 0;
    uint32_t AlertnessRiseTime = 0;
    uint32_t NextIdleLookTime = 0;
    FVEC3 DesiredHeadRotation;
    FVEC3 TorsoRotation;
    FVEC3 DesiredTorsoRotation;
    int32_t MoveMode = 3;
    uint16_t HeadArmour = 0;
    uint16_t BodyArmour = 0;
    float FleeThreshold = 0.0f;
    CMoveInfo MoveInfo;
    // The held noise: its ring index (-1 none) and the record's start time when it was taken.
    int32_t HeardNoise = -1;
    uint32_t HeardNoiseStart = 0;
    uint32_t HeardNoiseTime = 0;
    int32_t Action = HOLD_POSITION;
    uint32_t ActionTime = 0;
    float Speed = 0.0f;
    float CurrentSpeed = 0.0f;
    uint32_t NextIdleDecisionTime = 0;
    float BribeValue = 0.0f;
    uint32_t BribeTime = 0;
    float OverrideValue = 0.0f;
    int32_t Destructible = 1;
    // 0 while a level keeps the unit alive: damage then stops short of death (not saved).
    int32_t CanDie = 1;
    int32_t AIEnabled = 1;
    CHLO* LastAttacker = nullptr;
    float Visibility = 1.0f;
    float PendingDamage = 0.0f;
    CHLO* PendingDamageSource = nullptr;
    CHLOUnit* SeizedUnit = nullptr;
    CHLOUnit* SeizedBy = nullptr;
    uint32_t AIPauseUntil = 0;
    float SpeedScale = 1.0f;
    // The object the unit follows or turns to face: any kind (a script may name a door or a prop).
    CHLO* FollowTarget = nullptr;
    int32_t FollowValue = 0;
    FVEC3 BasePosition;
    FVEC3 BaseRotation;
    int32_t BaseMoveMode = 0;
    CAIBrain* Brain = nullptr;
    int32_t FacePending = 0;
    int32_t FaceValue = 0;
    FVEC3 FacePosition;
    int32_t SearchRegions[kUnitSearchRegions] = {};
    int32_t SearchRegionCount = 0;
    int32_t WaypointRoutePending = 0;
    UnitStepState Step;
    uint32_t LastReactTime = 0;
    int32_t AntiTankArmed = 0;
    RouteSearchRecord RouteSearch;
    CHLOUnit* RememberedAttacker = nullptr;
    uint32_t RememberUntil = 0;
    int32_t RememberValue = 0;
    FVEC3 SavedPosition;
    FVEC3 SavedRotation;
    uint32_t LastDamageTime = 0;
    uint32_t SnoreEmitter = 0;
    CHLO* PrimaryTarget = nullptr;
    FVEC3 MoveDirection;
    int32_t NearDestination = 0;
    // The two unit switches from the creation record's kind-parameter word 11.
    int32_t UnitSwitchA = 0;
    int32_t UnitSwitchB = 0;
    // The route's last steering point was reached (the route is done).
    int32_t RouteDone = 1;
    // A destination moved during this frame's waypoint following.
    int32_t DestinationMoved = 0;
    // The unit's eye height over its joint 21 (the view angles' pitch correction).
    float EyeOffset = 0.0f;
    // The current animation's id (the save record keeps it).
    int32_t AnimationId = 0;
    // Set by the level scripts' remote-control rows (0 until they exist): a locally controlled unit
    // driven by a script (state query 2).
    int32_t RemoteControl = 0;
    // A death still to be carried out (state query 4); nothing sets it yet.
    int32_t PendingDeath = 0;
    // ---- Movement orders, stuck recovery and detours ----
    uint32_t LastRouteRequest = 0;
    int32_t LastRouterStatus = 0;
    int32_t MoveEnded = 0;
    CHLO* ObstacleVehicle = nullptr;
    CHLO* BlockingDoor = nullptr;
    // 2 none; 0 or 1 the way around being taken.
    int32_t AvoidanceSide = 2;
    int32_t CurrentFace = 0;
    int32_t TargetFace = 0;
    int32_t DetourStarted = 0;
    FVEC3 DetourDirection;
    FVEC3 SavedDestination;
    int32_t DestinationInVehicle = 0;
    float StuckTime = 0.0f;
    uint32_t LastMovedTime = 0;
    uint32_t LastStillTime = 0;
    // The navigation leaf of the unit's place as last looked up (a unit standing still looks
    // up the same place every frame; steering and progress look up one place in turn).
    QuadLeafHint OwnLeaf;
    int32_t PreviousAction = HOLD_POSITION;
    uint32_t RandomDirEndTime = 0;
    int32_t ProbeIndex = 32;
    float ProbeDistances[32] = {};
    // Set by the unit update in ROUTING_RANDOM_DIR: the kind's step walks toward its destination.
    int32_t RandomWalkStep = 0;
    // 1: the landing step does not route again.
    int32_t LandingFlag = 0;
    // What the event log last wrote of the unit.
    MovementLogSnapshot LogSnapshot;
    // ---- Perception's fields (ai/perception) ----
    uint32_t PrimaryChangedTime = 0;
    uint32_t PrimarySetTime = 0;
    uint32_t HeadHoldUntil = 0;
    CHLO* LastPrimaryTarget = nullptr;
    int32_t LockedOnTarget = 0;
    int32_t PerceptionOff = 0;
    // 1 keeps the behaviours that react to a seen target or a corpse from starting (a script's
    // switch, and the guards' last turn on the player at a mission's end).
    int32_t IgnoreTargetsWord = 0;
    // 1 leaves the searchlights and vehicle lights out of the light the unit stands in.
    int32_t LightingWord = 0;
    // A level's own values kept in the unit (rows 432 and 461); the game does not read them.
    float ScriptTimedValue = 0.0f;
    int32_t ScriptWords[2] = {};
    uint32_t EnemyPickIndex = 0;
    int32_t CycleDirection = 0;
    CHLOUnit* SpottedBy = nullptr;
    uint32_t SpottedTime = 0;
    // The heading the unit turns to while unit flag 0x8 is set.
    float DesiredYaw = 0.0f;
    uint32_t PerceptionCount = 0;
    // Sees as far as the processing distance whatever its range.
    int32_t SeesToHorizon = 0;
    // The stun's end, the time of the last hit, the unit that last punched it and the one that shot at it.
    uint32_t StunUntil = 0;
    uint32_t LastHitTime = 0;
    CHLOUnit* LastPuncher = nullptr;
    CHLOUnit* LastShooter = nullptr;
    // When the unit was last thrown off its feet (knocked aside by a level, or by a blow).
    uint32_t ThrowTime = 0;
    // ---- Movement modes and the words the behaviours read ----
    // The mode before the last change by SetMovementMode or ToggleKneel.
    int32_t PreviousMoveMode = 0;
    // The AI's mode choice runs only while this is set.
    int32_t AIMovementSwitch = 1;
    // The type of the brain's current behaviour (kBehaviourNone: none or no brain), kept by the
    // brain as it changes: the per-frame steps read it beside the switch above, without walking
    // the brain's slots (not saved: the brain's block holds it).
    int32_t CurrentBehaviour = kBehaviourNone;
    // 1: the unit reacts to no noise (level scripts put it to sleep).
    int32_t SleepingWord = 0;
    // 1: the spotting behaviours keep out (scripts, the in-game frame).
    int32_t BusyWord = 0;
    // Non-zero: the distracted behaviour keeps the unit (scripts, the soldier's group code).
    int32_t DistractedWord = 0;
    // The engage word: 1 while the level script has the unit engage its primary target (a soldier
    // aims at it with the alarm off); a companion mirrors the word of the unit it follows.
    int32_t EngagedWord = 0;
    // Above 0 while a soldier aims by order.
    int32_t AimModeWord = 0;
    // 1 while the level script has ordered the unit to attack AttackOrderTarget: it fights that
    // target, when the side table makes it an enemy, without waiting for the detection monitor's
    // alarm.
    int32_t AttackOrderWord = 0;
    CHLO* AttackOrderTarget = nullptr;
    bool IsUnderAttackOrder(const CHLO* target) const {
        return AttackOrderWord != 0 && target != nullptr && target == AttackOrderTarget;
    }
    // 1 while the script holds the unit's fire; the unit fires only from FireDelayTime on.
    int32_t HoldFireWord = 0;
    uint32_t FireDelayTime = 0;
    // The game time before which the search behaviour may not start.
    uint32_t SearchHoldOffTime = 0;
    // ---- What the HUD reads of the controlled unit (not saved) ----
    // The unit tracking this one (the HUD's target arrow, proximity bar and alarm lamps), the item
    // the unit's pending interaction refers to (the pulsing action icon), and what it is using: the
    // use target, the use mode (3: a restricted weapon) and the use state. None of the unit's own
    // steps sets them; they stay none until a step that tracks, offers or uses does.
    CHLOUnit* TrackedBy = nullptr;
    CHLOInventory* InteractionItem = nullptr;
    CHLO* UseTarget = nullptr;
    int32_t UseMode = 0;
    int32_t UseState = 0;

protected:
    // A unit without a model or stat record (tests and tools).
    CHLOUnit(int32_t type, uint8_t player, int32_t id);

private:
    void Construct(int32_t startWaypoint, int32_t aiType, int32_t kindWord11, float kindWord19);
    // The action-settling steps every order shares.
    void SettleAction(int32_t action, bool requestRules);
    void RequestStandingRule();
    void ArriveAtRouteEnd();
    void HandleArrival();
    void HandleActionAfterArrival();
    void UpdateProgress(float yawDifference);
    int IsSoldierOfKind() const { return Type == HLOT_SOLDIER && IsHuman(); }
};

// The 32-bit handle of a noise-ring record (its index + 1; 0 for none) that level events carry.
uint32_t NoiseHandleOf(int32_t ringIndex);

// Three floats of a save record, and the object a saved identifier names (null for -1 or one
// that no longer exists).
void WriteSaveVector(ByteWriter& out, const FVEC3& v);
FVEC3 ReadSaveVector(ByteReader& in);
CHLO* FindSavedObject(int32_t id);

// Registers the save sections of the unit types (vehicle, soldier, guard dog): the unit part of a
// unit, zeros for the rest; objects of those types stay plain until their kinds are built.
void RegisterUnitSaveSections();
// A kind entry for a unit kind: its constructor with the unit types' save sections.
HLOKindEntry UnitKindEntry(const char* className, CHLO* (*construct)(const _HLODEF&, const StatHead*));
