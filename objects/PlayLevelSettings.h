// The play-level settings: the current play level (0 to 3) and two tables of per-level multipliers
// with a global multiplier, one game-wide record. The perception and the detection monitor scale
// their values by the first table's entry for the current level, the civilian reactions by the
// second's. The game system makes it at start-up, each level start fills the tables, the level
// scripts set the level and a loaded save restores it.
#pragma once

#include <cstdint>

class CPlayLevelSettings {
public:
    static constexpr int kLevels = 4;
    // The index that stands for the current level.
    static constexpr int kCurrentLevel = 4;

    int32_t GetLevel() const { return Level; }
    // Kept to 0..3: scripts set it.
    void SetLevel(int32_t level);
    // 1.0 when not enabled, else the table's entry for the index (4: the current level, any
    // other index kept to 0..3) times the scale.
    float GetModifierA(int32_t index) const;
    float GetModifierB(int32_t index) const;
    void SetModifierA(int32_t index, float value);
    void SetModifierB(int32_t index, float value);

    int32_t Enabled = 1;
    int32_t Level = 1;
    float TableA[kLevels] = {1.0f, 1.0f, 1.0f, 1.0f};
    float TableB[kLevels] = {1.0f, 1.0f, 1.0f, 1.0f};
    float Scale = 1.0f;

private:
    int32_t TableIndex(int32_t index) const;
};

// Null outside the game's lifetime.
extern CPlayLevelSettings* g_pPlayLevelSettings;
