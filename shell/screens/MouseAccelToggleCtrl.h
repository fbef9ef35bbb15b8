// The mouse options' toggle for pointer acceleration.
// Its own behaviour is not written yet: it behaves as a standard toggle.
#pragma once

#include "shell/gui/GUIToggleCtrl.h"

class CMouseAccelToggleCtrl : public CGUIToggleCtrl {};
