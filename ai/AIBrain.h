// A unit's brain: up to 32 behaviours, each with a priority and an active flag. At each AI turn
// Think lets the highest-priority active behaviour that wants the unit take over from the current
// one, then steps the current one. The brain is filled from the unit AI type's row of UnitAITypes
// and saves its behaviours inside the unit's save record, in a fixed area of 608 bytes.
#pragma once

#include <cstdint>

#include "ai/Behaviour.h"

class ByteReader;
class ByteWriter;
class CHLOUnit;

class CAIBrain {
public:
    static constexpr int kSlots = 32;
    static constexpr int32_t kNoBehaviour = kBehaviourNone;
    static constexpr int32_t kCompanionType = 11;
    // Bytes of the brain's area in a soldier's or dog's save record.
    static constexpr int kSaveSize = 608;

    explicit CAIBrain(CHLOUnit* unit);
    ~CAIBrain();
    CAIBrain(const CAIBrain&) = delete;
    CAIBrain& operator=(const CAIBrain&) = delete;

    // The row of UnitAITypes the brain was filled from (-1: none).
    void SetType(int32_t type) { m_type = type; }
    int32_t GetType() const { return m_type; }
    // The row's name ("Guard" ...), or "" without a row.
    const char* GetTypeName() const;
    // Adds the row's behaviours in row order (up to 32, to its end mark); a row outside the table
    // adds nothing. Row 11 makes the unit the game's companion.
    void AddRow(int32_t row);

    // The slot, or -1 for a duplicate type, a full brain, a type outside 0..34 or a failed
    // allocation. Priority -1: the behaviour's default.
    int AddBehaviour(int32_t type, int32_t priority);
    // 1 when a behaviour of the type was deleted; the current one is stopped first.
    int DelBehaviour(int32_t type);
    CBehaviour* GetBehaviour(int32_t type) const;
    int FindBehaviour(int32_t type) const;
    void EnableBehaviour(int32_t type) { SetActive(type, 1); }
    void DisableBehaviour(int32_t type) { SetActive(type, 0); }
    void SetBehaviourPriority(int32_t type, int32_t priority);
    int32_t GetBehaviourPriority(int32_t type) const;
    int32_t IsBehaviourActive(int32_t type) const;
    int32_t GetCurrentBehaviourType() const { return m_currentType; }
    int GetCurrentSlot() const { return m_current; }
    // No current behaviour, without calling its Stop.
    void ClearCurrentBehaviour() { SetCurrent(-1); }
    int GetBehaviourCount() const { return static_cast<int>(m_count); }
    // The behaviour in a slot (null when free).
    CBehaviour* GetSlot(int slot) const { return slot >= 0 && slot < kSlots ? m_slots[slot].behaviour : nullptr; }

    int Think();
    // Writes and reads exactly kSaveSize bytes.
    void Save(ByteWriter& out) const;
    void Load(ByteReader& in);
    // Bytes the block of the brain's behaviours needs.
    int32_t GetSaveBytes() const;

    CHLOUnit* GetOwner() const { return m_unit; }

private:
    struct Slot {
        CBehaviour* behaviour = nullptr;
        int32_t priority = -1;
        int32_t active = 0;
    };
    void SetActive(int32_t type, int32_t active);
    // The current slot (-1: none), with its type kept beside it and on the unit, where the
    // per-frame steps read it without walking the brain's slots.
    void SetCurrent(int slot);

    CHLOUnit* m_unit;
    Slot m_slots[kSlots];
    uint32_t m_count = 0;
    int m_current = -1;
    int32_t m_currentType = kNoBehaviour;
    int32_t m_type = -1;
};

// The unit of AI type 11 (the companion), or null.
extern CHLOUnit* g_pCompanionUnit;
