/*
 * Stores only 0 or 1, as any value but 1 clears the flag.
 */
#include "shell/screens/CheatToggleCtrlC.h"

#include "shell/Cheat.h"

int CCheatToggleCtrlC::ReadSetting() const {
    return g_cheatFlagC == 1;
}

void CCheatToggleCtrlC::WriteSetting(uint8_t value) {
    g_cheatFlagC = value == 1 ? 1 : 0;
}
