// The right side of every notebook page: the mission map with the page's objective.
#pragma once

#include <cstdint>

#include "shell/screens/NotebookPageScreen.h"

class CNotebookMapPage : public CNotebookPageScreen {
public:
    static constexpr uint32_t kMapId = 0x7E2FBD50u;

    int OnEvent(int32_t, CGUIObject*) override { return 0; }
    // An objective page shows the mission's map, a detail page its objective's own map.
    void ShowPage(CNotebookPage* page) override;
};
