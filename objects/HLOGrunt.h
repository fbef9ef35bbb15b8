// The soldier: every person of a level, the player's own characters included, is a CHLOGrunt (HLO
// type 1). On the unit base it keeps a movement state out of 345 (MovementStates.h) that fixes its
// body animation, speed, turning and posture; states change directly or through the movement
// rules read at start-up. The animation of a state is chosen by the held weapon's stance and the
// soldier's posture class (StanceAnims.h) or read from the animation-slot table. The record keeps
// the fields the AI, the player's controls and the level scripts read; the operations that later
// issues fill (the movement step, items, senses, vehicles, the body) are protected hooks that
// report themselves as pending, so that the frame runs in its fixed order from the start.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/MovementStates.h"
#include "objects/Unit.h"
#include "world/WaypointManager.h"

class CAnim;
class CEnvInstance;
struct _SURFACEPROP;
struct _SWITCH;
struct _REGION;
struct NoiseEvent;
struct AnimEvent;
class CAnimInstance;
class CBikeDynObject;
class CHLOVehicle;
class CHLOInventory;
class CHLODoor;
class CHLOFeature;
class CRagDollDynObject;
class CTmKeyAnim;
class CActorConv;
class CTmController;
class CTmTrackPlayer;
struct NameEntry;
struct WeaponStat;
struct UniformStat;
struct _HLODEF;

constexpr int32_t kGruntItemSlots = 25;
constexpr int32_t kGruntJoints = 22;
constexpr int32_t kRouteFollowingOn = 2;
// Prints one line of the developer display at a screen position (the frame's in-game font).
using DebugLinePrinter = void (*)(const char16_t* line, int32_t x, int32_t y);
// Bytes of the soldier part of the save record.
constexpr int kGruntSaveSize = 300;

// GruntFlags bits.
constexpr uint32_t GRUNTF_JOINTSCAN = 0x1;
constexpr uint32_t GRUNTF_STRANGLED = 0x2;
// A grenade came to rest within range (GrenadeWarning holds where); the avoid-grenade behaviour
// clears it as it starts.
constexpr uint32_t GRUNTF_GRENADEALERT = 0x4;
constexpr uint32_t GRUNTF_DRAGGING = 0x10;
constexpr uint32_t GRUNTF_OUTOFBREATH = 0x100;
constexpr uint32_t GRUNTF_REGROUND = 0x200;
constexpr uint32_t GRUNTF_STANDINGSTILL = 0x400;
constexpr uint32_t GRUNTF_STATEQUERY20 = 0x1000;
constexpr uint32_t GRUNTF_SPECIALGROUND = 0x4000;
constexpr uint32_t GRUNTF_SPEECHSEQUENCE = 0x10000;
constexpr uint32_t GRUNTF_SPEECHENTRY = 0x20000;
constexpr uint32_t GRUNTF_LIPSMOVING = 0x40000;
constexpr uint32_t GRUNTF_SEENBYWATCHED = 0x80000;
constexpr uint32_t GRUNTF_LADDERWAIT = 0x2000000;
constexpr uint32_t GRUNTF_BACKOFFEATURE = 0x8000000;
constexpr uint32_t GRUNTF_CARRYING = 0x4000000;
constexpr uint32_t GRUNTF_KNOCKEDDOWN = 0x40000000;
// GruntFlags2 bits.
constexpr uint32_t GRUNTF2_AIMED = 0x1;
// The line of fire passes through a viewport's view.
constexpr uint32_t GRUNTF2_LINEOFFIRE = 0x2;
// Sight of the primary target lost.
constexpr uint32_t GRUNTF2_LOSTSIGHT = 0x100;
constexpr uint32_t GRUNTF2_NOAIM = 0x8;
constexpr uint32_t GRUNTF2_CONSPICUOUS = 0x10000;
constexpr uint32_t GRUNTF2_FACETRACKS = 0x80000;
constexpr uint32_t GRUNTF2_FACEPLAYING = 0x100000;
constexpr uint32_t GRUNTF2_FACEACTIVE = 0x2000000;
constexpr uint32_t GRUNTF2_RAGDOLL = 0x10;
constexpr uint32_t GRUNTF2_DISGUISEDWALK = 0x40;
constexpr uint32_t GRUNTF2_AISUSPENDED = 0x80;
constexpr uint32_t GRUNTF2_LEAVEVEHICLE = 0x400;
constexpr uint32_t GRUNTF2_RANDOMSTART = 0x800;
constexpr uint32_t GRUNTF2_AIMHELD = 0x1000;
constexpr uint32_t GRUNTF2_KEEPPOSITION = 0x4000;
constexpr uint32_t GRUNTF2_FIDGETS = 0x8000;
constexpr uint32_t GRUNTF2_POSTUREPENDING = 0x200000;
constexpr uint32_t GRUNTF2_SEATED = 0x400000;
constexpr uint32_t GRUNTF2_NOFORWARD = 0x4000000;
constexpr uint32_t GRUNTF2_POSETAKEN = 0x8000000;
constexpr uint32_t GRUNTF2_ATTACKPOINT = 0x40000;
constexpr uint32_t GRUNTF2_HATOFF = 0x800000;
constexpr uint32_t GRUNTF2_CONSTRUCTED = 0x1000000;
constexpr uint32_t GRUNTF2_HARDCUT = 0x400000;
// Unit state flags the soldier uses.
constexpr uint32_t UNITF_SOLDIERMADE = 0x800;
constexpr uint32_t UNITF_CONVERSE = 0x1000;
constexpr uint32_t UNITF_STRAFING = 0x2000;
constexpr uint32_t UNITF_STRAFELEFT = 0x4000;
constexpr uint32_t UNITF_ANIMSTARTED = 0x40000;

// Skill bits (a level 0..4 for each in SkillLevels, in bit order).
enum GruntSkill : uint32_t { SKILL_LOCKPICK = 1, SKILL_PICKPOCKET = 2, SKILL_REPAIR = 4, SKILL_GERMANSPEAKING = 8 };
constexpr int32_t kMaxExperienceLevel = 9;
constexpr int32_t kMaxSkillLevel = 4;

