// The mission map: the map image, the player's marker and the objectives.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUICustomCtrl.h"

class CMapCtrl : public CGUICustomCtrl {};
