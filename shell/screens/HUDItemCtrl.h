// The HUD panel of the current item.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIGroupCtrl.h"

class CHUDItemCtrl : public CGUIGroupCtrl {};
