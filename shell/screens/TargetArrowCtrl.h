// The HUD arrow that points towards the current target.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIPictureCtrl.h"

class CTargetArrowCtrl : public CGUIPictureCtrl {};
