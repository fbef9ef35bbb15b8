// The list of stages the player can choose to play.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIListCtrl.h"

class CStageListCtrl : public CGUIListCtrl {};
