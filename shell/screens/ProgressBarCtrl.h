// A bar that shows the progress of a long operation (loading, saving).
// Its own drawing and behaviour are not written yet: it draws and behaves as its base control.
#pragma once

#include "shell/gui/GUICustomCtrl.h"

class CProgressBarCtrl : public CGUICustomCtrl {};
