// The level's rows for the mission's objectives: adding one, giving it notes and showing it.
#pragma once

#include <cstdint>

// Row 138: a new objective (shown flag clear; current when there is none) with its text id and
// its two regions by index (-1: none); its key, or 0xFF when the mission holds no more.
int MissionAddObjective(uint32_t textId, int32_t region, int32_t secondRegion, int32_t overlay, int32_t value,
                        float secondValue);
// Row 139: the note goes into the objective's first free note slot of four.
void MissionAddObjectiveNote(int32_t key, uint32_t textId);
// Row 140: shows the objective (with notify 1 the HUD says a new objective was given) and selects
// the current objective again.
void MissionShowObjective(int32_t key, int32_t notify);
