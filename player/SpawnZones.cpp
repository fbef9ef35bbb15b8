/*
 * Picks the spawn zone that wakes next for a local player's unit, and keeps the game's copy of the
 * level's unit groups with their active flags. SpawnSetLevelInformation clones the level's groups
 * and installs the copy in g_scriptLevelState, where the group functions read and flag the
 * entries. InitSpawnSystem must make the zone table before SpawnSetZone can fill it;
 * SpawnUpdateZones then chooses a ready zone, sends the event and takes one use off. A woken zone
 * falls idle and waits for SpawnEnableZone before it can wake again. The live count is not worked
 * out here but comes in through SpawnSetLiveCount.
 */
#include "player/SpawnZones.h"

#include <cmath>
#include <new>
#include <vector>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/EventLog.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/Unit.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "player/script/ScriptHandles.h"
#include "player/script/ScriptLevelState.h"
#include "world/EnvInstance.h"

// Owns the zone array through a raw pointer: InitSpawnSystem and ShutdownSpawnSystem delete it, so
// a zone pointer must not be kept across either.
SpawnZoneCheck g_spawnZones;

namespace spawnzones {
namespace {

// The game's copy of the level information: the group rows and their entries are the game's own.
struct LevelInformationCopy {
    // Its groups pointer leads into rows, and each row leads into entries, so the three must be
    // filled and cleared together. Its areaLists pointer is borrowed and must stay valid while the
    // copy is in use.
    LevelInformation record{};
    std::vector<LevelGroupRow> rows;
    std::vector<std::vector<LevelUnitEntry>> entries;
    bool held = false;
};
LevelInformationCopy s_copy;

// Fetched afresh by each function because cloning and releasing change the pointer; null means no
// level information is installed.
LevelInformation* Installed() { return g_scriptLevelState.levelInformation; }

// The bounds check for zone numbers that come from outside; callers treat null as "do nothing".
SpawnZone* Zone(int32_t zone) {
    if (g_spawnZones.zones == nullptr || zone < 0 || zone >= g_spawnZones.zoneCount) return nullptr;
    return &g_spawnZones.zones[zone];
}

CHLO* Object(int32_t id) { return g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(id) : nullptr; }

bool IsActive(const CHLO* hlo) { return (hlo->Flags & HLOF_ACTIVE) != 0; }

}  // namespace

int32_t SpawnResetCounters() { return 0; }

// Copies the rows and entries deeply but only borrows the area lists. The result is not installed
// here; SpawnSetLevelInformation does that.
LevelInformation* CloneLevelInformation(const LevelInformation* information) {
    // The old copy goes first, even when the new information is null. The source must therefore
    // not be the held copy itself, which would be emptied before it is read.
    ReleaseLevelInformation();
    if (information == nullptr) {
        DebugMessage("CloneLevelInformation: no level information");
        return nullptr;
    }
    LevelInformationCopy& copy = s_copy;
    copy.record.areaLists = information->areaLists;
    copy.record.areaListCount = information->areaLists != nullptr && information->areaListCount > 0
                                    ? information->areaListCount
                                    : 0;
    int32_t groups = information->groups != nullptr ? information->groupCount : 0;
    if (groups < 0 || groups > SpawnZoneCheck::kMostGroups) {
        DebugMessage("CloneLevelInformation: %d groups refused (at most %d)", groups, SpawnZoneCheck::kMostGroups);
        groups = 0;
    }
    // Each row starts empty and keeps its index even if its group is refused below, because the
    // group number is also the index of its area list. With 3 groups and group 1 refused, group 2
    // is still found as 2.
    copy.rows.assign(static_cast<size_t>(groups), LevelGroupRow{nullptr, 0});
    copy.entries.assign(static_cast<size_t>(groups), {});
    for (int32_t g = 0; g < groups; ++g) {
        const LevelGroupRow& row = information->groups[g];
        if (row.count == 0) continue;
        if (row.entries == nullptr) {
            DebugMessage("CloneLevelInformation: group %d has no entries; skipped", g);
            continue;
        }
        if (row.count < 0 || row.count > SpawnZoneCheck::kMostEntries) {
            DebugMessage("CloneLevelInformation: group %d with %d entries refused (at most %d)", g, row.count,
                         SpawnZoneCheck::kMostEntries);
            continue;
        }
        // The outer vector got its full size above and does not grow in this loop, so the data
        // pointer stored in the row stays valid.
        copy.entries[g].assign(row.entries, row.entries + row.count);
        copy.rows[g] = LevelGroupRow{copy.entries[g].data(), row.count};
    }
    copy.record.groups = groups > 0 ? copy.rows.data() : nullptr;
    copy.record.groupCount = groups;
    copy.held = true;
    return &copy.record;
}

void ReleaseLevelInformation() {
    LevelInformationCopy& copy = s_copy;
    // Uninstalls the record before its storage is freed, so no reader is left with dangling rows.
    // Information installed from elsewhere is left alone.
    if (g_scriptLevelState.levelInformation == &copy.record) g_scriptLevelState.levelInformation = nullptr;
    if (!copy.held) return;
    copy.rows.clear();
    copy.rows.shrink_to_fit();
    copy.entries.clear();
    copy.entries.shrink_to_fit();
    copy.record = LevelInformation{};
    copy.held = false;
}

void SpawnSetLevelInformation(const LevelInformation* information) {
    g_scriptLevelState.levelInformation = CloneLevelInformation(information);
}

// Counts the soldiers on the players' active lists whose CanSkipUpdate answers 0. The cast relies
// on a soldier list holding only grunts.
int32_t CountBusyGrunts() {
    if (g_pHLOManager == nullptr) return 0;
    int32_t count = 0;
    for (int player = 0; player < g_pHLOManager->GetPlayerCount(); ++player) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(player, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next) {
            if (static_cast<CHLOGrunt*>(hlo)->CanSkipUpdate() == 0) ++count;
        }
    }
    return count;
}

