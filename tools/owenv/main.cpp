// owenv: makes and inspects the world's level files.
//   owenv fas build SRC -o OUT.FAS   a pool sizes file from a readable list
//   owenv fas dump FILE              which pool each line of a pool sizes file sizes
//   owenv spl build SRC -o OUT.spl   a surface-property file from a readable list
//   owenv spl dump FILE              the surfaces as the game reads them
//   owenv sdl build SRC -o OUT.sdl   a surface decal file from a readable list
//   owenv sdl dump FILE              each surface's decal kinds as the game reads them
//   owenv oct | ray | sweep ...      octree files, rays and sweeps (OctCommands.cpp)
//   owenv hmp | probe ...            height maps and the movement probe (GroundCommands.cpp)
//   owenv load DIR NAME              a level's world loaded headless: its counts and reports
//   owenv build SRC -o OUT.env --version N   a level's ".env" at version N (EnvDescription.h)
//   owenv switches dump FILE         the switch kinds of a "Switches.txt" as the game reads them
//   owenv switches build SRC -o OUT  a "Switches.txt" from a readable list (SwitchKindsText.h)
//   owenv dump FILE.env              a level's ".env" as the game reads it, as a description
//   owenv rfx build SRC -o OUT.rfx   a render-effects file from a readable list (RenderEffectsText.h)
//   owenv rfx dump FILE.rfx          a render-effects file as the game reads it, in build's form
//   owenv rfx dump DIR NAME          the treatments a level's render-effects files give
//   owenv rmd | qtd | nav | route    navigation files, their build and routes (NavCommands.cpp)
#include "Core/FastAllocator.h"
#include "Core/Files.h"
#include "Core/Catalogue.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "render/TextureManager.h"
#include "tools/evowriter/SurfaceWriter.h"
#include "tools/owenv/GroundCommands.h"
#include "tools/owenv/BlastCommand.h"
#include "tools/owenv/EffectsCommand.h"
#include "tools/owenv/OctCommands.h"
#include "tools/owenv/NavCommands.h"
#include "tools/owenv/RenderCommands.h"
#include "tools/owenv/EnvCommands.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: owenv fas build SRC -o OUT.FAS\n"
    "       owenv fas dump FILE\n"
    "       owenv spl build SRC -o OUT.spl | owenv spl dump FILE\n"
    "       owenv sdl build SRC -o OUT.sdl | owenv sdl dump FILE\n"
    "       owenv oct build DIR NAME [-o OUT] | owenv oct write SRC -o OUT | owenv oct dump FILE [DIR NAME]\n"
    "       owenv ray DIR NAME x0 y0 z0 x1 y1 z1 [--flags F] [--all]\n"
    "       owenv sweep DIR NAME x y z r dx dy dz\n"
    "       owenv hmp build GRID -o OUT.hmp [--version N] | owenv hmp sample DIR NAME -o OUT.hmp\n"
    "       owenv hmp dump FILE [DIR NAME] [--at x z]\n"
    "       owenv probe DIR NAME x y z --walk dx dz --steps N\n"
    "       owenv render DIR NAME --frames N [--eye x y z] [--angles p y r] [--time H] [--weather rain|snow I]\n"
    "                    [--seconds S]\n"
    "       owenv shot DIR NAME --eye x y z --angles p y r [--time H] [--weather rain|snow I] [--frames N]\n"
    "                  [--seconds S] (-o OUT.png | --null)   (a picture of the world from the viewpoint,\n"
    "                  after S seconds of its emitters, particles and shrubs)\n"
    "       owenv load DIR NAME   (the level NAME's world read from the data folder DIR)\n"
    "       owenv build SRC -o OUT.env --version N [--cameras SECTION]   (a level's .env from a description, N 0..99;\n"
    "              SECTION: a camera section from owcam build, in place of the description's cameras)\n"
    "       owenv switches dump FILE   (the switch kinds as the game reads them)\n"
    "       owenv switches build SRC -o Switches.txt   (from lines 'switchkind NAME OFF ON [move X Y Z]\n"
    "                                  [turn X Y Z] [seconds S]')\n"
    "       owenv dump FILE.env   (the world the game reads, as owenv build's description)\n"
    "       owenv rfx build SRC -o OUT.rfx | owenv rfx dump FILE.rfx | owenv rfx dump DIR NAME\n"
    "       owenv blast DIR NAME x y z radius damage [--flags F] [--seconds S] [--seed N]\n"
    "       owenv effects DIR NAME [--seconds S] [--seed N] [--fire SCRIPT] [--eye x y z] [--angles p y r]\n"
    "       owenv rmd build SRC -o OUT.rmd [--version 0|1] | owenv rmd dump FILE\n"
    "       owenv qtd build SRC -o OUT.qtd | owenv qtd dump FILE   (navigation files, NavText.h)\n"
    "       owenv nav make DIR NAME [--overlay FILE] | owenv nav map DIR NAME -o OUT.png [--route x0 z0 x1 z1]\n"
    "       owenv route DIR NAME x0 y0 z0 x1 y1 z1 [--mode 0|1]\n"
    "\n"
    "The source of fas build: the loading-bar total on the first line, then one line per pool\n"
    "in the pool order, either 'POOLNAME COUNT' or 'COUNT' (written as \"UNKNOWN_RELEASE\").\n"
    "The pools, in order: EnvInstances, AnimInstances, EnvObjects, VertexBuffer, VBufferObject,\n"
    "Matrices, InstanceMatrices.\n"
    "\n"
    "The source of spl build: 'surface NAME' starts a surface; then 'colour HEX', 'words HEX HEX HEX\n"
    "HEX', 'float F', 'int N' (the second property word), 'flags N' (the first property word),\n"
    "'sound BANK', 'values N x10', 'debris FLAGS MAX MIN FAST SLOW MAXSIZE MINSIZE' and\n"
    "'variant SPRITE COLOUR'. The source of sdl build: 'kinds K', then 'surface NAME TEXTURE SIZE ...'\n"
    "with K texture and size pairs per surface.\n";

