/*
 * Puts a title and a question on the screen and carries out the answer. Ask stores the kind that
 * Answer later switches on, so it has to run before the player answers. The two save kinds pass
 * either answer to the save and load prompt as a state number. For the other kinds No goes back a
 * screen and Yes calls the stage sequencer.
 */
#include "shell/screens/ConfirmScreen.h"

#include "media/sound/Sound.h"
#include "player/SaveLoadPrompt.h"
#include "shell/StageSequencer.h"
#include "shell/gui/GUI.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/PromptScreens.h"
#include "shell/screens/ScreenCtrls.h"

namespace confirm_screen {

// The prompt states each answer of the prompts' questions leads to.
constexpr int32_t kLoadYesState = 18;
constexpr int32_t kLoadNoState = 13;
constexpr int32_t kOverwriteYesState = 7;
constexpr int32_t kOverwriteNoState = 2;

}  // namespace confirm_screen

void CConfirmScreen::Ask(int32_t kind, uint32_t titleString, uint32_t questionString) {
    m_kind = kind;
    SetScreenCtrlString(FindCtrl(kTitleId), titleString);
    SetScreenCtrlString(FindCtrl(kQuestionId), questionString);
}

void CConfirmScreen::Answer(bool yes) {
    using namespace confirm_screen;
    // The save kinds return from this switch for both answers, so the step back below is not made
    // for them.
    switch (m_kind) {
    case kLoadSave: g_saveLoadPrompt.SetState(yes ? kLoadYesState : kLoadNoState); return;
    case kOverwriteSave: g_saveLoadPrompt.SetState(yes ? kOverwriteYesState : kOverwriteNoState); return;
    default: break;
    }
    if (!yes) {
        if (g_pGUI) g_pGUI->Screens().Back();
        return;
    }
    switch (m_kind) {
    case kQuitGame: g_stageSequencer.SetRequest(SR_QUIT); break;
    case kRestartLevel:
        // Every sound stops before the stage restarts.
        if (g_pSoundManager) g_pSoundManager->StopAllSounds();
        g_stageSequencer.RestartStage(false);
        break;
    case kQuitToFrontEnd: g_stageSequencer.GoToFrontEnd(); break;
    default: break;
    }
}

int CConfirmScreen::OnEvent(int32_t eventId, CGUIObject* sender) {
    if (eventId == GUI_EVENT_SCREEN_SELECTED) {
        // Done each time the screen is selected, so that a Yes highlighted earlier does not carry
        // over.
        SelectCtrlById(kNoId);
        return 1;
    }
    if (eventId == GUI_EVENT_CANCEL) {
        // Cancel takes the same path as No: for kLoadSave it sets prompt state 13.
        Answer(false);
        return 1;
    }
    if (eventId != GUI_EVENT_ACTION) return 0;
    const uint32_t id = EventCtrlId(sender);
    if (id != kYesId && id != kNoId) return 0;
    Answer(id == kYesId);
    return 1;
}

void OpenConfirmScreen(int32_t kind) {
    struct Texts {
        int32_t kind;
        uint32_t title;
        uint32_t question;
    };
    // Only these three kinds have texts here; kLoadSave, kOverwriteSave or an unknown kind matches
    // no row and opens nothing.
    static constexpr Texts kTexts[] = {
        {CConfirmScreen::kQuitGame, 0x405F96C8u, 0xEF1CF6DBu},
        {CConfirmScreen::kRestartLevel, 0x53779441u, 0x1A732F54u},
        {CConfirmScreen::kQuitToFrontEnd, 0x405F96C8u, 0xDC208D3Du},
    };
    for (const Texts& t : kTexts) {
        if (t.kind == kind) OpenQuestionScreen(kind, t.title, t.question);
    }
}
