/*
 * Reading copies a stored "MouseAccel" into player 0, or falls back on the player's own field when
 * the read fails; only the exact value 1 counts as on.
 */
#include "shell/screens/MouseAccelToggleCtrl.h"

#include "player/LocalPlayer.h"
#include "shell/screens/GameSettings.h"

int CMouseAccelToggleCtrl::ReadSetting() const {
    CLocalPlayer& player = g_localPlayers[0];
    uint32_t stored = 0;
    if (CGameSettings::ReadDword("MouseAccel", stored)) player.mouseAcceleration = static_cast<int32_t>(stored);
    return player.mouseAcceleration == 1;
}

void CMouseAccelToggleCtrl::WriteSetting(uint8_t value) {
    g_localPlayers[0].mouseAcceleration = value == 1 ? 1 : 0;
    CGameSettings::WriteDword("MouseAccel", static_cast<uint32_t>(g_localPlayers[0].mouseAcceleration));
}
