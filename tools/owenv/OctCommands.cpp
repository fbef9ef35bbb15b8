// owenv's world-query commands:
//   owenv oct build DIR NAME [-o OUT]   the level's octrees (DIR/NAME.OCT unless OUT is given)
//   owenv oct write SRC -o OUT          an ".OCT" file from a text listing (see OctText.h)
//   owenv oct dump FILE [DIR NAME]      each zone's nodes, child offsets and leaves (named with
//                                       the level's instances when DIR NAME are given)
//   owenv ray DIR NAME x0 y0 z0 x1 y1 z1 [--flags F] [--all]
//   owenv sweep DIR NAME x y z r dx dy dz
#include "tools/owenv/OctCommands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Core/MemTrack.h"
#include "tools/owenv/LevelWorld.h"
#include "tools/owenv/OctText.h"
#include "tools/owenv/OctWriter.h"
#include "tools/owenv/WorldProbe.h"
#include "world/Environment.h"

namespace octcommands {

const char kOctUsage[] =
    "usage: owenv oct build DIR NAME [-o OUT] | owenv oct write SRC -o OUT | owenv oct dump FILE [DIR NAME]\n"
    "       owenv ray DIR NAME x0 y0 z0 x1 y1 z1 [--flags F] [--all]\n"
    "       owenv sweep DIR NAME x y z r dx dy dz\n";

// Replaces whatever out held. Only a file that cannot be opened gives false; an empty file gives
// true and an empty vector, so callers must check the size themselves.
bool ReadBytes(const char* path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Stream-buffer iterators copy every byte, whitespace included, which formatted reading would
    // skip.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Replaces an existing file. A failed open leaves the stream in its failed state and the write
// then does nothing, so the one test at the end covers both steps.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Stops at the first bad argument, so on false out may be partly filled and must not be used. The
// caller ensures that argv holds count entries.
bool Numbers(char** argv, int count, float* out) {
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        out[i] = std::strtof(argv[i], &end);
        // The whole argument has to be consumed: "abc" leaves end at its start, and "1.5x" leaves
        // it on the x, so both are refused.
        if (end == argv[i] || *end != '\0') return false;
    }
    return true;
}

// The level's world with its zones (octrees loaded when asked), loaded as the level start does.
std::unique_ptr<CLevelWorld> LoadWorld(const char* folder, const char* name, bool octrees) {
    MEM_OWNER("owenv", "LoadWorld");
    auto world = std::make_unique<CLevelWorld>();
    if (!world->Load(folder, name)) return nullptr;
    CEnvironment& environment = world->GetEnvironment();
    // Missing octrees end the load only for callers that asked for them. Building and dumping pass
    // false and so work on a level that has no octree file yet.
    if (octrees && !environment.LoadOcTrees()) {
        std::fprintf(stderr, "owenv: Cannot find level OCTREE data %s\n", name);
        return nullptr;
    }
    environment.BuildZoneList();
    environment.ComputeWorldBox();
    environment.SetZoneMode(1);
    CEnvironment::SetVerticalZoneMode(1);
    return world;
}

int OctBuild(int argc, char** argv) {
    // Five arguments take the default output name; seven are accepted only when the sixth is -o.
    if (argc != 5 && !(argc == 7 && std::strcmp(argv[5], "-o") == 0)) {
        std::fputs(kOctUsage, stderr);
        return 2;
    }
    // Loading enters the data folder, so the output path is made absolute first.
    const std::filesystem::path out = std::filesystem::absolute(
        argc == 7 ? std::filesystem::path(argv[6]) : std::filesystem::path(argv[3]) / (std::string(argv[4]) + ".OCT"));
    std::unique_ptr<CLevelWorld> world = LoadWorld(argv[3], argv[4], false);
    if (world == nullptr) return 1;
    // With the default limits a crowded root of half size 1000 splits into halves of 500, 250 and
    // then 125, where splitting stops because 125 is not above 128. A node with six items or fewer
    // is not split at all.
    const std::vector<uint8_t> bytes = octwriter::WriteLevel(world->GetEnvironment(), octwriter::Params{});
    if (!WriteBytes(out.string(), bytes)) {
        std::fprintf(stderr, "owenv: cannot write %s\n", out.string().c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n", out.string().c_str(), bytes.size());
    return 0;
}

// Works on the listing alone and loads no level, so both paths stay relative to the folder the
// command was started in.
int OctWrite(int argc, char** argv) {
    if (argc != 6 || std::strcmp(argv[4], "-o") != 0) {
        std::fputs(kOctUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[3]);
    if (!in) {
        std::fprintf(stderr, "owenv: cannot read %s\n", argv[3]);
        return 1;
    }
    std::ostringstream source;
    source << in.rdbuf();
    std::vector<uint8_t> bytes;
    std::string error;
    // The output is opened only after the whole listing has been accepted, so an error in it
    // leaves an earlier output file untouched. An empty listing is accepted and gives just the
    // four-byte header.
    if (!octtext::Write(source.str(), bytes, error)) {
        std::fprintf(stderr, "owenv: %s: %s\n", argv[3], error.c_str());
        return 1;
    }
    if (!WriteBytes(argv[5], bytes)) {
        std::fprintf(stderr, "owenv: cannot write %s\n", argv[5]);
        return 1;
    }
    return 0;
}

int OctDump(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fputs(kOctUsage, stderr);
        return 2;
    }
    std::vector<uint8_t> bytes;
    // The file is read before any level is loaded, because loading enters the data folder and a
    // relative name would then point elsewhere.
    if (!ReadBytes(argv[3], bytes)) {
        std::fprintf(stderr, "owenv: cannot read %s\n", argv[3]);
        return 1;
    }
    std::unique_ptr<CLevelWorld> world;
    if (argc == 6) {
        // The world only supplies instance names for the leaf indices; the octrees shown come from
        // the bytes already read, so its own are not loaded.
        world = LoadWorld(argv[4], argv[5], false);
        if (world == nullptr) return 1;
    }
    // Without a world the indices are printed bare. Refused records are part of the printed text
    // and do not change the exit code.
    std::fputs(octtext::Dump(bytes.data(), bytes.size(), world != nullptr ? &world->GetEnvironment() : nullptr).c_str(),
               stdout);
    return 0;
}

int Ray(int argc, char** argv) {
    float p[6];
    // The count is tested first, so Numbers never reads past the arguments. The six coordinates
    // are argv[4] to argv[9], and options start at argv[10].
    if (argc < 10 || !Numbers(argv + 4, 6, p)) {
        std::fputs(kOctUsage, stderr);
        return 2;
    }
    uint32_t flags = 0;
    bool whole = false;
    for (int i = 10; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all") == 0) {
            whole = true;
        } else if (std::strcmp(argv[i], "--flags") == 0 && i + 1 < argc) {
            // Base 0 lets the prefix choose the radix: 0x10 is 16, 010 is 8 and 10 is ten.
            flags = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        } else {
            std::fputs(kOctUsage, stderr);
            return 2;
        }
    }
    std::unique_ptr<CLevelWorld> world = LoadWorld(argv[2], argv[3], true);
    if (world == nullptr) return 1;
    CEnvironment& environment = world->GetEnvironment();
    const FVEC3 start{p[0], p[1], p[2]};
    // The query begins in the zone that holds the start point, which needs the zone list LoadWorld
    // has built.
    CEnvInstance* zone = worldprobe::ZoneAt(environment, start);
    std::fputs(worldprobe::Ray(environment, zone, start, FVEC3{p[3], p[4], p[5]}, flags, whole).c_str(), stdout);
    return 0;
}

int Sweep(int argc, char** argv) {
    float p[7];
    // The values are the centre in p[0] to p[2], the radius in p[3] and the movement in p[4] to
    // p[6]. The last three are an offset, unlike the absolute end point that Ray takes.
    if (argc != 11 || !Numbers(argv + 4, 7, p)) {
        std::fputs(kOctUsage, stderr);
        return 2;
    }
    std::unique_ptr<CLevelWorld> world = LoadWorld(argv[2], argv[3], true);
    if (world == nullptr) return 1;
    CEnvironment& environment = world->GetEnvironment();
    const FVEC3 centre{p[0], p[1], p[2]};
    CEnvInstance* zone = worldprobe::ZoneAt(environment, centre);
    std::fputs(worldprobe::Sweep(environment, zone, centre, p[3], FVEC3{p[4], p[5], p[6]}).c_str(), stdout);
    return 0;
}

}  // namespace octcommands

// The subcommand word is argv[2], so the handlers find their own arguments from argv[3] on. Ray
// and sweep have no such word and start at argv[2]. A missing or unknown word prints the usage and
// returns 2.
int OctCommand(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[2], "build") == 0) return octcommands::OctBuild(argc, argv);
    if (argc >= 3 && std::strcmp(argv[2], "write") == 0) return octcommands::OctWrite(argc, argv);
    if (argc >= 3 && std::strcmp(argv[2], "dump") == 0) return octcommands::OctDump(argc, argv);
    std::fputs(octcommands::kOctUsage, stderr);
    return 2;
}

int RayCommand(int argc, char** argv) { return octcommands::Ray(argc, argv); }

int SweepCommand(int argc, char** argv) { return octcommands::Sweep(argc, argv); }