const char* const kPools[] = {"EnvInstances", "AnimInstances", "EnvObjects", "VertexBuffer",
                              "VBufferObject", "Matrices",     "InstanceMatrices"};
const int kDefaults[] = {2000, 10, 2000, 2000, 2000, 5000, 5000};

int Build(int argc, char** argv) {
    if (argc != 6 || std::strcmp(argv[4], "-o") != 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[3]);
    if (!in) {
        std::fprintf(stderr, "owenv: cannot read %s\n", argv[3]);
        return 1;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") != std::string::npos) lines.push_back(line);
    }
    if (lines.empty()) {
        std::fprintf(stderr, "owenv: %s has no loading-bar total\n", argv[3]);
        return 1;
    }
    std::ostringstream out;
    int total = 0;
    if (std::sscanf(lines[0].c_str(), "%d", &total) != 1) {
        std::fprintf(stderr, "owenv: the first line must be the loading-bar total\n");
        return 1;
    }
    out << "\"Loading Bar\" " << total << "\n";
    if (lines.size() - 1 > std::size(kPools)) {
        std::fprintf(stderr, "owenv: more than %zu pool lines\n", std::size(kPools));
        return 1;
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        std::istringstream words(lines[i]);
        std::string first;
        words >> first;
        int count = 0;
        std::string name = "UNKNOWN_RELEASE";
        if (words >> count) {
            name = first;
        } else if (std::sscanf(first.c_str(), "%d", &count) != 1) {
            std::fprintf(stderr, "owenv: line %zu: a count is missing\n", i + 1);
            return 1;
        }
        if (name.size() > 29) {
            std::fprintf(stderr, "owenv: line %zu: a pool name has at most 29 characters\n", i + 1);
            return 1;
        }
        if (count > kFasMaxPoolSize) {
            std::fprintf(stderr, "owenv: line %zu: ", i + 1);
            std::fprintf(stderr, kFasTooLargeFormat, name == "UNKNOWN_RELEASE" ? kPools[i - 1] : name.c_str(), count,
                         kDefaults[i - 1]);
            std::fputc('\n', stderr);
            return 1;
        }
        out << "\"" << name << "\" " << count << "\n";
    }
    std::ofstream file(argv[5], std::ios::binary);
    file << out.str();
    if (!file) {
        std::fprintf(stderr, "owenv: cannot write %s\n", argv[5]);
        return 1;
    }
    return 0;
}

