/*
 * Owns the global statistics tables and gives the rest of the game its ways to fill, search and
 * release them. RunStatReader picks a loader by its name and hands it the text; once the tables
 * are filled, LoadStatModels turns the model names in the records into model pointers. The finders
 * search a table from its start and return a pointer into it, so such a pointer must not be kept
 * past statsShutDown or a reload that replaces the table.
 */
#include "objects/Stats.h"

#include <cstring>

#include "Core/DebugMessage.h"
#include "objects/StatFormats.h"
#include "objects/StatRows.h"
#include "objects/WeaponStats.h"
#include "world/SwitchStats.h"

StatTable<UniformStat> g_uniformStats;
StatTable<FaceStat> g_faceStats;
StatTable<WeaponStat> g_weaponStats;
StatTable<ItemStat> g_itemStats;
StatTable<PropulsionStat> g_propulsionStats;
StatTable<BaseHumanStat> g_baseHumanStats;
StatTable<BaseVehicleStat> g_baseVehicleStats;
StatTable<NameEntry> g_firstNames;
StatTable<NameEntry> g_surnames;
StatTable<int16_t> g_interfaceIDs;
StatTable<HumanStat> g_humanStats;
StatTable<AnimalStat> g_animalStats;
StatTable<VehicleStat> g_vehicleStats;
StatTable<ObjectStat> g_objectStats;
StatTable<StructureStat> g_structureStats;
StatTable<FeatureStat> g_featureStats;
StatTable<DoorStat> g_doorStats;
StatTable<TargetStat> g_targetStats;
// Unlike the tables above this is a fixed array with one row per experience level, so
// statsShutDown clears it instead of freeing it.
float g_experienceTable[kExperienceLevelCount][kExperienceValues];

namespace stats {

// The first record of a head-carrying table whose name equals the text.
template <class Record>
const Record* FindByHeadName(const StatTable<Record>& table, const char* name)
{
    if (!name) return nullptr;
    for (const Record& record : table) {
        // The head's name is a separately allocated copy and may be null, so it is tested before
        // the comparison. Case matters, and the earlier of two records with the same name wins.
        if (record.name && std::strcmp(record.name, name) == 0) return &record;
    }
    return nullptr;
}

// The same for tables that keep their name in place.
template <class Record>
const Record* FindByOwnName(const StatTable<Record>& table, const char* name)
{
    if (!name) return nullptr;
    for (const Record& record : table) {
        // The name is part of the record itself, so it needs no null test as in FindByHeadName.
        if (std::strcmp(record.name, name) == 0) return &record;
    }
    return nullptr;
}

// Pairs a loader with the name RunStatReader knows it by; the loader's result is passed back
// unchanged.
struct StatReader {
    const char* name;
    int (*load)(const char* text, uint32_t length);
};

// A loader must have a row here to be reached by name. loadUnitItems is absent because its third
// argument does not fit this signature; RunStatReader handles it separately.
const StatReader kStatReaders[] = {
    {"loadUniformStats", loadUniformStats},         {"loadFaceStats", loadFaceStats},
    {"loadWeaponStats", loadWeaponStats},           {"loadInventoryStats", loadInventoryStats},
    {"loadPropulsionStats", loadPropulsionStats},   {"loadBaseHumanStats", loadBaseHumanStats},
    {"loadBaseVehicleStats", loadBaseVehicleStats}, {"loadFirstNames", loadFirstNames},
    {"loadSurnames", loadSurnames},                 {"loadInterfaceIDs", loadInterfaceIDs},
    {"loadHumanStats", loadHumanStats},             {"loadAnimalStats", loadAnimalStats},
    {"loadVehicleStats", loadVehicleStats},         {"loadObjectStats", loadObjectStats},
    {"loadStructureStats", loadStructureStats},     {"loadFeatureStats", loadFeatureStats},
    {"loadDoorStats", loadDoorStats},               {"loadTargetStats", loadTargetStats},
    {"loadHumanSkills", loadHumanSkills},           {"loadExperienceModifiers", loadExperienceModifiers},
};

struct StatFormat {
    const char* file;
    const char* format;
};
// Files with the same columns share a format: both name lists and intIDs.txt use kName, and
// UnitWpns.txt and VehWpns.txt use kUnitItem.
const StatFormat kStatFormats[] = {
    {"Uniform.txt", statformats::kUniform},   {"Faces.txt", statformats::kFace},
    {"Weaps.txt", statformats::kWeapon},      {"Inven.txt", statformats::kInventory},
    {"Props.txt", statformats::kPropulsion},  {"HStat.txt", statformats::kBaseHuman},
    {"VStat.txt", statformats::kBaseVehicle}, {"fNames.txt", statformats::kName},
    {"sNames.txt", statformats::kName},       {"intIDs.txt", statformats::kName},
    {"Units.txt", statformats::kHuman},       {"Animal.txt", statformats::kAnimal},
    {"Vehicle.txt", statformats::kVehicle},   {"featStat.txt", statformats::kObject},
    {"Structs.txt", statformats::kStructure}, {"Feats.txt", statformats::kFeature},
    {"Doors.txt", statformats::kDoor},        {"Targets.txt", statformats::kTarget},
    {"UnitWpns.txt", statformats::kUnitItem}, {"HSkills.txt", statformats::kHumanSkill},
    {"VehWpns.txt", statformats::kUnitItem},  {"ExMods.txt", statformats::kExperience},
};

CEnvObject* FindModel(const char* name)
{
    // The lookup is a hook that may not be set. Without it each model counts as not found, so
    // every name asked for is reported and gives null.
    CEnvObject* model = StatAssets().findModel ? StatAssets().findModel(name) : nullptr;
    if (!model) DebugMessage("Unable to find model %s", name);
    return model;
}

}  // namespace stats

