/*
 * Keeps the title and the key list on one page number, and turns events into page steps, a reset
 * to defaults or a save. Page changes all go through ShowPage, which gives the list its page
 * before rebuilding the rows and then selects the first one.
 */
#include "shell/screens/KeyConfigScreen.h"

#include "player/ControlMapper.h"
#include "player/KeyFile.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/screens/KeyConfigListCtrl.h"

// page indexes kPageTitles directly, so it must be 0 to 2; the event handler wraps it before
// calling.
void CKeyConfigScreen::ShowPage(int32_t page) {
    m_page = page;
    if (auto* title = dynamic_cast<CGUITextCtrl*>(FindCtrl(kTitleId))) title->SetStringId(kPageTitles[page]);
    if (auto* list = dynamic_cast<CKeyConfigListCtrl*>(FindCtrl(kListId))) {
        list->SetPage(page);
        list->RebuildRows();
        list->Select(0);
    }
}

void CKeyConfigScreen::RestoreDefaults() {
    if (!g_pControlMapper) return;
    // Row 0 is cleared before the file is read into it, so that old bindings do not mix with the
    // defaults.
    g_pControlMapper->ClearRow(0);
    readKeyFile("default.key", g_pControlMapper, 0);
    if (auto* list = dynamic_cast<CKeyConfigListCtrl*>(FindCtrl(kListId))) {
        // The rebuild can change the number of rows, so the old selection is kept only if it still
        // names a row; otherwise row 0 is selected.
        const int32_t selected = list->GetSelection();
        list->RebuildRows();
        list->Select(selected >= 0 && selected < list->GetRowCount() ? selected : 0);
    }
}

int CKeyConfigScreen::OnEvent(int32_t eventId, CGUIObject* sender) {
    switch (eventId) {
    case GUI_EVENT_SCREEN_SELECTED: ShowPage(0); return 1;
    case GUI_EVENT_LEFT: ShowPage(m_page == 0 ? 2 : m_page - 1); return 1;
    case GUI_EVENT_RIGHT: ShowPage(m_page == 2 ? 0 : m_page + 1); return 1;
    case GUI_EVENT_SCREEN_DESELECTED:
        // The player's bindings reach the disk when the screen is left, not only at shut-down.
        SaveUserKeyFile();
        return 0;
    case GUI_EVENT_ACTION:
        if (!sender) return 0;
        if (sender == FindCtrl(kPreviousButtonId)) ShowPage(m_page == 0 ? 2 : m_page - 1);
        else if (sender == FindCtrl(kNextButtonId)) ShowPage(m_page == 2 ? 0 : m_page + 1);
        else if (sender == FindCtrl(kDefaultsButtonId)) RestoreDefaults();
        else return 0;
        return 1;
    default:
        return 0;
    }
}
