// owhlo: the game objects of a level, headless. "list" starts a level through the game's own level
// start and prints every player's lists of objects by type in the manager's order, then the
// reports; "run" starts a scenario's level the same way and steps the game's frame at a fixed
// frame time, running the scenario's timed commands and printing the objects' states, the blasts,
// pieces and level events they cause.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Core/MemTrack.h"
#include "objects/HLO.h"
#include "objects/HLOManager.h"
#include "platform/os/Os.h"
#include "tools/owhlo/HLOScenario.h"
#include "tools/owhlo/HeadlessLevel.h"
#include "tools/owhlo/ObjectText.h"

namespace {

const char kUsage[] =
    "usage: owhlo list DATA LEVEL [--levels DIR]\n"
    "       owhlo run SCENARIO [--data DIR] [--levels DIR] [--seed N] [--log FILE] [--frames N]\n"
    "                 [--debug-text ID]\n"
    "\n"
    "list  starts LEVEL (its module LEVEL.dll) headless in the data folder DATA and prints each\n"
    "      player's active and inactive lists by type in the manager's order: identifier, type,\n"
    "      class (or \"plain: kind not built\"), stat, script-name hash, position, flags; then the\n"
    "      reports the start made.\n"
    "run   runs a scenario (data/objects/scenarios): its level started the same way, then frames\n"
    "      of 20 ms with its timed commands; prints the objects' states, blasts, pieces and the\n"
    "      level events. Two runs with one seed print the same. --log FILE writes the run's ordered\n"
    "      log (\"<frame> event ...\" and \"<frame> ai <unit> ...\" lines) that a scenario's expect\n"
    "      lines are checked against; --frames N runs N frames in place of the scenario's count;\n"
    "      --debug-text ID prints soldier ID's developer display after the run.\n"
    "\n"
    "DATA defaults to the data folder beside the program, the levels folder to the levels folder\n"
    "beside it, the seed to 1 (or the scenario's seed line). Exit status: 0 done, 1 the level or the\n"
    "scenario was refused or an expected line was not seen, 2 bad usage.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int List(const std::string& data, const std::string& levels, const std::string& level) {
    owhlo::CHeadlessLevel headless;
    if (!headless.StartGame(data, levels)) return 1;
    if (!headless.StartLevel(level, 1)) {
        std::fprintf(stderr, "owhlo: the level %s did not start: %s\n", level.c_str(), headless.GetFailure().c_str());
        return 1;
    }
    std::printf("level %s: %d objects\n", level.c_str(), g_pHLOManager->CountAll());
    for (int player = 0; player < g_pHLOManager->GetPlayerCount(); ++player) {
        for (int type = 0; type < g_pHLOManager->GetTypeCount(); ++type) {
            for (int active = 1; active >= 0; --active) {
                CHLO* head = active ? g_pHLOManager->GetActiveList(player, type) : g_pHLOManager->GetInactiveList(player, type);
                if (head == nullptr) continue;
                std::printf("player %d %s %s:\n", player, HLOTypeName(type), active ? "active" : "inactive");
                for (CHLO* hlo = head; hlo != nullptr; hlo = hlo->Next)
                    std::printf("  %s\n", owhlo::ListLine(hlo).c_str());
            }
        }
    }
    const std::vector<std::string> reports = headless.TakeReports();
    std::printf("reports %zu\n", reports.size());
    for (const std::string& report : reports) std::printf("  %s\n", report.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    MEM_OWNER("owhlo", "main");
    // The platform's counter moves only when stepped: however slowly a frame runs, the clocks
    // read only the steps the runner gives them, so two runs print the same.
    plat::SetFixedStepTime(true);
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    std::string data = plat::ProgramDirectory() + "/data";
    std::string levels = plat::ProgramDirectory() + "/levels";
    uint32_t seed = 1;
    owhlo::RunOptions options;
    const int first = command == "list" ? 4 : 3;
    if (argc < first) return Usage();
    for (int i = first; i < argc; ++i) {
        if (i + 1 >= argc) return Usage();
        if (std::strcmp(argv[i], "--data") == 0 && command == "run") {
            data = argv[++i];
        } else if (std::strcmp(argv[i], "--levels") == 0) {
            levels = argv[++i];
        } else if (std::strcmp(argv[i], "--seed") == 0 && command == "run") {
            seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
            options.seedGiven = true;
        } else if (std::strcmp(argv[i], "--log") == 0 && command == "run") {
            options.logPath = std::filesystem::absolute(argv[++i]).string();
        } else if (std::strcmp(argv[i], "--debug-text") == 0 && command == "run") {
            char* end = nullptr;
            const long id = std::strtol(argv[++i], &end, 10);
            if (end == nullptr || *end != '\0' || id < 0) return Usage();
            options.debugTextId = static_cast<int32_t>(id);
        } else if (std::strcmp(argv[i], "--frames") == 0 && command == "run") {
            char* end = nullptr;
            const long frames = std::strtol(argv[++i], &end, 10);
            if (end == nullptr || *end != '\0' || frames < 0) return Usage();
            options.frames = static_cast<int>(frames);
        } else {
            return Usage();
        }
    }
    if (command == "list") return List(std::filesystem::absolute(argv[2]).string(), std::filesystem::absolute(levels).string(), argv[3]);
    if (command == "run") {
        // The run enters the data folder: the paths are made whole first.
        return owhlo::RunScenario(std::filesystem::absolute(argv[2]).string(), std::filesystem::absolute(data).string(),
                                  std::filesystem::absolute(levels).string(), seed, options);
    }
    return Usage();
}
