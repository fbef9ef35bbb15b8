// One of the searchlight beams that sweep the HUD together.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUICustomCtrl.h"

class CSearchlightCtrl : public CGUICustomCtrl {};
