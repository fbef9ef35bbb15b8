#include "Core/CommandSwitch.h"

namespace {

uint8_t g_switches[32];

uint8_t& Slot(int letter) { return g_switches[static_cast<unsigned>(letter) & 31u]; }

}  // namespace

int IsCommandSwitchSet(int letter) { return Slot(letter) != 0 ? 1 : 0; }

uint8_t GetCommandSwitch(int letter) { return Slot(letter); }

void SetCommandSwitch(int letter, int value) {
    const uint8_t low = static_cast<uint8_t>(value & 0xFF);
    Slot(letter) = low != 0 ? low : 1;
}

void ClearCommandSwitch(int letter) { Slot(letter) = 0; }
