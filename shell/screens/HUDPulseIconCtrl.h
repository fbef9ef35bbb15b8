// A HUD picture that, while local player 0 can pick something up, shows that item's icon
// pulsing.
#pragma once

#include <cstdint>

#include "shell/gui/GUIPictureCtrl.h"

class CHUDPulseIconCtrl : public CGUIPictureCtrl {
public:
    static constexpr int32_t kPickUpAction = 18;

    void DrawContent(float x, float y, float width, float height, int32_t state) override;
};
