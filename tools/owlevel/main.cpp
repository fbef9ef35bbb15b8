// owlevel: loads a level module as the game does, with a script table whose rows record their
// calls, and prints what the module asked of the game during its set-up and the level table it
// handed back, or why it could not be loaded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Core/MemTrack.h"
#include "player/LevelTable.h"
#include "player/script/LevelModule.h"

namespace {

struct OwlevelCall {
    int row;
    std::string argument;
};
std::vector<OwlevelCall> g_owlevelCalls;

// Rows not typed yet: a module may pass any integer or pointer arguments; the answer is 0.
template <int Row>
intptr_t owlevelAnyRow(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
    g_owlevelCalls.push_back({Row, {}});
    return 0;
}

template <size_t... Rows>
void owlevelFillRows(void** rows, std::index_sequence<Rows...>) {
    ((rows[Rows] = reinterpret_cast<void*>(&owlevelAnyRow<static_cast<int>(Rows)>)), ...);
}

int owlevelLoadEnvironment(const char* fileName) {
    g_owlevelCalls.push_back({5, fileName ? "\"" + std::string(fileName) + "\"" : "null"});
    return 0;
}
void owlevelScriptFuncsInit() { g_owlevelCalls.push_back({36, {}}); }
void owlevelScriptFuncsShutdown() { g_owlevelCalls.push_back({37, {}}); }
int owlevelRestoreFlag() {
    g_owlevelCalls.push_back({38, {}});
    return 0;
}
float* owlevelVecClear(float* vector) {
    g_owlevelCalls.push_back({39, {}});
    if (vector) vector[0] = vector[1] = vector[2] = 0.0f;
    return vector;
}
int owlevelAnimsKept() {
    g_owlevelCalls.push_back({133, {}});
    return 0;
}

GameFuncs* owlevelRecordingTable() {
    static GameFuncs table{};
    owlevelFillRows(reinterpret_cast<void**>(&table), std::make_index_sequence<kGameFuncsRows>{});
    table.LoadEnvironment = &owlevelLoadEnvironment;
    table.ScriptFuncsInit = &owlevelScriptFuncsInit;
    table.ScriptFuncsShutdown = &owlevelScriptFuncsShutdown;
    table.GameGetRestoreFlag = &owlevelRestoreFlag;
    table.VecClear = &owlevelVecClear;
    table.LevelAnimsKept = &owlevelAnimsKept;
    return &table;
}

void PrintUsage(std::FILE* to) {
    std::fputs(
        "usage: owlevel probe FILE.so\n"
        "\n"
        "Loads the level module as the game does, hands it a script table whose rows record their\n"
        "calls, and prints the rows it called during LevelSetup (in order), the six entries of the\n"
        "level table it returned and its LevelSaveSize.\n"
        "\n"
        "Exit status: 0 when the module loaded and returned a level table, 1 when it did not,\n"
        "2 on bad usage.\n",
        to);
}

int Probe(const char* file) {
    // The game finds "X.dll" as X.so in its levels folder; here that folder is the file's own.
    const std::filesystem::path path = std::filesystem::absolute(file);
    setenv("OSTWICK_LEVELS", path.parent_path().c_str(), 1);
    const std::string name = path.stem().string() + ".dll";

    const int loaded = loadLevelModuleWith(name.c_str(), owlevelRecordingTable());
    std::printf("module %s\n", path.c_str());
    std::printf("rows called during LevelSetup:%s\n", g_owlevelCalls.empty() ? " none" : "");
    for (const OwlevelCall& call : g_owlevelCalls) {
        std::printf("  row %d%s%s\n", call.row, call.argument.empty() ? "" : " ", call.argument.c_str());
    }
    if (!loaded) {
        std::printf("not loaded: %s\n", GetLevelModuleFailure());
        unloadLevelModule();
        return 1;
    }
    const LevelFuncs* table = g_pLevelTable;
    const std::pair<const char*, bool> slots[] = {
        {"LevelInit", table->LevelInit != nullptr},     {"LevelUpdate", table->LevelUpdate != nullptr},
        {"LevelOnEvent", table->LevelOnEvent != nullptr}, {"LevelSave", table->LevelSave != nullptr},
        {"LevelLoad", table->LevelLoad != nullptr},     {"LevelSaveSize", table->LevelSaveSize != nullptr},
    };
    std::printf("level table:\n");
    for (size_t i = 0; i < std::size(slots); ++i) {
        std::printf("  %zu %-13s %s\n", i, slots[i].first, slots[i].second ? "set" : "null");
    }
    if (table->LevelSaveSize) std::printf("LevelSaveSize %d\n", table->LevelSaveSize());
    unloadLevelModule();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    MEM_OWNER("owlevel", "main");
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "probe") != 0) {
        PrintUsage(stderr);
        return 2;
    }
    return Probe(argv[2]);
}
