// Two sprites of the sprite-pair set, centred as a pair on the control's width (a title and its
// emblem).
#pragma once

#include <cstdint>

#include "shell/gui/GUICustomCtrl.h"

class CSpritePairCtrl : public CGUICustomCtrl {
public:
    // The room kept between the two when the pair is centred.
    static constexpr float kGap = 30.0f;

    void DrawContent(float x, float y, float width, float height, int32_t state) override;
};
