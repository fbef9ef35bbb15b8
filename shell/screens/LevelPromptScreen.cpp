#include "shell/screens/LevelPromptScreen.h"

#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "shell/gui/GUI.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDGaugeCtrl.h"

void CLevelPromptScreen::Answer(int32_t yes) {
    TellLevel(kAnswerEvent, {yes});
    if (!g_pGUI) return;
    g_pGUI->Screens().Back();
    // Opened from play the prompt has nothing behind it in the history, and Back leaves it
    // current: every later ACTION would answer it again and play's own screen would not run.
    // Play's screen (or the outcome the answer led to) takes over.
    if (g_pGUI->Screens().GetCurrentScreen() == this) ShowMissionStateScreen();
}

int CLevelPromptScreen::OnEvent(int32_t eventId, CGUIObject*) {
    switch (eventId) {
    case GUI_EVENT_SCREEN_SELECTED:
        if (auto* gauge = dynamic_cast<CHUDGaugeCtrl*>(FindCtrl(kGaugeId))) {
            gauge->SetSlideChildren(FindCtrl(kGaugeTextIds[0]), FindCtrl(kGaugeTextIds[1]));
            gauge->StartSlide();
        }
        return 1;
    case GUI_EVENT_ACTION: Answer(1); return 1;
    case GUI_EVENT_CANCEL: Answer(0); return 1;
    default: return 0;
    }
}

void CLevelPromptScreen::Update() {
    if (g_localPlayers[0].GetControlState(kActionControl) & CONTROL_PRESSED) {
        // The press answered the prompt; the player's controls start afresh.
        g_localPlayers[0].refresh = 1;
        Answer(1);
        return;
    }
    CGUIScreen::Update();
}
