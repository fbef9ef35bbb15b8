// The fill of an option slider: a red bar over the part of its width that the enclosing slider's
// value covers. Outside a slider it draws nothing.
#pragma once

#include <cstdint>

#include "shell/gui/GUIPictureCtrl.h"

class CSliderFillCtrl : public CGUIPictureCtrl {
public:
    void DrawContent(float x, float y, float width, float height, int32_t state) override;

    // The width the enclosing slider's value fills (whole pixels); false outside a slider. A
    // slider of maximum 0 fills nothing.
    static bool FilledWidth(const CGUIBaseCtrl& part, float width, float* filled);
};
