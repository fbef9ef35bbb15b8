/*
 * Runs the open notebook from frame to frame, on flags shared with the global book. When the book
 * has turning set, Update starts the paper control and trades that flag for animating; once the
 * control no longer moves, it settles on the current page. FireEvent drops input while animating
 * or m_closing is set, and Draw uses animating to decide whether a second page is painted. Closing
 * is spread over frames in the same way: StartClosing only begins the zoom, and Update toggles the
 * book when the zoom is over.
 */
#include "shell/screens/NotebookScreen.h"

#include <cstdio>

#include "platform/os/Os.h"

#include "media/sound/Sound.h"
#include "shell/gui/GUIBaseCtrl.h"
#include "shell/screens/GUIZoomCtrl.h"
#include "shell/screens/GameControlFactory.h"
#include "shell/screens/Notebook.h"
#include "shell/screens/NotebookPage.h"
#include "shell/screens/NotebookPageScreen.h"
#include "shell/screens/PageTurnCtrl.h"
#include "shell/screens/ScreenCtrls.h"

namespace notebook_screen {

// A side that is null or is not a page screen fails the cast and is left alone.
void ShowSide(CGUIScreen* screen, CNotebookPage* page) {
    if (auto* side = dynamic_cast<CNotebookPageScreen*>(screen)) side->ShowPage(page);
}

}  // namespace notebook_screen

void CNotebookScreen::ShowPageScreens(CNotebookPage* page) {
    if (!page) return;
    notebook_screen::ShowSide(page->left, page);
    notebook_screen::ShowSide(page->right, page);
}

void CNotebookScreen::StartClosing() {
    // A second request while closing must not start the zoom-out again.
    if (m_closing) return;
    if (g_pGUIZoomCtrl) g_pGUIZoomCtrl->ZoomOut();
    m_closing = 1;
}

int CNotebookScreen::OnEvent(int32_t eventId, CGUIObject*) {
    CNotebook* book = g_pNotebook;
    switch (eventId) {
    case GUI_EVENT_LEFT:
        if (book) book->PreviousPage();
        return 1;
    case GUI_EVENT_RIGHT:
        if (book) book->NextPage();
        return 1;
    case GUI_EVENT_CANCEL:
        // A page without a parent has nowhere to go back to, so Cancel closes the book there.
        if (book && book->current && book->current->parent) {
            book->GoToParent();
        } else {
            StartClosing();
        }
        return 1;
    case GUI_EVENT_SELECT: StartClosing(); return 1;
    case GUI_EVENT_SCREEN_SELECTED:
        HideScreenCtrl(FindCtrl(kZoomId));
        HideScreenCtrl(FindCtrl(kPageTurnId));
        // A close left over from an earlier showing would otherwise toggle the book shut in the
        // next Update.
        m_closing = 0;
        if (g_pGUIZoomCtrl) g_pGUIZoomCtrl->ZoomIn();
        m_displayed = book ? book->current : nullptr;
        m_other = nullptr;
        ShowPageScreens(m_displayed);
        for (int i = 0; i < 3; ++i) m_navigation[i] = FindCtrl(kNavigationIds[i]);
        return 1;
    default: return 0;
    }
}

int CNotebookScreen::OnNotify(int32_t eventId, CGUIObject* sender) {
    // Both events end here with a sound and do not reach the base class.
    if (eventId == GUI_EVENT_SCREEN_SELECTED) {
        PlayScreenSound(kOpenSound, 0);
        return 1;
    }
    if (eventId == GUI_EVENT_SELECT) {
        PlayScreenSound(kCloseSound, 0);
        return 1;
    }
    return CGUIScreen::OnNotify(eventId, sender);
}

CGUIEvent* CNotebookScreen::FireEvent(int32_t inputCode) {
    // Nothing acts while a page turns or the book closes.
    if ((g_pNotebook && g_pNotebook->animating) || m_closing) return nullptr;
    // A null result means the input was used up. What the notebook screen leaves goes to the left
    // side first, and the right side gets it only if the left leaves it too.
    CGUIEvent* left = CGUIScreen::FireEvent(inputCode);
    CNotebookPage* page = g_pNotebook ? g_pNotebook->current : nullptr;
    if (left && page && page->left) left = page->left->FireEvent(inputCode);
    if (left && page && page->right) page->right->FireEvent(inputCode);
    return nullptr;
}

void CNotebookScreen::Update() {
    CNotebook* book = g_pNotebook;
    RunGUIZoom(GetSelected());
    // The page-turn control is never the selected one: the book runs its turn while it moves.
    if (g_pPageTurnCtrl && g_pPageTurnCtrl->IsMoving() && g_pPageTurnCtrl != GetSelected()) g_pPageTurnCtrl->Update();
    // Without a zoom control the close completes in the first Update after it was asked for.
    if (m_closing && !(g_pGUIZoomCtrl && g_pGUIZoomCtrl->IsActive())) {
        m_closing = 0;
        EndGUIZoomTransform();
        if (book && book->open) book->Toggle();
        return;
    }
    if (book && book->turning && book->previous && book->current) {
        if (g_pPageTurnCtrl) {
            // Going from index 5 to 3 turns back, from 3 to 5 forward; equal indexes also count as
            // forward.
            if (book->current->index < book->previous->index) {
                g_pPageTurnCtrl->TurnBack();
            } else {
                g_pPageTurnCtrl->TurnForward();
            }
        }
        PlayScreenSound(kTurnSound, 0);
        // Debugger output, as the screen changes are: walks through the game follow the turns.
        char line[48];
        std::snprintf(line, sizeof line, "notebook page %d to %d\n", book->previous->index, book->current->index);
        plat::OutputDebugString(line);
        // The old page stays the displayed one and the new page becomes the other, so Draw paints
        // both until the turn settles.
        m_displayed = book->previous;
        m_other = book->current;
        book->animating = 1;
        book->turning = 0;
    }
    // This must follow the block above: without a page-turn control a turn starts and settles in
    // the same pass. The new page's controls are filled only here, when it becomes the displayed
    // page.
    if (book && book->animating && !(g_pPageTurnCtrl && g_pPageTurnCtrl->IsMoving())) {
        book->animating = 0;
        book->previous = nullptr;
        m_displayed = book->current;
        m_other = nullptr;
        ShowPageScreens(m_displayed);
    }
    // Forward on objective pages, back on detail pages.
    const bool detail = !book || !book->current || book->current->kind == CNotebookPage::kDetailPage;
    SetScreenCtrlShown(m_navigation[0], detail);
    SetScreenCtrlShown(m_navigation[1], !detail);
    // The third control is tested only while shown, so once this hides it, later updates do not
    // bring it back.
    if (m_navigation[2] && m_navigation[2]->IsShown()) {
        SetScreenCtrlShown(m_navigation[2], !book || !book->current || book->current->kind == CNotebookPage::kObjectivePage);
    }
    CGUIScreen::Update();
}

void CNotebookScreen::Draw() {
    CGUIScreen::Draw();
    // The book's models are the world's (not drawn yet); the pages' screens are drawn over them.
    auto drawSides = [](CNotebookPage* page) {
        if (!page) return;
        if (page->left) page->left->Draw();
        if (page->right) page->right->Draw();
    };
    drawSides(m_displayed);
    if (g_pNotebook && g_pNotebook->animating) drawSides(m_other);
    // The zoom scales the whole 2-D screen; nothing after it is drawn zoomed.
    EndGUIZoomTransform();
}
