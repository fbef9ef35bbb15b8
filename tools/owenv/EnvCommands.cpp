// owenv load DIR NAME: loads a level's world headless on the null device as the level start
// does (the pool sizes, the ".env" text, the render-effects files) and prints what it holds and
// every report made meanwhile.
#include "tools/owenv/EnvCommands.h"
#include "tools/owenv/EnvDescription.h"
#include "tools/owenv/EnvDump.h"
#include "tools/owenv/RenderEffectsText.h"
#include "tools/owenv/SwitchKindsText.h"
#include "tools/owenv/LevelWorld.h"

#include "Core/DebugMessage.h"
#include "objects/HLO.h"
#include "objects/HLOManager.h"
#include "render/RenderDevice.h"
#include "render/VBufferObject.h"
#include "render/VertexBuffer.h"
#include "shell/LevelEnvironment.h"
#include "world/AATracerManager.h"
#include "world/EmitterManager.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "world/GrassEffect.h"
#include "world/RegionManager.h"
#include "world/ScratchWorldManagers.h"
#include "world/Shrubbery.h"
#include "world/SwitchManager.h"
#include "world/SwitchStats.h"
#include "world/WaypointManager.h"
#include "world/Zone.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

namespace envcommands {

// Every line the debug message sink delivers while KeepReport is installed. The dump commands
// print it at the end; nothing here empties it, so it gathers over the whole process.
std::vector<std::string> s_reports;

void KeepReport(const char* line, void* /*user*/) { s_reports.emplace_back(line); }

}  // namespace envcommands

// Reads the whole file into memory, lets loadSwitchStats parse it as a text range, then walks the
// resulting table and turns each kind into a record line. Reports follow as # lines on the same
// stream.
int SwitchesDump(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: owenv switches dump FILE\n", stderr);
        return 2;
    }
    std::FILE* in = std::fopen(argv[3], "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "owenv: cannot read %s\n", argv[3]);
        return 1;
    }
    std::string text;
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) text.append(block, n);
    std::fclose(in);
    // The sink is installed just for the parse, so that s_reports holds what was said about this
    // file and nothing printed later.
    SetDebugMessageSink(&envcommands::KeepReport, nullptr);
    loadSwitchStats(text.c_str(), text.c_str() + text.size(), 19);
    SetDebugMessageSink(nullptr, nullptr);
    std::printf("# %d switch kinds as the game reads them\n", GetSwitchStatsCount());
    for (int32_t i = 0; i < GetSwitchStatsCount(); ++i) {
        const SwitchStats* kind = GetSwitchStats(i);
        std::fputs(envrecords::RecordLine(switchkindstext::FromStats(*kind)).c_str(), stdout);
    }
    for (const std::string& line : envcommands::s_reports) std::printf("# report: %s\n", line.c_str());
    // The kinds are read through pointers from GetSwitchStats, so they are freed only after the
    // last one is printed.
    FreeSwitchStats();
    return 0;
}

