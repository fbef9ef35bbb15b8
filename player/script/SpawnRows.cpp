/*
 * Gives level scripts plain functions over the game's spawn table, swarms, projectiles, particles
 * and effect table. Script ids and raw float positions come in, are checked and turned into the
 * engine's own types, and the call is passed on to the global manager that does the work. A
 * missing manager is tolerated: the call does nothing or answers 0, -1 or null, except that
 * SpawnPointSetMaxLive still answers the cap it worked out. FillSpawnRows must run before a script
 * can reach these functions through the game's table.
 */
#include "player/script/SpawnRows.h"

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/RandomTables.h"
#include "objects/HLOManager.h"
#include "objects/ImpactRuns.h"
#include "objects/Unit.h"
#include "player/SpawnSystem.h"
#include "player/SpawnZones.h"
#include "shell/EffectTable.h"
#include "world/ParticleManager.h"
#include "world/ProjectileManager.h"
#include "world/RegionManager.h"
#include "world/SwarmManager.h"
#include "world/Trail.h"

namespace spawnrows {
namespace {

// The IsUnit test has to come before the downcast, since an id may name an object that is no unit.
// Null covers three cases alike: no manager, an unknown id and an object of another type.
CHLOUnit* Unit(int32_t id) {
    CHLO* hlo = g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(id) : nullptr;
    return hlo != nullptr && hlo->IsUnit() ? static_cast<CHLOUnit*>(hlo) : nullptr;
}

// Callers use g_pSwarmManager without a test of their own once this answers true, so the null
// check must stay here. Slots run from 0 to kSlots - 1; row is the caller's name for the debug
// message.
bool SwarmSlot(const char* row, int32_t slot) {
    if (g_pSwarmManager != nullptr && slot >= 0 && slot < CSwarmManager::kSlots) return true;
    DebugMessage("%s: no swarm slot %d", row, slot);
    return false;
}

// Heading is drawn on both sides of zero, so 20 gives a range of -20 to 20, while elevation is
// drawn between its own two bounds.
constexpr float kBurstHeadingSpread = 20.0f;
constexpr float kBurstElevationLow = 40.0f;
constexpr float kBurstElevationHigh = 50.0f;
constexpr uint32_t kBurstLifetimeMs = 2000;
constexpr float kBurstTrailWidth = 30.0f;
constexpr int32_t kMostSwarmMembers = 65536;

}  // namespace

// Adds two counts taken with the same filter arguments, one for soldiers and one for animals;
// objects of other types are not in the sum.
int32_t CountActiveUnits() {
    if (g_pHLOManager == nullptr) return 0;
    return g_pHLOManager->CountHLOs(HLOT_SOLDIER, 0x1, -1, 0) + g_pHLOManager->CountHLOs(HLOT_ANIMAL, 0x1, -1, 0);
}

// Fires one straight projectile without an owner, with random speed, heading and elevation, so
// repeated calls at one position scatter. Null means there was no position, no manager or no
// projectile from Fire.
OwProjectile* EffectBurstAt(const float* position) {
    if (position == nullptr || g_pProjectileManager == nullptr) return nullptr;
    _PROJECTILEINFO info;
    info.Clear();
    info.kind = CProjectile::KIND_STRAIGHT;
    info.start = FVEC3{position[0], position[1], position[2]};
    info.owner = nullptr;
    info.speed = RandFloatRange(kSparkSpeedLow, kSparkSpeedHigh);
    info.heading = RandFloatRange(-kBurstHeadingSpread, kBurstHeadingSpread);
    info.elevation = RandFloatRange(kBurstElevationLow, kBurstElevationHigh);
    info.trailRed = 1.0f;
    info.trailGreen = 0.694f;
    info.trailBlue = 0.208f;
    info.trailAlpha = 1.0f;
    info.flags = CProjectile::FLAG_TRAIL;
    CProjectile* projectile = g_pProjectileManager->Fire(info);
    if (projectile == nullptr) return nullptr;
    // Lifetime and trail settings belong to the live projectile, not to the launch info, so they
    // can only be set after Fire has succeeded.
    projectile->SetLifetime(kBurstLifetimeMs);
    // FLAG_TRAIL asks for a trail, yet the projectile may still have none, so the pointer is
    // tested before the width and flag are written.
    if (projectile->trail != nullptr) {
        projectile->trail->width = kBurstTrailWidth;
        projectile->trail->flags |= CTrail::FLAG_LONG;
    }
    return reinterpret_cast<OwProjectile*>(projectile);
}

OwParticle* ParticleAddFlash(const float* position, float size, uint32_t duration) {
    if (position == nullptr || g_pParticleManager == nullptr) return nullptr;
    return reinterpret_cast<OwParticle*>(
        g_pParticleManager->AddFlash(FVEC3{position[0], position[1], position[2]}, size, duration));
}

// The run starts at the current game time. Negative value2 or value3 is refused before the casts,
// because -1 would turn into 4294967295 as an unsigned number.
int32_t EffectTableAdd(int32_t waypoint, int32_t value1, int32_t value2, int32_t value3) {
    if (g_pEffectTable == nullptr || value2 < 0 || value3 < 0) return 0;
    return ImpactRunAdd(g_pEffectTable, waypoint, value1, static_cast<uint32_t>(value2),
                        static_cast<uint32_t>(value3), GameMilliseconds());
}

// Chains a further run onto the table's current line: it leaves from the same waypoint and starts
// when that line ends. A line starting at 5000 with a duration of 800 gives a new start of 5800,
// whatever the clock says now.
void EffectTableRepeat(int32_t value1, int32_t value2, int32_t value3) {
    EffectTable* table = g_pEffectTable;
    // The current index is checked against both ends before it is used to read lines; a negative
    // index means there is no line to continue.
    if (table == nullptr || table->current < 0 || table->current >= EffectTable::kLines || value2 < 0 || value3 < 0)
        return;
    const EffectLine& last = table->lines[table->current];
    if (last.fromWaypoint == -1) return;
    ImpactRunAdd(table, last.fromWaypoint, value1, static_cast<uint32_t>(value2), static_cast<uint32_t>(value3),
                 last.startTime + last.duration);
}

OwSpawnPoint* SpawnPointAdd(int32_t waypoint, int32_t kind) {
    if (g_pSpawnTable == nullptr) return nullptr;
    return reinterpret_cast<OwSpawnPoint*>(g_pSpawnTable->AddPoint(waypoint, kind));
}

// 1 says that the unit was found and handed to the table; it does not report what the table did
// with it.
int32_t SpawnPointAddUnit(int32_t unit, int32_t kind) {
    CHLOUnit* object = Unit(unit);
    if (object == nullptr || g_pSpawnTable == nullptr) return 0;
    g_pSpawnTable->AddUnit(object, kind);
    return 1;
}

void SpawnPointRemove(int32_t waypoint) {
    if (g_pSpawnTable != nullptr) g_pSpawnTable->RemovePoint(waypoint);
}

int32_t SpawnPointRemoveUnit(int32_t unit) {
    CHLOUnit* object = Unit(unit);
    if (object == nullptr || g_pSpawnTable == nullptr) return 0;
    g_pSpawnTable->RemoveUnit(object);
    return 1;
}

// The table takes kind before placeMode, the reverse of the script's order. Both are int32_t, so
// the compiler would not notice a swap here.
int32_t SpawnPointSetup(int32_t waypoint, int32_t targetCount, int32_t placeMode, int32_t kind) {
    return g_pSpawnTable != nullptr && g_pSpawnTable->SetupPoint(waypoint, targetCount, kind, placeMode, 0) ? 1 : 0;
}

int32_t SpawnPointReset(int32_t waypoint, int32_t retireMode) {
    return g_pSpawnTable != nullptr && g_pSpawnTable->ResetPointCounts(waypoint, retireMode) ? 1 : 0;
}

// The script's value is the point's kind. The lettered setters below likewise map to named
// settings: A to the target count, C to the place mode and D to the retire mode.
void SpawnPointSetValue(int32_t waypoint, int32_t kind) {
    if (g_pSpawnTable != nullptr) g_pSpawnTable->SetKind(waypoint, kind);
}

void SpawnPointSetWordA(int32_t waypoint, int32_t count) {
    if (g_pSpawnTable != nullptr) g_pSpawnTable->SetTargetCount(waypoint, count);
}

void SpawnPointSetPair(int32_t waypoint, int32_t orderKind, int32_t orderValue) {
    if (g_pSpawnTable != nullptr) g_pSpawnTable->SetOrder(waypoint, orderKind, orderValue);
}

void SpawnPointSetWordC(int32_t waypoint, int32_t placeMode) {
    if (g_pSpawnTable != nullptr) g_pSpawnTable->SetPlaceMode(waypoint, placeMode);
}

void SpawnPointSetWordD(int32_t waypoint, int32_t retireMode) {
    if (g_pSpawnTable != nullptr) g_pSpawnTable->SetRetireMode(waypoint, retireMode);
}

// The count is subtracted from the default cap, so a larger count leaves a lower cap: 5 gives
// kDefaultUnitCap - 5, and 0 restores the default. Each call starts from the default, so calls do
// not add up.
int32_t SpawnPointSetMaxLive(int32_t count) {
    const int32_t cap = SpawnPointTable::kDefaultUnitCap - count;
    if (g_pSpawnTable != nullptr) g_pSpawnTable->unitCap = cap;
    return cap;
}

int32_t SpawnPointSetUnitValue(int32_t unit, int32_t kind) {
    CHLOUnit* object = Unit(unit);
    if (object == nullptr || g_pSpawnTable == nullptr) return 0;
    g_pSpawnTable->SetUnitKind(object, kind);
    return 1;
}

// 0 is also the answer without a spawn table, so a script cannot tell that from a point with no
// live units.
int32_t SpawnPointGetLiveCount(int32_t waypoint) {
    return g_pSpawnTable != nullptr ? g_pSpawnTable->GetLiveCount(waypoint) : 0;
}

// Places the swarm in the region's bounding sphere and answers what CreateSwarm returns, or -1
// when refused. An unknown region is refused without a message; the later checks report theirs.
int32_t SwarmCreateInRegion(SwarmDescriptor* descriptor, int32_t region) {
    const _REGION* record = g_pRegionManager != nullptr ? g_pRegionManager->GetRegion(region) : nullptr;
    if (record == nullptr) return -1;
    if (descriptor == nullptr || g_pSwarmManager == nullptr) {
        DebugMessage("SwarmCreateInRegion: no swarm descriptor");
        return -1;
    }
    // Accepts 1 to 65536 members; the check precedes the writes below, so a refused descriptor is
    // left unchanged.
    if (descriptor->memberCount <= 0 || descriptor->memberCount > kMostSwarmMembers) {
        DebugMessage("SwarmCreateInRegion: a swarm of %d members refused", descriptor->memberCount);
        return -1;
    }
    // The sphere is written back into the caller's descriptor, overwriting any centre and radius
    // it held, and stays there whatever CreateSwarm answers.
    descriptor->centre[0] = record->sphere.centre.x;
    descriptor->centre[1] = record->sphere.centre.y;
    descriptor->centre[2] = record->sphere.centre.z;
    descriptor->radius = record->sphere.radius;
    SwarmDescription description;
    description.centre = record->sphere.centre;
    description.radius = record->sphere.radius;
    description.memberCount = descriptor->memberCount;
    description.topSpeed = descriptor->speed;
    description.topSpeedVariation = descriptor->speedSpread;
    description.sprite = descriptor->spriteIndex;
    description.colour = descriptor->colour;
    description.scale = descriptor->value;
    return g_pSwarmManager->CreateSwarm(description);
}

void SwarmSetValue(int32_t slot, int32_t value) {
    if (SwarmSlot("SwarmSetValue", slot)) g_pSwarmManager->SetActive(slot, value);
}

// 1 means the slot number was valid and the mode was passed on; 0 means SwarmSlot refused it.
int32_t SwarmCommand(int32_t slot, int32_t value) {
    if (!SwarmSlot("SwarmCommand", slot)) return 0;
    g_pSwarmManager->SetMode(slot, value);
    return 1;
}

}  // namespace spawnrows

