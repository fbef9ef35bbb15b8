// owlevel: the level-script contract from the outside. "rows" prints the script-function table's
// row list as the game reads it; "probe" loads a level module as the game does, with a recording
// table, and prints every row its set-up called with its typed arguments (ids by their kind), the
// level table it handed back and the set-up it registered, or why it could not be loaded.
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
#include "player/script/GameFuncRows.h"
#include "player/script/LevelModule.h"
#include "player/script/LevelTables.h"
#include "player/script/RecordingGameFuncs.h"
#include "player/script/RowCalls.h"
#include "player/script/StandInRows.h"

namespace owlevel {

void PrintUsage(std::FILE* to) {
    std::fputs(
        "usage: owlevel rows [--stand-ins] [--owner FAMILY]\n"
        "       owlevel probe FILE.so\n"
        "\n"
        "rows   prints the 698 rows of the script-function table in row order: row, name, its\n"
        "       other names, prototype, family, whether it needs an existing object (guarded,\n"
        "       unguarded, no id), the answer when it finds nothing, the issue that builds it,\n"
        "       built or stand-in in the game's table, and where the level scripts or the movies\n"
        "       read it differently. --stand-ins keeps the rows that are stand-ins; --owner the\n"
        "       rows of one family (sound, clock, camera, mission, world, unitorder, ...).\n"
        "probe  loads the level module as the game does, hands it a script table whose rows\n"
        "       record their calls, and prints every row it called during LevelSetup with its\n"
        "       typed arguments and answer (in order), the six entries of the level table it\n"
        "       returned and its LevelSaveSize, then its set-up: banks, animation sets, slots, the\n"
        "       idle and face-talk tables it handed over, its files and its name id.\n"
        "\n"
        "Exit status: 0 when done (probe: the module loaded and returned a level table), 1 when\n"
        "the module did not load, 2 on bad usage.\n",
        to);
}

std::string FailText(const GameRowInfo& info) {
    switch (info.fail.kind) {
    case RowFail::RF_OUT: return "the out vector, zeroed";
    case RowFail::RF_ZERO_VECTOR: return "a zero vector";
    default: break;
    }
    if (std::strcmp(info.result, "void") == 0) return "nothing";
    if (std::strchr(info.result, '*') && info.fail.value == 0.0) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%g", info.fail.value);
    return text;
}

int Rows(bool standInsOnly, const char* family) {
    int32_t aliasCount = 0;
    const GameRowAlias* aliases = GameRowAliases(&aliasCount);
    const GameFuncs& table = *GetGameFuncs();
    int printed = 0;
    for (int32_t row = 0; row < kGameFuncsRows; ++row) {
        const GameRowInfo& info = GameRow(row);
        const bool standIn = IsStandInRow(table, row) != 0;
        if (standInsOnly && !standIn) continue;
        if (family && std::strcmp(family, info.family) != 0) continue;
        std::printf("%d %s: %s %s; %s; %s; fails %s; issue %d; %s\n", row, info.name, info.result, info.parameters,
                    info.family, GameRowGuardName(info.guard), FailText(info).c_str(), info.owner,
                    standIn ? "stand-in" : "built");
        std::string names;
        for (int32_t i = 0; i < aliasCount; ++i) {
            if (aliases[i].row == row) names += std::string(names.empty() ? "" : ", ") + aliases[i].alias;
        }
        if (!names.empty()) std::printf("    also: %s\n", names.c_str());
        if (info.mark[0]) std::printf("    mark: %s\n", info.mark);
        ++printed;
    }
    std::printf("%d rows\n", printed);
    return 0;
}

const char* TextArgument(const RecordedRowCall& call, size_t index) {
    return index < call.arguments.size() && call.arguments[index].kind == RowValue::RV_TEXT
               ? call.arguments[index].text.c_str()
               : "";
}

// The set-up in the kinds of the row list: what a level registers for the game to load, read from
// the calls and from the tables the module handed over (still loaded, read within their bounds).
void PrintSetUp(const std::vector<RecordedRowCall>& calls) {
    std::printf("set-up:\n");
    for (const RecordedRowCall& call : calls) {
        const GameRowInfo& info = GameRow(call.row);
        const std::string name = info.name;
        if (name == "SoundLoadMusicBank") {
            std::printf("  music bank \"%s\"\n", TextArgument(call, 0));
        } else if (name == "SoundLoadBank") {
            std::printf("  bank \"%s\"\n", TextArgument(call, 0));
        } else if (call.row >= 7 && call.row <= 35) {
            std::printf("  animation set %s\n", info.name);
        } else if (name == "AnimLoadToSlot") {
            std::printf("  slot \"%s\" file \"%s\"\n", TextArgument(call, 0), TextArgument(call, 1));
        } else if (name == "LoadEnvironment") {
            std::printf("  environment \"%s\"\n", TextArgument(call, 0));
        } else if (name == "LocaleSetLevelFile") {
            std::printf("  localisation \"%s\"\n", TextArgument(call, 0));
        } else if (name == "MissionLoadMapImages") {
            std::printf("  map images \"%s\"\n", TextArgument(call, 0));
        } else if (name == "MissionSetNameId" && !call.arguments.empty()) {
            std::printf("  name id 0x%08llX\n", static_cast<unsigned long long>(call.arguments[0].integer));
        } else if (name == "AnimLoadTable" && !call.arguments.empty()) {
            const auto* table = reinterpret_cast<const AnimTableEntry*>(call.arguments[0].address);
            const int32_t length = AnimTableLength(table);
            std::printf("  idle table, %d entries\n", length);
            for (int32_t i = 0; i < length; ++i) {
                const char* slot = AnimTableEntrySlot(table[i]);
                if (slot) std::printf("    slot \"%s\" file \"%s\"\n", slot, table[i].fileName);
            }
        } else if (name == "FaceTalkSetTable" && !call.arguments.empty()) {
            const auto* table = reinterpret_cast<const FaceTalkEntry*>(call.arguments[0].address);
            const int32_t length = FaceTalkTableLength(table);
            std::printf("  face-talk table, %d lines\n", length);
            for (int32_t i = 0; i < length; ++i) {
                if (FaceTalkEntryUsable(table[i])) {
                    std::printf("    sound %d file \"%s\"\n", table[i].speechId, table[i].fileName);
                }
            }
        }
    }
}

int Probe(const char* file) {
    // The game finds "X.dll" as X.so in its levels folder; here that folder is the file's own.
    const std::filesystem::path path = std::filesystem::absolute(file);
    setenv("OSTWICK_LEVELS", path.parent_path().c_str(), 1);
    const std::string name = path.stem().string() + ".dll";

    CRecordingGameFuncs recording;
    const int loaded = loadLevelModuleWith(name.c_str(), &recording.Table());
    std::printf("module %s\n", path.c_str());
    std::printf("rows called during LevelSetup:%s\n", recording.Calls().empty() ? " none" : "");
    for (const RecordedRowCall& call : recording.Calls()) {
        std::printf("  row %d %s %s -> %s\n", call.row, GameRow(call.row).name,
                    FormatRowArgumentsOfKinds(call.row, call.arguments).c_str(), call.answer.c_str());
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
    PrintSetUp(recording.Calls());
    unloadLevelModule();
    return 0;
}

}  // namespace owlevel

int main(int argc, char** argv) {
    MEM_OWNER("owlevel", "main");
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        owlevel::PrintUsage(stdout);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "probe") == 0) return owlevel::Probe(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "rows") == 0) {
        bool standIns = false;
        const char* family = nullptr;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--stand-ins") == 0) {
                standIns = true;
            } else if (std::strcmp(argv[i], "--owner") == 0 && i + 1 < argc) {
                family = argv[++i];
            } else {
                owlevel::PrintUsage(stderr);
                return 2;
            }
        }
        return owlevel::Rows(standIns, family);
    }
    owlevel::PrintUsage(stderr);
    return 2;
}
