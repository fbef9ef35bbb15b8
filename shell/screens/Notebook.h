// The in-game objectives book: 2 objective pages and 42 detail pages, linked both ways, built
// afresh from the mission's objectives each time the book opens. Opening pauses the game and shows
// the notebook screen; closing resumes it and returns to the HUD.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CEnvObject;

#include "shell/screens/NotebookPage.h"

class CNotebook {
public:
    static constexpr int kObjectivePages = 2;
    static constexpr int kDetailPages = 42;
    static constexpr int kMaxDetailPagesPerObjective = 3;

    CNotebook();

    // Opens or closes the book.
    void Toggle();
    // Fills the pages from the mission's objectives, makes the notebook screen current and opens
    // the book.
    void BuildPages();
    // The next or previous page in use of the current page's kind (and, for detail pages, of its
    // objective); nothing when there is none.
    void NextPage();
    void PreviousPage();
    // Back from a detail page to its objective page.
    void GoToParent();
    // Turns to the page (an objective's first detail page, chosen on the objective list); the page
    // it replaces becomes the previous one. Nothing for a null page.
    void OpenPage(CNotebookPage* page) { TurnTo(page); }
    // At each level start: no page current, no turn.
    void ResetPages();

    CNotebookPage* GetPage(int32_t index) const {
        return index >= 0 && index < PageCount() ? m_pages[static_cast<size_t>(index)].get() : nullptr;
    }
    int32_t PageCount() const { return static_cast<int32_t>(m_pages.size()); }

    CNotebookPage* current = nullptr;
    CNotebookPage* previous = nullptr;
    CNotebookPage* first = nullptr;
    CNotebookPage* last = nullptr;
    int32_t open = 0;
    int32_t turning = 0;
    int32_t animating = 0;
    // The book's models, loaded at each level start: the back and the turning paper.
    CEnvObject* backModel = nullptr;
    CEnvObject* paperModel = nullptr;

private:
    void TurnTo(CNotebookPage* page);
    CNotebookPage* FindPage(bool forward) const;
    // How many detail pages the objective's text needs (at least 1).
    static int32_t CountTextParts(const struct MissionObjective* objective);

    std::vector<std::unique_ptr<CNotebookPage>> m_pages;
};

// The one notebook, made by InitialiseGUI and deleted by ShutDownGUI.
extern CNotebook* g_pNotebook;
void ToggleNotebook();
