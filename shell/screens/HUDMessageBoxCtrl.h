// The HUD message box.
#pragma once

#include "shell/gui/GUIGroupCtrl.h"

class CHUDMessageBoxCtrl : public CGUIGroupCtrl {};
