#include "shell/screens/NotebookTextPage.h"

#include "shell/Mission.h"
#include "shell/screens/NotebookPage.h"
#include "shell/screens/NotebookPageListCtrl.h"

void CNotebookTextPage::ShowPage(CNotebookPage* page) {
    // The list shows the page's objectives; the page's first open objective is selected and made
    // the mission's selected one.
    auto* list = dynamic_cast<CNotebookPageListCtrl*>(FindCtrl(kObjectiveListId));
    if (list) SelectCtrl(list);
    if (!page || !g_pMission) {
        if (list) list->SetPage(page, nullptr);
        return;
    }
    MissionObjective* selected = page->firstOpen;
    if (!selected) {
        for (int i = 0; i < page->objectiveCount && !selected; ++i) {
            if (page->objectives[i] && !(page->objectives[i]->flags & OBJ_COMPLETED)) selected = page->objectives[i];
        }
    }
    g_pMission->currentObjective = selected;
    if (list) list->SetPage(page, selected);
}
