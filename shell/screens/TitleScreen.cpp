/*
 * Runs the title menu from events and a per-frame update. A refresh finds and keeps the two
 * entries tied to campaign completion; selecting the screen then shows or hides them and turns
 * timed mode off. An action prepares the stage sequencer or difficulty screen where needed before
 * it opens the next screen.
 */
#include "shell/screens/TitleScreen.h"

#include "shell/GameDataTables.h"
#include "shell/GameLinks.h"
#include "shell/StageSequencer.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIBaseCtrl.h"
#include "shell/screens/ConfirmScreen.h"
#include "shell/screens/DifficultyScreen.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/ScreenCtrls.h"

void CTitleScreen::ShowCampaignEntries() {
    const bool complete = g_stageSequencer.IsCampaignComplete() != 0;
    SetScreenCtrlShown(m_timedRun, complete);
    SetScreenCtrlShown(m_levelSelect, complete);
}

int CTitleScreen::OnEvent(int32_t eventId, CGUIObject* sender) {
    if (eventId == GUI_EVENT_REFRESH) {
        m_timedRun = FindCtrl(kTimedRunId);
        m_levelSelect = FindCtrl(kLevelSelectId);
        return 0;
    }
    if (eventId == GUI_EVENT_SCREEN_SELECTED) {
        ShowScreenCtrl(FindCtrl(kQuitId));
        ShowCampaignEntries();
        g_stageSequencer.SetTimedMode(0);
        return 0;
    }
    if (eventId != GUI_EVENT_ACTION || !IsEventFromCtrl(sender)) return 0;
    // The cast gives null for a missing screen or one of another type; the campaign flag is then
    // skipped, though a screen that exists is still opened.
    auto* difficulty = dynamic_cast<CDifficultyScreen*>(g_gameScreens.difficulty);
    switch (sender->GetId()) {
    case kQuitId: OpenConfirmScreen(CConfirmScreen::kQuitGame); return 1;
    case kOptionsId:
        if (g_pGUI) g_pGUI->SetCurrentScreenById(kPCOptionsScreenId);
        return 1;
    case kNewGameId:
        g_stageSequencer.SetTimedMode(0);
        if (difficulty) difficulty->SetStartCampaign(1);
        if (g_pGUI && g_gameScreens.difficulty) g_pGUI->SetCurrentScreen(g_gameScreens.difficulty);
        return 1;
    case kLoadId: requestLoadPrompt(); return 1;
    case kLevelSelectId:
        // This opens the same difficulty screen as a new game; only the flag, 0 here and 1 there,
        // tells the two apart.
        if (difficulty) difficulty->SetStartCampaign(0);
        if (g_pGUI && g_gameScreens.difficulty) g_pGUI->SetCurrentScreen(g_gameScreens.difficulty);
        return 1;
    case kTimedRunId:
        // Offered only to a player who has completed the campaign, even if the entry is reached.
        if (!g_stageSequencer.IsCampaignComplete()) return 0;
        g_stageSequencer.SetTimedMode(1);
        if (difficulty) difficulty->SetStartCampaign(0);
        // The timed run bypasses the difficulty screen, so the difficulty is fixed here before
        // level select opens.
        GameLinks().SetDifficulty(2);
        if (g_pGUI && g_gameScreens.levelSelect) g_pGUI->SetCurrentScreen(g_gameScreens.levelSelect);
        return 1;
    default: return 0;
    }
}

void CTitleScreen::Update() {
    g_stageSequencer.CheckAttract();
    // Completion may be reported after the screen was selected, so hidden entries are checked
    // again each frame.
    if (!(m_timedRun && m_timedRun->IsDisplayed()) && g_stageSequencer.IsCampaignComplete()) ShowCampaignEntries();
    CGUIScreen::Update();
}
