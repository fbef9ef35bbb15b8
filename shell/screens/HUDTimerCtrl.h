// The HUD countdown timer: its disc of segments and its tick.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIPictureCtrl.h"

class CHUDTimerCtrl : public CGUIPictureCtrl {};
