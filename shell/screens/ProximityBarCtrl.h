// The HUD bar whose marker shows how near the nearest threat is.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIPictureCtrl.h"

class CProximityBarCtrl : public CGUIPictureCtrl {};