// A failed Load is not the end: as long as an environment exists, its contents are printed with
// "not read" beside the level's name, and the exit code is 1. The counts come from walking the
// instance list and asking the world's managers.
int EnvLoad(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: owenv load DIR NAME\n", stderr);
        return 2;
    }
    CLevelWorld world;
    const int loaded = world.Load(argv[2], argv[3]);
    if (!world.HasEnvironment()) return 1;
    const CEnvironment* environment = &world.GetEnvironment();
    CScratchWorldManagers& managers = world.GetManagers();

    std::map<int32_t, int> kindsSeen;
    int instances = 0;
    for (CEnvInstance* i = environment->GetFirstInstance(); i != nullptr; i = i->nextInstance) {
        ++instances;
        ++kindsSeen[i->kind];
    }
    int zones = 0, portals = 0;
    for (CEnvInstance* i = environment->GetFirstInstance(); i != nullptr; i = i->nextInstance) {
        if (i->zone == nullptr) continue;
        ++zones;
        // Adds up each zone's own count, so a portal held by two zones would count twice.
        portals += i->zone->portalCount;
    }
    int shrubs = 0;
    if (const CShrubbery* garden = environment->GetGardens()) {
        for (int32_t l = 0; l < garden->GetListCount(); ++l) shrubs += garden->GetList(l)->count;
    }
    int activeEmitters = 0;
    // The emitter count leaves out entries without EMITF_FROMFILE, so the figure printed can be
    // lower than GetCount.
    for (int32_t e = 0; e < managers.emitters.GetCount(); ++e)
        activeEmitters += (managers.emitters.GetEmitter(e)->flags & EMITF_FROMFILE) != 0 ? 1 : 0;

    std::printf("level %s: %s\n", argv[3], loaded ? "read" : "not read");
    std::printf("version %d\n", environment->GetFileVersion());
    std::printf("instances %d:", instances);
    for (const auto& [kind, count] : kindsSeen) std::printf(" kind %d x%d", kind, count);
    std::printf("\nobjects %d\nzones %d\nportals %d\n", environment->GetLoadedObjectCount(), zones, portals);
    std::printf("waypoints %d\nregions %d\nswitches %d\n", managers.waypoints.GetCount(), managers.regions.GetCount(),
                managers.switches.GetCount());
    std::printf("panes %d\n", environment->GetGlassManager() ? environment->GetGlassManager()->GetPaneCount() : 0);
    std::printf("emitters %d\nshrubs %d\ntracers %d\n", activeEmitters, shrubs, managers.guns.GetCount());
    int objects = 0;
    std::map<int32_t, int> byType;
    // With no manager the line still appears, as "game objects 0:" with no types after it.
    if (g_pHLOManager != nullptr) {
        g_pHLOManager->ForEach(-1, [&](CHLO* hlo) {
            ++objects;
            ++byType[hlo->Type];
            return 0;
        }, 1);
    }
    std::printf("game objects %d:", objects);
    for (const auto& [type, count] : byType) std::printf(" %s x%d", HLOTypeName(type), count);
    std::printf("\n");
    std::printf("reports %zu\n", world.GetReports().size());
    for (const std::string& line : world.GetReports()) std::printf("  %s\n", line.c_str());
    return loaded ? 0 : 1;
}

// Parses the description in SRC and writes it as .env text at the given version. The arguments,
// the source and the camera section are checked before OUT is opened, because opening it for
// writing empties a file already there.
int EnvBuild(int argc, char** argv) {
    const char usage[] =
        "usage: owenv build SRC -o OUT.env --version N [--cameras SECTION]   (N from 0 to 99; SECTION: a\n"
        "       camera section owcam build wrote at version N, in place of the description's cameras)\n";
    // The order is fixed: seven arguments counting the program and command names, or nine when
    // --cameras and its file follow.
    if ((argc != 7 && !(argc == 9 && std::strcmp(argv[7], "--cameras") == 0)) || std::strcmp(argv[3], "-o") != 0 ||
        std::strcmp(argv[5], "--version") != 0) {
        std::fputs(usage, stderr);
        return 2;
    }
    char* end = nullptr;
    const long version = std::strtol(argv[6], &end, 10);
    // The whole argument must be a number: 0 and 99 pass, "7a", -1 and 100 do not. A number too
    // big for a long comes back from strtol as the largest long and fails the same test.
    if (end == argv[6] || *end != '\0' || version < 0 || version > 99) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "owenv: cannot read %s\n", argv[2]);
        return 1;
    }
    std::ostringstream source;
    source << in.rdbuf();
    envdesc::Description description;
    std::string error;
    if (!envdesc::Parse(source.str(), description, error)) {
        std::fprintf(stderr, "owenv: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    if (argc == 9) {
        std::ifstream section(argv[8], std::ios::binary);
        std::ostringstream text;
        text << section.rdbuf();
        // A file that did not open leaves SECTION in a failed state; copying from an empty one
        // marks TEXT rather than SECTION, so emptiness needs its own test.
        if (!section || text.str().empty()) {
            std::fprintf(stderr, "owenv: cannot read the camera section %s\n", argv[8]);
            return 1;
        }
        description.cameraSection = text.str();
    }
    const std::string text = envdesc::Write(description, static_cast<int>(version));
    std::ofstream out(argv[4], std::ios::binary);
    out << text;
    if (!out) {
        std::fprintf(stderr, "owenv: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}

// Prepares a world without loading the level, then runs Read over text held here, with
// HLOCollector::Factory passed in for the game objects. Holding the text lets Describe be told
// where reading stopped.
int EnvDump(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: owenv dump FILE.env   (the objects are looked for beside the file)\n", stderr);
        return 2;
    }
    // A bare "a.env" has no parent folder; made absolute it has one, which is passed to Prepare
    // along with the stem, "a".
    const std::filesystem::path path = std::filesystem::absolute(argv[2]);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "owenv: cannot read %s\n", argv[2]);
        return 1;
    }
    std::ostringstream source;
    source << in.rdbuf();
    const std::string text = source.str();
    CLevelWorld world;
    SetDebugMessageSink(&envcommands::KeepReport, nullptr);
    if (!world.Prepare(path.parent_path().string().c_str(), path.stem().string().c_str())) {
        SetDebugMessageSink(nullptr, nullptr);
        return 1;
    }
    CEnvironment& environment = world.GetEnvironment();
    environment.InitialiseGlassManager(400);
    // Every shrub is kept, so that the dump holds the file's.
    environment.PrepareGardens()->SetDensity(1.0f);
    envdump::HLOCollector collector(world.GetTextures(), 0);
    const char* cursor = text.c_str();
    // The version decides which list a marked game-object record came from.
    int32_t version = 0;
    // Skips the first word and reads the number after it, so a text opening with a word and then
    // 42 gives 42. With no number there, VERSION stays 0. The collector is given it before Read is
    // handed the factory.
    std::sscanf(text.c_str(), "%*s %d", &version);
    collector.SetVersion(version);
    environment.Read(&cursor, text.c_str() + text.size(), &envdump::HLOCollector::Factory, nullptr, nullptr, 0);
    SetDebugMessageSink(nullptr, nullptr);
    CScratchWorldManagers& m = world.GetManagers();
    m.regions.ArrayFromList(0);
    const envdump::Managers managers{&m.waypoints, &m.regions, &m.switches, &m.emitters, &m.guns};
    // Read is given the cursor's address, so the distance from the start is how far it got: 120 if
    // reading stopped 120 characters in.
    std::fputs(envdump::Describe(environment, managers, collector, text, static_cast<size_t>(cursor - text.c_str())).c_str(),
               stdout);
    // Reports go to stderr, which keeps the description on stdout free of them.
    for (const std::string& line : envcommands::s_reports) std::fprintf(stderr, "report: %s\n", line.c_str());
    return 0;
}

