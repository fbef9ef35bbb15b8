// The knob of a slider built from HUD parts, placed at the end of its fill.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIPictureCtrl.h"

class CSliderKnobCtrl : public CGUIPictureCtrl {};
