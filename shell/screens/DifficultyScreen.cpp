/*
 * Turns an Action on one of three known controls into a difficulty of 0 to 2, stores it, then
 * starts the campaign or opens level select.
 */
#include "shell/screens/DifficultyScreen.h"

#include "shell/GameLinks.h"
#include "shell/Mission.h"
#include "shell/StageSequencer.h"
#include "shell/gui/GUI.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/ScreenCtrls.h"

int CDifficultyScreen::OnEvent(int32_t eventId, CGUIObject* sender) {
    if (eventId != GUI_EVENT_ACTION || !IsEventFromCtrl(sender)) return 0;
    int32_t level = -1;
    for (int32_t i = 0; i < 3; ++i) {
        if (sender->GetId() == kLevelIds[i]) level = i;
    }
    // An Action from some other control ends here, before the stored difficulty can change.
    if (level < 0) return 0;
    GameLinks().SetDifficulty(level);
    if (m_startCampaign) {
        if (g_pMission) g_pMission->Init();
        g_stageSequencer.SetStage(CStageSequencer::kCampaignRow, false);
        if (g_pGUI) g_pGUI->SetCurrentScreen(nullptr);
    } else if (g_pGUI && g_gameScreens.levelSelect) {
        g_pGUI->SetCurrentScreen(g_gameScreens.levelSelect);
    }
    return 1;
}
