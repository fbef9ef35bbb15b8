// The list of distractions the player can set off.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIListCtrl.h"

class CDistractionListCtrl : public CGUIListCtrl {};
