/*
 * Turns the context action of local player 0 into a sprite, a sound and a pulsing colour on every
 * draw, then lets the button base class draw the result. An action without an icon ends the draw
 * early, silent and with the sound timer untouched.
 */
#include "shell/screens/HUDActionIconCtrl.h"

#include "Core/Clock.h"
#include "player/LocalPlayer.h"
#include "shell/gui/GUIPictureCtrl.h"
#include "shell/screens/HUDStatus.h"
#include "shell/screens/ScreenCtrls.h"

int32_t CHUDActionIconCtrl::ActionIcon(int32_t action) {
    switch (action) {
        case 0: case 1: case 3: case 9: case 10: case 23: case 33: case 34:
            return -1;
        case 2: case 6:
            return 5;
        case 4: case 7: case 11: case 12: case 13: case 22: case 27: case 31:
            return 9;
        case 8:
            return 10;
        case 16:
            return 13;
        case 17: case 28:
            return 11;
        case 18: case 24: case 36:
            return 8;
        case 20:
            return 7;
        default:
            // Unlisted actions from 0 to 36 share icon 14: 5 gives 14, while 37 gives -1.
            return action < 0 || action > 36 ? -1 : 14;
    }
}

void CHUDActionIconCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    const int32_t action = PlayerContextAction(0);
    const int32_t icon = ActionIcon(action);
    if (icon < 0) return;
    auto* picture = dynamic_cast<CGUIPictureCtrl*>(FindChild(kIconChildId));
    if (picture) picture->SetSprite(icon);
    const uint32_t now = GameMilliseconds();
    // Unsigned subtraction stays right when the clock wraps. The timer is shared by all actions,
    // so a new action within 2000 ms stays silent.
    if (now - m_lastSoundTime > kSoundIntervalMs) {
        PlayScreenSound(ActionSound(action), 0);
        m_lastSoundTime = now;
    }
    if (picture && IsValidState(state)) picture->SetStateColour(HUDPulseColour(picture->GetStateColour(state)), state);
    CGUIButtonCtrl::DrawContent(x, y, width, height, state);
}
