// A HUD icon that pulses while its condition holds.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIPictureCtrl.h"

class CHUDPulseIconCtrl : public CGUIPictureCtrl {};
