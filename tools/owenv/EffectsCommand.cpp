/*
 * Steps a loaded level's effects headless, adds launches read from a script and prints live counts
 * once a second. ParseScript fills the launch list first; EffectsCommand then loads the world,
 * builds the effects and hands worldshot::Draw two callbacks. FireDue sends off the launches that
 * are due, PrintSecond prints the counts, and ReportEnd, the hit hook put in each launch, prints
 * where a projectile ended. All three work through g_run, which is set only around the drawing.
 */
#include "tools/owenv/EffectsCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Core/MemTrack.h"
#include "tools/owenv/LevelWorld.h"
#include "tools/owenv/WorldShot.h"
#include "world/AATracerManager.h"
#include "world/EmitterManager.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "world/HitInfo.h"
#include "world/ParticleManager.h"
#include "world/ProjectileManager.h"
#include "world/TrailManager.h"

namespace effectscommand {

const char kUsage[] =
    "usage: owenv effects DIR NAME [--seconds S] [--seed N] [--fire SCRIPT] [--eye x y z] [--angles p y r]\n"
    "  runs level NAME's effects headless in 40 ms frames, as the game does while the camera looks\n"
    "  from the eye (its emitters, its anti-aircraft guns and the script's launches), and prints per\n"
    "  second the live particles, trails and projectiles, and where each scripted launch ended.\n"
    "  A script line is: at SECONDS kind K from x y z to x y z speed V [angles H E] [flags F] [high]\n";

constexpr uint32_t kFrameMs = worldshot::kFrameMs;
// Whole frames in a second: 1000 / 40 = 25 with the 40 ms frames the usage text gives.
constexpr uint32_t kFramesPerSecond = 1000 / kFrameMs;

// One scripted launch. FIRED marks it as handled even when no projectile came of it, while
// PROJECTILE is set only between a successful Fire and ReportEnd, which finds the launch by that
// pointer.
struct Launch {
    uint32_t atMs = 0;
    _PROJECTILEINFO info;
    bool fired = false;
    CProjectile* projectile = nullptr;  // while it flies
};

struct Run {
    worldshot::ShotEffects* effects = nullptr;
    std::vector<Launch> launches;
};

// The hit hook receives no user pointer, so the run is reached through this global. The run itself
// lives on EffectsCommand's stack, and the pointer has to be cleared before it goes.
Run* g_run = nullptr;

// Scripted launches report where they ended.
int32_t ReportEnd(CProjectile* projectile, _HITINFO* hit)
{
    if (g_run == nullptr) return 0;
    size_t index = 0;
    while (index < g_run->launches.size() && g_run->launches[index].projectile != projectile) ++index;
    if (index == g_run->launches.size()) return 0;
    // Cleared so that a later launch given the same address is not mistaken for this one, as the
    // search above stops at the first match.
    g_run->launches[index].projectile = nullptr;
    const uint32_t flown = g_run->effects->GetClock().GetMilliseconds() - projectile->launchTime;
    CGlazier* glass = g_pEnvironment != nullptr ? g_pEnvironment->GetGlassManager() : nullptr;
    if (hit != nullptr && (hit->flags & HITF_GLASSPANE) != 0 && glass != nullptr) {
        // What a round's owner does with a pane it hits: the round ends on the pane, which breaks
        // from the side it came.
        projectile->position = hit->glassPoint;
        const int side = (hit->flags & HITF_GLASSFRONT) != 0 ? 1 : -1;
        const int shards = glass->ShatterPane(hit->glassPane, side, &hit->glassPoint);
        std::printf("  launch %zu ended on pane %d at (%.1f %.1f %.1f) after %u ms: %d shards\n", index, hit->glassPane,
                    static_cast<double>(projectile->position.x), static_cast<double>(projectile->position.y),
                    static_cast<double>(projectile->position.z), flown, shards);
        return 0;
    }
    std::printf("  launch %zu ended at (%.1f %.1f %.1f) after %u ms%s\n", index, static_cast<double>(projectile->position.x), static_cast<double>(projectile->position.y),
                static_cast<double>(projectile->position.z), flown, hit != nullptr ? " on a hit" : "");
    return 0;
}

// Words may come in any order, and a repeated one overrides the earlier. Only "at" is required;
// the rest keep what Clear left. The first bad line stops the reading with false, though launches
// from the lines above it are already in OUT.
bool ParseScript(const std::string& path, std::vector<Launch>& out)
{
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        Launch launch;
        launch.info.Clear();
        launch.info.hitHook = &ReportEnd;
        // Stays negative unless an "at" is read, which is how a line without a time is caught
        // below.
        float seconds = -1.0f;
        bool ok = true;
        while (ok && words >> word) {
            if (word == "at") {
                ok = static_cast<bool>(words >> seconds) && seconds >= 0.0f && seconds < 3600.0f;
            } else if (word == "kind") {
                ok = static_cast<bool>(words >> launch.info.kind);
            } else if (word == "from") {
                ok = static_cast<bool>(words >> launch.info.start.x >> launch.info.start.y >> launch.info.start.z);
            } else if (word == "to") {
                ok = static_cast<bool>(words >> launch.info.target.x >> launch.info.target.y >> launch.info.target.z);
            } else if (word == "speed") {
                ok = static_cast<bool>(words >> launch.info.speed);
            } else if (word == "angles") {
                ok = static_cast<bool>(words >> launch.info.heading >> launch.info.elevation);
            } else if (word == "flags") {
                std::string flags;
                ok = static_cast<bool>(words >> flags);
                if (ok) launch.info.flags = static_cast<uint32_t>(std::strtoul(flags.c_str(), nullptr, 0));
            } else if (word == "high") {
                launch.info.highArc = 1;
            } else {
                ok = false;
            }
        }
        if (!ok || seconds < 0.0f) {
            std::fprintf(stderr, "owenv: %s line %d is not a launch\n", path.c_str(), number);
            return false;
        }
        launch.atMs = static_cast<uint32_t>(seconds * 1000.0f);
        out.push_back(launch);
    }
    return true;
}

