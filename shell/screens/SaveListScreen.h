// The saved-games list of the save and load prompts: its title says whether the player saves or
// loads, a line counts the saves left, and Cancel hands the prompt its way out.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CSaveListScreen : public CGUIScreen {
public:
    static constexpr uint32_t kListId = 0xED13BCE2u;
    static constexpr uint32_t kTitleId = 0x7D4CFF5Cu;
    static constexpr uint32_t kSavesLeftId = 0x8E352B47u;
    static constexpr uint32_t kLoadTitleString = 0xA25309CAu;
    static constexpr uint32_t kSaveTitleString = 0x30C092C7u;
    static constexpr uint32_t kSavesLeftString = 0xE75C981Du;
    // The prompt states Cancel leads to: the end of a save, the end of a load.
    static constexpr int32_t kSaveCancelledState = 11;
    static constexpr int32_t kLoadCancelledState = 19;

    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    int HasBackEvent() const override { return 1; }
    int AddToHistory() override { return 0; }
};
