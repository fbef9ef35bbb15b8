#include "shell/GameDataTables.h"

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

}  // namespace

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
