// The group around the HUD countdown; the HUD timer shows and hides it with the alarm lamps. It
// draws as any group does.
#pragma once

#include "shell/gui/GUIGroupCtrl.h"

class CHUDTimerPanelCtrl : public CGUIGroupCtrl {
public:
    void DrawContent(float x, float y, float width, float height, int32_t state) override {
        CGUIGroupCtrl::DrawContent(x, y, width, height, state);
    }
};
