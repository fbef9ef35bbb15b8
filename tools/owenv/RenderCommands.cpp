/*
 * Draws a level from a chosen eye point, then reports counters or saves the last picture as a PNG.
 * Both commands turn argv into one set of options, settle the graphics device, load the world,
 * prepare its zones, draw and finish. Devices and file names are settled before the load, because
 * loading changes the working folder. While drawing runs it calls back into the printers here,
 * which read global render counters; the order table and the picture are read after it has
 * finished. Bad arguments return 2 and failures return 1.
 */
#include "tools/owenv/RenderCommands.h"

#include "platform/gfx/GfxObject.h"
#include "platform/gfx/NullGfx.h"
#include "render/OrderTable.h"
#include "render/OrderTableEntry.h"
#include "render/TextureManager.h"
#include "tools/owenv/LevelWorld.h"
#include "tools/owenv/WorldShot.h"
#include "tools/owimg/PngFile.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/ParticleManager.h"
#include "world/Weather.h"
#include "world/WorldRenderStats.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace rendercommands {

const char kRenderUsage[] =
    "usage: owenv render DIR NAME --frames N [--eye x y z] [--angles p y r] [--time H] [--weather rain|snow I]\n"
    "                    [--seconds S] [--trace FILE]\n";
const char kShotUsage[] =
    "usage: owenv shot DIR NAME --eye x y z --angles p y r [--time H] [--weather rain|snow I] [--frames N]\n"
    "                  [--seconds S] (-o OUT.png | --null [--trace FILE])\n"
    "  --seconds S: the world (its emitters, particles and shrubs) runs S seconds, drawn, before the\n"
    "  N frames of the picture\n";

// The order-table entry kinds counted by shot --null (ORDER_ORIENTED_SPRITE is the last).
constexpr uint32_t kEntryKinds = ORDER_ORIENTED_SPRITE + 1;

// The view is passed on to the drawing code as it stands; the rest chooses where results go. The
// strings point into argv and are not copied, so they are valid as long as argv is.
struct Options {
    worldshot::View view;
    const char* output = nullptr;
    bool null = false;
    const char* trace = nullptr;
};

// Reads the count values after the option at argv[i] and moves i to the last of them, so the
// caller's loop increment lands on the next option. On false i is unchanged, but out may be partly
// written.
bool ParseFloats(int argc, char** argv, int& i, float* out, int count) {
    // The last value sits at i + count, which must be below argc. For --eye at index 4 the values
    // are 5, 6 and 7, so argc must be at least 8.
    if (i + count >= argc) return false;
    for (int k = 0; k < count; ++k) {
        char* end = nullptr;
        out[k] = std::strtof(argv[i + 1 + k], &end);
        if (end == argv[i + 1 + k] || *end != '\0') return false;
    }
    i += count;
    return true;
}