int32_t CountLivingGrunts() {
    if (g_pHLOManager == nullptr) return 0;
    int32_t count = 0;
    for (int player = 0; player < g_pHLOManager->GetPlayerCount(); ++player) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(player, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next) {
            // Being on the active list is not enough; a soldier with no life left is not counted.
            if (static_cast<CHLOUnit*>(hlo)->Life > 0.0f) ++count;
        }
    }
    return count;
}

// Replaces any earlier table and puts the settings back to their starting values. Zero zones is a
// success without a table. After a refused count or a failed allocation the settings are still
// reset, but zoneCount stays 0 and SpawnUpdateZones does nothing.
int32_t InitSpawnSystem(int32_t zoneCount, int32_t distanceMode) {
    SpawnZoneCheck& check = g_spawnZones;
    delete[] check.zones;
    check.zones = nullptr;
    check.zoneCount = 0;
    check.liveCount = 0;
    bool made = true;
    if (zoneCount < 0 || zoneCount > SpawnZoneCheck::kMostZones) {
        DebugMessage("InitSpawnSystem: %d zones refused", zoneCount);
        made = false;
    } else if (zoneCount > 0) {
        check.zones = new (std::nothrow) SpawnZone[static_cast<size_t>(zoneCount)];
        made = check.zones != nullptr;
        if (made) check.zoneCount = zoneCount;
    }
    check.lastCheck = 0;
    check.cap = 9;
    check.distanceMode = distanceMode;
    check.groupMode = 1;
    check.on = 1;
    // A table that could not be made is not reported as made.
    return made ? 1 : 0;
}

// The cap counts only in group mode 1; otherwise the free places are worked out from kPlaces.
void SpawnSetCap(int32_t cap) { g_spawnZones.cap = cap; }
int32_t SpawnGetCap() { return g_spawnZones.cap; }
void SpawnSetParamA(int32_t value) { g_spawnZones.on = value != 0 ? 1 : 0; }
// Only the value 1 ties zones to the player's area group; with any other value the groups and the
// cap are ignored.
void SpawnSetParamB(int32_t value) { g_spawnZones.groupMode = value; }
// 0 takes the first fitting zone in table order, whatever its distance; any other value takes the
// nearest one.
void SpawnSetParamC(int32_t value) { g_spawnZones.distanceMode = value; }

// Overwrites the whole record and makes it ready, even if it was used up. The initialiser follows
// the struct's member order, so state sits in the middle and uses comes before group, the reverse
// of the parameters.
void SpawnSetZone(int32_t zone, float x, float y, float z, int32_t minFree, int32_t group, int32_t uses) {
    SpawnZone* record = Zone(zone);
    if (record == nullptr) return;
    *record = SpawnZone{x, y, z, minFree, 1, uses, group};
}

// Hands out the table's own record under the contract's type, so both structs must keep the same
// layout. The pointer lasts until the table is remade or shut down.
OwSpawnZone* SpawnGetZone(int32_t zone) { return reinterpret_cast<OwSpawnZone*>(Zone(zone)); }

void SpawnEnableZone(int32_t zone, int32_t force) {
    SpawnZone* record = Zone(zone);
    // A used-up zone comes back only with force. The uses are not refilled, so a zone with 0 uses
    // is still passed over.
    if (record != nullptr && (record->state == 0 || force != 0)) record->state = 1;
}

void SpawnSetZoneUsed(int32_t zone, int32_t used) {
    SpawnZone* record = Zone(zone);
    // State 2 is final here: passing 0 turns a ready zone idle but does not revive a used-up one.
    if (record != nullptr && record->state != 2) record->state = used != 0 ? 2 : 0;
}