// Movement modes.
enum GruntMoveMode : int32_t { MOVE_CRAWL = 0, MOVE_KNEEL = 1, MOVE_WALK = 2, MOVE_RUN = 3, MOVE_SIT = 4 };

// Movement rules the soldier code asks for (positions in the movement rule file).
enum GruntRule : int32_t {
    RULE_STOP = 1,
    RULE_STOP_TURNING = 27,
    RULE_TURN_LEFT = 33,
    RULE_TURN_RIGHT = 34,
    RULE_BACKWARDS = 38,
    RULE_FORWARDS = 44,
    RULE_STAND_FREE = 172,
    RULE_WAKE_FROM_SUSPENSION = 330,
};

// The ladder actions the context finder answers: mounting at the foot, at the top.
constexpr int32_t kActionLadderFootEnd = 54;
constexpr int32_t kActionLadderTopEnd = 55;

// The aim solution's kinds of blow.
constexpr int32_t kAttackStyleFront = 1;
constexpr int32_t kAttackStyleBehind = 2;

// Notable movement states.
constexpr int32_t kStateDead = 31;

class CHLOGrunt : public CHLOUnit {
public:
    CHLOGrunt(const _HLODEF& def, const StatHead* stat);
    ~CHLOGrunt() override;

    // ---- HLO and unit operations the soldier overrides ----
    void Process() override;                                              // 1
    void Activate(int on) override;                                       // 2
    int IsHuman() const override { return 1; }                            // 4
    int ActsAsObstacle() const override { return 0; }                     // 9
    float GetHearingFactor() const override { return HearingFactor; }     // 14
    int GetInjuryLevel() const override { return InjuryLevel; }           // 17
    void SetWaypoint(int32_t index) override;                             // 19
    void Heal(float amount) override;                                     // 20
    void SetLife(float value) override;                                   // 22
    void Reset() override;                                                // 23
    int GetStatClass() const override;                                    // 25
    int IsInState(int kind) const override;                               // 26
    int GetJointPosition(int32_t joint, FVEC3* out) const override;       // 28
    int IsOnLadder() const override;                                      // 31
    int HasWeapon() const override;                                       // 33
    int RequestAction(int32_t rule) override;                             // 34
    CHLO* GetCurrentItem() const override;                                // 35
    float GetTurnRate() const override;                                   // 41
    void StampWeaponUse() override;                                       // 46
    float GetLifeFraction() const override;                               // 47
    int32_t GetSearchJoint() const override { return SearchJoint; }       // 61
    int GetDefenceValue() const override { return DefenceValue; }         // 63
    void SetDefenceValue(int value) override { DefenceValue = value; }    // 64
    void ClampTurnStep(float* value, float factor) const override;        // 65
    void GetVelocity(FVEC3* out) const override;                          // 66
    float GetMoveSpeed() const override;                                  // 67
    int IsAISuspended() const override;                                   // 70
    int IsIncapacitated() const override;
    void OnAnimEvent(AnimEvent* event) override;                          // 8
    void UpdateMoveSpeed(float acceleration) override;                    // 48
    CHLOUnit* GetLeader() const override { return Leader; }               // 44
    void RefreshLeaderHeading(int force) override;                        // 45
    // Slot 39 is the formation point's setter (SetFormationPoint): the point is copied and the
    // has-formation-point flag (unit flag 0x1) set.
    void SetFacePoint(const FVEC3* point) override;                       // 39
    void ArrangeFollowers() override;                                     // 43
    // Followers and formation points (ai/nav/Formation.cpp).
    void SetFormationPoint(const FVEC3* point) { SetFacePoint(point); }
    // 0 for a slot of 3 or more or a null out; else the slot's point and 1.
    int GetFormationSlotPoint(int slot, FVEC3* out) const;
    void ReleaseFollowers();
    // The strafe state (StrafeSide: 0 left, 1 right, 2 none) from the local player's strafe
    // controls, each frame of a player's soldier; StopStrafe when a player takes the soldier over.
    void UpdateStrafe();
    void StopStrafe();
    // Whether the soldier may skip its detailed update this frame.
    virtual int CanSkipUpdate();
    // The ladder found by FindLadderAction (-1 none).
    int32_t FoundLadder = -1;

    // ---- Life cycle ----
    void ResetState(const _HLODEF* def);
    // The soldier's start state of its movement mode (prone, crouched, standing).
    int32_t StartStateForMode() const;
    // Puts a soldier that was saved dead back into the dead state without any of the events of dying.
    void RestoreDead();

    // ---- Movement states ----
    void SetMovementState(int32_t state);
    void StartMovementStateAnim(int32_t state, int force);
    void ApplyMoveInput();
    int TurnTowardsYaw(FVEC3* rotation, const FVEC3& target, int fast);
    const MovementStateInfo& StateRow() const;

    // ---- Weapon stance, animation, recoil, aiming, turning ----
    void UpdateWeaponStance();
    // 0..5 by the first that applies of dragging, exhausted, sneaking, carrying, disguised.
    int32_t ComputePostureClass();
    CAnim* GetAnimation(int32_t source, int32_t kind, int* changed);
    void AddRecoil(float amount, float angle);
    int IsRecoilWithinLimit() const;
    void UpdateRecoil();
    float GetTurnInput() const;
    float GetTurnAmount(float* curve) const;
    void ApplyPlayerTurn(FVEC3* rotation);
    int IsFreeOfStickControl() const;
    void SetAnimSpeedFactor(float factor);
    void ResetAnimSpeed() { SetAnimSpeedFactor(1.0f); }
    void RecordHit(const FVEC3* hit, const FVEC3& direction, CHLO* attacker, CHLO* source, float strength);
    int IsWithinAttackRange(const CHLO* target) const;
    int CanStrikeTarget(const CHLO* target) const;
    int ShouldAim();

