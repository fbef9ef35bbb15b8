/*
 * Setting, clearing and asking all reach one shared byte table through the same masked index.
 */
#include "Core/CommandSwitch.h"

namespace command_switch {
uint8_t g_switches[32];
}

namespace {

uint8_t& Slot(int letter) { return command_switch::g_switches[static_cast<unsigned>(letter) & 31u]; }

}  // namespace

int IsCommandSwitchSet(int letter) { return Slot(letter) != 0 ? 1 : 0; }

void SetCommandSwitch(int letter, int value) {
    const uint8_t low = static_cast<uint8_t>(value & 0xFF);
    // A value of 256 has low byte 0, so 1 is stored.
    Slot(letter) = low != 0 ? low : 1;
}

void ClearCommandSwitch(int letter) { Slot(letter) = 0; }