void SpawnResetZones() {
    for (int32_t k = 0; k < g_spawnZones.zoneCount; ++k) {
        if (g_spawnZones.zones[k].state != 2) g_spawnZones.zones[k].state = 0;
    }
}

void SpawnSetLiveCount(int32_t count) { g_spawnZones.liveCount = count; }
// Goes below 0 when the reported live count is above 16.
int32_t SpawnGetFreeSlots() { return SpawnZoneCheck::kPlaces - g_spawnZones.liveCount; }

// Without level information the outputs are left untouched, so callers should set them beforehand.
// A group out of range gives null and 0.
void SpawnGetZoneGroup(int32_t group, LevelUnitEntry** outEntries, int32_t* outCount) {
    const LevelInformation* information = Installed();
    if (information == nullptr) return;
    const bool inside = group >= 0 && group < information->groupCount;
    if (outEntries != nullptr) *outEntries = inside ? information->groups[group].entries : nullptr;
    if (outCount != nullptr) *outCount = inside ? information->groups[group].count : 0;
}

// Returns the first match in group order, as a pointer into the installed rows, so writing through
// it changes the level information.
LevelUnitEntry* SpawnFindUnitEntry(OwHLO* object) {
    const LevelInformation* information = Installed();
    const CHLO* hlo = ToGame(object);
    if (information == nullptr || hlo == nullptr) return nullptr;
    for (int32_t g = 0; g < information->groupCount; ++g) {
        const LevelGroupRow& row = information->groups[g];
        for (int32_t e = 0; e < row.count; ++e) {
            if (row.entries[e].unit == hlo->ID) return &row.entries[e];
        }
    }
    return nullptr;
}

// Does not stop at the first match: a unit listed in several groups is flagged in each, which
// keeps SpawnCountActive right for all of them.
void SpawnSetUnitActive(int32_t unit, int32_t active) {
    const LevelInformation* information = Installed();
    if (information == nullptr) return;
    for (int32_t g = 0; g < information->groupCount; ++g) {
        const LevelGroupRow& row = information->groups[g];
        for (int32_t e = 0; e < row.count; ++e) {
            if (row.entries[e].unit == unit) row.entries[e].active = active;
        }
    }
}

void SpawnSetHLOActive(OwHLO* object, int32_t active) {
    const CHLO* hlo = ToGame(object);
    if (hlo != nullptr) SpawnSetUnitActive(hlo->ID, active);
}

// Counts flags, not the real state of the units, so the flags must be kept up to date for the free
// places in SpawnUpdateZones.
int32_t SpawnCountActive(int32_t group) {
    const LevelInformation* information = Installed();
    if (information == nullptr || group < 0 || group >= information->groupCount) return 0;
    const LevelGroupRow& row = information->groups[group];
    int32_t count = 0;
    for (int32_t e = 0; e < row.count; ++e) {
        if (row.entries[e].active != 0) ++count;
    }
    return count;
}

void SpawnApplyUnitList(const LevelUnitEntry* list, int32_t count) {
    if (Installed() == nullptr || list == nullptr || count <= 0) return;
    for (int32_t k = 0; k < count; ++k) {
        CHLO* hlo = Object(list[k].unit);
        if (list[k].active == 0) {
            if (hlo != nullptr) hlo->Activate(0);
            // The flag is written even when the object no longer exists, so a vanished unit does
            // not go on taking a place.
            SpawnSetUnitActive(list[k].unit, 0);
        } else {
            // A soldier wakes through the level's own rows; anything else is switched on here.
            if (hlo != nullptr && hlo->Type != HLOT_SOLDIER && !IsActive(hlo)) hlo->Activate(1);
            SpawnSetUnitActive(list[k].unit, 1);
        }
    }
}

// Unlike SpawnApplyUnitList, ignores the active value in the list: every listed unit is flagged
// inactive. Soldiers lose only the flag; other objects are also switched off.
void SpawnSyncUnitList(const LevelUnitEntry* list, int32_t count) {
    if (Installed() == nullptr || list == nullptr || count <= 0) return;
    for (int32_t k = 0; k < count; ++k) {
        SpawnSetUnitActive(list[k].unit, 0);
        CHLO* hlo = Object(list[k].unit);
        if (hlo != nullptr && hlo->Type != HLOT_SOLDIER) hlo->Activate(0);
    }
}

