// The HUD message strip.
#pragma once

#include "shell/gui/GUITextCtrl.h"

class CHUDMessageCtrl : public CGUITextCtrl {};
