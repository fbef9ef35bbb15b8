/*
 * Checks the command line, loads the level and prints the text blastrun::Run returns for one blast
 * raised in it. Bad arguments end in the usage text and exit code 2 before any file is opened; a
 * level or octree that cannot be loaded gives 1. The zone at the blast's position is looked up
 * only once the octrees, zone list and world box are in place, and the surfaces read from the
 * folder replace the program's for the length of the run.
 */
#include "tools/owenv/BlastCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Core/MemTrack.h"
#include "render/SurfaceManager.h"
#include "tools/owenv/BlastRun.h"
#include "tools/owenv/LevelWorld.h"
#include "tools/owenv/WorldProbe.h"

namespace blastcommand {

const char kUsage[] =
    "usage: owenv blast DIR NAME x y z radius damage [--flags F] [--seconds S] [--seed N]\n"
    "  raises a blast (flags 0x530A unless given) in level NAME's world and prints, per 50 ms frame,\n"
    "  the spread and what the frame did: instances damaged, panes shattered, shards in use,\n"
    "  particles made, projectiles thrown and noise posted. The surfaces are the level folder's\n"
    "  Default.spl, as the game loads them, so that burnable surfaces are scorched.\n";

// The level folder's surfaces, read into SURFACES; false when there is no such file.
bool ReadSurfaces(const std::string& folder, CSurfaceManager& surfaces) {
    std::ifstream in(folder + "/Default.spl", std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    // Read is handed the address of the cursor, which points into CONTENT, so the string has to
    // outlive the call.
    const char* cursor = content.c_str();
    return surfaces.Read(&cursor) != 0;
}

// The whole argument must be a number: "12.5" passes, "12x" and an empty string do not.
bool Number(const char* text, float& out) {
    char* end = nullptr;
    out = std::strtof(text, &end);
    return end != text && *end == '\0';
}

}  // namespace blastcommand

int BlastCommand(int argc, char** argv) {
    blastrun::Options options;
    float p[5];
    if (argc < 9) {
        std::fputs(blastcommand::kUsage, stderr);
        return 2;
    }
    for (int i = 0; i < 5; ++i) {
        if (!blastcommand::Number(argv[4 + i], p[i])) {
            std::fputs(blastcommand::kUsage, stderr);
            return 2;
        }
    }
    // Base 0 lets --flags be given as 0x530A or as 21258. A --seconds value that is malformed or
    // outside 0 to 600 fails the condition and ends in the usage text.
    for (int i = 9; i < argc; ++i) {
        if (std::strcmp(argv[i], "--flags") == 0 && i + 1 < argc) {
            options.flags = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc &&
                   blastcommand::Number(argv[i + 1], options.seconds) && options.seconds >= 0.0f &&
                   options.seconds <= 600.0f) {
            ++i;
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            options.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        } else {
            std::fputs(blastcommand::kUsage, stderr);
            return 2;
        }
    }
    options.position = FVEC3{p[0], p[1], p[2]};
    options.radius = p[3];
    options.damage = p[4];
    // Read before the level is loaded, which moves into its folder.
    CSurfaceManager surfaces;
    const bool haveSurfaces = blastcommand::ReadSurfaces(argv[2], surfaces);
    MEM_OWNER("owenv", "BlastCommand");
    auto world = std::make_unique<CLevelWorld>();
    if (!world->Load(argv[2], argv[3])) return 1;
    CEnvironment& environment = world->GetEnvironment();
    if (!environment.LoadOcTrees()) {
        std::fprintf(stderr, "owenv: Cannot find level OCTREE data %s\n", argv[3]);
        return 1;
    }
    environment.BuildZoneList();
    environment.ComputeWorldBox();
    environment.SetZoneMode(1);
    CEnvironment::SetVerticalZoneMode(1);
    CEnvInstance* zone = worldprobe::ZoneAt(environment, options.position);
    // SURFACES is a local, so the program's manager is kept here and put back before returning;
    // otherwise the global would point at a dead object.
    CSurfaceManager* saved = GetSurfaceManager();
    if (haveSurfaces) {
        SetSurfaceManager(&surfaces);
    } else {
        std::fprintf(stderr, "owenv: no surfaces read from %s/Default.spl; nothing is scorched\n", argv[2]);
    }
    std::fputs(blastrun::Run(environment, zone, options).c_str(), stdout);
    SetSurfaceManager(saved);
    return 0;
}
