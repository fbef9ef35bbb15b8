// The left side of a detail page: the objective's title and one part of its text.
#pragma once

#include <cstdint>

#include "shell/screens/NotebookPageScreen.h"

class CNotebookListPage : public CNotebookPageScreen {
public:
    static constexpr uint32_t kTitleId = 0x77CE1C66u;
    static constexpr uint32_t kTextId = 0x27FDF0BAu;

    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    void ShowPage(CNotebookPage* page) override;
};
