// The knob of an option slider: its texture drawn in the part of its width that the enclosing
// slider's value fills, so a right-hand anchor puts the knob at the end of the fill. Outside a
// slider, or without a texture, it draws nothing.
#pragma once

#include <cstdint>

#include "shell/gui/GUIPictureCtrl.h"

class CSliderKnobCtrl : public CGUIPictureCtrl {
public:
    void DrawContent(float x, float y, float width, float height, int32_t state) override;
};
