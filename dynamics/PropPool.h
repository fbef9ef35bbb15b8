// The pool of pieces that broken things throw: each piece is a projectile carrying a fragment
// particle, launched from the broken instance, bouncing, smoking when asked and lying where it
// lands until it fades. A few pieces fly at once; a full pool reuses the newest piece of the
// least important group. Its records come from the level's global heap and are saved with the
// game as one 8-byte entry per record.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class ByteReader;
class ByteWriter;
class CEnvInstance;
class CEnvObject;
class CEnvironment;
class CLinearBuffer;
class CProjectile;
struct _HITINFO;

// The number of 15-byte units the save buffer keeps for props beyond the pool's fixed 712 bytes.
constexpr int32_t CPropPoolSaveUnit() { return 8; }

// One flying or lying piece.
struct PropPiece {
    static constexpr uint32_t kFlagged = 0x1;
    static constexpr uint32_t kInUse = 0x2;
    static constexpr uint32_t kChainHead = 0x4;
    static constexpr uint32_t kSmoking = 0x8;

    uint32_t priority;  // lowered every frame by the game clock's reading (wraps)
    CProjectile* projectile;
    PropPiece* next;  // the piece made just before it in the same call
    uint32_t basePriority;
    int32_t callId;
    uint32_t flags;
    float smokeTimer;

    bool InUse() const { return (flags & kInUse) != 0; }
};

class CPropPool {
public:
    static constexpr int32_t kSaveRecordSize = 8;
    static constexpr int kPriorityCodes = 5;
    static constexpr uint32_t kPriorityTable[kPriorityCodes] = {0x0fffffff, 0x1fffffff, 0x2fffffff, 0x3fffffff,
                                                               0x4fffffff};
    static constexpr int32_t kProjectileKind = 102;
    static constexpr uint32_t kLaunchFlags = 0x56;
    static constexpr uint32_t kBlastLaunchFlags = 0x4056;
    static constexpr float kBounceSpeed = 50.0f;

    CPropPool(int32_t capacity, int32_t flaggedLimit);
    ~CPropPool() = default;
    CPropPool(const CPropPool&) = delete;
    CPropPool& operator=(const CPropPool&) = delete;

    // Takes the records from the level's heap; 0 when the heap has no room.
    int AllocatePieces(CLinearBuffer* heap);
    // At level shut-down: the records go with the heap.
    void ForgetPieces();
    void Reset();
    // The environment's "Shard_wood_01" becomes the debris of callers that give none.
    void LookUpDefaultDebris(const CEnvironment* environment);
    void SetDefaultDebris(CEnvObject* object) { m_defaultDebris = object; }
    CEnvObject* GetDefaultDebris() const { return m_defaultDebris; }

    // Throws up to count pieces of the debris object (the default when null) off the instance;
    // returns the new call count.
    int DetachPieces(CEnvInstance* instance, CEnvObject* debris, int32_t count, int32_t basePriority, int blast,
                     float speedScale, int smoking);
    // The projectile manager frees a projectile that carried the piece.
    void FreePiece(PropPiece* piece);
    int IndexOf(const PropPiece* piece) const;
    PropPiece* PieceAt(int index) const;
    static int32_t GetSaveRecordSize() { return kSaveRecordSize; }

    // Writes and reads capacity x 8 bytes at the cursor; Save is false when the writer ran out
    // of room. Restore repairs what it cannot trust (reported) so that every chain it rebuilds is
    // finite and every piece names a live projectile.
    bool Save(ByteWriter& out) const;
    void Restore(ByteReader& in);

    // The projectile hooks of every piece.
    static void PropPieceUpdate(CProjectile* projectile);
    static int32_t PropPieceHit(CProjectile* projectile, _HITINFO* hit);

    int32_t Capacity() const { return m_capacity; }
    int32_t FlaggedLimit() const { return m_flaggedLimit; }
    int32_t InUseCount() const { return m_inUse; }
    int32_t FlaggedCount() const { return m_flaggedCount; }
    int32_t CallCount() const { return m_callCount; }
    bool HasPieces() const { return m_pieces != nullptr; }

    // The priority code of a base priority (4 for a value not in the table).
    static uint8_t PriorityCode(uint32_t basePriority);

private:
    PropPiece* TakePiece(uint32_t& priority, PropPiece* previous);
    PropPiece* FindLowestHead();
    PropPiece* FindLowestFlagged();
    PropPiece* FindLowest(uint32_t requiredFlags);
    void ForgetCachesOf(const PropPiece* piece);
    void EmitSmoke(PropPiece& piece, float strength);
    void ThrowDust(const FVEC3& at) const;

    PropPiece* m_pieces = nullptr;
    int32_t m_inUse = 0;
    int32_t m_capacity;
    int32_t m_flaggedLimit;
    int32_t m_flaggedCount = 0;
    int32_t m_cursor = 0;
    PropPiece* m_lowestHead = nullptr;
    CEnvObject* m_defaultDebris = nullptr;
    PropPiece* m_lowestFlagged = nullptr;
    int32_t m_callCount = 0;
    bool m_reportedNoPieces = false;
};

extern CPropPool* g_pPropPool;
