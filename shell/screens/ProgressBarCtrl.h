// A framed HUD bar of the progress of local player 0's timed action; hidden at every stage start
// until the game shows it.
#pragma once

#include <cstdint>

#include "shell/gui/GUICustomCtrl.h"

class CProgressBarCtrl : public CGUICustomCtrl {
public:
    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    void DrawContent(float x, float y, float width, float height, int32_t state) override;

    // The progress of player 0's timed action, 0 to 1.
    static float Progress();
};
