// The list of key bindings of one page of the key-configuration screen.
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUIListCtrl.h"

class CKeyConfigListCtrl : public CGUIListCtrl {};
