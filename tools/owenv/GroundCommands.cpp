// owenv's ground commands:
//   owenv hmp build GRID -o OUT.hmp [--version N]   a height map from a text grid (HmpWriter.h)
//   owenv hmp sample DIR NAME -o OUT.hmp            a height map sampled from the level's ground
//   owenv hmp dump FILE [DIR NAME] [--at x z]       header, grid and the height at a point (over
//                                                   the level's world box when DIR NAME are given,
//                                                   else a box from the origin)
//   owenv probe DIR NAME x y z --walk dx dz --steps N   a movement probe walked through the level
#include "tools/owenv/GroundCommands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Core/DebugMessage.h"
#include "tools/owenv/GroundSampler.h"
#include "tools/owenv/GroundText.h"
#include "tools/owenv/HmpWriter.h"
#include "tools/owenv/LevelWorld.h"
#include "tools/owenv/OctCommands.h"
#include "tools/owenv/WorldProbe.h"
#include "world/Environment.h"

namespace groundcommands {

const char kGroundUsage[] =
    "usage: owenv hmp build GRID -o OUT.hmp [--version N] | owenv hmp sample DIR NAME -o OUT.hmp\n"
    "       owenv hmp dump FILE [DIR NAME] [--at x z]\n"
    "       owenv probe DIR NAME x y z --walk dx dz --steps N\n";

void ReportToStderr(const char* line, void* /*user*/) { std::fprintf(stderr, "%s\n", line); }

int WriteHmp(const std::string& path, const hmpwriter::Grid& grid, uint16_t version) {
    const std::vector<uint8_t> bytes = hmpwriter::Write(grid, version);
    if (bytes.empty() || !octcommands::WriteBytes(path, bytes)) {
        std::fprintf(stderr, "owenv: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%s: %d x %d cells, %zu bytes\n", path.c_str(), grid.cellsX, grid.cellsZ, bytes.size());
    return 0;
}

int HmpBuild(int argc, char** argv) {
    const bool withVersion = argc == 8 && std::strcmp(argv[6], "--version") == 0;
    if ((argc != 6 && !withVersion) || std::strcmp(argv[4], "-o") != 0) {
        std::fputs(kGroundUsage, stderr);
        return 2;
    }
    const int version = withVersion ? std::atoi(argv[7]) : 1;
    if (version < 0 || version > 1) {
        std::fputs("owenv: the version is 0 or 1\n", stderr);
        return 2;
    }
    std::ifstream in(argv[3]);
    if (!in) {
        std::fprintf(stderr, "owenv: cannot read %s\n", argv[3]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    hmpwriter::Grid grid;
    std::string error;
    if (!hmpwriter::FromText(text.str(), grid, error)) {
        std::fprintf(stderr, "owenv: %s: %s\n", argv[3], error.c_str());
        return 1;
    }
    return WriteHmp(argv[5], grid, static_cast<uint16_t>(version));
}

int HmpSample(int argc, char** argv) {
    if (argc != 7 || std::strcmp(argv[5], "-o") != 0) {
        std::fputs(kGroundUsage, stderr);
        return 2;
    }
    // Loading enters the data folder, so the output path is made absolute first.
    const std::string out = std::filesystem::absolute(argv[6]).string();
    std::unique_ptr<CLevelWorld> world = octcommands::LoadWorld(argv[3], argv[4], true);
    if (world == nullptr) return 1;
    hmpwriter::Grid grid;
    std::string error;
    if (!groundsampler::Sample(world->GetEnvironment(), grid, error)) {
        std::fprintf(stderr, "owenv: %s\n", error.c_str());
        return 1;
    }
    return WriteHmp(out, grid, 1);
}

int HmpDump(int argc, char** argv) {
    // FILE [DIR NAME] [--at x z]
    int rest = argc;
    float at[2] = {};
    bool withAt = false;
    if (argc >= 6 && std::strcmp(argv[argc - 3], "--at") == 0) {
        if (!octcommands::Numbers(argv + argc - 2, 2, at)) {
            std::fputs(kGroundUsage, stderr);
            return 2;
        }
        withAt = true;
        rest = argc - 3;
    }
    if (rest != 4 && rest != 6) {
        std::fputs(kGroundUsage, stderr);
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!octcommands::ReadBytes(argv[3], bytes)) {
        std::fprintf(stderr, "owenv: cannot read %s\n", argv[3]);
        return 1;
    }
    FVEC3 minimum{};
    FVEC3 maximum{};
    std::unique_ptr<CLevelWorld> world;
    if (rest == 6) {
        world = octcommands::LoadWorld(argv[4], argv[5], false);
        if (world == nullptr) return 1;
        minimum = world->GetEnvironment().GetWorldMin();
        maximum = world->GetEnvironment().GetWorldMax();
    } else {
        // No level: a box from the origin as large as the file's grid.
        ByteReader header(bytes.data(), bytes.size());
        header.U16();
        const int32_t nx = header.I32();
        const int32_t nz = header.I32();
        maximum = FVEC3{nx > 0 ? nx * 100.0f : 0.0f, 0.0f, nz > 0 ? nz * 100.0f : 0.0f};
    }
    SetDebugMessageSink(ReportToStderr, nullptr);
    const std::string text = groundtext::HmpDump(bytes.data(), bytes.size(), minimum, maximum, withAt ? at : nullptr);
    SetDebugMessageSink(nullptr, nullptr);
    std::fputs(text.c_str(), stdout);
    return 0;
}

int Probe(int argc, char** argv) {
    if (argc != 12 || std::strcmp(argv[7], "--walk") != 0 || std::strcmp(argv[10], "--steps") != 0) {
        std::fputs(kGroundUsage, stderr);
        return 2;
    }
    float start[3];
    float walk[2];
    char* end = nullptr;
    const long steps = std::strtol(argv[11], &end, 10);
    if (!octcommands::Numbers(argv + 4, 3, start) || !octcommands::Numbers(argv + 8, 2, walk) || *end != '\0' ||
        steps < 1 || steps > 100000) {
        std::fputs(kGroundUsage, stderr);
        return 2;
    }
    std::unique_ptr<CLevelWorld> world = octcommands::LoadWorld(argv[2], argv[3], true);
    if (world == nullptr) return 1;
    CEnvironment& environment = world->GetEnvironment();
    const FVEC3 from{start[0], start[1], start[2]};
    CEnvInstance* zone = worldprobe::ZoneAt(environment, FVEC3{from.x, from.y + groundtext::kProbeLift, from.z});
    std::fputs(groundtext::ProbeWalk(zone, from, walk[0], walk[1], static_cast<int>(steps)).c_str(), stdout);
    return 0;
}

}  // namespace groundcommands

int HmpCommand(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[2], "build") == 0) return groundcommands::HmpBuild(argc, argv);
    if (argc >= 3 && std::strcmp(argv[2], "sample") == 0) return groundcommands::HmpSample(argc, argv);
    if (argc >= 3 && std::strcmp(argv[2], "dump") == 0) return groundcommands::HmpDump(argc, argv);
    std::fputs(groundcommands::kGroundUsage, stderr);
    return 2;
}

int ProbeCommand(int argc, char** argv) { return groundcommands::Probe(argc, argv); }