    // ---- The movement step (GruntMoveStep.cpp) ----
    void SteerByMovementAction(FVEC3* steering, FVEC3* position, FVEC3* rotation);
    // The probe's landing: only kind 1 (a landing) is handled, with the height fallen.
    void LandingCallback(int kind, float impact);
    // 1 when a new rag doll was asked for (0 when the soldier holds one).
    int FallIntoRagDoll();
    // A dead soldier still on his feet in a state that never ends falls into a rag doll, or
    // without one is knocked down.
    void FallWhenDeadOnFeet();
    // 1 when the soldier got on the ladder's end (0 bottom, 1 top).
    int MountLadder(int32_t ladder, int32_t end);
    // 1 while the soldier still waits for a ladder, 0 when it can go on.
    int RetryLadderMount();
    // The automatic movement rules of one frame, then the current state's animation.
    void UpdateAutomaticRules(FVEC3* position, FVEC3* rotation);
    // One automatic rule's condition (rule 0 runs the state's completion action first).
    bool AutomaticRuleFires(int32_t rule, FVEC3* position, FVEC3* rotation, bool* stop, bool* startNow);
    bool CompleteState(FVEC3* position, FVEC3* rotation, bool* stop, bool* startNow);
    // The reload test of the automatic rules (movement rule 76, upper-body rule 10).
    int ReloadTestHolds() const;
    // A melee trigger held with free hands, and the aim solution of the given kind.
    bool MeleeStrikeWanted(int32_t style);
    void StartContactBlow(int32_t rule);
    void ApplyMeleeDamage();
    // The AI soldier's aim solution of its slice (AttackStyle).
    void UpdateAimSolution();
    void FinishLadderBottom();
    // A closed door the last sweep ran into or on the route ahead, and what a computer's soldier
    // does about it.
    CHLODoor* DoorInTheWay() const;
    CHLODoor* ClosedDoorOnRoute(const FVEC3& position, float yaw, float reach) const;
    int TakeRouteLadder();
    void MeetClosedDoor(CHLODoor* door);
    // The probe's spheres by side, posture and carrying.
    void UpdateProbeShape();
    void UpdateSpeedCap();
    void GetMoveDirection(float* speed, FVEC3* direction, const FVEC3& rotation);
    // Keeps a climbing soldier between the ladder's ends and asks to leave at either.
    void CheckLadderEnd(FVEC3* position);
    void LandingImpact(float speed);
    // A leap along the facing (yaw in degrees): horizontal and upward speeds in units a second.
    void LeapAlongFacing(float horizontal, float vertical, float yaw);
    // 1 when all three ground points were found; sets the body tilt.
    int FitToGround();
    // The soldiers (of every player's active list) climbing the ladder.
    static std::vector<const CHLOGrunt*> SoldiersOnLadder(int32_t ladder);

    // ---- Upper body and rule queries (GruntUpperBody.cpp) ----
    int ApplyUpperBodyRule(int32_t event);
    void PlayReloadSoundAndNoise();
    void UpdateAutomaticUpperBodyRules();
    int MovementRuleAllows(int32_t event) const;
    int PairRulesAllow(const CHLOGrunt* other) const;

    // ---- The body in the world (GruntBody.cpp) ----
    // Footsteps are made by soldiers under a player's control and by the other side near an enemy.
    bool MakesFootsteps() const;
    _SURFACEPROP* GroundSurface() const;
    void FootstepSound();
    void FootstepEffects(const AnimEvent& event);
    void FootstepTrace();
    int CanPeek(int32_t direction);
    void PlaySoundWithNoise(int32_t event, int withNoise);
    int IdleFidgetDue();
    void PlayIdleFidget();
    void EndRagDollInPlace();
    void TakeOverRagDollPose(int keep, int lod);

    // ---- Leaders, carrying and approach steps (GruntLeaders.cpp) ----
    static void SetLeaderLink(CHLOGrunt* follower, CHLOGrunt* leader);
    static int SetLeader(CHLOGrunt* leader, CHLOGrunt* follower);
    static void LeaveLeader(CHLOGrunt* soldier, CHLOGrunt* other);
    void StartCarrying(CHLO* object);
    void StopCarrying(CHLO* object);
    // A feature with a push track in front of the soldier and within reach; null when none.
    CHLOFeature* PushableAtHand() const;
    // The carried object when it is a feature that slides along a push track.
    CHLOFeature* PushedFeature() const;
    // Moves the pushed feature by this step's walk and makes the walk follow what it managed.
    void PushFeatureBeforeStep(CHLOFeature* pushed, int* collidable);

    // ---- State queries and accessors ----
    static int32_t ComputeInjuryLevel(float life, float maxLife);
    int IsStrangling() const;
    int IsBeingStrangled() const;
    void SetStrangleVictim(CHLOGrunt* victim);
    void SetStrangler(CHLOGrunt* strangler);
    int IsDeadFor180s() const;
    int IsDeadUnder180s() const;
    int IsDeadUnder3s() const;
    int IsStanceState() const;
    int IsStandingStill() const;
    // The player camera's reads: idle is standing still; the ladder view's look-at offset (none:
    // the view keeps the climber's own anchor).
    int IsIdle() const { return IsStandingStill(); }
    FVEC3 GetLadderCameraOffset() const { return FVEC3{}; }
    // The statistics type of the current item (-1 without one); the binoculars' zoom range from
    // their record (0 for any other item); whether the current item's trigger is held.
    int32_t GetCurrentItemType() const;
    int GetBinocularZoom(float* narrowest, float* widest) const;
    int IsCurrentItemInUse() const;
    // State query 16: the held weapon fires bursts and its magazine is part spent.
    int HoldsPartSpentBurstWeapon() const;
    int MayTurnLeft() const;
    int MayTurnRight() const;
    void SetBurnIntensity(float target, float seconds);
    // Stops the looping drag sound a soldier makes while it drags or is dragged.
    void ReleaseLoopSound();
    void SetDragging(int on);
    void SetConversationFlag(int on);
    void RepeatPendingAction() { RequestAction(PendingAction); }
    const WeaponStat* GetHeldWeaponStat() const;
    CAnimInstance* GetAnimInstance() const;

