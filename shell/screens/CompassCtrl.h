// The HUD compass: its needle, hit quadrants and the rumble they start.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIPictureCtrl.h"

class CCompassCtrl : public CGUIPictureCtrl {};