int RunStatReader(const char* reader, const char* text, uint32_t length, int32_t argument)
{
    using namespace stats;
    // This comes before the table search because the argument matters to this reader alone; the
    // others ignore it. A value such as 2 is reported and gives 0 without calling the loader.
    if (reader && std::strcmp(reader, "loadUnitItems") == 0) {
        if (argument == 0 || argument == 1) return loadUnitItems(text, length, argument);
        DebugMessage("RunStatReader: loadUnitItems takes 1 (humans) or 0 (vehicles), not %d", argument);
        return 0;
    }
    for (const StatReader& entry : kStatReaders) {
        if (reader && std::strcmp(entry.name, reader) == 0) return entry.load(text, length);
    }
    // A null reader name matches nothing above and ends here as "(none)".
    DebugMessage("RunStatReader: there is no statistics reader %s", reader ? reader : "(none)");
    return 0;
}

const char* StatRowFormat(const char* fileName)
{
    using namespace stats;
    for (const StatFormat& entry : kStatFormats) {
        // The file name is compared exactly, case included and without any folder. Null or an
        // unknown name gives null with no report.
        if (fileName && std::strcmp(entry.file, fileName) == 0) return entry.format;
    }
    return nullptr;
}

int statsShutDown()
{
    // This must be read before the tables are freed, since freeing sets the pointer to null. The
    // base human table alone stands for the whole set, and the pointer is tested rather than the
    // count, so a table allocated with no records still counts as loaded. A second call in a row
    // gives 0.
    const int loaded = g_baseHumanStats.records != nullptr ? 1 : 0;
    constexpr const char* kOwner = "statsShutDown";
    FreeStatTable(g_uniformStats, kOwner);
    FreeStatTable(g_faceStats, kOwner);
    // The weapon table has its own release, because FreeStatTable would free the records but not
    // forget the remembered weapons.
    FreeWeaponStats();
    FreeStatTable(g_itemStats, kOwner);
    FreeStatTable(g_propulsionStats, kOwner);
    FreeStatTable(g_baseHumanStats, kOwner);
    FreeStatTable(g_baseVehicleStats, kOwner);
    FreeStatTable(g_firstNames, kOwner);
    FreeStatTable(g_surnames, kOwner);
    FreeStatTable(g_interfaceIDs, kOwner);
    FreeStatTable(g_humanStats, kOwner);
    FreeStatTable(g_animalStats, kOwner);
    FreeStatTable(g_vehicleStats, kOwner);
    FreeStatTable(g_objectStats, kOwner);
    FreeStatTable(g_structureStats, kOwner);
    FreeStatTable(g_featureStats, kOwner);
    FreeStatTable(g_doorStats, kOwner);
    FreeStatTable(g_targetStats, kOwner);
    std::memset(g_experienceTable, 0, sizeof g_experienceTable);
    return loaded;
}

int FreeStatTables() { return statsShutDown(); }

// Searches the table that belongs to the stat type. The result is untyped, so the caller must cast
// it to the record of the same kind, such as WeaponStat for STAT_WEAPON or ItemStat for an item.
const void* getStatByName(const char* name, int32_t type)
{
    switch (type) {
    case STAT_HUMAN: return FindHumanStat(name);
    case STAT_MACHINE: return FindVehicleStat(name);
    case STAT_BUILDING: return FindStructureStat(name);
    case STAT_FEATURE: return FindFeatureStat(name);
    case STAT_WEAPON: return FindWeaponStat(name);
    case STAT_DOOR: return FindDoorStat(name);
    // The finders in this file test for a null name themselves; here the test is made before the
    // call to the switch finder.
    case STAT_SWITCH: return name ? findSwitchStats(name) : nullptr;
    case STAT_TARGET: return FindTargetStat(name);
    case STAT_ANIMAL: return FindAnimalStat(name);
    // These two numbers have no stat type but lie inside the item range tested below, so without
    // these cases they would be sought among the items.
    case 13:
    case 28: return nullptr;
    // STAT_AMMO, 14, has no case of its own and goes on to the range test, which covers 6 to 31.
    // Only the name is compared there, so the item found may be of another type than the one asked
    // for.
    default: break;
    }
    // Every other kind is an item: one table, whatever the item's own type.
    if (type >= STAT_UNIFORM && type < STAT_UNLISTED) return FindItemStat(name);
    return nullptr;
}

