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
// Tests and tools may make the behaviours themselves (null: the game's own classes).
using BehaviourFactory = CBehaviour* (*)(int32_t type, CHLOUnit* owner);
void SetBehaviourFactory(BehaviourFactory factory);