// The options both commands share; shot also takes the output.
bool Parse(int argc, char** argv, bool shot, Options& options) {
    // Options start after DIR and NAME and may come in any order; a repeated one overrides the
    // earlier value. An option that lacks its value falls through to the final branch and is
    // refused.
    for (int i = 4; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--frames") == 0 && i + 1 < argc) {
            options.view.frames = std::atoi(argv[++i]);
            // Text that is not a number becomes 0 in atoi and is refused by the lower bound.
            if (options.view.frames < 1 || options.view.frames > 100000) return false;
        } else if (std::strcmp(a, "--eye") == 0) {
            // The three values are written through the address of x, so y and z must follow it
            // directly in memory.
            if (!ParseFloats(argc, argv, i, &options.view.eye.x, 3)) return false;
        } else if (std::strcmp(a, "--angles") == 0) {
            if (!ParseFloats(argc, argv, i, &options.view.angles.x, 3)) return false;
        } else if (std::strcmp(a, "--seconds") == 0) {
            if (!ParseFloats(argc, argv, i, &options.view.seconds, 1)) return false;
            // Written as a negated range so that NaN, which strtof accepts and which fails every
            // comparison, is refused too.
            if (!(options.view.seconds >= 0.0f && options.view.seconds <= 600.0f)) return false;
        } else if (std::strcmp(a, "--time") == 0) {
            if (!ParseFloats(argc, argv, i, &options.view.hours, 1)) return false;
            // The day is half open: 0 is accepted and 24 is not.
            if (!(options.view.hours >= 0.0f && options.view.hours < 24.0f)) return false;
        } else if (std::strcmp(a, "--weather") == 0 && i + 1 < argc) {
            const char* kind = argv[++i];
            if (std::strcmp(kind, "rain") == 0) {
                options.view.weather = worldshot::Weather::Rain;
            } else if (std::strcmp(kind, "snow") == 0) {
                options.view.weather = worldshot::Weather::Snow;
            } else {
                return false;
            }
            // The kind has already been stepped over, so i stands on it and the intensity is the
            // next argument.
            if (!ParseFloats(argc, argv, i, &options.view.intensity, 1)) return false;
        } else if (shot && std::strcmp(a, "-o") == 0 && i + 1 < argc) {
            options.output = argv[++i];
        } else if (shot && std::strcmp(a, "--null") == 0) {
            options.null = true;
        } else if (std::strcmp(a, "--trace") == 0 && i + 1 < argc) {
            options.trace = argv[++i];
        } else {
            return false;
        }
    }
    // The two sides are equal when both or neither of -o and --null are given, so exactly one has
    // to be present.
    if (shot && (options.output != nullptr) == options.null) return false;
    // A trace records the null device's calls, so shot takes it only with --null. Render has no
    // such condition.
    return options.trace == nullptr || !shot || options.null;
}

// The null device's calls are written to the file --trace names (the tool keeps no record of
// them in memory otherwise); false when the file cannot be made. The file stays open to the end
// of the process, which closes it: the device may outlive the world (it writes to the last).
bool UseTraceFile(const Options& options, CLevelWorld& world) {
    // Without --trace the world keeps the device it already has.
    if (options.trace == nullptr) return true;
    std::FILE* file = std::fopen(options.trace, "w");
    if (file == nullptr) {
        std::fprintf(stderr, "owenv: cannot write %s\n", options.trace);
        return false;
    }
    plat::NullGfxConfig config;
    config.adapters.push_back(plat::DefaultNullAdapter());
    // Must run before the world is loaded, so that the load itself uses this device and its calls
    // reach the trace.
    world.UseGraphics(new plat::NullGfxObject(config, file));
    return true;
}

void PrintStats(int frame, void* /*user*/) {
    const WorldRenderStats& s = g_WorldRenderStats;
    // The particle and weather managers may be absent, in which case their counts print as 0.
    const uint32_t particles = g_pParticleManager != nullptr ? g_pParticleManager->GetLiveCount() : 0;
    const uint32_t drops = g_pWeather != nullptr ? g_pWeather->GetLiveDrops() : 0;
    std::printf("frame %d: instances %u late %u zones %u portals %u refused %u glow-rays %u glows %u shrubs %u glass %u "
                "particles %u drops %u\n",
                frame, s.instancesDrawn, s.instancesLate, s.zonesDrawn, s.portalsPassed, s.portalsRefused, s.glowRays,
                s.glowsQueued, s.shrubsQueued, s.glassQueued, particles, drops);
}

// The pass's counters of the last frame drawn (user: the number of frames).
void PrintLastStats(int frame, void* user) {
    // Frames count from 0, so of 3 frames only number 2 prints. The user pointer must refer to an
    // int that lives until drawing ends.
    if (frame + 1 == *static_cast<const int*>(user)) PrintStats(frame, nullptr);
}

// What the null device was given in the last frame, after its counters: the order table's entries
// by kind (the table keeps them until the next frame begins).
void PrintNullFrame(CEnvironment& environment) {
    const COrderTable* table = environment.GetOrderTable();
    if (table == nullptr) return;
    uint32_t counts[kEntryKinds] = {};
    for (uint32_t b = 0; b <= table->GetBucketCount(); ++b) {
        for (const OrderEntry* e = table->GetBucketHead(b); e != nullptr; e = e->next) {
            // Kinds beyond the table are skipped rather than written past the end of counts.
            if (e->kind < kEntryKinds) ++counts[e->kind];
        }
    }
    std::printf("order table:");
    for (uint32_t k = 0; k < kEntryKinds; ++k) {
        if (counts[k] != 0) std::printf(" kind %u: %u", k, counts[k]);
    }
    std::printf("\n");
}