void SpawnUpdateZones() {
    SpawnZoneCheck& check = g_spawnZones;
    if (check.on == 0 || check.zoneCount <= 0 || check.zones == nullptr) return;
    const uint32_t now = GameMilliseconds();
    // With the last check at 10000, the next runs at the first call from 10500 on. The time is
    // then set to now, so a long frame causes one check and not several.
    if (now < check.lastCheck + SpawnZoneCheck::kIntervalMs) return;
    check.lastCheck = now;
    for (int player = 0; player < kMaxLocalPlayers; ++player) {
        const CHLO* unit = g_localPlayers[player].controlledUnit;
        if (unit == nullptr) continue;
        const uint32_t area = AreaOfObject(unit);
        FVEC3 position;
        unit->GetPosition(&position);
        // Read again for each player, since the event sent for the one before may have led to
        // other information being installed.
        const LevelInformation* information = Installed();
        const bool groups = check.groupMode == 1 && information != nullptr;
        int32_t group = -1;
        int32_t free = SpawnZoneCheck::kPlaces - check.liveCount;
        if (groups) {
            group = FindAreaGroup(information, area);
            if (group < 0) {
                DebugMessage("Zone ID not in an area: %d *** ARE THEY IN NUMERICAL ORDER?", static_cast<int>(area));
                return;
            }
            // With a cap of 9, a live count of 4 and 3 entries flagged active in the group, 2
            // places are free: a zone with minFree 2 fits, one with minFree 3 does not.
            free = check.cap - check.liveCount - SpawnCountActive(group);
        }
        int32_t chosen = -1;
        float best = 0.0f;
        for (int32_t k = 0; k < check.zoneCount; ++k) {
            const SpawnZone& zone = check.zones[k];
            if (zone.state != 1 || zone.uses <= 0 || zone.minFree > free) continue;
            if (groups && zone.group != group) continue;
            if (check.distanceMode == 0) {
                chosen = k;
                // A distance of 0 lets the zone pass the far test below, and it is also what the
                // event reports.
                best = 0.0f;
                break;
            }
            const float dx = zone.x - position.x, dy = zone.y - position.y, dz = zone.z - position.z;
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Strictly less, so of two zones equally far away the one with the lower index wins.
            if (chosen < 0 || distance < best) {
                chosen = k;
                best = distance;
            }
        }
        // A nearest zone at exactly 8000 is already too far. The negated form also turns away a
        // distance that is not a number.
        if (chosen < 0 || !(best < SpawnZoneCheck::kFarDistance)) continue;
        EventLogLine("spawn", "zone %d wakes for player %d at distance %.1f", chosen, player,
                     static_cast<double>(best));
        LevelEventBlock block(EvSpawnZoneEntered::code);
        block[EvSpawnZoneEntered::zone] = chosen;
        block.SetFloat(EvSpawnZoneEntered::distance, best);
        block.Send();
        // The level may have shut the zones down while handling the event.
        SpawnZone* zone = Zone(chosen);
        if (zone != nullptr) {
            // Taken off only after the event, so a handler that looks at the zone still sees the
            // old number of uses.
            zone->uses -= 1;
            // Idle keeps the zone from waking again at the next check; a zone marked used up
            // during the event keeps that state.
            if (zone->state != 2) zone->state = 0;
        }
        if (check.on == 0) return;
    }
}

// Leaves the level information copy in place; ReleaseLevelInformation frees that separately.
void ShutdownSpawnSystem() {
    delete[] g_spawnZones.zones;
    g_spawnZones.zones = nullptr;
    g_spawnZones.zoneCount = 0;
    g_spawnZones.on = 0;
}

int32_t SpawnFindZoneGroup(uint32_t area) {
    const LevelInformation* information = Installed();
    // Checked before the area lists because a copy whose groups were refused still holds its
    // lists, and a group number from them would have no row.
    if (information == nullptr || information->groupCount <= 0) return -1;
    return FindAreaGroup(information, area);
}

}  // namespace spawnzones

// Returns the index of the first list that holds the area, which serves as the group number, so
// lists and rows must be in the same order.
int32_t FindAreaGroup(const LevelInformation* information, uint32_t area) {
    // Every list ends at a value below the area; nothing lies below 0, so no list is read for it.
    if (information == nullptr || information->areaLists == nullptr || area == 0) return -1;
    for (int32_t h = 0; h < information->areaListCount; ++h) {
        const uint32_t* list = information->areaLists[h];
        if (list == nullptr) continue;
        // Values run downwards; the first one below the area ends the list for it. A list with no
        // such value (area 0, or a list not ended) is read no further than the bound.
        for (int32_t k = 0; k < SpawnZoneCheck::kMostAreas; ++k) {
            if (list[k] == area) return h;
            // In a list 90, 70, 40, 0, area 70 is found at the second value, while area 80 gives
            // up there because 70 is already below it. A list out of order could hide an area.
            if (list[k] < area) break;
        }
    }
    return -1;
}

uint32_t AreaOfObject(const CHLO* hlo) {
    if (hlo == nullptr) return 0;
    // Climbs from the object's own placement outwards, so the innermost zone object wins when
    // zones are nested.
    for (const CEnvInstance* instance = hlo->ParentInstance; instance != nullptr; instance = instance->parent) {
        if (instance->zone != nullptr) return instance->nameHash;
    }
    return 0;
}
