/*
 * Converts the enclosing slider's value into a whole-pixel width, which the fill bar draws and the
 * slider knob reuses.
 */
#include "shell/screens/SliderFillCtrl.h"

#include "render/ScreenEffects.h"
#include "shell/gui/GUISliderCtrl.h"

bool CSliderFillCtrl::FilledWidth(const CGUIBaseCtrl& part, float width, float* filled) {
    const auto* slider = dynamic_cast<const CGUISliderCtrl*>(part.FindAncestor(SLIDER_CTRL));
    if (!slider || !filled) return false;
    *filled = 0.0f;
    const float maximum = slider->GetMaximum();
    if (maximum == 0.0f) return true;
    // Measured from zero, not from a slider minimum: value 0.5 of maximum 1 over a width of 101
    // gives 50.5, cut to 50 below.
    const float share = slider->GetValue() / maximum * width;
    // Truncated as a whole number; a share that is not a number or out of range fills nothing.
    if (share > -2147483648.0f && share < 2147483648.0f) *filled = static_cast<float>(static_cast<int32_t>(share));
    return true;
}

void CSliderFillCtrl::DrawContent(float x, float y, float width, float height, int32_t /*state*/) {
    float filled = 0.0f;
    if (!FilledWidth(*this, width, &filled)) return;
    static constexpr int kFill[4] = {255, 0, 0, 200};
    static constexpr int kOutline[4] = {1, 1, 1, 255};
    CScreenEffects::DrawFramedQuad(x, y, filled, height, kFill, kOutline, 0);
}
