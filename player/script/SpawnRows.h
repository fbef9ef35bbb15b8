// The script rows of the spawn system's family: spawn points and pooled units, the spawn zones and
// the level information, unit counts, swarms in regions, and a few world effects (a spark burst, a
// flash, the impact lines of the effect table). Their bodies live in player/SpawnZones.cpp and
// SpawnRows.cpp; the game's table binds them through FillSpawnRows.
#pragma once

#include <cstdint>

#include "player/script/LevelContract.h"

namespace spawnrows {
int32_t CountActiveUnits();                                            // 386, 644
OwProjectile* EffectBurstAt(const float* position);                    // 536
OwParticle* ParticleAddFlash(const float* position, float size, uint32_t duration);  // 537
int32_t EffectTableAdd(int32_t waypoint, int32_t value1, int32_t value2, int32_t value3);  // 628
void EffectTableRepeat(int32_t value1, int32_t value2, int32_t value3);  // 629
OwSpawnPoint* SpawnPointAdd(int32_t waypoint, int32_t kind);           // 630
int32_t SpawnPointAddUnit(int32_t unit, int32_t kind);                 // 631
void SpawnPointRemove(int32_t waypoint);                               // 632
int32_t SpawnPointRemoveUnit(int32_t unit);                            // 633
int32_t SpawnPointSetup(int32_t waypoint, int32_t targetCount, int32_t placeMode, int32_t kind);  // 634
int32_t SpawnPointReset(int32_t waypoint, int32_t retireMode);         // 635
void SpawnPointSetValue(int32_t waypoint, int32_t kind);               // 636
void SpawnPointSetWordA(int32_t waypoint, int32_t count);              // 637
void SpawnPointSetPair(int32_t waypoint, int32_t orderKind, int32_t orderValue);  // 638
void SpawnPointSetWordC(int32_t waypoint, int32_t placeMode);          // 639
void SpawnPointSetWordD(int32_t waypoint, int32_t retireMode);         // 640
int32_t SpawnPointSetMaxLive(int32_t count);                           // 641
int32_t SpawnPointSetUnitValue(int32_t unit, int32_t kind);            // 642
int32_t SpawnPointGetLiveCount(int32_t waypoint);                      // 643
int32_t SwarmCreateInRegion(SwarmDescriptor* descriptor, int32_t region);  // 649
void SwarmSetValue(int32_t slot, int32_t value);                       // 650
int32_t SwarmCommand(int32_t slot, int32_t value);                     // 651

// The speed range of a spark burst (units per second).
constexpr float kSparkSpeedLow = 300.0f;
constexpr float kSparkSpeedHigh = 600.0f;
}  // namespace spawnrows

// Binds every row above and the spawn-zone rows into the table.
void FillSpawnRows(GameFuncs& table);
