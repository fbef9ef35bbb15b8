// The play-level settings: 1.0 everywhere with the start values or when disabled, the current
// level's entries times the scale once the level start has filled the tables, and levels and
// indices kept to 0..3.
#include <gtest/gtest.h>

#include "objects/PlayLevelSettings.h"
#include "shell/LevelDifficulty.h"

namespace {

// The tables are left as the constructor made them, since setLevelDifficultyFactors isn't called
// here. The loop moves the current level because kCurrentLevel looks the entry up through it, so
// the four entries of both tables are read.
TEST(PlayLevelSettingsTest, StartValuesGiveOneAtEveryLevel) {
    CPlayLevelSettings settings;
    for (int level = 0; level < CPlayLevelSettings::kLevels; ++level) {
        settings.SetLevel(level);
        EXPECT_FLOAT_EQ(settings.GetModifierA(CPlayLevelSettings::kCurrentLevel), 1.0f) << level;
        EXPECT_FLOAT_EQ(settings.GetModifierB(CPlayLevelSettings::kCurrentLevel), 1.0f) << level;
    }
}

// Level 2 has the entries 2.0 and 1.5. A scale of 2 doubles them to 4.0 and 3.0, and clearing
// Enabled gives 1.0 although the scale is still 2, also for an explicit index.
TEST(PlayLevelSettingsTest, TheLevelStartsFactorsScaleByTheCurrentLevel) {
    CPlayLevelSettings settings;
    setLevelDifficultyFactors(settings);
    settings.SetLevel(2);
    EXPECT_FLOAT_EQ(settings.GetModifierA(CPlayLevelSettings::kCurrentLevel), 2.0f);
    EXPECT_FLOAT_EQ(settings.GetModifierB(CPlayLevelSettings::kCurrentLevel), 1.5f);
    settings.Scale = 2.0f;
    EXPECT_FLOAT_EQ(settings.GetModifierA(CPlayLevelSettings::kCurrentLevel), 4.0f);
    EXPECT_FLOAT_EQ(settings.GetModifierB(CPlayLevelSettings::kCurrentLevel), 3.0f);
    settings.Enabled = 0;
    EXPECT_FLOAT_EQ(settings.GetModifierA(CPlayLevelSettings::kCurrentLevel), 1.0f);
    EXPECT_FLOAT_EQ(settings.GetModifierB(0), 1.0f);
}

TEST(PlayLevelSettingsTest, LevelsAndIndicesOutOfRangeAreKeptToTheTables) {
    CPlayLevelSettings settings;
    setLevelDifficultyFactors(settings);
    struct Case {
        int32_t level;
        int32_t kept;
    };
    for (const Case c : {Case{-3, 0}, Case{0, 0}, Case{3, 3}, Case{4, 3}, Case{99, 3}}) {
        settings.SetLevel(c.level);
        EXPECT_EQ(settings.GetLevel(), c.kept) << c.level;
    }
    // Level 1 has the factor 1.0, unlike level 0 with 0.5 and level 3 with 4.0, so index 4
    // returning 1.0 shows that it means the current level and is not cut down to 3.
    settings.SetLevel(1);
    EXPECT_FLOAT_EQ(settings.GetModifierA(-1), 0.5f) << "below the tables: level 0";
    EXPECT_FLOAT_EQ(settings.GetModifierA(7), 4.0f) << "above: level 3";
    EXPECT_FLOAT_EQ(settings.GetModifierA(4), 1.0f) << "4: the current level";
    // The setter keeps its index in range as well: 9 writes entry 3.
    settings.SetModifierB(9, 7.0f);
    EXPECT_FLOAT_EQ(settings.TableB[3], 7.0f);
}

}  // namespace
