// The control hooks of the game's layouts: the ids of the game's own controls make the game's
// classes, the ids of the PC option screens' controls the PC classes; any other id is left to the
// GUI, which makes the standard control of the stored type. Some controls are published through
// a global pointer so that the game reaches them without a search.
#pragma once

#include <cstdint>

class CGUIBaseCtrl;
class CGUIScreen;
class CGUIZoomCtrl;
class CHUDMessageCtrl;
class CHUDTimerCtrl;
class CPageTurnCtrl;
class CProgressBarCtrl;

// The game's control hook (installed as the GUI's control factory hook); the type is only passed
// on. Ids it does not make go to CreateCtrlCallbackPC.
CGUIBaseCtrl* CreateCtrlCallback(int32_t type, uint32_t id);
// The PC option screens' controls; null for any other id and for a failed allocation.
CGUIBaseCtrl* CreateCtrlCallbackPC(uint32_t id);
// The PC option screens (sound, mouse, controller, keys); null for any other id, upon which the
// GUI makes a standard screen.
CGUIScreen* CreateScreenCallbackPC(uint32_t id);

// The published controls: set when the factory makes one (null when its allocation failed),
// cleared by the GUI's shut-down after the controls themselves are gone.
extern CHUDMessageCtrl* g_pHUDMessageCtrl;
extern CHUDTimerCtrl* g_pHUDTimerCtrl;
extern CProgressBarCtrl* g_pProgressBarCtrl;
extern CPageTurnCtrl* g_pPageTurnCtrl;
extern CGUIZoomCtrl* g_pGUIZoomCtrl;
void ClearPublishedGameControls();