const HumanStat* FindHumanStat(const char* name) { return stats::FindByHeadName(g_humanStats, name); }
const VehicleStat* FindVehicleStat(const char* name) { return stats::FindByHeadName(g_vehicleStats, name); }
const StructureStat* FindStructureStat(const char* name) { return stats::FindByHeadName(g_structureStats, name); }
const FeatureStat* FindFeatureStat(const char* name) { return stats::FindByHeadName(g_featureStats, name); }
const WeaponStat* FindWeaponStat(const char* name) { return stats::FindByHeadName(g_weaponStats, name); }
const DoorStat* FindDoorStat(const char* name) { return stats::FindByHeadName(g_doorStats, name); }
const TargetStat* FindTargetStat(const char* name) { return stats::FindByHeadName(g_targetStats, name); }
const AnimalStat* FindAnimalStat(const char* name) { return stats::FindByHeadName(g_animalStats, name); }
const ObjectStat* FindObjectStat(const char* name) { return stats::FindByOwnName(g_objectStats, name); }
const BaseHumanStat* FindBaseHumanStat(const char* name) { return stats::FindByOwnName(g_baseHumanStats, name); }
const BaseVehicleStat* FindBaseVehicleStat(const char* name) { return stats::FindByOwnName(g_baseVehicleStats, name); }
const PropulsionStat* FindPropulsionStat(const char* name) { return stats::FindByOwnName(g_propulsionStats, name); }

const ItemStat* FindItemStat(const char* name, int32_t* index)
{
    const ItemStat* item = stats::FindByHeadName(g_itemStats, name);
    // The index is the record's distance from the start of the table, so the third record gives 2.
    // It is written on failure too, as -1.
    if (index) *index = item ? static_cast<int32_t>(item - g_itemStats.records) : -1;
    return item;
}

// Searches by UniformTypeName in the uniform table. getStatByName does not come here for
// STAT_UNIFORM; it searches the items.
const UniformStat* FindUniformStat(const char* name)
{
    if (!name) return nullptr;
    for (const UniformStat& uniform : g_uniformStats) {
        if (std::strcmp(uniform.UniformTypeName, name) == 0) return &uniform;
    }
    return nullptr;
}

const FaceStat* FindFaceStat(const char* name, int32_t* index)
{
    // Set first so that both failing returns below leave -1.
    if (index) *index = -1;
    if (!name) return nullptr;
    for (const FaceStat& face : g_faceStats) {
        if (std::strcmp(face.faceName, name) != 0) continue;
        if (index) *index = static_cast<int32_t>(&face - g_faceStats.records);
        return &face;
    }
    return nullptr;
}

void ResolveStatModels(StatHead* stat)
{
    using namespace stats;
    if (!stat) return;
    // A model already found is kept, so repeated calls are cheap. One that was not found stays
    // null and is looked up and reported again on the next call.
    if (stat->modelName[0] && !stat->model) stat->model = FindModel(stat->modelName);
    // For a uniform the second name is not looked up as a model, and altModel is left as it was.
    if (stat->type != STAT_UNIFORM && stat->altModelName[0] && !stat->altModel) {
        stat->altModel = FindModel(stat->altModelName);
    }
}

// Run this after the tables are loaded: records added later keep null models until it runs again,
// and an empty table is simply passed over. The uniform, face, object, propulsion and base tables
// are not visited.
void LoadStatModels()
{
    for (int32_t i = 0; i < g_weaponStats.count; ++i) {
        ResolveStatModels(&g_weaponStats.records[i]);
        // Weapons have further assets of their own, resolved record by record after the models.
        ResolveWeaponAssets(&g_weaponStats.records[i]);
    }
    for (int32_t i = 0; i < g_itemStats.count; ++i) ResolveStatModels(&g_itemStats.records[i]);
    for (int32_t i = 0; i < g_humanStats.count; ++i) ResolveStatModels(&g_humanStats.records[i]);
    for (int32_t i = 0; i < g_animalStats.count; ++i) ResolveStatModels(&g_animalStats.records[i]);
    for (int32_t i = 0; i < g_vehicleStats.count; ++i) ResolveStatModels(&g_vehicleStats.records[i]);
    for (int32_t i = 0; i < g_structureStats.count; ++i) ResolveStatModels(&g_structureStats.records[i]);
    for (int32_t i = 0; i < g_featureStats.count; ++i) ResolveStatModels(&g_featureStats.records[i]);
    for (int32_t i = 0; i < g_doorStats.count; ++i) ResolveStatModels(&g_doorStats.records[i]);
    for (int32_t i = 0; i < g_targetStats.count; ++i) ResolveStatModels(&g_targetStats.records[i]);
}
