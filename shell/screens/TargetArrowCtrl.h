// The HUD arrow that points, relative to the view, towards the unit tracking the player's unit
// while that unit is within 4000 units.
#pragma once

#include <cstdint>

#include "shell/gui/GUIPictureCtrl.h"

class CTargetArrowCtrl : public CGUIPictureCtrl {
public:
    static constexpr float kMaxDistanceSquared = 1.6e7f;
    static constexpr uint32_t kColour = 0xC8C8C8C8u;

    void DrawContent(float x, float y, float width, float height, int32_t state) override;
};
