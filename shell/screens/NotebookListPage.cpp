/*
 * Fills the left side of a detail page from its objective. All the notes go into the text control
 * and SetPage picks the part, so part numbers match the pages counted when the book was built.
 */
#include "shell/screens/NotebookListPage.h"

#include "shell/Mission.h"
#include "shell/gui/GUIPagedTextCtrl.h"
#include "shell/screens/NotebookPage.h"
#include "shell/screens/ScreenCtrls.h"

int CNotebookListPage::OnEvent(int32_t, CGUIObject*) { return 0; }

void CNotebookListPage::ShowPage(CNotebookPage* page) {
    const MissionObjective* objective = page ? page->objective : nullptr;
    CGUIBaseCtrl* title = FindCtrl(kTitleId);
    if (objective) SetScreenCtrlString(title, objective->textId);
    SetScreenCtrlDisabled(title, false);
    if (auto* text = dynamic_cast<CGUIPagedTextCtrl*>(FindCtrl(kTextId))) {
        // The control may still hold another objective's notes.
        text->ClearStrings();
        for (int i = 0; objective && i < 4 && objective->notes[i]; ++i) text->AddString(objective->notes[i]);
        SetScreenCtrlDisabled(text, false);
        text->SetPage(page ? page->part : 0);
    }
    SelectCtrl(nullptr);
}
