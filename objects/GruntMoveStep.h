// The program-wide values of the soldiers' movement step.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Vector.h"

// The prone body's second sphere.
constexpr float kProneRadius = 35.0f;
// Metres walked: by the soldier under local control, by other soldiers of its side, by the rest.
extern float g_soldierDistances[3];
// Set when the soldier under local control moved, with where its step began.
extern int32_t g_playerMoved;
extern FVEC3 g_playerMoveStart;

// The landings' dust bursts started (their point and length); tests read it.
struct DustBurstLog {
    struct Burst {
        FVEC3 at;
        uint32_t durationMs;
    };
    std::vector<Burst> bursts;
    void Add(const FVEC3& at, uint32_t durationMs) {
        if (bursts.size() < 64) bursts.push_back({at, durationMs});
    }
};
extern DustBurstLog g_dustBursts;

// The footsteps heard and the dust and footprints left (tests and the object tool read it).
struct FootstepLog {
    struct Step {
        int32_t soldier;
        int32_t event;
        float range;
        float noise;
        uint32_t noiseMs;
    };
    std::vector<Step> steps;
    int32_t dust = 0;
    int32_t footprints = 0;
    int32_t printsPressed = 0;  // footprints pressed onto the ground as decals
    void Add(const Step& step) {
        if (steps.size() < 256) steps.push_back(step);
    }
    void Clear() { *this = FootstepLog{}; }
};
extern FootstepLog g_footsteps;

// The idle fidget's action for a weapon stance (1: the rifle's table, else the pistol's) and a
// draw 0..15.
int32_t FidgetAction(int32_t stance, int32_t draw);
