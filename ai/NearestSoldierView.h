// The nearest-soldier split view: while the level has it switched on and a living soldier of side
// 1 is within 4000 units of the local player's unit, the screen is split into a top and a bottom
// half and the second viewport's camera shows that soldier (choice 0) or the player's unit looking
// at it (choice 1). The shell's viewport layout holds the layout, the request and the shown flag;
// the choice words live here.
#pragma once

#include <cstdint>

struct ViewportLayout;

struct NearestSoldierView {
    int32_t choice = 0;           // the choice last applied to the second camera
    int32_t requestedChoice = 0;  // what the level asks for (0 or 1)
};
extern NearestSoldierView g_nearestSoldierView;

constexpr float kNearestSoldierRange = 4000.0f;

// The per-frame step over the layout (runs while the view is enabled).
void updateNearestSoldierView(ViewportLayout& layout);
