/*
 * Looks up per-level multipliers, with each read and write passing through TableIndex so that no
 * index can leave the tables.
 */
#include "objects/PlayLevelSettings.h"

CPlayLevelSettings* g_pPlayLevelSettings = nullptr;

namespace playlevelsettings {

int32_t Clamp(int32_t value) { return value < 0 ? 0 : (value >= CPlayLevelSettings::kLevels ? CPlayLevelSettings::kLevels - 1 : value); }

}  // namespace playlevelsettings

void CPlayLevelSettings::SetLevel(int32_t level) { Level = playlevelsettings::Clamp(level); }

int32_t CPlayLevelSettings::TableIndex(int32_t index) const
{
    // Clamped after the choice, because Level is public and can be written without SetLevel: -2
    // reads entry 0, and 7 reads entry 3.
    return playlevelsettings::Clamp(index == kCurrentLevel ? Level : index);
}

float CPlayLevelSettings::GetModifierA(int32_t index) const
{
    // Scale is applied on reading, so the setters store unscaled values.
    return Enabled != 0 ? TableA[TableIndex(index)] * Scale : 1.0f;
}

float CPlayLevelSettings::GetModifierB(int32_t index) const
{
    return Enabled != 0 ? TableB[TableIndex(index)] * Scale : 1.0f;
}

void CPlayLevelSettings::SetModifierA(int32_t index, float value) { TableA[TableIndex(index)] = value; }

void CPlayLevelSettings::SetModifierB(int32_t index, float value) { TableB[TableIndex(index)] = value; }
