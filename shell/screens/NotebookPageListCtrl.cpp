/*
 * Lists a page's objectives and keeps the mission's current objective tied to the selected row.
 * SetPage supplies the rows and the selection, and Refresh passes the selected entry to
 * g_pMission. Refresh also notes when the selection has not moved, which makes OnNotify hold back
 * its notifications. Action records the entry and turns the book to its first detail page.
 */
#include "shell/screens/NotebookPageListCtrl.h"

#include "shell/Mission.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/screens/Notebook.h"
#include "shell/screens/NotebookPage.h"
#include "shell/screens/ScreenCtrls.h"

CNotebookPageListCtrl::CNotebookPageListCtrl() : m_lastRow(GetSelection()) {}

// Row -1, meaning no selection, gives null too, so Refresh then clears the mission's current
// objective.
MissionObjective* CNotebookPageListCtrl::GetEntry(int32_t row) const {
    if (!m_page || row < 0 || row >= m_page->objectiveCount || row >= CNotebookPage::kObjectivesPerPage) return nullptr;
    return m_page->objectives[row];
}

CGUIBaseCtrl* CNotebookPageListCtrl::NameChild() const {
    for (uint32_t i = 0; i < ChildCount(); ++i) {
        CGUIBaseCtrl* child = GetChild(i);
        if (!(child->GetFlags() & GUI_FLAG_OUTSIDE_LAYOUT) && dynamic_cast<CGUITextCtrl*>(child)) return child;
    }
    return nullptr;
}

void CNotebookPageListCtrl::SetPage(CNotebookPage* page, const MissionObjective* selected) {
    m_page = page;
    int32_t count = page ? page->objectiveCount : 0;
    if (count > CNotebookPage::kObjectivesPerPage) count = CNotebookPage::kObjectivesPerPage;
    if (count < 0) count = 0;
    SetItemCount(count);
    // Stays -1 when the objective is null or not on this page, and the list then has no selected
    // row.
    int32_t row = -1;
    for (int32_t i = 0; i < count && row < 0; ++i) {
        if (selected && page->objectives[i] == selected) row = i;
    }
    Select(row);
}

void CNotebookPageListCtrl::Refresh() {
    CGUIListCtrl::Refresh();
    const int32_t row = GetSelection();
    if (g_pMission) g_pMission->currentObjective = GetEntry(row);
    // The selection did not move: whatever caused this refresh makes no sound.
    if (m_lastRow == row) m_silent = 1;
    m_lastRow = row;
}

int CNotebookPageListCtrl::OnEvent(int32_t eventId, CGUIObject*) {
    // Each event ends the silence, so a refresh that moved nothing does not mute later input.
    m_silent = 0;
    if (eventId == GUI_EVENT_ACTION) {
        const int32_t row = GetSelection();
        MissionObjective* entry = GetEntry(row);
        if (m_page) m_page->firstOpen = entry;
        if (g_pMission) g_pMission->currentObjective = entry;
        // The row is checked again because it indexes firstDetail directly; a null entry there is
        // ignored by OpenPage.
        if (g_pNotebook && m_page && row >= 0 && row < CNotebookPage::kObjectivesPerPage) {
            g_pNotebook->OpenPage(m_page->firstDetail[row]);
        }
        return 1;
    }
    return eventId == GUI_EVENT_CTRL_SELECTED ? 1 : 0;
}

int CNotebookPageListCtrl::OnNotify(int32_t eventId, CGUIObject* sender) {
    // Returning 1 here keeps the notification from the base list.
    if (eventId == GUI_EVENT_ACTION || eventId == GUI_EVENT_CTRL_SELECTED || m_silent) return 1;
    return CGUIListCtrl::OnNotify(eventId, sender);
}

void CNotebookPageListCtrl::DrawItem(int32_t row) {
    const MissionObjective* entry = GetEntry(row);
    CGUIBaseCtrl* name = NameChild();
    if (!entry || !name) return;
    SetScreenCtrlString(name, entry->textId);
    // The selected row keeps the state it already has; only the other rows are set here.
    if (row != GetSelection()) name->SetState((entry->flags & kDisabledFlag) ? GUI_STATE_DISABLED : GUI_STATE_NORMAL);
}

int CNotebookPageListCtrl::IsItemSelectable(int32_t row) const {
    const MissionObjective* entry = GetEntry(row);
    // A row without an entry counts as selectable; only a flagged objective is refused.
    return entry && (entry->flags & kDisabledFlag) ? 0 : 1;
}
