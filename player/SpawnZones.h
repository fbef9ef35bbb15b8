// Spawn zones and the level information: the level describes its population as groups of units
// tied to areas of the map (the names of zone objects) and a table of zones (points with a group,
// a free-place requirement and a number of uses). Every 500 ms of game time the zone check finds,
// for each local player's unit, the zone that should wake next and tells the level (event 18); the
// level then wakes or moves its units itself. The game keeps its own copy of the groups; the area
// lists stay the level module's.
#pragma once

#include <cstdint>

#include "player/script/LevelContract.h"

struct SpawnZone {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t minFree = 0;
    int32_t state = 0;   // 0 idle, 1 ready, 2 used up
    int32_t uses = 0;
    int32_t group = 0;
};

struct SpawnZoneCheck {
    static constexpr uint32_t kIntervalMs = 500;
    static constexpr float kFarDistance = 8000.0f;
    static constexpr int32_t kPlaces = 16;
    static constexpr int32_t kMostZones = 65536;
    // The most groups and entries per group a level information may hand over.
    static constexpr int32_t kMostGroups = 1024;
    static constexpr int32_t kMostEntries = 4096;
    // An area list is read at most this far when no smaller value ends it.
    static constexpr int32_t kMostAreas = 4096;

    int32_t on = 0;
    uint32_t lastCheck = 0;
    int32_t cap = 9;
    int32_t liveCount = 0;
    int32_t groupMode = 1;
    int32_t distanceMode = 0;
    SpawnZone* zones = nullptr;
    int32_t zoneCount = 0;
};

extern SpawnZoneCheck g_spawnZones;

// The group whose area list holds the area, -1 when none (or without level information).
int32_t FindAreaGroup(const LevelInformation* information, uint32_t area);
// The zone-name hash of the zone object the unit's placement lies in; 0 when it has none.
class CHLO;
uint32_t AreaOfObject(const CHLO* hlo);

namespace spawnzones {
int32_t SpawnResetCounters();                                         // 246
LevelInformation* CloneLevelInformation(const LevelInformation* information);  // 254
void ReleaseLevelInformation();                                        // 255
void SpawnSetLevelInformation(const LevelInformation* information);   // 256
int32_t CountBusyGrunts();                                             // 257
int32_t CountLivingGrunts();                                           // 258
int32_t InitSpawnSystem(int32_t zoneCount, int32_t distanceMode);     // 259
void SpawnSetCap(int32_t cap);                                         // 260
int32_t SpawnGetCap();                                                 // 261
void SpawnSetParamA(int32_t value);                                    // 262
void SpawnSetParamB(int32_t value);                                    // 263
void SpawnSetParamC(int32_t value);                                    // 264
void SpawnSetZone(int32_t zone, float x, float y, float z, int32_t minFree, int32_t group, int32_t uses);  // 265
OwSpawnZone* SpawnGetZone(int32_t zone);                               // 266
void SpawnEnableZone(int32_t zone, int32_t force);                     // 267
void SpawnSetZoneUsed(int32_t zone, int32_t used);                     // 268
void SpawnResetZones();                                                // 269
void SpawnSetLiveCount(int32_t count);                                 // 270
int32_t SpawnGetFreeSlots();                                           // 271
void SpawnGetZoneGroup(int32_t group, LevelUnitEntry** outEntries, int32_t* outCount);  // 272
LevelUnitEntry* SpawnFindUnitEntry(OwHLO* object);                     // 273
void SpawnSetUnitActive(int32_t unit, int32_t active);                 // 274
void SpawnSetHLOActive(OwHLO* object, int32_t active);                 // 275
int32_t SpawnCountActive(int32_t group);                               // 276
void SpawnApplyUnitList(const LevelUnitEntry* list, int32_t count);    // 277
void SpawnSyncUnitList(const LevelUnitEntry* list, int32_t count);     // 278
void SpawnUpdateZones();                                               // 279
void ShutdownSpawnSystem();                                            // 280
int32_t SpawnFindZoneGroup(uint32_t area);                             // 435
}  // namespace spawnzones
