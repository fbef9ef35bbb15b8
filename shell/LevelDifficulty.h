// The level start's part of the play-level settings: the factor tables every level starts with.
#pragma once

class CPlayLevelSettings;

// Switches the settings on with the factors {0.5, 1, 2, 4} and {0.5, 1, 1.5, 3} by play level and
// scale 1; the level is left as chosen.
void setLevelDifficultyFactors(CPlayLevelSettings& settings);
