// The mouse options' toggle that inverts the vertical look.
// Its own behaviour is not written yet: it behaves as a standard toggle.
#pragma once

#include "shell/gui/GUIToggleCtrl.h"

class CMouseInvertToggleCtrl : public CGUIToggleCtrl {};
