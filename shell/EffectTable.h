// The game-wide table of timed impact lines: each runs from one waypoint to another over a
// duration, and the objects' per-frame update spreads its impacts (dust and the surface's sound)
// along it. Level scripts fill it; it is emptied at start-up and at every level start so that no
// line of one level survives into the next.
#pragma once

#include <cstdint>

struct EffectLine {
    uint32_t startTime = 0;      // game ms when the line began
    int32_t fromWaypoint = -1;   // -1 marks a free slot
    int32_t toWaypoint = -1;
    uint32_t duration = 0;       // ms
    uint32_t impactCount = 0;
    uint32_t impactsDone = 0;
    uint16_t surface = 0;        // surface under the first waypoint when added, 0 none
};

struct EffectTable {
    static constexpr int kLines = 16;
    EffectLine lines[kLines];
    int32_t current = -1;        // the slot of the line added last, -1 none
};

// Every slot free and no current line.
void ResetEffectTable(EffectTable* table);

extern EffectTable* g_pEffectTable;
