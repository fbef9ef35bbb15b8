// The list of orders the player can give a companion.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIListCtrl.h"

class CCommandListCtrl : public CGUIListCtrl {};
