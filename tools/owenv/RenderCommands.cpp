#include "tools/owenv/RenderCommands.h"

#include "Core/Clock.h"
#include "render/RenderCamera.h"
#include "tools/owenv/LevelWorld.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/WorldRenderPass.h"
#include "world/WorldRenderStats.h"
#include "world/Zone.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace rendercommands {

const char kUsage[] =
    "usage: owenv render DIR NAME --frames N [--eye x y z] [--angles p y r]\n";

// Milliseconds of real time a headless frame takes.
constexpr uint32_t kFrameMs = 40;

struct Options {
    int frames = 1;
    FVEC3 eye{0.0f, 200.0f, 0.0f};
    FVEC3 angles{};
};

bool ParseFloats(int argc, char** argv, int& i, float* out, int count) {
    if (i + count >= argc) return false;
    for (int k = 0; k < count; ++k) {
        char* end = nullptr;
        out[k] = std::strtof(argv[i + 1 + k], &end);
        if (end == argv[i + 1 + k] || *end != '\0') return false;
    }
    i += count;
    return true;
}

bool Parse(int argc, char** argv, Options& options) {
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            options.frames = std::atoi(argv[++i]);
            if (options.frames < 1 || options.frames > 100000) return false;
        } else if (std::strcmp(argv[i], "--eye") == 0) {
            if (!ParseFloats(argc, argv, i, &options.eye.x, 3)) return false;
        } else if (std::strcmp(argv[i], "--angles") == 0) {
            if (!ParseFloats(argc, argv, i, &options.angles.x, 3)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool Holds(const CZone& zone, const FVEC3& p) {
    return p.x >= zone.boxMinimum.x && p.x <= zone.boxMaximum.x && p.y >= zone.boxMinimum.y &&
           p.y <= zone.boxMaximum.y && p.z >= zone.boxMinimum.z && p.z <= zone.boxMaximum.z;
}

// The smallest zone whose box holds the eye, else the world's root.
CEnvInstance* ZoneAt(CEnvironment& environment, const FVEC3& eye) {
    CEnvInstance* best = nullptr;
    float bestVolume = 0.0f;
    for (int i = 0; i < environment.GetZoneCount(); ++i) {
        CEnvInstance* root = environment.GetZone(i);
        if (root == nullptr || root->zone == nullptr || !Holds(*root->zone, eye)) continue;
        const FVEC3 size = Vec3Sub(root->zone->boxMaximum, root->zone->boxMinimum);
        const float volume = size.x * size.y * size.z;
        if (best == nullptr || volume < bestVolume) {
            best = root;
            bestVolume = volume;
        }
    }
    return best != nullptr ? best : environment.GetRootInstance();
}

}  // namespace rendercommands

int RenderCommand(int argc, char** argv) {
    rendercommands::Options options;
    if (argc < 4 || !rendercommands::Parse(argc, argv, options)) {
        std::fputs(rendercommands::kUsage, stderr);
        return 2;
    }
    auto world = std::make_unique<CLevelWorld>();
    if (!world->Load(argv[2], argv[3])) return 1;
    CEnvironment& environment = world->GetEnvironment();
    if (!environment.LoadOcTrees()) std::fprintf(stderr, "owenv: no octrees for %s: zones draw their movers only\n", argv[3]);
    environment.BuildZoneList();
    environment.ComputeWorldBox();
    environment.SetZoneMode(1);
    CEnvironment::SetVerticalZoneMode(1);
    CEnvInstance* zone = rendercommands::ZoneAt(environment, options.eye);
    environment.SetViewInstance(zone);

    CRenderCamera& camera = world->GetCamera();
    camera.SetProjection(60.0f, 8.0f, 10000.0f);
    camera.SetFarDistance(10000.0f);
    std::printf("view zone %s\n", zone != nullptr ? zone->GetName().c_str() : "(none)");
    for (int frame = 0; frame < options.frames; ++frame) {
        world->GetRealClock().AdvanceMs(rendercommands::kFrameMs);
        camera.SetView(options.eye, options.angles);
        RenderWorldViewport(environment, 0, camera);
        const WorldRenderStats& s = g_WorldRenderStats;
        std::printf("frame %d: instances %u late %u zones %u portals %u refused %u glow-rays %u glows %u shrubs %u glass %u\n",
                    frame, s.instancesDrawn, s.instancesLate, s.zonesDrawn, s.portalsPassed, s.portalsRefused,
                    s.glowRays, s.glowsQueued, s.shrubsQueued, s.glassQueued);
    }
    return 0;
}
