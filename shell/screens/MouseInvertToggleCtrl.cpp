/*
 * Reading loads the stored inversion into player 0's mouseInvert, while writing sets both
 * mouseInvert and mouseVerticalInvert to the same 0 or 1 before storing it.
 */
#include "shell/screens/MouseInvertToggleCtrl.h"

#include "player/LocalPlayer.h"
#include "shell/screens/GameSettings.h"

int CMouseInvertToggleCtrl::ReadSetting() const {
    CLocalPlayer& player = g_localPlayers[0];
    uint32_t stored = 0;
    if (CGameSettings::ReadDword("MouseInvert", stored)) player.mouseInvert = static_cast<int32_t>(stored);
    return player.mouseInvert == 1;
}

void CMouseInvertToggleCtrl::WriteSetting(uint8_t value) {
    CLocalPlayer& player = g_localPlayers[0];
    player.mouseInvert = value == 1 ? 1 : 0;
    player.mouseVerticalInvert = player.mouseInvert;
    CGameSettings::WriteDword("MouseInvert", static_cast<uint32_t>(player.mouseInvert));
}
