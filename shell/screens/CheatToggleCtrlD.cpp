/*
 * Any flag value but 1 reads as On; every write stores 1.
 */
#include "shell/screens/CheatToggleCtrlD.h"

#include "shell/Cheat.h"

int CCheatToggleCtrlD::ReadSetting() const {
    return g_cheatFlagD != 1;
}

void CCheatToggleCtrlD::WriteSetting(uint8_t value) {
    (void)value;
    g_cheatFlagD = 1;
}
