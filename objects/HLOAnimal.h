// The guard dog: the one animal unit. On the unit base it keeps a small whole-body state machine
// of 23 rows driven by the animal rule set, a guard pattern of headings it keeps while holding its
// post, a head and spine that turn toward what it looks at, a hold on a seized soldier (its life
// then is the savaging meter), and its own movement step over the ground with the slope's tilt.
// Its AI slice is run a dog a frame by the AI scheduler through UpdateSliceState and
// UpdateSliceSenses.
#pragma once

#include <cstdint>

#include "ai/brain/ScentSearch.h"
#include "objects/Unit.h"

class ByteReader;
class ByteWriter;
class CAnimInstance;
class CEnvInstance;
struct HLOKindEntry;
struct AnimalStat;

// One row of the dog's state table.
struct AnimalStateInfo {
    int32_t AnimSlot;
    int32_t PlayMode;  // 1 stop, 2 keep, 3 hold, 4 loop, 5 once
    int32_t BlendIn;
    float Speed;
    float Acceleration;
    float MoveYaw;
    int32_t TurnLimit;  // 0 either way, 1 left only, 2 right only, 3 no turning
    float TurnRate;
};
constexpr int kAnimalStates = 23;
constexpr int kAnimalEvents = 20;
extern const AnimalStateInfo AnimalStateTable[kAnimalStates];

// Dog UnitStateFlags bits beyond the unit's.
constexpr uint32_t UNITF_DOG_ONGROUND = 0x2;
constexpr uint32_t UNITF_DOG_ANIMDONE = 0x2000;
constexpr uint32_t UNITF_DOG_IDLENOISE = 0x800;
constexpr uint32_t UNITF_GUARDPATTERN = 0x8000;

// Bytes of the dog's own part of its save record.
constexpr int kAnimalSaveSize = 40;

struct GuardHeading {
    float yaw = 0.0f;
    int32_t dwell = 0;  // milliseconds
};

// A bone override of the dog's model (head and spine).
struct AnimalNodeOverride {
    uint32_t nameHash = 0;
    int32_t flag = 0;
    FVEC3 rotation;  // pitch, yaw, roll in degrees
};

class CHLOAnimal : public CHLOUnit {
public:
    CHLOAnimal(const _HLODEF& def, const StatHead* stat);
    ~CHLOAnimal() override = default;

    static HLOKindEntry KindEntry();
    static CHLOAnimal* AsAnimal(CHLO* hlo);
    static const CHLOAnimal* AsAnimal(const CHLO* hlo);

    // ---- Overridden slots ----
    void Process() override;                                        // 1
    void Activate(int on) override;                                 // 2
    void Hit(const FVEC3* point, float amount, CHLO* attacker) override;  // 5
    // The AI scheduler's dog slice: the slice state, the brain, the senses.
    void SliceUpdate() override;                                    // 7
    float GetHearingFactor() const override { return HearingFactor; }  // 14
    void SetWaypoint(int32_t index) override;                       // 19
    void TakeDamage(float amount, CHLO* attacker, int loud) override;  // 21
    void Reset() override;                                          // 23
    int GetStatClass() const override;                              // 25
    int IsInState(int kind) const override;                         // 26
    void GetViewDirection(FVEC3* out) const override;               // 27
    int GetJointPosition(int32_t joint, FVEC3* out) const override;  // 28
    float ApplyExperienceModifier(int kind, float value) const override;  // 30
    int HasWeapon() const override { return 0; }                    // 33
    int RequestAction(int32_t event) override { return ApplyRule(event); }  // 34
    float GetTurnRate() const override;                             // 41
    float GetLifeFraction() const override;                         // 47
    void UpdateMoveSpeed(float acceleration) override;              // 48
    void UpdateTargeting() override;                                // 49
    // Part of the targeting step: an alert dog with no target and no victim hunts along scents.
    void FollowScent();
    float GetJointFactor(int32_t joint) const override { return GetHitZoneFactor(joint); }  // 29
    void GetVelocity(FVEC3* out) const override;                    // 66
    float GetMoveSpeed() const override;                            // 67
    void Seize(CHLOUnit* victim) override;                          // 68
    void SprayBlood() override;                                     // 73

