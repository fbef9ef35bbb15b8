// Stand-in for the AI subsystem's unit brain (CAIBrain) until the AI issues land: 32 behaviour
// slots filled from the unit AI type's row, the current behaviour's type, and a save block of
// fixed size that holds nothing yet. Think does nothing. Calls are written to the service trace.
#pragma once

#include <cstdint>

class ByteReader;
class ByteWriter;
class CHLOUnit;

class CAIBrain {
public:
    static constexpr int kSlots = 32;
    static constexpr int32_t kNoBehaviour = 35;
    static constexpr int32_t kCompanionType = 11;
    // Bytes of the brain's block in a unit's save record.
    static constexpr int kSaveSize = 608;

    struct Behaviour {
        int32_t type = kNoBehaviour;
        int32_t priority = -1;
        int32_t active = 0;
    };

    explicit CAIBrain(CHLOUnit* unit);
    ~CAIBrain();
    CAIBrain(const CAIBrain&) = delete;
    CAIBrain& operator=(const CAIBrain&) = delete;

    void SetType(int32_t type) { m_type = type; }
    int32_t GetType() const { return m_type; }
    // Fills the behaviours of a UnitAITypes row in row order (up to 32, to its end mark); a row
    // outside the table adds nothing. Row 11 makes the unit the game's companion.
    void AddRow(int32_t row);
    // Puts one behaviour into a free slot (priority -1: the behaviour's default); 0 when full.
    int AddBehaviour(int32_t type, int32_t priority, int32_t active);
    const Behaviour* GetBehaviour(int32_t type) const;
    int32_t GetCurrentBehaviourType() const;
    // -1 clears the current behaviour.
    void SetCurrentBehaviour(int32_t type) { m_current = type; }
    void SetBehaviourPriority(int32_t type, int32_t priority);
    int GetBehaviourCount() const { return m_count; }
    void Think();
    void Save(ByteWriter& out) const;
    void Load(ByteReader& in);

private:
    CHLOUnit* m_unit;
    int32_t m_type = -1;
    int32_t m_current = -1;
    int m_count = 0;
    Behaviour m_slots[kSlots];
};

// The unit of AI type 11 (the companion), or null.
extern CHLOUnit* g_pCompanionUnit;
