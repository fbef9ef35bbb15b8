// The critters: rabbits, chickens, goats, sheep, horses and rats that wander a level in groups over
// the walkable quad tree, idle, bolt from soldiers and guard dogs, and run to a flee waypoint where
// they vanish for a while. A critter is simulated only while it is in view. The critter manager
// keeps up to 16 groups, lets one critter of each group watch for threats a frame, and holds the
// critters' state rules ("CritterStateRules.txt").
#pragma once

#include <cstdint>

#include "objects/HLO.h"
#include "world/MovementProbe.h"

class CRuleSet;
struct HLOKindEntry;

enum CritterSpecies : int32_t {
    CRITTER_RABBIT = 0,
    CRITTER_CHICKEN = 1,
    CRITTER_GOAT = 2,
    CRITTER_SHEEP = 3,
    CRITTER_HORSE = 4,
    CRITTER_RAT = 5,
};
constexpr int kCritterSpecies = 6;
constexpr int kCritterStates = 8;
constexpr int32_t kCritterDeadState = 31;
constexpr int kCritterGroups = 16;
constexpr int kCritterActions = 8;

// One row of the critters' state table (state + 8 x species).
struct CritterStateInfo {
    int32_t AnimSlot;
    int32_t PlayMode;  // 1 stop, 2 keep, 3 hold, 4 loop, 5 once
    float MaxSpeed;
    float Accel;
    float TurnRate;
    int32_t PlayParam;
};
extern const CritterStateInfo CritterStateTable[kCritterStates * kCritterSpecies];

struct CCritterGroup;

class CHLOCritter : public CHLO {
public:
    CHLOCritter(const _HLODEF& def, const StatHead* stat, int32_t species);
    ~CHLOCritter() override = default;

    static CHLOCritter* AsCritter(CHLO* hlo);
    // The kind entry of a species (types 10 to 15); critters write nothing into a save.
    static HLOKindEntry KindEntry(int32_t species);

    // ---- Slots ----
    void Process() override;                                        // 1
    void Hit(const FVEC3* point, float amount, CHLO* attacker) override;  // 5
    virtual void Strike(const FVEC3* point, float amount, CHLO* attacker);  // 17
    virtual int IsThreatenedBy(const CHLO* other, float range) const;        // 18
    virtual int32_t GetSpecies() const { return Species; }                   // 19

    int RequestAction(int32_t action);
    void SetState(int32_t state);
    void PlayStateAnim(int32_t state);
    void ChooseWanderTarget();
    void UpdateState();
    // The base process of every species.
    void ProcessCritter();
    // Breaks the critter into giblets (feathers for a chicken).
    void Burst();

    int32_t Species = 0;
    FVEC3 Destination;
    int32_t State = 0;
    int32_t Running = 0;
    uint32_t NextIdleTime = 0;
    uint32_t FinishIdleTime = 0;
    CCritterGroup* Group = nullptr;
    CMovementProbe MoveProbe;
    int32_t Moving = 0;
    float Speed = 0.0f;
    float MaxSpeed = 0.0f;
    float Accel = 0.0f;
    float TurnRate = 0.0f;
    uint32_t NextMoveTime = 0;
    int32_t AtFleePoint = 0;
    int32_t Alive = 1;
    uint32_t NextSoundTime = 0;
    // The row whose animation plays (the dead state plays its species' dying row).
    int32_t AnimRow = -1;
};

// The species classes: what differs is their strike and, for the chicken, what threatens it.
class CHLOCritterRabbit : public CHLOCritter {
public:
    CHLOCritterRabbit(const _HLODEF& def, const StatHead* stat) : CHLOCritter(def, stat, CRITTER_RABBIT) {}
};
class CHLOCritterChicken : public CHLOCritter {
public:
    CHLOCritterChicken(const _HLODEF& def, const StatHead* stat) : CHLOCritter(def, stat, CRITTER_CHICKEN) {}
    int IsThreatenedBy(const CHLO* other, float range) const override;
};
class CHLOCritterGoat : public CHLOCritter {
public:
    CHLOCritterGoat(const _HLODEF& def, const StatHead* stat) : CHLOCritter(def, stat, CRITTER_GOAT) {}
    void Strike(const FVEC3* point, float amount, CHLO* attacker) override;
};
class CHLOCritterSheep : public CHLOCritter {
public:
    CHLOCritterSheep(const _HLODEF& def, const StatHead* stat) : CHLOCritter(def, stat, CRITTER_SHEEP) {}
    void Strike(const FVEC3* point, float amount, CHLO* attacker) override;
};
class CHLOCritterHorse : public CHLOCritter {
public:
    CHLOCritterHorse(const _HLODEF& def, const StatHead* stat) : CHLOCritter(def, stat, CRITTER_HORSE) {}
    void Strike(const FVEC3* point, float amount, CHLO* attacker) override;
};
class CHLOCritterRat : public CHLOCritter {
public:
    CHLOCritterRat(const _HLODEF& def, const StatHead* stat) : CHLOCritter(def, stat, CRITTER_RAT) {}
};

struct CCritterGroup {
    uint32_t Count = 0;
    int32_t Alarmed = 0;
    int32_t FleeWaypoint = -1;
    uint32_t Cursor = 0;
    float AlarmRange = 0.0f;
    CHLOCritter** Critters = nullptr;
};

class CCritterManager {
public:
    // Reads "CritterStateRules.txt" (a missing file is reported; every request is then refused).
    CCritterManager();
    ~CCritterManager();
    CCritterManager(const CCritterManager&) = delete;
    CCritterManager& operator=(const CCritterManager&) = delete;

    // Frees every group's array and empties the groups (level initialisation).
    void Init();
    // The group index; -1 when all 16 are in use, for a species outside 0..5 or a count of 0.
    int32_t CreateGroup(int32_t species, uint32_t count, float range, int32_t regionId);
    void Update();
    void UpdateGroup(CCritterGroup& group);
    // The next state of the rules; -1 for none.
    int32_t NextState(int32_t action, int32_t state) const;

    CCritterGroup* GetGroup(int32_t index) { return index >= 0 && index < kCritterGroups ? &m_groups[index] : nullptr; }
    const CRuleSet* GetRules() const { return m_rules; }

private:
    CCritterGroup m_groups[kCritterGroups];
    int32_t m_count = 0;
    CRuleSet* m_rules = nullptr;
};

extern CCritterManager* g_pCritterManager;

// The shell's calls: made at game start-up, emptied at every level initialisation, stepped in the
// in-game frame and freed at game shut-down.
void CreateCritterManager();
void DeleteCritterManager();
void InitialiseCritterGroups();
void UpdateCritterGroups();

// The critter script functions: each checks its identifiers (-1 or 0 and a report for bad ones).
namespace critterscript {
int32_t CritterCreateGroup(int32_t species, int32_t count, int32_t regionId, float range);
int CritterGroupSetA(int32_t group, int32_t alarmed);
int CritterGroupSetB(int32_t group, int32_t waypoint);
int CritterGroupSetRange(int32_t group, float range);
}  // namespace critterscript