    // ---- Operations other parts call on any object that may be a soldier ----
    // The face of a soldier (nothing for any other object).
    static void PlayFaceAnim(CTmKeyAnim* anim, CHLO* soldier);
    // 1 while the soldier's movement state is one of the helpless states (surrendered, savaged,
    // prone and helpless); 0 for no soldier.
    static int IsSurrendering(const CHLO* soldier);
    static void AddExperience(CHLO* soldier, int32_t points);
    static void CountEnemyKill(CHLO* soldier);
    static int32_t GetUniformClass(const CHLO* soldier);
    // The AI scheduler's skip test: the soldier may leave out its detailed update this turn.
    int CanSkipAITurn() { return CanSkipUpdate(); }
    static int GetTalkingFlags(const CHLO* soldier);
    static void SetTalkingFlags(CHLO* soldier, int flags);
    // A conversation's line list handed to a soldier: 0 when one already plays.
    static int StartConversation(CHLO* soldier, const CActorConv* lines);
    // Gives a soldier a task with the object it concerns (a level's script: task 2, take the item);
    // the soldier keeps them in Task and TaskObject.
    static void SetTask(CHLO* soldier, int32_t task, CHLO* object);

    // ---- Look, face and speech (GruntLook.cpp, GruntSpeech.cpp) ----
    void SetupLookControllers();
    // The four face players of a model with face tracks (made by SetupLookControllers).
    void AddFaceTracks();
    void UpdateLookControllers();
    // Null fades the face out.
    void PlayFaceAnim(CTmKeyAnim* anim);
    void StartDefaultFaceAnim();
    void UpdateFaceForState();
    void UpdateLipSync();
    void UpdateLookRotations();
    void SetDesiredTorsoRotation(const FVEC3& rotation);
    void SetTorsoRotation(const FVEC3& rotation);
    int IsTorsoNearLimit(float* fraction) const;
    void GetViewDirection(FVEC3* out) const override;                     // 27
    void IdleLook() override;                                             // 62
    void IdleLookAround();
    int StartSpeechSequence(const CActorConv* lines);
    void UpdateSpeechSequence();

    // ---- Perception and the AI's slice (GruntPerception.cpp) ----
    void UpdateSliceState();
    void UpdateSliceSenses();
    void SaluteCheck();
    // The officer when it is within salute range, in view and nothing stands between; else null.
    CHLOGrunt* OfficerInView(CHLOGrunt* officer);
    void StartNearbyConversation();
    // The comrades' conversation with the partner (nothing with null).
    void StartConversation(CHLOGrunt* partner);
    // Whether the soldier may start a conversation now (its flag, side, action and time).
    int IsActionTimerDue() const;
    int AbandonGunWhenFlanked();
    int SubmitToArrest(CHLOGrunt* arrester);
    void KnockOffHatInWind();
    // The hat on the hat connector falls off as a spinning particle: off the head along the
    // soldier's way, or straight down; the connector is emptied and the hat-off flag set.
    void KnockOffHat(const FVEC3& position, int fallStraight);

    // ---- Target joints, watched enemies, conspicuousness, finders (GruntContext.cpp) ----
    void ResetJointScan(int keepDefault);
    void ScanTargetJoints();
    int ChooseTargetJoint();
    int ChooseVisibleJointBelow(int32_t n);
    int32_t GetPreferredJointByAngle() const;
    int GetLastSeenJointPosition(FVEC3* out) const override;              // 52
    float GetTargetSeenFraction() const override;                         // 53
    int AnyJointVisible() const;
    void WatchEnemies();
    static int WatchEnemy(CHLOGrunt* enemy, CHLOGrunt* watcher);
    void RaiseConspicuousness(int32_t level);
    int UpdateConspicuousness();
    int CheckConspicuousness(const CHLOUnit* observer);
    void ReactToUnit(CHLO* other, int32_t sound) override;                // 72
    int AcceptsNoise(const NoiseEvent* noise) override;                   // 13
    CHLO* FindNearbyFeature();
    CEnvInstance* FindClimbBoxInView();
    CHLOVehicle* FindVehicleToBoard(int32_t* seat, int32_t* role);
    int32_t FindLadderAction(int force);
    _SWITCH* FindSwitchToUse();
    // Starts the press (rule 46) and steps to the switch's use position and direction; the
    // switch is operated when the press ends. 0 when the rules refuse the press.
    int UseSwitch(_SWITCH* which);
    CHLODoor* FindDoorInReach();
    int IsDoorBetween(CHLOUnit* unit);
    CHLOGrunt* FindNearestSoldierInView(float range);
    CHLOGrunt* FindNearestHostileBusy();
    // The route-following word (row 680): 2 keeps the waypoint look-ahead queue, 0 leaves it.
    void SetRouteFollowing(int32_t on);
    // Fills the look-ahead queue from the current waypoint (row 490).
    void FillWaypointQueue();
    void KeepWaypointQueue();
    void UpdateLightVisibility();

    // ---- The developer display (GruntDebugText.cpp) ----
    // The soldier's state as lines of text below its projected position, 13 pixels apart.
    void DrawDebugText(DebugLinePrinter print, int32_t x, int32_t y);
    // With the developer's debug output on, each state change of a soldier under local control is a
    // line of the system log ("soldier 24: movement state 108"), so a replay can tell which states
    // a story went through.
    void TraceStateChange(const char* kind, int32_t state) const;
    // The same lines without drawing (tools and tests); the count of lines written.
    int FormatDebugText(char lines[][128], int most) const;

    // ---- Experience, skills, stamina, breathing and healing (GruntExperience.cpp) ----
    float ApplyExperienceModifier(int kind, float value) const override;  // 30
    // Pending points; a soldier at the top level gains no positive points.
    void AddExperience(int32_t points);
    void SetExperienceLevel(int32_t level);
    int RaiseSkillLevel(uint32_t skill);
    int32_t GetSkillLevel(uint32_t skill) const;
    void AddSkillFlags(uint32_t bits, int raise);
    int HasLockpickSkillFor(const CHLO* item) const;
    void AddStamina(float amount);
    void UseStamina(float amount);
    // Gives the chest's breathing the amplitude and rate that follow the stamina left.
    void UpdateBreathing();
    // The amplitude and rate the chest's breathing was last given (the animation layer keeps the
    // amplitude only); 0 before the first time.
    float GetBreathingAmplitude() const { return BreathAmplitude; }
    float GetBreathingRate() const { return BreathRate; }
    void BreathPuff(float phase);
    int CanTakeMoreHealing() const;
    void UpdateHealing();

