// What the world pass of the current viewport did, for the tools, the tests and the benchmark:
// cleared when a viewport's pass begins.
#pragma once

#include <cstdint>

struct WorldRenderStats {
    uint32_t instancesDrawn = 0;
    uint32_t instancesLate = 0;
    uint32_t instancesWithheld = 0;  // gone through unseen: screened from the follow camera
    uint32_t zonesDrawn = 0;
    uint32_t portalsPassed = 0;
    uint32_t portalsRefused = 0;
    uint32_t glowRays = 0;
    uint32_t glowsQueued = 0;
    uint32_t shrubsQueued = 0;
    uint32_t glassQueued = 0;
    uint32_t trailsQueued = 0;
    uint32_t particlesQueued = 0;
    uint32_t particleModelsDrawn = 0;
};

extern WorldRenderStats g_WorldRenderStats;
