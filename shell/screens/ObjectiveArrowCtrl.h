// The HUD arrow that points towards the current objective.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIPictureCtrl.h"

class CObjectiveArrowCtrl : public CGUIPictureCtrl {};
