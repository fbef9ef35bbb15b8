// The language choice: Left and Right step through five languages (wrapping at both ends), Action
// sets the strings' and the speech's language and moves on to the next stage.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CLanguageScreen : public CGUIScreen {
public:
    static constexpr int32_t kLanguageCount = 5;
    static constexpr uint32_t kNameTextId = 0x493B37E4u;
    static constexpr uint32_t kNameStrings[kLanguageCount] = {0xD47232A5u, 0x1A76A7B8u, 0x95FF06F0u, 0x771429C3u,
                                                              0x9067A902u};

    int OnEvent(int32_t eventId, CGUIObject* sender) override;

    int32_t GetIndex() const { return m_index; }

private:
    void ShowName();

    int32_t m_index = 0;
};
