// A HUD gauge that slides in and out.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIGroupCtrl.h"

class CHUDGaugeCtrl : public CGUIGroupCtrl {};
