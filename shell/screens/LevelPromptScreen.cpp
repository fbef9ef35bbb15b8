#include "shell/screens/LevelPromptScreen.h"

#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "shell/gui/GUI.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDGaugeCtrl.h"

// The prompt opens over the in-game screen without a way back in the screen history (its layout
// has no back event, which empties the history), so going back would leave the prompt current: it
// would answer every later ACTION and keep the inventory and pause keys from the game. The answer
// returns to the screen of the mission's state instead (the in-game screen while it runs, the
// outcome when the answer has ended it).
void CLevelPromptScreen::Answer(int32_t yes) {
    TellLevel(kAnswerEvent, {yes});
    ShowMissionStateScreen();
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
