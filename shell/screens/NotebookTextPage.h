// The left side of an objective page: the list of the page's objectives, with its first open one
// selected (and made the mission's selected objective).
#pragma once

#include <cstdint>

#include "shell/screens/NotebookPageScreen.h"

class CNotebookTextPage : public CNotebookPageScreen {
public:
    static constexpr uint32_t kObjectiveListId = 0xE5C8BC95u;

    void ShowPage(CNotebookPage* page) override;
};
