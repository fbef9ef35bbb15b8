// The HUD icon of the action the player can take now.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIButtonCtrl.h"

class CHUDActionIconCtrl : public CGUIButtonCtrl {};
