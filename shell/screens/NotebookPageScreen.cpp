/*
 * Keeps events from reaching CGUIScreen while the notebook's animating flag is set.
 */
#include "shell/screens/NotebookPageScreen.h"

#include "shell/screens/Notebook.h"

int CNotebookPageScreen::OnNotify(int32_t eventId, CGUIObject* sender) {
    if (g_pNotebook && g_pNotebook->animating) return 1;
    return CGUIScreen::OnNotify(eventId, sender);
}
