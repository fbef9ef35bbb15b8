// The spawn system: keeps a level populated without making objects during play. The level pools
// existing units (32 slots, each with a kind) and sets up to 32 spawn points on waypoints, each
// wanting a number of live units of one kind. Once per in-game frame the table revives a spare
// pooled unit out of the player's sight where a point has too few, and walks away or takes out of
// play a unit where it has too many, casting at most three visibility rays per update. The table
// lives for the whole run; every level start resets it, and the save chain keeps it as a block of
// 2060 bytes right behind the level's own block.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class ByteReader;
class ByteWriter;
class CHLOUnit;

struct SpawnPoint {
    int32_t waypoint = -1;       // -1: free point; points are found by this value
    int32_t liveCount = 0;       // units spawned here that are alive
    int32_t targetCount = 0;     // units the point wants alive
    int32_t kind = 0;            // the kind of pooled unit it spawns
    uint32_t lastSpawnTime = 0;  // game ms
    int32_t orderKind = 0;       // 0 hold, 1 attack an object, 2 follow waypoints
    int32_t orderValue = 0;      // the object's identifier (1) or the first waypoint (2)
    int32_t placeMode = 3;       // 0 here, 1 first usable of the kind, 2 nearest here, 3 nearest the player
    int32_t retireMode = 1;      // 0 vanish near the player, 1 walk back; other values never retire
    int32_t scanIndex = 0;       // where an interrupted search resumes; 0 starts a new one
    int32_t bestIndex = -1;      // best slot or point of the current search
    float bestDistanceSq = 0.0f;
};

struct SpawnSlot {
    CHLOUnit* unit = nullptr;    // null: free slot
    int32_t point = -1;          // the point the unit was spawned from
    int32_t kind = 0;
    int32_t recalled = 0;        // 1 while the unit is walked back to its point
};

class SpawnPointTable {
public:
    static constexpr int kPoints = 32;
    static constexpr int kSlots = 32;
    static constexpr int kRaysPerUpdate = 3;
    static constexpr int32_t kDefaultUnitCap = 16;
    static constexpr uint32_t kSpawnIntervalMs = 2000;
    static constexpr float kNearRadius = 200.0f;
    static constexpr float kRemoveDistanceSq = 160000.0f;
    static constexpr int kSaveSize = 2060;

    void Reset();
    // The point already on the waypoint, else the first free point set up afresh; null when full.
    SpawnPoint* AddPoint(int32_t waypoint, int32_t kind);
    void RemovePoint(int32_t waypoint);
    // The setters find the point by its waypoint, do nothing for an unknown one and restart any
    // search in progress. Each answers whether the point exists.
    bool SetupPoint(int32_t waypoint, int32_t targetCount, int32_t kind, int32_t placeMode, int32_t retireMode);
    bool ResetPointCounts(int32_t waypoint, int32_t retireMode);
    bool SetTargetCount(int32_t waypoint, int32_t count);
    bool SetKind(int32_t waypoint, int32_t kind);
    bool SetOrder(int32_t waypoint, int32_t orderKind, int32_t orderValue);
    bool SetPlaceMode(int32_t waypoint, int32_t placeMode);
    bool SetRetireMode(int32_t waypoint, int32_t retireMode);
    int32_t GetLiveCount(int32_t waypoint) const;
    SpawnPoint* FindPoint(int32_t waypoint);
    const SpawnPoint* FindPoint(int32_t waypoint) const;

    // Pools the unit (marks it spawned); nothing when it has a slot already or none is free.
    void AddUnit(CHLOUnit* unit, int32_t kind);
    void RemoveUnit(const CHLOUnit* unit);
    void SetUnitKind(const CHLOUnit* unit, int32_t kind);
    int FindSlot(const CHLOUnit* unit) const;
    // A pooled unit has died: it leaves its point's live count at once (the point may spawn again)
    // and its slot forgets the point. Nothing for a unit without a slot or a point.
    void ReportDeath(const CHLOUnit* unit);

    // Once per in-game frame.
    void Update();

    // The 2060 bytes of the block; false when the writer ran out of room.
    bool Save(ByteWriter& out) const;
    // Reads the block; an index out of range is put back to its reset value and an identifier that
    // names no unit frees its slot, each reported. A block cut short changes nothing and fails.
    bool Restore(ByteReader& in);

    int32_t unitCap = kDefaultUnitCap;
    SpawnPoint points[kPoints];
    SpawnSlot slots[kSlots];
    int32_t raysThisUpdate = 0;
    int32_t nextPoint = 0;

private:
    void UpdateDeadUnits();
    void LeavePoint(SpawnSlot& slot);
    void SpawnAt(int index);
    void RetireFrom(int index);
    void RemoveFromPlay(int slot);
    // Whether a unit may appear at the waypoint: nobody near, unseen by the camera and the player.
    bool IsUsable(int32_t waypoint);
    int CountRays(int before) const;

    FVEC3 m_playerPosition;
    CHLOUnit* m_playerUnit = nullptr;
};

// The shell's entry points: the save chain's block and the one table of the run.
bool SpawnSystemSave(const SpawnPointTable* table, ByteWriter& out);
// False when the block is cut short (the load fails); a missing table skips the block's bytes.
bool SpawnSystemRestore(SpawnPointTable* table, ByteReader& in);
void SpawnSystemReset(SpawnPointTable* table);
void SpawnSystemUpdate(SpawnPointTable* table);

extern SpawnPointTable* g_pSpawnTable;

// 1 when an active soldier, vehicle or guard dog of any side lies within radius of the position.
int IsAnyUnitNear(const FVEC3& position, float radius);
