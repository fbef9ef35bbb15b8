/*
 * The reading is the inverse of the flag, so ReadSetting returns 0 after any write, and the unit
 * request needs a controlled unit.
 */
#include "shell/screens/CheatToggleCtrlB.h"

#include "player/LocalPlayer.h"
#include "shell/Cheat.h"
#include "shell/GameLinks.h"

int CCheatToggleCtrlB::ReadSetting() const {
    return g_cheatFlagB == 0;
}

void CCheatToggleCtrlB::WriteSetting(uint8_t value) {
    g_cheatFlagB = 1;
    if (value == 1 && g_localPlayers[0].controlledUnit) {
        GameLinks().RequestUnitAction(g_localPlayers[0].controlledUnit, kCheatUnitAction);
    }
}
