/*
 * Sets up a page by its kind and empties it between builds. Clear leaves the kind, index, screens
 * and neighbour links alone, so the chain of pages stays whole.
 */
#include "shell/screens/NotebookPage.h"

#include "shell/screens/ScreenIds.h"

CNotebookPage::CNotebookPage(int32_t pageKind, int32_t pageIndex)
    : kind(pageKind),
      leftId(pageKind == kObjectivePage ? screen_id::kNotebookTextPage : screen_id::kNotebookListPage),
      rightId(screen_id::kNotebookMapPage),
      index(pageIndex) {}

void CNotebookPage::Clear() {
    inUse = 0;
    for (int i = 0; i < kObjectivesPerPage; ++i) {
        objectives[i] = nullptr;
        firstDetail[i] = nullptr;
    }
    objectiveCount = 0;
    firstOpen = nullptr;
    objective = nullptr;
    part = 0;
    parent = nullptr;
}