    // ---- The state machine ----
    void ResetAnimal();
    // 1 when the rule set has a transition for the event from the current state.
    int ApplyRule(int32_t event);
    // Enters a table row; a row outside 0..22 is refused with a report.
    void EnterState(int32_t row);
    void PlayStateAnim(int32_t row);
    void ApplyAutomaticRules();
    // Gives the dog's life back and lets go of its victim; with the pause the dog's AI waits.
    void CallOff(int withPause);
    // Breaks the dog into giblets.
    void Gib();

    // ---- Per frame (the movement step and what it calls) ----
    void MovementStep();
    // The wanted heading comes back through yaw.
    void FollowAction(float* yaw);
    int TurnTowards(const FVEC3& target, float* yaw, int fast);
    int TurnToYaw(float targetYaw, float* yaw, int fast);
    void UpdateGroundPitch();
    void UpdateLook();
    void UpdateGuardPattern();
    int IsOutOfPlay() const;
    void RemoveBodyWhenUnseen();
    void CheckProjectileAlert();
    void ProcessTail();
    // The AI scheduler's dog slice, before and after the brain.
    void UpdateSliceState();
    void UpdateSliceSenses();

    // ---- Save section ----
    void SaveAnimal(ByteWriter& out) const;
    void RestoreAnimal(ByteReader& in);

    CAnimInstance* GetAnimInstance() const;
    const AnimalStat* GetAnimalStat() const;

    // The instance damage handler: another instance struck the dog's.
    static int OnInstanceDamaged(CEnvInstance* instance, float amount, CEnvInstance* other);

    // ---- Fields, under their table names ----
    int32_t AnimalState = 0;
    uint32_t StateStartTime = 0;
    int32_t FallTime = 0;
    float FallSpeed = 0.0f;
    float FallHeight = 0.0f;
    float HearingFactor = 1.0f;
    uint32_t NextAttackSoundTime = 0;
    AnimalNodeOverride NodeOverrides[10];
    int32_t NodeOverrideCount = 0;
    uint32_t DeathTime = 0;
    int32_t ExperienceLevel = 0;
    float GroundPitch = 0.0f;
    float GroundRoll = 0.0f;
    uint32_t GuardPatternTime = 0;
    int32_t GuardPatternMode = 0;
    GuardHeading GuardHeadings[4];
    int32_t GuardHeadingIndex = 0;
    int32_t BiteFlag = 0;
    int32_t TargetingValue = 0;
    int32_t LandingTarget = 0;
    // The scent hunt (memory only: a restored dog starts a new pass).
    scent::Hunt Scent;
    float SightRange = 0.0f;
    float SightRangeDefault = 0.0f;
    float UnarmedRange = 200.0f;
    FVEC3 HeadRotation;
    float BlockedTime = 0.0f;
    float SteeringAngle = 0.0f;
    int32_t LandingMarker = 0;
    float PendingImpact = 0.0f;
    CHLOUnit* ImpactingUnit = nullptr;
    int32_t DeathCause = 0;
    // The seized unit named in a save, found again at the first frame after the restore.
    int32_t RestoredVictimId = -1;
};

// The game-wide cause of the last death (4: struck by an instance).
extern int32_t g_deathCause;

// The dog's kind entry with its save section (the unit part, the dog's words and the brain).
HLOKindEntry AnimalKindEntry();

// The joint 0..21 of any unit nearest the point; -1 when the unit gives no joint positions.
int32_t FindNearestJoint(const CHLOUnit* unit, const FVEC3& point);
// A shot reaching a soldier or a dog: the AI's shot reaction (hit zone by the joint nearest the
// point, blood, alarm) with the damage as a whole number of points; a shot that no unit fired is
// plain damage.
void ReactToShot(CHLOUnit* victim, const FVEC3& direction, float damage, CHLO* shooter, int32_t weaponClass,
                 const FVEC3& point);
// 1 when nothing stands between the points (the dog left out), or what stands there is the
// target and the target is a soldier.
int HasClearLineTo(const FVEC3& from, const FVEC3& to, CHLO* self, CHLO* target);
