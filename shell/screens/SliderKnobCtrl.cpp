/*
 * Narrows the picture to the slider's filled width and lets the base class draw it, once the state
 * proves textured.
 */
#include "shell/screens/SliderKnobCtrl.h"

#include "shell/screens/SliderFillCtrl.h"

void CSliderKnobCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    float filled = 0.0f;
    if (!IsValidState(state) || !CSliderFillCtrl::FilledWidth(*this, width, &filled)) return;
    if (!(GetStateFlags(state) & GUI_STATE_TEXTURE) || !GetStateTexture(state)) return;
    CGUIPictureCtrl::DrawContent(x, y, filled, height, state);
}
