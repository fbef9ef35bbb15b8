/*
 * Reads as 1 only for a flag of exactly 1; every write stores 0.
 */
#include "shell/screens/CheatToggleCtrlA.h"

#include "shell/Cheat.h"

int CCheatToggleCtrlA::ReadSetting() const {
    return g_cheatFlagA == 1;
}

void CCheatToggleCtrlA::WriteSetting(uint8_t value) {
    (void)value;
    g_cheatFlagA = 0;
}
