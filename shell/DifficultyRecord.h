// The difficulty record: the current difficulty level (0 to 3, kept in the save header) and the
// two per-difficulty factor tables with a further scale, which the level start fills and the
// game's rules read. Made with the game object at start-up, freed at shut-down.
#pragma once

#include <cstdint>

constexpr int kDifficultyLevels = 4;
struct DifficultyRecord {
    int32_t first = 1;
    int32_t level = 1;
    float factors[2][kDifficultyLevels] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    float scale = 1.0f;
};
extern DifficultyRecord* g_pDifficulty;

// The factors every level starts with: {0.5, 1, 2, 4} and {0.5, 1, 1.5, 3} by difficulty, scale
// 1, first word 1. The level is left as chosen.
void setLevelDifficultyFactors(DifficultyRecord& record);
