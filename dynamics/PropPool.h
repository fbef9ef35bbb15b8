// Stand-in for the dynamics subsystem's prop pool: its save block (empty), the room the save file
// keeps for it, and the pieces that destroyed instances ask it to break off, recorded.
#pragma once

#include <cstdint>
#include <vector>

class ByteReader;
class ByteWriter;
class CEnvInstance;
class CEnvObject;

// The number of 15-byte units the save buffer keeps for props beyond the pool's fixed 712 bytes.
constexpr int32_t CPropPoolSaveUnit() { return 8; }

class CPropPool {
public:
    CPropPool(int32_t capacity, int32_t flaggedLimit) : m_capacity(capacity), m_flaggedLimit(flaggedLimit) {}

    // Write and read the pool's block at the cursor; false when the writer ran out of room.
    bool Save(ByteWriter& out) const;
    void Restore(ByteReader& in);

    // One recorded request to break pieces off an instance and throw them.
    struct DetachRequest {
        CEnvInstance* instance;
        CEnvObject* debris;
        int32_t count;
        int32_t priority;
        int blast;
        float speedScale;
        int smoking;
    };
    // Records the request; the stand-in throws nothing. Returns the number of calls so far.
    int DetachPieces(CEnvInstance* instance, CEnvObject* debris, int32_t count, int32_t priority, int blast,
                     float speedScale, int smoking);
    const std::vector<DetachRequest>& DetachRequests() const { return m_detachRequests; }
    void ClearDetachRequests() { m_detachRequests.clear(); }

    int32_t Capacity() const { return m_capacity; }
    int32_t FlaggedLimit() const { return m_flaggedLimit; }

private:
    int32_t m_capacity;
    int32_t m_flaggedLimit;
    std::vector<DetachRequest> m_detachRequests;
};

extern CPropPool* g_pPropPool;