// Overwrites only the fields named here and leaves the rest of the table as it was, so it must run
// after whatever fills the table with defaults.
void FillSpawnRows(GameFuncs& t) {
    using namespace spawnzones;
    t.SpawnResetCounters = &SpawnResetCounters;
    t.CloneLevelInformation = &CloneLevelInformation;
    t.ReleaseLevelInformation = &ReleaseLevelInformation;
    t.SpawnSetLevelInformation = &SpawnSetLevelInformation;
    t.CountBusyGrunts = &CountBusyGrunts;
    t.CountLivingGrunts = &CountLivingGrunts;
    t.InitSpawnSystem = &InitSpawnSystem;
    t.SpawnSetCap = &SpawnSetCap;
    t.SpawnGetCap = &SpawnGetCap;
    t.SpawnSetParamA = &SpawnSetParamA;
    t.SpawnSetParamB = &SpawnSetParamB;
    t.SpawnSetParamC = &SpawnSetParamC;
    t.SpawnSetZone = &SpawnSetZone;
    t.SpawnGetZone = &SpawnGetZone;
    t.SpawnEnableZone = &SpawnEnableZone;
    t.SpawnSetZoneUsed = &SpawnSetZoneUsed;
    t.SpawnResetZones = &SpawnResetZones;
    t.SpawnSetLiveCount = &SpawnSetLiveCount;
    t.SpawnGetFreeSlots = &SpawnGetFreeSlots;
    t.SpawnGetZoneGroup = &SpawnGetZoneGroup;
    t.SpawnFindUnitEntry = &SpawnFindUnitEntry;
    t.SpawnSetUnitActive = &SpawnSetUnitActive;
    t.SpawnSetHLOActive = &SpawnSetHLOActive;
    t.SpawnCountActive = &SpawnCountActive;
    t.SpawnApplyUnitList = &SpawnApplyUnitList;
    t.SpawnSyncUnitList = &SpawnSyncUnitList;
    t.SpawnUpdateZones = &SpawnUpdateZones;
    t.ShutdownSpawnSystem = &ShutdownSpawnSystem;
    t.SpawnFindZoneGroup = &SpawnFindZoneGroup;

    using namespace spawnrows;
    t.CountActiveUnits = &CountActiveUnits;
    // Two rows share one body, so a change to CountActiveUnits changes both.
    t.CountActiveUnitsB = &CountActiveUnits;
    t.EffectBurstAt = &EffectBurstAt;
    t.ParticleAddFlash = &ParticleAddFlash;
    t.EffectTableAdd = &EffectTableAdd;
    t.EffectTableRepeat = &EffectTableRepeat;
    t.SpawnPointAdd = &SpawnPointAdd;
    t.SpawnPointAddUnit = &SpawnPointAddUnit;
    t.SpawnPointRemove = &SpawnPointRemove;
    t.SpawnPointRemoveUnit = &SpawnPointRemoveUnit;
    t.SpawnPointSetup = &SpawnPointSetup;
    t.SpawnPointReset = &SpawnPointReset;
    t.SpawnPointSetValue = &SpawnPointSetValue;
    t.SpawnPointSetWordA = &SpawnPointSetWordA;
    t.SpawnPointSetPair = &SpawnPointSetPair;
    t.SpawnPointSetWordC = &SpawnPointSetWordC;
    t.SpawnPointSetWordD = &SpawnPointSetWordD;
    t.SpawnPointSetMaxLive = &SpawnPointSetMaxLive;
    t.SpawnPointSetUnitValue = &SpawnPointSetUnitValue;
    t.SpawnPointGetLiveCount = &SpawnPointGetLiveCount;
    t.SwarmCreateInRegion = &SwarmCreateInRegion;
    t.SwarmSetValue = &SwarmSetValue;
    t.SwarmCommand = &SwarmCommand;
}
