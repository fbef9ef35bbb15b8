// The list of the saved games in the save folder.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIListCtrl.h"

class CSaveGameListCtrl : public CGUIListCtrl {};
