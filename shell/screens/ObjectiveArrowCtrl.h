// A HUD arrow that points from local player 0's unit towards the mission's current objective,
// relative to the unit's heading. Without an objective that has a place it draws nothing.
#pragma once

#include <cstdint>

#include "shell/gui/GUIPictureCtrl.h"

class CObjectiveArrowCtrl : public CGUIPictureCtrl {
public:
    void DrawContent(float x, float y, float width, float height, int32_t state) override;
};