    // ---- Carried items (GruntItems.cpp) ----
    CHLOInventory* FindItemById(int32_t id) const;
    CHLOInventory* FindWeaponForAmmo(const CHLOInventory* ammo) const;
    CHLOInventory* FindSameWeapon(const CHLOInventory* weapon) const;
    CHLOInventory* FindWeaponOfClass(int32_t weaponClass) const;
    CHLOInventory* FindAmmoForWeapon(const CHLOInventory* weapon) const;
    CHLOInventory* GetWornUniform() const;
    int HasGivableItem() const;
    int32_t SlotOf(const CHLOInventory* item) const;
    // The item that now carries the addition (the item, or one that took it over), or null.
    CHLOInventory* AddItem(CHLOInventory* item, CHLOGrunt* soldier, int reportDuplicate);
    void RemoveItem(CHLOInventory* item, int drop);
    // 1 when the item left the soldier.
    int DropItem(CHLOInventory* item, CHLOGrunt* soldier, int thrown);
    static int CanPickUp(const CHLOInventory* item, const CHLOGrunt* soldier);
    CHLOInventory* FindNearestPickup();
    void MergeAmmoIntoWeapons();
    CHLOGrunt* FindGiveTarget();
    CHLOGrunt* FindTakeSource(CHLOGrunt* soldier);
    int HoldsKeyForVehicle(const CHLOVehicle* vehicle) const;
    int HeldItemFitsDoor(const CHLODoor* door) const;
    int HasItemToUnlock(const CHLODoor* door) const;
    int32_t UniformClass() const;
    // 1 when the soldier stands in a region that asks more than the worn uniform's class (a
    // required class of 0 asks nothing); `region` gets that region, or else the last region that
    // holds the soldier (null when none does).
    int IsInRestrictedRegion(const _REGION** region) const;
    // The items of the creation record are remembered at construction and made at the level
    // start (before the identifiers are given), with the stat record's, then the first selection.
    void RememberCarriedItems(const _HLODEF* def);
    void CreateCarriedItems();
    // The set-up the level's environment load runs once the whole file is read.
    void DeferredSetUp();
    const UniformStat* OwnUniformStat() const;
    static void CreateAllCarriedItems();
    CHLOInventory* CreateItem(const char* statName, int32_t statType, int32_t count);
    // The restart's selection: the first ranged weapon, else the first item.
    void SelectResetItem();

    // ---- The item in hand (GruntHand.cpp) ----
    void SelectItem(CHLOInventory* item, int flag);
    // The held item off the hand connector (still the current item): put away in a vehicle.
    void PutAwayHeldItem();
    int WearUniform(CHLOInventory* item);
    int PickUpItem(CHLOInventory* item);
    void DropHeldItem();
    void LeaveLadderAtTop();
    void RequestSpecialAction() override { LeaveLadderAtTop(); }  // 32
    void StartMeleeHit(CHLO* target, int delayed, float damage, int32_t rule);
    void UpdateMeleeHit();
    // The local player's fire input (FIRE uses the item in hand) and the player's blow.
    void UpdateWeaponUse();
    void StartPlayerBlow(int32_t weaponClass);
    // Whether the pending blow still reaches its target: within the soldier's reach, in front of
    // the hand, in sight.
    bool MeleeReaches() const;

    // ---- Hits, damage, rag dolls and strangling (GruntDamage.cpp) ----
    void Hit(const FVEC3* direction, float amount, CHLO* attacker) override;   // 5
    void TakeDamage(float amount, CHLO* attacker, int loud) override;         // 21
    // A projectile's hit: the damage, then the rag doll's push by the weapon class.
    void TakeShot(const FVEC3& direction, float damage, CHLO* shooter, int32_t weaponClass, const FVEC3& point,
                  bool wasAlive);
    // The instance damage callback's work: another instance (the vehicle, when one) ran into the
    // soldier.
    void RunOver(CHLO* hitter, const FVEC3& from, CHLOVehicle* vehicle = nullptr);
    // The soldier instance's damage callback (installed at construction).
    static int OnInstanceDamage(CEnvInstance* instance, float amount, CEnvInstance* other);
    CRagDollDynObject* StartRagDoll();
    // The vehicles' physics meets the soldier's model (so that a vehicle strikes him) exactly
    // while he stands on foot, alive and not lying as a rag doll: called wherever one of these
    // changes. Drawing is not touched.
    void UpdateStruckByVehicles();
    void KnockOut(int leap);
    void SqueezeStrangleHold();
    void ReleaseStrangleHold(CHLOGrunt* victim, int both);
    void RobStrangledVictim();
    void BreakStrangleHoldNow();

