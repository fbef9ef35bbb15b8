/*
 * Builds the objectives book and moves through it. The pages are created once, in the constructor,
 * and owned by m_pages; the other page pointers are plain links into that set. Toggle opens the
 * book through BuildPages, which refills the existing pages from the mission's list of objectives.
 * Page changes after that go through TurnTo, which keeps current and previous in step.
 */
#include "shell/screens/Notebook.h"

#include <new>

#include "shell/GamePause.h"
#include "shell/InterfaceMode.h"
#include "shell/Mission.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIPagedTextCtrl.h"
#include "shell/gui/GUIScreen.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/ScreenIds.h"

CNotebook* g_pNotebook = nullptr;

namespace notebook_book {

// The paged text of the detail page's left screen, which measures an objective's text.
constexpr uint32_t kDetailTextId = 0x27FDF0BAu;
constexpr int kNotes = 4;

}  // namespace notebook_book

CNotebook::CNotebook() {
    int32_t index = 0;
    for (int i = 0; i < kObjectivePages; ++i) {
        m_pages.push_back(std::make_unique<CNotebookPage>(CNotebookPage::kObjectivePage, index++));
    }
    // Two pages of seven objectives with at most three parts each need 42 detail pages, so every
    // listed objective can have its full share.
    for (int i = 0; i < kDetailPages; ++i) {
        m_pages.push_back(std::make_unique<CNotebookPage>(CNotebookPage::kDetailPage, index++));
    }
    // One chain runs through both kinds of page, which is why FindPage has to check the kind as it
    // walks.
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (i > 0) m_pages[i]->previous = m_pages[i - 1].get();
        if (i + 1 < m_pages.size()) m_pages[i]->next = m_pages[i + 1].get();
    }
    first = m_pages.front().get();
    last = m_pages.back().get();
}

void CNotebook::ResetPages() {
    current = nullptr;
    previous = nullptr;
    turning = 0;
    animating = 0;
}

// Measures with the detail screen's own text control, so the count matches the layout shown later.
// This replaces the control's strings. Without the control or an objective the answer is 1, so a
// detail page is still set aside.
int32_t CNotebook::CountTextParts(const MissionObjective* objective) {
    CGUIScreen* screen = g_pGUI ? g_pGUI->Screens().FindScreen(screen_id::kNotebookListPage) : nullptr;
    auto* text = screen ? dynamic_cast<CGUIPagedTextCtrl*>(screen->FindCtrl(notebook_book::kDetailTextId)) : nullptr;
    if (!text || !objective) return 1;
    text->ClearStrings();
    for (int i = 0; i < notebook_book::kNotes && objective->notes[i]; ++i) text->AddString(objective->notes[i]);
    const int32_t pages = text->CountPages(text->GetX(), text->GetY(), text->GetWidth(), text->GetHeight(), 0);
    return pages > 1 ? pages : 1;
}

void CNotebook::BuildPages() {
    // Has to come first: the loop below picks the opening page only while current is null.
    ResetPages();
    for (const auto& page : m_pages) {
        page->Clear();
        if (g_pGUI) {
            page->left = g_pGUI->Screens().FindScreen(page->leftId);
            page->right = g_pGUI->Screens().FindScreen(page->rightId);
        }
    }
    MissionObjective* objective = g_pMission ? g_pMission->objectives : nullptr;
    int32_t nextDetail = kObjectivePages;
    for (int32_t p = 0; p < kObjectivePages && objective; ++p) {
        CNotebookPage& page = *m_pages[static_cast<size_t>(p)];
        while (objective && page.objectiveCount < CNotebookPage::kObjectivesPerPage) {
            MissionObjective* placed = objective;
            // Moves on before the test below, so a hidden objective is passed over without taking
            // a slot. The position carries over to the next page, and shown objectives beyond the
            // fourteenth are left out.
            objective = objective->next;
            if (!(placed->flags & OBJ_SHOWN)) continue;
            const int32_t slot = page.objectiveCount++;
            page.inUse = 1;
            page.objectives[slot] = placed;
            // The book opens at the first page holding an objective that is not completed.
            if (!(placed->flags & OBJ_COMPLETED) && !page.firstOpen) {
                page.firstOpen = placed;
                if (!current) current = &page;
            }
            // Its text's parts, each on a detail page, while detail pages remain.
            int32_t parts = CountTextParts(placed);
            if (parts > kMaxDetailPagesPerObjective) parts = kMaxDetailPagesPerObjective;
            // Taken before the loop advances nextDetail. If the first objective has three parts
            // they fill pages 2, 3 and 4, and the second objective starts at page 5.
            page.firstDetail[slot] = nextDetail < PageCount() ? m_pages[static_cast<size_t>(nextDetail)].get() : nullptr;
            for (int32_t part = 0; part < parts && nextDetail < PageCount(); ++part) {
                CNotebookPage& detail = *m_pages[static_cast<size_t>(nextDetail++)];
                detail.inUse = 1;
                detail.objective = placed;
                detail.part = static_cast<uint8_t>(part);
                detail.parent = &page;
            }
        }
    }
    // With no open objective at all, the book opens at its first page.
    if (!current) current = first;
    if (g_pGUI && g_gameScreens.notebook) g_pGUI->SetCurrentScreen(g_gameScreens.notebook);
    open = 1;
}

// Walks past unused pages, pages of the other kind and other objectives' details. It stops at the
// ends of the chain instead of wrapping round.
CNotebookPage* CNotebook::FindPage(bool forward) const {
    if (!current) return nullptr;
    for (CNotebookPage* page = forward ? current->next : current->previous; page;
         page = forward ? page->next : page->previous) {
        if (!page->inUse || page->kind != current->kind) continue;
        if (page->kind == CNotebookPage::kDetailPage && page->GetCategory() != current->GetCategory()) continue;
        return page;
    }
    return nullptr;
}

void CNotebook::TurnTo(CNotebookPage* page) {
    if (!page) return;
    previous = current;
    // With no page to turn away from, the new page is set without a turn.
    if (current) turning = 1;
    current = page;
}

void CNotebook::NextPage() { TurnTo(FindPage(true)); }

void CNotebook::PreviousPage() { TurnTo(FindPage(false)); }

void CNotebook::GoToParent() {
    // Only detail pages are given a parent, so this does nothing on an objective page.
    if (current && current->parent) TurnTo(current->parent);
}

void CNotebook::Toggle() {
    if (open) {
        // While g_guiHidden is 1 the interface mode is left alone, both on closing and on opening.
        if (g_guiHidden != 1) SetInterfaceMode(IM_PLAY);
        setGamePaused(0, 0);
        if (g_pGUI && g_gameScreens.hud) g_pGUI->SetCurrentScreen(g_gameScreens.hud);
        open = 0;
        return;
    }
    if (g_guiHidden != 1) SetInterfaceMode(IM_NOTEBOOK);
    setGamePaused(1, PAUSE_KEEP_REAL_CLOCK);
    // Also sets open, so the next call takes the closing branch.
    BuildPages();
}

void ToggleNotebook() {
    if (g_pNotebook) g_pNotebook->Toggle();
}
