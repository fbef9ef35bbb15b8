// A HUD count of the current item's rounds or pieces.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUITextCtrl.h"

class CHUDItemCountCtrl : public CGUITextCtrl {};