    // ---- Perception, aiming, item actions and close contact (ai/perception) ----
    int AddSeenTarget(CHLO* target, int32_t force) override;                  // 60
    float GetJointFactor(int32_t joint) const override { return GetHitZoneFactor(joint); }  // 29
    // The AI fire step: an attack on a fully seen target is counted, then the burst pause.
    void UpdateTargeting() override;                                          // 49
    // The soldier's steps of a new primary target: joint sight bits cleared, aim joint reset.
    void OnTargetAcquired();
    void UpdateAim();
    // The aim's angles (pitch, yaw) from the origin to the aim point: on foot the torso's turn
    // against the facing (laying a held weapon's barrel on the point); at a vehicle's gun the
    // mount's turn against the vehicle.
    FVEC3 TorsoAimAngles(const FVEC3& origin, const FVEC3& aim) const;
    FVEC3 MountAimAngles(int32_t mount, const FVEC3& origin, const FVEC3& aim) const;
    int GetWeaponRange(float* range) const;
    void UpdateSteadiness();
    void UpdateBurstPause();
    void UpdateLineOfFireView();
    int CanUseWeaponOn(const CHLO* target) const;
    int HasLoadedWeapon() const;
    void ResetAimPosture();
    CHLOGrunt* FindPickpocketVictim();
    void StealItem(CHLOGrunt* victim);
    void UpdatePlantExplosive();
    int CanReload() const;
    int StartReload();
    // The frame's reload: a spent magazine is reloaded when the soldier can.
    void UpdateReload();
    void DisarmHeldCharge();
    int MustLeaveHeadView() const;
    // Examines one hostile soldier: writes its contact kind, updates the contact record, and
    // answers the record's unit after a contact, the candidate after none, null without one.
    CHLOGrunt* UpdateCloseContact(int32_t* outKind);
    void StrikeCloseContact();
    void StartStrangle(CHLOGrunt* victim);
    void SetCloseContact(CHLOGrunt* unit, int32_t kind, float distSq, const FVEC3& facing, int32_t joint);
    // The close-contact record and its rotating search position.
    CHLOGrunt* ContactUnit = nullptr;
    int32_t ContactKind = 0;
    float ContactDistSq = 0.0f;
    FVEC3 ContactFacing;
    int32_t ContactJoint = 0;
    uint8_t ContactSide = 0;
    CHLOGrunt* ContactCursor = nullptr;
    // The item a thief can take from this soldier (null none) and the planting start.
    CHLOInventory* PocketItem = nullptr;
    uint32_t PlantStartTime = 0;
    // The aim point, the settling values, the burst pause and the last shot.
    FVEC3 AimPoint;
    uint32_t BurstPauseUntil = 0;
    uint32_t LastShotTime = 0;
    uint32_t NextAimJointTime = 0;
    // The civilian flags of the player's soldiers.
    int32_t ShotCivilian = 0;
    int32_t KilledCivilian = 0;
    // The life a guard dog's victim had when the dog seized him, as a whole number.
    int32_t SeizedLife = 0;

    // ---- Saves ----
    void SaveGrunt(ByteWriter& out) const;
    void RestoreGrunt(ByteReader& in);
    void RestoreItems(int32_t held, int32_t uniform, const int32_t* itemIds);
    static HLOKindEntry KindEntry();
    // A live soldier for tests and tools: no model, no stat record.
    static CHLOGrunt* MakeBare(uint8_t player, int32_t id, float life);

