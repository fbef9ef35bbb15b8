// The list of the items the player carries.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIListCtrl.h"

class CInventoryListCtrl : public CGUIListCtrl {};
