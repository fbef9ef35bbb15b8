/*
 * Shows the stage sequencer's available levels, one per row, and starts the chosen one. Drawing
 * and Action both pass the row number to the same sequencer lookup, so the row drawn is the level
 * started. Selecting the control has to come first, because it sets the row count and finds the
 * child controls that DrawItem refills for each row.
 */
#include "shell/screens/StageListCtrl.h"

#include "shell/Mission.h"
#include "shell/StageSequencer.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIPictureCtrl.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/ScreenCtrls.h"

int CStageListCtrl::OnEvent(int32_t eventId, CGUIObject*) {
    if (eventId == GUI_EVENT_CTRL_SELECTED) {
        SetItemCount(g_stageSequencer.CountAvailableLevels());
        Select(0);
        m_icon = FindChild(kIconChildId);
        m_name = FindChild(kNameChildId);
        return 1;
    }
    if (eventId == GUI_EVENT_ACTION) {
        const StageRecord* stage = g_stageSequencer.GetAvailableLevel(GetSelection());
        // No level on the row (an empty list): nothing starts.
        if (!stage || !stage->name) return 1;
        if (g_pMission) g_pMission->Init();
        g_stageSequencer.FindStageByName(stage->name, true);
        if (g_pGUI) g_pGUI->SetCurrentScreenById(0);
        return 1;
    }
    return 0;
}

void CStageListCtrl::DrawItem(int32_t row) {
    const StageRecord* stage = g_stageSequencer.GetAvailableLevel(row);
    if (!stage || stage->type != STAGE_LEVEL) return;
    ShowScreenCtrl(m_icon);
    // A null icon fails the cast, so a layout without one still gets the name.
    if (auto* icon = dynamic_cast<CGUIPictureCtrl*>(m_icon)) icon->SetSprite(stage->picture);
    SetScreenCtrlString(m_name, stage->displayNameId);
}
