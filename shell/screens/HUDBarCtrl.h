// A HUD bar (health in mode 0, the hold of a climb or grip in mode 2).
// Its own drawing is not written yet: it draws as its base control.
#pragma once

#include <cstdint>

#include "shell/gui/GUICustomCtrl.h"

class CHUDBarCtrl : public CGUICustomCtrl {
public:
    explicit CHUDBarCtrl(int32_t mode) : m_mode(mode) {}

    int32_t GetMode() const { return m_mode; }

private:
    int32_t m_mode;
};
