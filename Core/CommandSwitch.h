// The program's one-letter switches: 32 byte slots indexed by the letter's low five bits, so
// 'd' and 'D' share a slot. A slot of 0 is off. The program entry decides which are on.
#pragma once

#include <cstdint>

// 1 when the letter's slot is not 0, else 0.
int IsCommandSwitchSet(int letter);
namespace command_switch {
extern uint8_t g_switches[32];
}
// The slot's byte; for tests.
inline uint8_t GetCommandSwitch(int letter) { return command_switch::g_switches[static_cast<unsigned>(letter) & 31u]; }
// Stores the value's low byte, or 1 when that byte is 0, so setting a switch always turns it on.
void SetCommandSwitch(int letter, int value);
void ClearCommandSwitch(int letter);
