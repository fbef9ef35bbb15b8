// The fill of a slider built from HUD parts, drawn to the slider's value.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIPictureCtrl.h"

class CSliderFillCtrl : public CGUIPictureCtrl {};
