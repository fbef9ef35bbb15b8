// The PC key-configuration screen: three pages of the key list, page buttons, and a button that
// restores "default.key". Leaving the screen writes the player's key file.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CKeyConfigScreen : public CGUIScreen {
public:
    static constexpr uint32_t kTitleId = 0x5C06E741u;
    static constexpr uint32_t kListId = 0x5FA8E286u;
    static constexpr uint32_t kPreviousButtonId = 0x74D81186u;
    static constexpr uint32_t kNextButtonId = 0x43A6E37Au;
    static constexpr uint32_t kDefaultsButtonId = 0x6AB50328u;
    static constexpr uint32_t kPageTitles[3] = {0x5EB9A68Du, 0x07BB260Cu, 0xA5A27246u};

    int OnEvent(int32_t eventId, CGUIObject* sender) override;

    void ShowPage(int32_t page);
    void RestoreDefaults();
    int32_t GetPage() const { return m_page; }

private:
    int32_t m_page = 0;
};
