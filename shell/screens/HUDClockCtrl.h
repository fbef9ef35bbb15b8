// The HUD clock.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIGroupCtrl.h"

class CHUDClockCtrl : public CGUIGroupCtrl {};
