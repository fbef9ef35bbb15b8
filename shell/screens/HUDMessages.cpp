/*
 * ShowHUDMessage logs the request, then passes the localised text to the strip if the HUD is
 * current.
 */
#include "shell/screens/HUDMessages.h"

#include "shell/gui/GUI.h"
#include "shell/gui/GUIScreen.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDMessageCtrl.h"
#include "shell/screens/HUDScreen.h"
#include "shell/screens/ScreenCtrls.h"

HUDMessagesShown g_hudMessagesShown;

void ShowHUDMessage(uint32_t stringId, float time) {
    // Logged before the checks, so calls that show nothing are kept too.
    g_hudMessagesShown.shown.push_back({stringId, time});
    if (g_hudMessagesShown.shown.size() > HUDMessagesShown::kKept) g_hudMessagesShown.shown.pop_front();
    CGUIScreen* hud = g_gameScreens.hud;
    if (!g_pGUI || !hud || g_pGUI->GetCurrentScreen() != hud) return;
    auto* strip = dynamic_cast<CHUDMessageCtrl*>(hud->FindCtrl(CHUDScreen::kMessageStripId));
    if (!strip) return;
    // A negative or absurd time is the automatic one.
    const uint32_t timeMs = time > 0.0f && time < 3.6e6f ? static_cast<uint32_t>(time) : 0u;
    // A time between 0 and 1 truncates to 0 and so becomes automatic as well.
    strip->AddMessage(timeMs, ScreenString(stringId));
}