namespace envcommands {

// SRC -o OUT: the list in SRC parsed into records and written to OUT.
using ListParser = bool (*)(const std::string& text, std::vector<envrecords::Record>& out, std::string& error);
using ListWriter = std::string (*)(const std::vector<envrecords::Record>& records);

// The shared body of both build commands; PARSE and WRITE carry all that differs besides the usage
// text. Arguments are the program, two command words, SRC, -o and OUT, six in all.
int BuildFromList(int argc, char** argv, const char* usage, ListParser parse, ListWriter write) {
    if (argc != 6 || std::strcmp(argv[4], "-o") != 0) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::ifstream in(argv[3], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "owenv: cannot read %s\n", argv[3]);
        return 1;
    }
    std::ostringstream source;
    source << in.rdbuf();
    std::vector<envrecords::Record> records;
    std::string error;
    // Parsing comes before OUT is opened, so a faulty source leaves an existing file as it was.
    if (!parse(source.str(), records, error)) {
        std::fprintf(stderr, "owenv: %s: %s\n", argv[3], error.c_str());
        return 1;
    }
    std::ofstream out(argv[5], std::ios::binary);
    out << write(records);
    if (!out) {
        std::fprintf(stderr, "owenv: cannot write %s\n", argv[5]);
        return 1;
    }
    return 0;
}

}  // namespace envcommands

int SwitchesBuild(int argc, char** argv) {
    return envcommands::BuildFromList(argc, argv, "usage: owenv switches build SRC -o Switches.txt\n",
                                      &switchkindstext::Parse, &switchkindstext::Write);
}

int RfxBuild(int argc, char** argv) {
    return envcommands::BuildFromList(argc, argv, "usage: owenv rfx build SRC -o OUT.rfx\n", &rendereffectstext::Parse,
                                      &rendereffectstext::Write);
}

namespace envcommands {

// A null page gives the word NONE, so printed lines keep the same number of fields.
const char* PageName(const CTexturePage* page) { return page != nullptr ? page->name : "NONE"; }

}  // namespace envcommands

namespace envcommands {

// FILE.rfx: the file as the game reads it, in rfx build's form (its includes named, not read).
int RfxDumpFile(const char* file) {
    const std::filesystem::path path = std::filesystem::absolute(file);
    if (!std::filesystem::exists(path)) {
        std::fprintf(stderr, "owenv: cannot read %s\n", file);
        return 1;
    }
    CLevelWorld world;
    SetDebugMessageSink(&envcommands::KeepReport, nullptr);
    if (!world.Prepare(path.parent_path().string().c_str(), path.stem().string().c_str())) {
        SetDebugMessageSink(nullptr, nullptr);
        return 1;
    }
    rendereffectstext::ReadCollector collector;
    // The hook is given the address of COLLECTOR, a local, so it must be removed before the
    // function returns.
    SetRenderEffectsReadHook(&rendereffectstext::ReadCollector::Take, &collector);
    const int read = world.GetEnvironment().LoadRenderEffects(path.filename().string().c_str(), nullptr);
    SetRenderEffectsReadHook(nullptr, nullptr);
    SetDebugMessageSink(nullptr, nullptr);
    for (const envrecords::Record& r : collector.Records()) std::fputs(envrecords::RecordLine(r).c_str(), stdout);
    for (const std::string& line : envcommands::s_reports) std::fprintf(stderr, "report: %s\n", line.c_str());
    return read ? 0 : 1;
}

}  // namespace envcommands

