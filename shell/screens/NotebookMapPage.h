// The right side of every notebook page: the mission map with the page's objective.
#pragma once

#include <cstdint>

#include "shell/screens/NotebookPageScreen.h"

class CNotebookMapPage : public CNotebookPageScreen {
public:
    static constexpr uint32_t kMapId = 0x7E2FBD50u;

    int OnEvent(int32_t, CGUIObject*) override { return 0; }
    // The map control is not written yet; it keeps its own picture.
    void ShowPage(CNotebookPage*) override {}
};