// ARGB rows to the RGBA bytes of the PNG writer, opaque.
std::vector<uint8_t> ToRgba(const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> rgba;
    rgba.reserve(argb.size() * 4);
    for (uint32_t p : argb) {
        rgba.push_back(static_cast<uint8_t>(p >> 16));
        rgba.push_back(static_cast<uint8_t>(p >> 8));
        rgba.push_back(static_cast<uint8_t>(p));
        rgba.push_back(0xFF);
    }
    return rgba;
}

}  // namespace rendercommands

int RenderCommand(int argc, char** argv) {
    rendercommands::Options options;
    if (argc < 4 || !rendercommands::Parse(argc, argv, false, options)) {
        std::fputs(rendercommands::kRenderUsage, stderr);
        return 2;
    }
    auto world = std::make_unique<CLevelWorld>();
    // Opened before the load, so a relative trace name is resolved from the folder the command was
    // started in.
    if (!rendercommands::UseTraceFile(options, *world)) return 1;
    if (!world->Load(argv[2], argv[3])) return 1;
    CEnvironment& environment = world->GetEnvironment();
    // Missing octrees are only a warning here, and the frames are still drawn. The ray and sweep
    // commands give up in the same case.
    if (!worldshot::PrepareZones(environment))
        std::fprintf(stderr, "owenv: no octrees for %s: zones draw their movers only\n", argv[3]);
    const CEnvInstance* zone = worldshot::ZoneAt(environment, options.view.eye);
    std::printf("view zone %s\n", zone != nullptr ? zone->GetName().c_str() : "(none)");
    worldshot::Draw(*world, options.view, &rendercommands::PrintStats, nullptr);
    worldshot::Finish();
    return 0;
}

int ShotCommand(int argc, char** argv) {
    rendercommands::Options options;
    if (argc < 4 || !rendercommands::Parse(argc, argv, true, options)) {
        std::fputs(rendercommands::kShotUsage, stderr);
        return 2;
    }
    // Loading enters the data folder: the output is named from where the command was given.
    std::string output;
    // Stays empty with --null, where no picture is written.
    if (options.output != nullptr) output = std::filesystem::absolute(options.output).string();
    auto world = std::make_unique<CLevelWorld>();
    // A real device is made only for a picture. With --null the world keeps its own device unless
    // --trace replaces it on the next line.
    if (!options.null) world->UseGraphics(plat::CreateGfxObject());
    if (!rendercommands::UseTraceFile(options, *world)) return 1;
    if (!world->Load(argv[2], argv[3])) return 1;
    CEnvironment& environment = world->GetEnvironment();
    if (world->GetTextures() != nullptr) world->GetTextures()->LoadTextures(nullptr);
    if (!worldshot::PrepareZones(environment))
        std::fprintf(stderr, "owenv: no octrees for %s: zones draw their movers only\n", argv[3]);
    // Draw receives the address of this count for PrintLastStats, so it must stay in scope and
    // unchanged until Draw returns.
    int frames = worldshot::FrameCount(options.view);
    worldshot::Draw(*world, options.view, options.null ? &rendercommands::PrintLastStats : nullptr, &frames);
    worldshot::Finish();
    // The null path ends here, before the picture is read back. The last frame's counters were
    // printed during Draw, so the order-table line follows them.
    if (options.null) {
        rendercommands::PrintNullFrame(environment);
        return 0;
    }
    std::vector<uint32_t> picture;
    uint32_t width = 0, height = 0;
    // Drawing can succeed on a device that has no picture to read back; the command then fails
    // without creating the output file.
    if (!worldshot::ReadPicture(*world, picture, width, height)) {
        std::fprintf(stderr, "owenv: the device keeps no picture (no display or OpenGL driver?): %s not written\n",
                     output.c_str());
        return 1;
    }
    if (!WritePngFile(output, rendercommands::ToRgba(picture), width, height)) {
        std::fprintf(stderr, "owenv: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s: %u x %u\n", output.c_str(), width, height);
    return 0;
}
