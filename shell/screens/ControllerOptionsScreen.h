// The PC screen that chooses between keyboard and mouse and a game pad: one toggle whose choice
// sets bit 0 or bit 1 of local player 0's controller flags, kept as "Controller".
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CControllerOptionsScreen : public CGUIScreen {
public:
    static constexpr uint32_t kToggleId = 0x5CD02EC0u;
    static constexpr uint32_t kCaptionId = 0x8273F48Cu;
    static constexpr uint32_t kPadString = 0x682A2906u;
    static constexpr uint32_t kKeyboardString = 0xB951B06Fu;

    int OnEvent(int32_t eventId, CGUIObject* sender) override;
};
