// The base of the notebook's page screens: a page screen shows one side of a notebook page, and
// swallows every event while a page turns.
#pragma once

#include "shell/gui/GUIScreen.h"

class CNotebookPage;

class CNotebookPageScreen : public CGUIScreen {
public:
    int OnNotify(int32_t eventId, CGUIObject* sender) override;
    // Fills the screen's controls from the page.
    virtual void ShowPage(CNotebookPage* page) = 0;
};
