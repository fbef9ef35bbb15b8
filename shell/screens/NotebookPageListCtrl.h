// The list of objectives on the left of a notebook objective page. The highlighted objective is
// the mission's selected one (the map and the objective arrow show it); Action turns to its first
// detail page. A disabled objective's row cannot be selected and is drawn in the disabled state.
#pragma once

#include <cstdint>

#include "shell/gui/GUIListCtrl.h"

class CNotebookPage;
struct MissionObjective;

class CNotebookPageListCtrl : public CGUIListCtrl {
public:
    // Objective flag bit of a disabled entry: a completed objective.
    static constexpr uint8_t kDisabledFlag = 0x04;

    CNotebookPageListCtrl();

    void Refresh() override;
    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    int OnNotify(int32_t eventId, CGUIObject* sender) override;
    void DrawItem(int32_t item) override;
    int IsItemSelectable(int32_t item) const override;

    // Shows the page's objectives with the row of `selected` highlighted (none when it is not
    // on the page).
    void SetPage(CNotebookPage* page, const MissionObjective* selected);
    CNotebookPage* GetPage() const { return m_page; }
    // The objective of a row of the page; null outside the page's entries.
    MissionObjective* GetEntry(int32_t row) const;

private:
    // The row's text: the first text control of the row template.
    CGUIBaseCtrl* NameChild() const;

    CNotebookPage* m_page = nullptr;
    int32_t m_silent = 0;
    int32_t m_lastRow = -1;
};
