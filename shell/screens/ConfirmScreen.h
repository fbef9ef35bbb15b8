// The yes/no question: quitting the game, restarting the level, quitting to the front end, and
// the two questions of the save and load prompts (load this save, overwrite this save). No is
// selected when it opens; No and Cancel go back (the prompts' questions hand the answer to the
// prompt instead, which then shows its next screen).
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CConfirmScreen : public CGUIScreen {
public:
    enum Kind : int32_t {
        kQuitGame = 0,
        kLoadSave = 1,       // the load prompt: load the chosen save
        kOverwriteSave = 2,  // the save prompt: overwrite the chosen save
        kRestartLevel = 5,
        kQuitToFrontEnd = 6,
    };
    static constexpr uint32_t kTitleId = 0x179473C6u;
    static constexpr uint32_t kQuestionId = 0xA073B07Du;
    static constexpr uint32_t kYesId = 0x67CA040Au;
    static constexpr uint32_t kNoId = 0x5C6747C4u;

    // Sets the kind and the two texts (localised string ids).
    void Ask(int32_t kind, uint32_t titleString, uint32_t questionString);
    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    int HasBackEvent() const override { return 1; }
    int AddToHistory() override { return 0; }

    int32_t GetKind() const { return m_kind; }

private:
    void Answer(bool yes);

    int32_t m_kind = kQuitGame;
};

// Puts one of the game's own questions (quit, restart, quit to the front end) with its texts and
// makes the question screen current; nothing when the layouts lack it.
void OpenConfirmScreen(int32_t kind);
