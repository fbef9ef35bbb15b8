// The hand of the HUD countdown dial: turned to the part of the published timer that has run.
#pragma once

#include <cstdint>

#include "shell/gui/GUIPictureCtrl.h"

class CTimerHandCtrl : public CGUIPictureCtrl {
public:
    void DrawContent(float x, float y, float width, float height, int32_t state) override;
};
