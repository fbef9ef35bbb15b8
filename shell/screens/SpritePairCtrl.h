// Two sprites of the sprite-pair set placed side by side.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUICustomCtrl.h"

class CSpritePairCtrl : public CGUICustomCtrl {};
