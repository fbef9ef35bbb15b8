/*
 * Overwrites both factor tables, the scale and the switch without reading the settings' earlier
 * values.
 */
#include "shell/LevelDifficulty.h"

#include "objects/PlayLevelSettings.h"

void setLevelDifficultyFactors(CPlayLevelSettings& settings) {
    // Raising kLevels would zero-fill the added factors; lowering it stops compilation.
    static constexpr float kFirst[CPlayLevelSettings::kLevels] = {0.5f, 1.0f, 2.0f, 4.0f};
    static constexpr float kSecond[CPlayLevelSettings::kLevels] = {0.5f, 1.0f, 1.5f, 3.0f};
    for (int i = 0; i < CPlayLevelSettings::kLevels; ++i) {
        settings.TableA[i] = kFirst[i];
        settings.TableB[i] = kSecond[i];
    }
    settings.Scale = 1.0f;
    settings.Enabled = 1;
}
