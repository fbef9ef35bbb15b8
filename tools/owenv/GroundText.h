// Ground answers described as text: owenv probe and owenv hmp dump print these, and the tests
// read them on worlds of their own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/TimeSource.h"
#include "tools/owenv/HmpWriter.h"
#include "world/Environment.h"
#include "world/HeightMap.h"
#include "world/MovementProbe.h"

namespace groundtext {

// The probe a unit-sized walker uses: one sphere of radius 30 floating 1 unit above its feet,
// gravity 9.81, the collision mask units pass for walking.
constexpr float kProbeRadius = 30.0f;
constexpr float kProbeLift = 31.0f;
constexpr uint32_t kWalkMask = 0x71;

struct ProbeLanding {
    float height = 0.0f;
    static void Record(void* self, float fallHeight) { static_cast<ProbeLanding*>(self)->height = fallHeight; }
};

// Walks a probe from the start in the zone at (dx, dz) units a second for the steps, each a
// frame of frameMs on a game clock of its own: one line a step with the position, the on-ground
// flag and the result, and the fall height on a landing.
inline std::string ProbeWalk(CEnvInstance* zone, const FVEC3& start, float dx, float dz, int steps,
                             uint32_t frameMs = 20) {
    CHandTimeSource source;
    CClock clock(&source);
    CClock* saved = g_pGameClock;
    g_pGameClock = &clock;
    clock.AdvanceMs(frameMs);
    CMovementProbe probe;
    probe.SetSphere(0, FVEC3{0, kProbeLift, 0}, kProbeRadius);
    probe.SetGravity(9.81f);
    probe.SetQueryFlags(0);
    probe.position = start;
    probe.zone = zone;
    probe.facing = Vec3Normalize(FVEC3{dx, 0, dz});
    probe.speed = Vec3Length(FVEC3{dx, 0, dz});
    std::string text;
    char line[200];
    for (int i = 0; i < steps; ++i) {
        clock.AdvanceMs(frameMs);
        ProbeLanding landing;
        const int result = probe.Move(nullptr, ProbeLanding::Record, &landing, kWalkMask, nullptr);
        std::snprintf(line, sizeof line, "step %d pos %.2f %.2f %.2f on-ground %d result %d", i + 1, probe.position.x,
                      probe.position.y, probe.position.z, probe.IsOnGround(), result);
        text += line;
        if (result == PROBE_LANDED) {
            std::snprintf(line, sizeof line, " landed fall %.2f", landing.height);
            text += line;
        } else if (probe.onGround == 0) {
            text += " falling";
        }
        text += '\n';
    }
    g_pGameClock = saved;
    return text;
}

// A ".hmp" file's header, its grid as text ("#" blocked, one row per z) as the game reads it over
// the box, and with at the height and cell point there. A refused file says so.
inline std::string HmpDump(const uint8_t* data, size_t size, const FVEC3& boxMinimum, const FVEC3& boxMaximum,
                           const float* atXZ) {
    std::string text;
    char line[200];
    ByteReader header(data, size);
    const unsigned version = header.U16();
    const int32_t nx = header.I32();
    const int32_t nz = header.I32();
    std::snprintf(line, sizeof line, "version %u cells %d x %d, %zu bytes, box %.1f %.1f .. %.1f %.1f\n", version, nx,
                  nz, size, boxMinimum.x, boxMinimum.z, boxMaximum.x, boxMaximum.z);
    text += line;
    CHeightMap map;
    if (map.Read(data, size, boxMinimum, boxMaximum, "the file") == 0) return text + "refused\n";
    hmpwriter::Grid grid;
    grid.cellsX = map.cellsX;
    grid.cellsZ = map.cellsZ;
    grid.heights.assign(map.heights, map.heights + static_cast<size_t>(map.cellsX) * static_cast<size_t>(map.cellsZ));
    text += hmpwriter::ToText(grid);
    if (atXZ != nullptr) {
        const FVEC3 point{atXZ[0], 0.0f, atXZ[1]};
        FVEC3 cell;
        map.GetCellPoint(cell, point);
        std::snprintf(line, sizeof line, "height at %.1f %.1f: %.1f (cell corner %.1f %.1f)\n", point.x, point.z,
                      map.GetHeight(point), cell.x, cell.z);
        text += line;
    }
    return text;
}

}  // namespace groundtext
