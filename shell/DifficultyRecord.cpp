/*
 * Holds the pointer to the shared difficulty record and copies two fixed tables into a given one,
 * so that level 2 finds 2.0 and 1.5.
 */
#include "shell/DifficultyRecord.h"

DifficultyRecord* g_pDifficulty = nullptr;

void setLevelDifficultyFactors(DifficultyRecord& record) {
    static constexpr float kFirst[kDifficultyLevels] = {0.5f, 1.0f, 2.0f, 4.0f};
    static constexpr float kSecond[kDifficultyLevels] = {0.5f, 1.0f, 1.5f, 3.0f};
    for (int i = 0; i < kDifficultyLevels; ++i) {
        record.factors[0][i] = kFirst[i];
        record.factors[1][i] = kSecond[i];
    }
    record.scale = 1.0f;
    record.first = 1;
}
