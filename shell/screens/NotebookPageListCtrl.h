// The list of the notebook's pages.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIListCtrl.h"

class CNotebookPageListCtrl : public CGUIListCtrl {};
