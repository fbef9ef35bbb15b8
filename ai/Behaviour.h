// The behaviour base: one of the 35 kinds of thing a unit's brain can choose to do. A brain asks
// each behaviour whether it wants the unit now, starts, steps and stops the one it chose, and
// saves each behaviour's own fixed-size state with the unit.
#pragma once

#include <cstdint>

class ByteReader;
class ByteWriter;
class CHLOUnit;

constexpr int32_t kBehaviourTypes = 35;
// The type number that means no behaviour.
constexpr int32_t kBehaviourNone = 35;

// The behaviour types the brain's own code and the mode choice name.
enum BehaviourType : int32_t {
    BEHAVIOUR_IDLE = 0,
    BEHAVIOUR_WAIT_HERE = 1,
    BEHAVIOUR_DUCK_AND_COVER = 2,
    BEHAVIOUR_AVOID_GRENADE = 3,
    BEHAVIOUR_AVOID_VEHICLE = 4,
    BEHAVIOUR_DISTRACTED = 5,
    BEHAVIOUR_FOLLOW_TARGET = 6,
    BEHAVIOUR_HEARING = 7,
    BEHAVIOUR_HEARING_FERRET = 8,
    BEHAVIOUR_HEARING_AGGRESSIVE = 9,
    BEHAVIOUR_HEARING_WATCHTOWER = 10,
    BEHAVIOUR_SPOT_TARGET = 11,
    BEHAVIOUR_SPOT_PLAYER = 12,
    BEHAVIOUR_SPOT_PLAYER_PASSIVE = 13,
    BEHAVIOUR_SPOT_UNDER_HUT = 14,
    BEHAVIOUR_SPOT_OPEN_DOOR = 15,
    BEHAVIOUR_SPOT_CORPSE = 16,
    BEHAVIOUR_BLOCKED_BY_DOOR = 17,
    BEHAVIOUR_ALARM_RESPOND = 18,
    BEHAVIOUR_ALARM_RAISE = 19,
    BEHAVIOUR_PASSIVE_DEFENCE = 20,
    BEHAVIOUR_DEFENCE = 21,
    BEHAVIOUR_CHECK_KILL_ZONE = 22,
    BEHAVIOUR_SEARCH = 23,
    BEHAVIOUR_ARREST = 30,
    BEHAVIOUR_ATTACK = 31,
    BEHAVIOUR_ASSAULT = 32,
    BEHAVIOUR_ANIMAL_ATTACK = 34,
};

class CBehaviour {
public:
    explicit CBehaviour(CHLOUnit* owner) : m_owner(owner) {}
    virtual ~CBehaviour() = default;
    CBehaviour(const CBehaviour&) = delete;
    CBehaviour& operator=(const CBehaviour&) = delete;

    // Non-zero when the behaviour wants to take the unit over now.
    virtual int CanStart() = 0;
    // One step of the running behaviour; 0 when it has finished.
    virtual int Update() = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual int32_t GetType() const = 0;
    virtual int32_t GetDefaultPriority() const = 0;
    // The behaviour's own state: exactly BehaviourSaveSize(GetType()) bytes.
    virtual void Save(ByteWriter& out) const = 0;
    virtual void Load(ByteReader& in) = 0;

    CHLOUnit* GetOwner() const { return m_owner; }

private:
    CHLOUnit* m_owner;
};

// "BEHAVIOUR_IDLE" ... "BEHAVIOUR_ANIMAL_ATTACK", "BEHAVIOUR_NONE" for 35; "?" outside 0..35.
const char* BehaviourName(int32_t type);
int32_t BehaviourDefaultPriority(int32_t type);
// Bytes of a type's saved state; 0 outside 0..34.
int32_t BehaviourSaveSize(int32_t type);
// Whether the type's class is still a placeholder that never starts.
bool BehaviourIsPlaceholder(int32_t type);
// A new behaviour of the type for the unit; null for a type outside 0..34 or a failed allocation.
CBehaviour* CreateBehaviour(int32_t type, CHLOUnit* owner);
// A behaviour of the type that never wants the unit and saves zeros of the type's size (tests and
// tools that drive units by hand install it as the factory); null outside 0..34.
CBehaviour* CreateInertBehaviour(int32_t type, CHLOUnit* owner);
// The game's own behaviour of the type (a placeholder for types not built yet), whatever factory
// is installed; null outside 0..34.
CBehaviour* CreateGameBehaviour(int32_t type, CHLOUnit* owner);
// Tests and tools may make the behaviours themselves (null: the game's own classes).
using BehaviourFactory = CBehaviour* (*)(int32_t type, CHLOUnit* owner);
void SetBehaviourFactory(BehaviourFactory factory);
