// A HUD bar whose marker follows the distance of the unit tracking local player 0: at the top
// edge at 100 or closer, at the bottom edge at 4000 or farther, eased in between.
#pragma once

#include <cstdint>

#include "shell/gui/GUIPictureCtrl.h"

class CProximityBarCtrl : public CGUIPictureCtrl {
public:
    void DrawState(float x, float y, float width, float height, int32_t state) override;

    float GetMarkerPosition() const { return m_position; }

private:
    float m_position = 0.0f;
    float m_velocity = 0.0f;
};
