// The level list of level select and the timed run; its list control enters the chosen level.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CLevelSelectScreen : public CGUIScreen {
public:
    // Recounts the levels and screens on offer each time it is entered; handles nothing.
    int OnEvent(int32_t eventId, CGUIObject* sender) override;
};