bool Floats(int argc, char** argv, int& i, float* out, int count)
{
    if (i + count >= argc) return false;
    for (int k = 0; k < count; ++k) {
        char* end = nullptr;
        out[k] = std::strtof(argv[i + 1 + k], &end);
        if (end == argv[i + 1 + k] || *end != '\0') return false;
    }
    i += count;
    return true;
}

// At the start of each frame's step, after the clock: the launches that are due.
void FireDue(worldshot::ShotEffects& effects, void* /*user*/)
{
    const uint32_t now = effects.NowMs();
    for (size_t i = 0; i < g_run->launches.size(); ++i) {
        Launch& launch = g_run->launches[i];
        // A launch goes out at the first frame whose time has reached it: one set for 50 ms waits
        // through a frame at 40 and leaves at 80. FIRED is set before the result is known, so a
        // refused launch is not tried again.
        if (launch.fired || launch.atMs > now) continue;
        launch.fired = true;
        launch.projectile = effects.GetProjectiles().Fire(launch.info);
        if (launch.projectile == nullptr) std::printf("  launch %zu refused\n", i);
    }
}

// After each frame's step: the counts, once a second.
void PrintSecond(int /*frame*/, void* /*user*/)
{
    worldshot::ShotEffects& effects = *g_run->effects;
    // Frame 25 prints as second 1, frame 50 as second 2; the frames between print nothing.
    if (effects.Frame() % kFramesPerSecond != 0) return;
    std::printf("second %u: particles %u trails %u projectiles %u\n", effects.Frame() / kFramesPerSecond,
                effects.GetParticles().GetLiveCount(), effects.GetTrails().CountInUse(),
                effects.GetProjectiles().GetActiveCount());
}

}  // namespace effectscommand

int EffectsCommand(int argc, char** argv)
{
    using namespace effectscommand;
    if (argc < 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    float seconds = 5.0f;
    uint32_t seed = 1;
    const char* script = nullptr;
    worldshot::View view;
    view.eye = FVEC3{0.0f, 300.0f, 200.0f};
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && Floats(argc, argv, i, &seconds, 1) && seconds > 0.0f &&
            seconds <= 600.0f) {
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (std::strcmp(argv[i], "--fire") == 0 && i + 1 < argc) {
            script = argv[++i];
        } else if (std::strcmp(argv[i], "--eye") == 0 && Floats(argc, argv, i, &view.eye.x, 3)) {
        } else if (std::strcmp(argv[i], "--angles") == 0 && Floats(argc, argv, i, &view.angles.x, 3)) {
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    Run run;
    // Read before the level is loaded, which moves into its folder.
    if (script != nullptr && !ParseScript(script, run.launches)) {
        std::fprintf(stderr, "owenv: cannot read the launches in %s\n", script);
        return 1;
    }
    MEM_OWNER("owenv", "EffectsCommand");
    auto world = std::make_unique<CLevelWorld>();
    if (!world->Load(argv[2], argv[3])) return 1;
    CEnvironment& environment = world->GetEnvironment();
    if (!worldshot::PrepareZones(environment))
        std::fprintf(stderr, "owenv: no octrees for %s: zones draw their movers only\n", argv[3]);

    worldshot::ShotEffects effects(*world, seed);
    if (!effects.Ready()) {
        std::fprintf(stderr, "owenv: no room for the effect rings\n");
        return 1;
    }
    // A launch's casts start in the zone it is fired from, as a launcher's owner instance gives it.
    for (Launch& launch : run.launches) launch.info.owner = worldshot::ZoneAt(environment, launch.info.start);
    std::printf("emitters %d guns %d launches %zu\n", g_pEmitterManager != nullptr ? g_pEmitterManager->GetCount() : 0,
                g_pAATracerManager != nullptr ? g_pAATracerManager->GetCount() : 0, run.launches.size());

    run.effects = &effects;
    effects.fire = &FireDue;
    g_run = &run;
    // The default 5 seconds at 25 frames each make 125 frames.
    view.frames = static_cast<int>(seconds * static_cast<float>(kFramesPerSecond));
    worldshot::Draw(*world, view, &PrintSecond, nullptr, &effects);
    worldshot::Finish();
    // EFFECTS is destroyed before RUN, and a hook called from then on finds null here and returns
    // without printing.
    g_run = nullptr;
    return 0;
}
