#include "shell/GameDataTables.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/MemBuffers.h"
#include "objects/ObjectsStandIn.h"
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

// The switch kinds are the world's own reader; the others belong to the objects subsystem.
int runDataTableReader(const GameDataTable& table, const char* text, uint32_t size) {
    if (table.argument == 19) return loadSwitchStats(text, text + size, table.argument);
    return RunStatReader(table.reader, text, size, table.argument);
}


// The uniform of the first item that is an inventory item with a uniform the table knows; items
// naming an unknown uniform are reported and passed over.
const char* itemUniformModel(const char* unitName, const std::vector<const char*>& items) {
    for (const char* item : items) {
        if (!item || !item[0]) continue;
        const ItemStat* stat = FindItemStat(item);
        if (!stat || stat->kind != kItemKindInventory || stat->uniform.empty()) continue;
        std::string upper = stat->uniform;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const int32_t uniform = FindUniformStat(upper.c_str());
        if (uniform < 0) {
            DebugMessage("Unit %s: item %s names the uniform %s, which the uniform table lacks", unitName, item,
                         upper.c_str());
            continue;
        }
        return UniformModelName(uniform);
    }
    return nullptr;
}

}  // namespace

const char* StatModelCallback(const UnitCreationRecord* record) {
    static char modelName[2 * kUnitNameSize + 2];
    if (!record) return nullptr;
    char statName[kUnitNameSize + 1] = {};
    std::memcpy(statName, record->statName, kUnitNameSize);
    const UnitStat* stat = FindUnitStat(statName, record->statType);
    if (!stat || stat->kind != kStatKindHuman) return nullptr;

    char uniformName[kUnitNameSize + 1] = {};
    std::memcpy(uniformName, record->uniform, kUnitNameSize);
    int32_t uniform = FindUniformStat(uniformName);
    if (uniform < 0) uniform = stat->defaultUniform;
    const char* first = UniformModelName(uniform);

    std::vector<std::string> slotNames;
    for (const auto& slot : record->items) slotNames.emplace_back(slot, strnlen(slot, kUnitNameSize));
    std::vector<const char*> slots;
    for (const std::string& name : slotNames) slots.push_back(name.c_str());
    const char* second = itemUniformModel(statName, slots);
    if (!second) {
        std::vector<const char*> own;
        for (const std::string& name : stat->items) own.push_back(name.c_str());
        second = itemUniformModel(statName, own);
    }
    std::snprintf(modelName, sizeof modelName, "%s_%s", first ? first : "", second ? second : "");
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
