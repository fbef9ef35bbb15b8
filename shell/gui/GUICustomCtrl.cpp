/*
 * Hands drawing to the attached function and ignores its result; Reset drops that function, so it
 * must be attached again afterwards, and marks the normal state present.
 */
#include "shell/gui/GUICustomCtrl.h"

CGUICustomCtrl::CGUICustomCtrl() : CGUIBaseCtrl(CUSTOM_CTRL) { ResetCustomFields(); }

void CGUICustomCtrl::ResetCustomFields() {
    m_draw = nullptr;
    m_states[GUI_STATE_NORMAL].flags |= GUI_STATE_PRESENT;
}

void CGUICustomCtrl::Reset() {
    CGUIBaseCtrl::Reset();
    ResetCustomFields();
}

void CGUICustomCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    if (m_draw) {
        m_draw(x, y, width, height, state);
        return;
    }
    DrawPlaceholder(x, y, width, height, 0xFF00FF00u);
}
