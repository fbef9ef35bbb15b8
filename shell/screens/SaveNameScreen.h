// The PC screen on which the player names a new save: its one text control starts with the name
// the save prompt chose and takes typed text; Enter hands a non-empty name to the prompt (an empty
// one starts the entry again), and Cancel goes back to the saved games.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CGUITextCtrl;

class CSaveNameScreen : public CGUIScreen {
public:
    static constexpr uint32_t kNameId = 0x006D88F3u;
    // The prompt's state that shows the saved games again.
    static constexpr int32_t kSavedGamesState = 2;

    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    void Update() override;
    int HasBackEvent() const override { return 1; }
    int AddToHistory() override { return 0; }

private:
    void BeginNameEntry();

    CGUITextCtrl* m_name = nullptr;
    int32_t m_editing = 0;
};
