// The HUD alarm lamps that blink while an alarm is up.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIGroupCtrl.h"

class CAlarmLampsCtrl : public CGUIGroupCtrl {};
