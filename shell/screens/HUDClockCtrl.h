// The HUD clock: during a timed run (campaign complete and timed mode) its text child shows the
// run's "mm:ss"; the group draws as any group.
#pragma once

#include <cstdint>

#include "shell/gui/GUIGroupCtrl.h"

class CHUDClockCtrl : public CGUIGroupCtrl {
public:
    static constexpr uint32_t kTextChildId = 0xDB191B3Bu;

    void DrawContent(float x, float y, float width, float height, int32_t state) override;
};