int Dump(int argc, char** argv) {
    if (argc != 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[3], std::ios::binary);
    if (!in) {
        std::printf("%s: missing: loading-bar total -1, every pool at its default size\n", argv[3]);
        return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    const char* cursor = text.c_str();
    char label[64];
    ReadLabelledStringN(&cursor, nullptr, label, sizeof label);
    int32_t total = -1;
    sscanf1(&cursor, "%d", &total);
    std::printf("loading bar: %d\n", total);
    // The lines are read the way the level start reads them, one pool after the other; a size
    // the level start refuses is refused here with its report.
    int status = 0;
    for (size_t i = 0; i < std::size(kPools); ++i) {
        int count = 0;
        if (*cursor != '\0' && FasReadPoolLine(&cursor, kPools[i], &count)) {
            if (count > kFasMaxPoolSize) {
                std::printf("%-16s %d (default)\n", kPools[i], kDefaults[i]);
                std::fprintf(stderr, "owenv: %s: ", argv[3]);
                std::fprintf(stderr, kFasTooLargeFormat, kPools[i], count, kDefaults[i]);
                std::fputc('\n', stderr);
                status = 1;
            } else {
                std::printf("%-16s %d\n", kPools[i], count);
            }
        } else {
            std::printf("%-16s %d (default)\n", kPools[i], kDefaults[i]);
        }
    }
    return status;
}

std::string ReadText(const char* path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    *ok = static_cast<bool>(in);
    return buffer.str();
}

bool WriteText(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// A build command's step "SRC -o OUT": reads SRC, hands its text to make and writes what make
// gives to OUT. make fills the file's text, or the error (reported with SRC's name) and is false.
template <typename Make>
int BuildFromText(int argc, char** argv, Make make) {
    if (argc != 6 || std::strcmp(argv[4], "-o") != 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    bool ok = false;
    const std::string source = ReadText(argv[3], &ok);
    if (!ok) {
        std::fprintf(stderr, "owenv: cannot read %s\n", argv[3]);
        return 1;
    }
    std::string text;
    std::string error;
    if (!make(source, text, error)) {
        std::fprintf(stderr, "owenv: %s: %s\n", argv[3], error.c_str());
        return 1;
    }
    if (!WriteText(argv[5], text)) {
        std::fprintf(stderr, "owenv: cannot write %s\n", argv[5]);
        return 1;
    }
    return 0;
}

// A dump command's step "FILE": reads FILE and hands its text to dump, whose answer is the exit
// status.
template <typename Dumper>
int DumpText(int argc, char** argv, Dumper dump) {
    if (argc != 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    bool ok = false;
    const std::string text = ReadText(argv[3], &ok);
    if (!ok) {
        std::fprintf(stderr, "owenv: cannot read %s\n", argv[3]);
        return 1;
    }
    return dump(text);
}

int SplBuild(int argc, char** argv) {
    return BuildFromText(argc, argv, [](const std::string& source, std::string& text, std::string& error) {
        std::vector<surfacefile::Surface> surfaces;
        if (!surfacefile::ParseSurfaces(source, surfaces, error)) return false;
        text = surfacefile::WriteSurfaceFile(surfaces);
        return true;
    });
}

int SplDump(int argc, char** argv) {
    return DumpText(argc, argv, [](const std::string& text) {
        CSurfaceManager surfaces;
        const char* cursor = text.c_str();
        const int read = surfaces.Read(&cursor);
        std::printf("surfaces: %d%s\n", surfaces.Count(), read ? "" : " (the file ended early)");
        for (int i = 0; i < surfaces.Count(); ++i) {
            const _SURFACEPROP* s = surfaces.GetSurface(static_cast<uint32_t>(i));
            if (s == nullptr) continue;
            std::printf("%d: colour %08x float %g second 0x%x first 0x%x derived 0x%x sound \"%s\" group %d\n", i,
                        s->words[0], static_cast<double>(s->floatValue), static_cast<unsigned>(s->intValue), s->flags,
                        s->derivedFlags, s->soundBank, s->values[0]);
        }
        return read ? 0 : 1;
    });
}

int SdlBuild(int argc, char** argv) {
    return BuildFromText(argc, argv, [](const std::string& source, std::string& text, std::string& error) {
        surfacefile::DecalTable table;
        if (!surfacefile::ParseDecals(source, table, error)) return false;
        text = surfacefile::WriteDecalFile(table);
        return true;
    });
}

int SdlDump(int argc, char** argv) {
    return DumpText(argc, argv, [](const std::string& text) {
        // The header and the pairs as the decal reader takes them.
        const char* cursor = text.c_str();
        int32_t unused = 0, surfaces = 0, kinds = 0;
        sscanf1(&cursor, "%d%d%d", &unused, &surfaces, &kinds);
        std::printf("surfaces %d, kinds %d\n", surfaces, kinds);
        for (int i = 0; i < surfaces && *cursor != '\0'; ++i) {
            std::printf("%d:", i);
            for (int k = 0; k < kinds; ++k) {
                char name[128] = {};
                float size = 0.0f;
                sscanf1(&cursor, "%s", ScanString{name, sizeof name});
                sscanf1(&cursor, "%f", &size);
                std::printf(" %s %g", name, static_cast<double>(size));
            }
            std::printf("\n");
        }
        return 0;
    });
}

// The commands by their first word, and for the file kinds with a build and a dump also by the
// second.
struct OwenvCommand {
    const char* word;
    const char* second;
    int (*run)(int argc, char** argv);
};

const OwenvCommand kOwenvCommands[] = {
    // The world pass, headless.
    {"render", nullptr, RenderCommand},
    {"shot", nullptr, ShotCommand},
    // World queries: octree files, rays and sweeps.
    {"oct", nullptr, OctCommand},
    {"ray", nullptr, RayCommand},
    {"sweep", nullptr, SweepCommand},
    // Ground: height maps and the movement probe.
    {"hmp", nullptr, HmpCommand},
    {"probe", nullptr, ProbeCommand},
    {"load", nullptr, EnvLoad},
    {"build", nullptr, EnvBuild},
    {"dump", nullptr, EnvDump},
    // Blasts raised in a loaded world.
    {"blast", nullptr, BlastCommand},
    // The effect rings run over a loaded world.
    {"effects", nullptr, EffectsCommand},
    {"switches", "dump", SwitchesDump},
    {"switches", "build", SwitchesBuild},
    {"rfx", "build", RfxBuild},
    {"rfx", "dump", RfxDump},
    {"spl", "build", SplBuild},
    {"spl", "dump", SplDump},
    {"sdl", "build", SdlBuild},
    {"sdl", "dump", SdlDump},
    {"fas", "build", Build},
    {"fas", "dump", Dump},
    // Navigation: route markers, the quad tree, their build and the router's answers.
    {"rmd", nullptr, RmdCommand},
    {"qtd", nullptr, QtdCommand},
    {"nav", nullptr, NavCommand},
    {"route", nullptr, RouteCommand},
};

}  // namespace

int main(int argc, char** argv) {
    for (const OwenvCommand& command : kOwenvCommands) {
        if (argc < 2 || std::strcmp(argv[1], command.word) != 0) continue;
        if (command.second != nullptr && (argc < 3 || std::strcmp(argv[2], command.second) != 0)) continue;
        return command.run(argc, argv);
    }
    std::fputs(kUsage, stderr);
    return 2;
}