    // ---- Fields, under their table names ----
    // The task a level's script gave the soldier and its object (0 and none: no task; not saved).
    int32_t Task = 0;
    CHLO* TaskObject = nullptr;
    float BreathBase = 100.0f;
    // What UpdateBreathing last applied (not saved: the next movement step gives them again).
    float BreathAmplitude = 0.0f;
    float BreathRate = 0.0f;
    uint32_t BreathPuffTime = 0;
    int32_t IdleLookEnabled = 0;
    FVEC3 IdleLookTarget;
    CHLO* SightCacheTarget = nullptr;
    int32_t SightCacheValid = 0;
    FVEC3 SightCacheJointPositions[kGruntJoints];
    FVEC3 SightCacheEyePositions[kGruntJoints];
    uint32_t* SightCacheBits = nullptr;
    // The joints whose entries above hold a ray's result since the cache was last dropped: an entry
    // left from before a drop answers nothing, and one never filled does not count as an eye moved.
    uint32_t SightCacheFilled = 0;
    int32_t MovementState = 0;
    int32_t LastBlendGroup = 0;
    CHLOVehicle* Vehicle = nullptr;
    int32_t UpperBodyState = 0;
    uint32_t MovementStateTime = 0;
    CHLOGrunt* Leader = nullptr;
    FVEC3 FormationPoint;
    float HearingFactor = 1.0f;
    float SightRange = 0.0f;
    float SpareFactor = 0.0f;
    float ConspicuityFactor = 0.0f;
    CHLOInventory* CurrentItem = nullptr;
    CHLOInventory** Items = nullptr;
    int32_t WeaponStance = 0;
    float GrenadeThrowVelocity = 0.0f;
    int32_t PreferredJoint = 17;
    uint32_t NextJointScanTime = 0;
    int32_t TargetJoint = 18;
    int32_t SearchJoint = 18;
    uint32_t* VisibleJoints = nullptr;
    uint32_t JointSeenTimes[kGruntJoints] = {};
    FVEC3 JointSeenPositions[kGruntJoints];
    FVEC3 Recoil;
    uint32_t RecoilTime = 0;
    uint32_t DeathTime = 0;
    // When the soldier was last seen alive: stamped at his death (the badly-hurt fall waits on it).
    uint32_t SeenTime = 0;
    uint32_t ReloadTime = 0;
    uint32_t AimTime = 0;
    int32_t ExperienceLevel = 0;
    uint32_t Skills = 0;
    uint8_t SkillLevels[4] = {};
    int32_t PendingExperience = 0;
    uint32_t ExperiencePoints = 0;
    int32_t EnemyKillCount = 0;
    uint32_t SkillsUsed = 0;
    int32_t LadderIndex = -1;
    uint32_t LeaderRefreshTime = 0;
    float LeaderYaw = 0.0f;
    CHLOGrunt* Followers[3] = {};
    int32_t StrafeSide = 2;
    const NameEntry* FirstName = nullptr;
    const NameEntry* Surname = nullptr;
    int16_t PortraitImage = -1;
    CHLOGrunt* ConversationPartner = nullptr;
    uint32_t ConversationStart = 0;
    uint32_t NextConversationTime = 0;
    float ConversationRange = 0.0f;
    int32_t Conspicuousness = 0;
    int32_t InjuryLevel = 0;
    float HealPool = 0.0f;
    uint32_t HealTime = 0;
    int32_t LinkMode = 0;
    CHLO* LinkedObject = nullptr;
    int32_t Face = 0;
    float Stamina = 0.0f;
    float MaxStamina = 0.0f;
    int32_t Exhausted = 0;
    int32_t Sneaking = 0;
    float StaminaDrain = 0.0f;
    uint32_t RegroundUntil = 0;
    CHLODoor* NearestDoor = nullptr;
    uint32_t LastSaluteTime = 0;
    uint32_t SaluteTime = 0;
    CHLOGrunt* SaluteTarget = nullptr;
    int32_t RouteClimbDirection = 0;
    CHLOInventory* ItemBeforeLadder = nullptr;
    CHLOInventory* ItemBeforeSeize = nullptr;  // the item a dog's seizure put away
    const CActorConv* SpeechSequence = nullptr;
    uint32_t SpeechStart = 0;
    int32_t SpeechEntry = 0;
    float TrackedEnemyDistance = 0.0f;
    CHLOGrunt* TrackedEnemy = nullptr;
    float BlendTimer = 0.0f;
    float RiderLeanSpeed = 0.0f;
    float RiderLean = 0.5f;  // a bike rider's lean, 0 full left .. 1 full right, 0.5 upright
    CHLO* NearbyFeature = nullptr;
    CHLO* CarriedObject = nullptr;
    int32_t LastHitJoint = 17;
    FVEC3 LastHitDirection;
    FVEC3 AttackPoint;
    CHLOVehicle* BoardingVehicle = nullptr;
    int32_t BoardingRole = 0;
    int32_t BoardingSeat = 0;
    uint8_t BoardingDoor = 0;
    uint8_t BoardingDoorOpened = 0;  // a car's door opened in this boarding animation
    CRagDollDynObject* HeldProp = nullptr;
    int32_t HeldPropId = -1;
    // Counts the tools and tests read: salutes given, hats the wind took.
    int32_t Salutes = 0;
    // The sound id of the last reaction to another unit.
    int32_t LastReactionSound = 0;
    int32_t HatsBlown = 0;
    uint32_t KnockDownTime = 0;
    CHLO* HitSource = nullptr;
    CHLO* HitAttacker = nullptr;
    float HitStrength = 0.0f;
    CHLOGrunt* StrangleVictim = nullptr;
    CHLOGrunt* Strangler = nullptr;
    float StrangleCap = 0.0f;
    FVEC3 PartnerPosition;
    FVEC3 PartnerRotation;
    FVEC3 ShotImpactPoint;
    int32_t PostureClass = 0;
    int32_t PreviousPostureClass = 0;
    uint32_t ConspicuousTime = 0;
    float BurnIntensity = 0.0f;
    float FlameTimer = 0.1f;
    float BurnRate = 0.0f;
    float BurnTime = 0.0f;
    FVEC3 ObstacleDirection;
    float ObstacleDistance = 3.402823466e+38f;
    int32_t DefenceValue = 0;
    CHLOInventory* NearestPickup = nullptr;
    uint32_t LoopSound = 0;
    int32_t PendingAction = -1;
    uint32_t StrangledTime = 0;
    uint32_t LostSightTime = 0;
    uint32_t RegainedSightTime = 0;
    int32_t WatchOffValue = 0;
    int32_t LastPosture = POSTURE_UPRIGHT;
    float CarryLean = 0.0f;
    float LeanFadeTime = 0.0f;
    uint32_t GruntFlags = 0;
    uint32_t GruntFlags2 = 0;
    // The AI's and the level scripts' values.
    uint32_t BodyDisturbedTime = 0;
    // The slot a guard searching the soldier's pockets judges next (written only by that search,
    // which starts it again at every search, so the save does not carry it).
    int32_t ItemSearchCursor = 0;
    uint32_t ControlledTime = 0;
    uint32_t SearchUntil = 0;
    float LookRange[2] = {200.0f, 200.0f};
    uint32_t LookTimers[2] = {3000, 60000};
    int32_t AimRequest = 0;
    int32_t WalkingAim = 0;
    // The soldier's own animation, assigned by a level script.
    CAnim* OwnAnimation = nullptr;
    // The patrol's look-ahead: the next four waypoints, kept while the route-following word is
    // kRouteFollowingOn (soldiers whose creation record's path kind is 3 start with it).
    _WAYPOINTQUEUE WaypointQueue;
    int32_t RouteFollowingWord = 0;
    // The held weapon's record: the items issue's SelectItem sets it (tests set it until then).
    const WeaponStat* HeldWeapon = nullptr;
    // The last body animation started: its source, index and animation, and how many were started.
    int32_t LastAnimSource = -1;
    int32_t LastAnimIndex = -1;
    CAnim* LastAnim = nullptr;
    int32_t AnimStarts = 0;
    // The movement step's values: the move input of this frame (the player's stick, or 1 while
    // the AI walks on), the body tilt (pitch, roll), the ladder waited for, the carried object's
    // height and the time the way has been blocked.
    float MoveInputAmount = 0.0f;
    // Set when leaving an aim pose realigned the aim with the body.
    int32_t AimRealigned = 0;
    // The unit's keep-body flag: a corpse that is never cleared away.
    int32_t KeepBody = 0;
    float SteeringAngle = 0.0f;
    float LastLeap[2] = {};
    // The height of the last landing the probe reported.
    float LastLanding = 0.0f;
    float BodyTilt[2] = {};
    int32_t PendingLadder = -1;
    int32_t PendingLadderEnd = 0;
    // The slice's aim solution: 0 none, 1 the weapon can be used on the target (a blow before
    // it), 2 a blow from behind it.
    int32_t AttackStyle = 0;
    uint32_t FidgetTime = 0;
    uint32_t UndrawnSince = 0;
    // The grenade warning: the point of a grenade come to rest near the soldier, and when.
    FVEC3 GrenadeWarning;
    uint32_t GrenadeWarningTime = 0;
    // The melee record: target, hit frame, damage.
    CHLO* MeleeTarget = nullptr;
    float MeleeHitFrame = 1.0f;
    float MeleeDamage = 0.0f;
    int32_t MeleeReachTest = 0;     // the pending blow lands only within reach
    int32_t MeleeByContact = 0;     // the pending blow strikes the close contact found at its moment
    int32_t PunchSoundPending = 0;  // the player's blow whooshes once its swing is under way
    struct PendingCarriedItem {
        char name[36] = {};
        int32_t statType = 0;
        int32_t count = 0;
    };
    std::vector<PendingCarriedItem> PendingItems;
    int32_t CarriedItemsDue = 0;
    // The look: the head and eye rotations beside the unit's torso and desired rotations, the
    // face controller with its control players and face players, the face animation playing.
    FVEC3 HeadRotation;
    FVEC3 EyeRotation;
    CTmController* FaceController = nullptr;
    CTmTrackPlayer* HeadControl = nullptr;
    CTmTrackPlayer* TorsoControl = nullptr;
    CTmTrackPlayer* EyesControl = nullptr;
    CTmTrackPlayer* FaceTracks[4] = {};
    int32_t FaceTrackCount = 0;
    CTmKeyAnim* FaceAnim = nullptr;
    // Counts tools and tests read: speech lines started, breath puffs made.
    int32_t SpeechLinesPlayed = 0;
    int32_t BreathPuffs = 0;
    // The uniform the soldier was made with (null for none).
    const UniformStat* UniformRecord = nullptr;

protected:
    // A soldier without model or stat record (tests and tools).
    CHLOGrunt(uint8_t player, int32_t id, float life);

