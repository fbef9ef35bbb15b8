#include "shell/GameDataTables.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/MemBuffers.h"
#include "Core/ServiceTrace.h"
#include "objects/LevelObjectSetUp.h"
#include "objects/Stats.h"
#include "player/SaveLoadPrompt.h"
#include "world/SwitchStats.h"

const GameDataTable kGameDataTables[kGameDataTableCount] = {
    {"Uniform.txt", "loadUniformStats", -1},
    {"Faces.txt", "loadFaceStats", -1},
    {"Weaps.txt", "loadWeaponStats", -1},
    {"Inven.txt", "loadInventoryStats", -1},
    {"Props.txt", "loadPropulsionStats", 0},
    {"HStat.txt", "loadBaseHumanStats", -1},
    {"VStat.txt", "loadBaseVehicleStats", 0},
    {"fNames.txt", "loadFirstNames", 0},
    {"sNames.txt", "loadSurnames", 0},
    {"intIDs.txt", "loadInterfaceIDs", 0},
    {"Units.txt", "loadHumanStats", -1},
    {"Animal.txt", "loadAnimalStats", -1},
    {"Vehicle.txt", "loadVehicleStats", -1},
    {"featStat.txt", "loadObjectStats", -1},
    {"Structs.txt", "loadStructureStats", -1},
    {"Feats.txt", "loadFeatureStats", -1},
    {"Doors.txt", "loadDoorStats", -1},
    {"Targets.txt", "loadTargetStats", -1},
    {"Switches.txt", "loadSwitchStats", 19},
    {"UnitWpns.txt", "loadUnitItems", 1},
    {"HSkills.txt", "loadHumanSkills", -1},
    {"VehWpns.txt", "loadUnitItems", 0},
    {"ExMods.txt", "loadExperienceModifiers", -1},
};

namespace {

const char* s_failedDataTable = nullptr;

// The switch kinds are the world's own reader; the others belong to the statistics database.
int runDataTableReader(const GameDataTable& table, const char* text, uint32_t size) {
    if (table.argument == 19) return loadSwitchStats(text, text + size, table.argument);
    return RunStatReader(table.reader, text, size, table.argument);
}

// The mesh name of the first item whose record is a UNIFORM naming a uniform the table knows;
// items naming an unknown uniform are reported and passed over.
const char* itemUniformMesh(const char* unitName, const ItemStat* const* items, int count) {
    for (int i = 0; i < count; ++i) {
        const ItemStat* item = items[i];
        if (!item || item->type != STAT_UNIFORM || !item->altModelName[0]) continue;
        char upper[kStatNameSize];
        std::snprintf(upper, sizeof upper, "%s", item->altModelName);
        for (char* c = upper; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        const UniformStat* uniform = FindUniformStat(upper);
        if (!uniform) {
            DebugMessage("Unit %s: item %s names the uniform %s, which the uniform table lacks", unitName, item->name,
                         upper);
            continue;
        }
        return uniform->MeshName;
    }
    return nullptr;
}

}  // namespace

// The name joins the unit's body (its face's body prefix) and the mesh of its first uniform: the
// name of the body mesh the uniforms are built as.
const char* StatModelCallback(const UnitCreationRecord* record) {
    static char modelName[2 * kStatNameSize + 2];
    if (!record || record->statType != STAT_HUMAN) return nullptr;
    char statName[kUnitNameSize + 1] = {};
    std::memcpy(statName, record->statName, kUnitNameSize);
    const HumanStat* stat = FindHumanStat(statName);
    if (!stat) return nullptr;

    char faceName[kUnitNameSize + 1] = {};
    std::memcpy(faceName, record->uniform, kUnitNameSize);
    int32_t face = -1;
    FindFaceStat(faceName, &face);
    if (face < 0) face = stat->face;
    const char* body = face >= 0 && face < g_faceStats.count ? g_faceStats.records[face].bodyName : nullptr;

    const ItemStat* slots[kUnitItemSlots] = {};
    for (int i = 0; i < kUnitItemSlots; ++i) {
        char item[kUnitNameSize + 1] = {};
        std::memcpy(item, record->items[i], kUnitNameSize);
        if (item[0]) slots[i] = FindItemStat(item);
    }
    const char* mesh = itemUniformMesh(statName, slots, kUnitItemSlots);
    if (!mesh) {
        // The unit's own items: a weapon among them is no uniform.
        const ItemStat* own[kStatItemSlots] = {};
        for (int i = 0; i < kStatItemSlots; ++i) {
            const InventoryStat* start = stat->startItems[i];
            if (start && start->type != STAT_WEAPON) own[i] = static_cast<const ItemStat*>(start);
        }
        mesh = itemUniformMesh(statName, own, kStatItemSlots);
    }
    // A unit without a face's body or without a uniform has no body mesh to name: the reader keeps
    // the model the record names rather than one that does not exist (the unit would be lost).
    if (body == nullptr || body[0] == '\0' || mesh == nullptr || mesh[0] == '\0') return nullptr;
    std::snprintf(modelName, sizeof modelName, "%s_%s", body, mesh);
    return modelName;
}

const char* GetFailedGameDataTable() { return s_failedDataTable; }

int loadGameDataTables() {
    s_failedDataTable = nullptr;
    SetWorkDirectory();
    // Each file's text lives above a mark of the global heap only while its reader runs.
    CLinearBuffer* heap = g_pGlobalHeap;
    const int mark = heap ? heap->PushMark() : -1;
    CLinearBuffer* arena = mark >= 0 ? heap : nullptr;
    int result = 1;
    for (const GameDataTable& table : kGameDataTables) {
        if (!FileExists(table.fileName)) continue;
        char* text = nullptr;
        uint32_t size = 0;
        if (!loadFile(table.fileName, &text, &size, arena)) {
            DebugMessage("Game data table %s could not be loaded; skipped", table.fileName);
            continue;
        }
        ServiceTrace("GameDataTable %s", table.fileName);
        const int read = runDataTableReader(table, text, size);
        if (arena) {
            heap->PopToMark(mark);
            heap->PushMark();
        } else {
            delete[] text;
        }
        if (!read) {
            DebugMessage("Game data table %s: %s failed", table.fileName, table.reader);
            s_failedDataTable = table.fileName;
            result = 0;
            break;
        }
    }
    if (arena) heap->PopToMark(mark);
    return result;
}

void requestSavePrompt() {
    g_saveLoadPrompt.Begin(1);
    g_saveLoadPrompt.SetState(1);
}

void requestLoadPrompt() {
    g_saveLoadPrompt.Begin(2);
    g_saveLoadPrompt.SetState(12);
}