// With one argument the file's own records are listed; with DIR and NAME the level is loaded, its
// effects are applied and the dump is taken from the instances and vertex buffers. The second form
// shows results, so an entry that changed nothing gives no line.
int RfxDump(int argc, char** argv) {
    if (argc == 4) return envcommands::RfxDumpFile(argv[3]);
    if (argc != 5) {
        std::fputs("usage: owenv rfx dump FILE.rfx | owenv rfx dump DIR NAME\n", stderr);
        return 2;
    }
    CLevelWorld world;
    SetDebugMessageSink(&envcommands::KeepReport, nullptr);
    if (!world.Prepare(argv[3], argv[4])) {
        SetDebugMessageSink(nullptr, nullptr);
        return 1;
    }
    CEnvironment& environment = world.GetEnvironment();
    environment.ReadAllocatorSizes(0);
    const int loaded = LoadEnvironment((std::string(argv[4]) + ".env").c_str());
    // Every treatment the files ask for, as on a device with all the capabilities.
    if (environment.GetDevice() != nullptr) environment.GetDevice()->SetEffectMask(EFFECT_DETAIL | EFFECT_REFLECTIONS | EFFECT_DOT3);
    // Has to follow both LoadEnvironment, which brings in the objects the effects are applied to,
    // and the effect mask, which is set to let the treatments through.
    environment.LoadLevelRenderEffects();
    SetDebugMessageSink(nullptr, nullptr);
    std::printf("# render effects applied in level %s%s\n", argv[4], loaded ? "" : " (no .env read)");
    for (const CEnvInstance* i = environment.GetFirstInstance(); i != nullptr; i = i->nextInstance) {
        // The cast below assumes an instance with both a callback and parameters carries a
        // GrassSway. An effect storing another type there has to be told apart before this point.
        if (i->renderCallback == nullptr || i->renderInfo.effectParameters == nullptr) continue;
        const auto* sway = static_cast<const GrassSway*>(i->renderInfo.effectParameters);
        std::printf("grass %s rate %g amplitude %g\n", i->GetName().c_str(), static_cast<double>(sway->rate),
                    static_cast<double>(sway->amplitude));
    }
    using envcommands::PageName;
    // Three nested lists: top-level objects by nextObject, the nodes of each by nextNode starting
    // with the object itself, and the vertex buffers of each mesh node.
    for (const CEnvObject* root = environment.GetFirstObject(); root != nullptr; root = root->nextObject) {
        for (const CEnvObject* node = root; node != nullptr; node = node->nextNode) {
            if (node->geometryKind != GEOM_MESH || node->mesh == nullptr) continue;
            for (const CVertexBuffer* b = node->mesh->First(); b != nullptr; b = b->next) {
                const std::string where = std::string(node->GetName().c_str()) + " " + PageName(b->texture);
                // The three tests are independent, so one buffer can print up to three lines, and
                // a buffer with no treatment prints none.
                if (b->bumpEnabled) std::printf("bump %s %s\n", where.c_str(), PageName(b->bumpTexture));
                if (b->reflectionTexture != nullptr)
                    std::printf("reflect %s %s factor %g\n", where.c_str(), PageName(b->reflectionTexture),
                                static_cast<double>(b->reflectionAmount));
                if (b->detailTexture != nullptr)
                    std::printf("detail %s %s mode %d blend %g u %g v %g\n", where.c_str(), PageName(b->detailTexture),
                                b->detailShaderMode, static_cast<double>(b->detailParameter),
                                static_cast<double>(b->detailUScale), static_cast<double>(b->detailVScale));
            }
        }
    }
    if (const CGlazier* glass = environment.GetGlassManager())
        if (glass->GetDefaultReflection() != nullptr) std::printf("glazier %s\n", PageName(glass->GetDefaultReflection()));
    for (const std::string& line : envcommands::s_reports) std::printf("# report: %s\n", line.c_str());
    return loaded ? 0 : 1;
}