    // ---- Steps of the frame that later issues build; each reports itself pending ----
    virtual void SpeechEndCheck();
    virtual void FaceUpdate();
    virtual int RagDollAtRest();
    virtual void ReleaseRagDoll();
    virtual int CanRagDollRest();
    void TakeOverRagDollPose();
    virtual void RemoveDeadOutOfView();
    virtual void BreakStrangleHold();
    virtual void HoldSavagedSoldier();
public:
    // ---- In vehicles (GruntVehicle.cpp) ----
    // Leaves the seat now.
    virtual void ExitVehicle();
    // Takes the seat now (the end of a boarding, or directly): 1 when the soldier sits in it.
    int EnterVehicle(int32_t seat, CHLOVehicle* vehicle, int32_t role);
    // The player's boarding request: the boarding animation where the kind has one, else at once.
    int BoardVehicle(int32_t seat, CHLOVehicle* vehicle, int32_t role);
    // The end of a boarding animation.
    int CompleteBoarding();
    // The player's request to get out.
    int LeaveVehicle();
    // A creation-record crew member already in his seat takes the seat states a boarding gives
    // (a motorbike's rider is left as he is: the bike's own mounting sets him astride).
    void TakeSeatState(int32_t role, int32_t seat);
    // The leaving animation of the kind's rule, played backwards by the crew step.
    bool StartLeaving(int32_t rule);
    void UpdateLeaving();
    void FinishLeaving();
    // Requests the seat state of a role.
    void SetCrewState(int32_t role, int32_t seat);
    // The crew step of the movement step: aboard, the soldier rides with its seat.
    void UpdateCrewStep();
    // The rider on his motorbike: sitting back, straightening, leaning (101, or 162 ducked) and
    // backing up (105) by the bike's physics.
    void UpdateBikeRider();
    // Whether a bike lets its rider sit back: not braking, not on its side, at least 501 heavy
    // (the weight is the bike body's mass).
    static bool BikeLetsRiderSitBack(bool braking, bool onItsSide, float weight);
    static bool BikeLetsRiderSitBack(const CBikeDynObject& bike);
    void UpdateBikeKick();
    void EndBikeKick();
    void OpenBoardingDoor();
    // The last movement rule a vehicle step asked for (the developer display and tests read it).
    int32_t LastVehicleRule = -1;
protected:
    virtual void LookControllers();
    virtual void MoveStep();
    virtual void UpdateBodySettling();
    virtual void WeaponUseStep();
    virtual void CheckProjectileAlert();
    virtual void PerceptionStep();
    virtual void LineOfSightUpdate();
    virtual void SpeechSchedule();

public:
    void SetUpperBodyState(int32_t state);

protected:
    // The object a sphere swept straight up from the soldier touches, or null.
    virtual CHLO* FindObjectAbove();
    // The rag doll lies face down.
    virtual int RagDollFaceDown();

private:
    void ConstructSoldier(const _HLODEF* def);
    void ProcessKnockDown();
    void ProcessPostureChange();
    void ProcessBurning();
    // The held lamp's light and a burning body's flames (GruntEffects.cpp).
    void ShowLamp();
    void SpawnBurnFlames();
    void ProcessRandomStart();
    void UpdateDisguisedWalk();
    int IsUnderLocalControl() const { return IsLocallyControlled(); }
    void BuildLookOverrides();
    float TorsoTurnStep(float length) const;
    int PlayerFreeLook() const;
};

// What hits and damage did to soldiers that nothing else keeps (tools and tests read it): the
// last push given to a rag doll, the last flash strength, whether the damage rumble was taken,
// the last squeeze and strangle release rule.
struct DamageLog {
    int32_t damageTaken = 0;
    float lastAmount = 0.0f;
    int32_t deaths = 0;
    int32_t pushes = 0;
    FVEC3 lastPush;
    float lastFlash = 0.0f;
    int32_t lastRumbleAccepted = -1;
    int32_t ragDollsStarted = 0;
    int32_t ragDollsRefused = 0;
    float lastSqueeze = 0.0f;
    int32_t lastReleaseRule = -1;
    int32_t robbed = 0;
    int32_t hatsKnockedOff = 0;
};
extern DamageLog g_damageLog;
// The game-wide cause of the last death a unit's damage callback set (4: run over); nothing in
// the objects reads it.
extern int32_t g_deathCause;
constexpr int32_t kDeathCauseRunOver = 4;

// The soldier of an object, or null when it is none.
CHLOGrunt* AsGrunt(CHLO* hlo);
const CHLOGrunt* AsGrunt(const CHLO* hlo);

// The developer display of the running game: while OSTWICK_DEBUG=1, the developer key (F11)
// toggles the debug text of the soldier nearest the screen's centre and of the vehicles near the
// camera.
constexpr int kSoldierDebugKey = 0x57;
struct SoldierDebugText {
    bool shown = false;
    int32_t soldier = -1;    // the soldier shown last (-1: none)
    int32_t linesDrawn = 0;  // how many times a soldier's text was drawn
    int32_t vehicleLinesDrawn = 0;  // how many vehicle lines were drawn
};
extern SoldierDebugText g_soldierDebugText;
// The in-game frame's key test, and its drawing over the world (in the in-game font).
void UpdateSoldierDebugKey();
CHLOGrunt* SoldierNearestScreenCentre();
void DrawSoldierDebugText(DebugLinePrinter print);
