/*
 * Keeps a two-value toggle and local player 0's controller flags in step. Selecting the screen
 * sets the toggle from the flags; an increment or decrement sent by that toggle updates the
 * caption, changes the flags and writes them to the settings. Without the toggle neither happens.
 */
#include "shell/screens/ControllerOptionsScreen.h"

#include "player/LocalPlayer.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/gui/GUIToggleCtrl.h"
#include "shell/screens/GameSettings.h"

namespace controller_options_screen {

void ShowCaption(CGUIToggleCtrl& toggle) {
    auto* caption = dynamic_cast<CGUITextCtrl*>(toggle.FindChild(CControllerOptionsScreen::kCaptionId));
    if (caption) {
        caption->SetStringId(toggle.GetValue() == 1 ? CControllerOptionsScreen::kPadString
                                                    : CControllerOptionsScreen::kKeyboardString);
    }
}

}  // namespace controller_options_screen

int CControllerOptionsScreen::OnEvent(int32_t eventId, CGUIObject* sender) {
    auto* toggle = dynamic_cast<CGUIToggleCtrl*>(FindCtrl(kToggleId));
    if (!toggle) return 0;
    CLocalPlayer& player = g_localPlayers[0];
    if (eventId == GUI_EVENT_SCREEN_SELECTED) {
        SelectCtrl(toggle);
        toggle->SetCount(2);
        // The pad bit alone decides, so if both bits are set the toggle shows the pad.
        toggle->SetValue((player.controllerFlags & CONTROLLER_PAD) ? 1 : 0);
        controller_options_screen::ShowCaption(*toggle);
    } else if ((eventId == GUI_EVENT_INCREMENT || eventId == GUI_EVENT_DECREMENT) && sender == toggle) {
        controller_options_screen::ShowCaption(*toggle);
        // One device bit is cleared as the other is set, and the remaining flags are kept.
        if (toggle->GetValue() == 1) player.controllerFlags = (player.controllerFlags & ~CONTROLLER_KEYBOARD_MOUSE) | CONTROLLER_PAD;
        else player.controllerFlags = (player.controllerFlags & ~CONTROLLER_PAD) | CONTROLLER_KEYBOARD_MOUSE;
        CGameSettings::WriteDword("Controller", static_cast<uint32_t>(player.controllerFlags));
    }
    // The events go on to the default handling.
    return 0;
}
