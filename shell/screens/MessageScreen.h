// A level's message with one button; the button's Action stops here so that the GUI's default
// actions do not act on it.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CMessageScreen : public CGUIScreen {
public:
    static constexpr uint32_t kButtonId = 0x5C679C9Fu;

    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    int HasBackEvent() const override { return 1; }
    int AddToHistory() override { return 0; }
};
