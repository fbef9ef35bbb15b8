// The prop pool as the game state sees it: its save block and the room the save file keeps for
// it. Stands in for the dynamics subsystem's pool until that exists; the block is empty.
#pragma once

#include <cstdint>

class ByteReader;
class ByteWriter;

// The number of 15-byte units the save buffer keeps for props beyond the pool's fixed 712 bytes.
constexpr int32_t CPropPoolSaveUnit() { return 8; }

class CPropPool {
public:
    CPropPool(int32_t capacity, int32_t flaggedLimit) : m_capacity(capacity), m_flaggedLimit(flaggedLimit) {}

    // Write and read the pool's block at the cursor; false when the writer ran out of room.
    bool Save(ByteWriter& out) const;
    void Restore(ByteReader& in);

    int32_t Capacity() const { return m_capacity; }
    int32_t FlaggedLimit() const { return m_flaggedLimit; }

private:
    int32_t m_capacity;
    int32_t m_flaggedLimit;
};

extern CPropPool* g_pPropPool;
