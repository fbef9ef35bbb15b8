#include "shell/screens/NotebookTextPage.h"

#include "shell/Mission.h"
#include "shell/screens/NotebookPage.h"

void CNotebookTextPage::ShowPage(CNotebookPage* page) {
    // The list control draws the page's objectives itself once it is written; the screen selects
    // it and makes the page's first open objective the mission's selected one.
    if (CGUIBaseCtrl* list = FindCtrl(kObjectiveListId)) SelectCtrl(list);
    if (!page || !g_pMission) return;
    MissionObjective* selected = page->firstOpen;
    if (!selected) {
        for (int i = 0; i < page->objectiveCount && !selected; ++i) {
            if (page->objectives[i] && !(page->objectives[i]->flags & OBJ_COMPLETED)) selected = page->objectives[i];
        }
    }
    g_pMission->currentObjective = selected;
}
