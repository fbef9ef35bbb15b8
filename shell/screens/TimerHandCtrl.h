// The hand of the HUD countdown dial.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIPictureCtrl.h"

class CTimerHandCtrl : public CGUIPictureCtrl {};
