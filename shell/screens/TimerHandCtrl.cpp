#include "shell/screens/TimerHandCtrl.h"

#include "shell/screens/GameControlFactory.h"
#include "shell/screens/HUDTimerCtrl.h"

void CTimerHandCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    // Without a timer in the layouts the hand keeps its angle.
    if (g_pHUDTimerCtrl) SetStateAngle(360.0f - g_pHUDTimerCtrl->GetRemainingAngle(), state);
    CGUIPictureCtrl::DrawContent(x, y, width, height, state);
}
