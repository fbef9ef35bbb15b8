// The blocking line: a line of speech the level starts and later events wait for. The level keeps
// the line's speech id and its speaker in its block, so that a line cut off by saving is spoken
// again after loading (event 77).
#pragma once

#include <cstdint>

#include "player/script/LevelContract.h"

constexpr float kBlockingLineRange = 600.0f;

// Stops the unit's speech, plays the line with UnitSayDefault at the range from the bank, and
// records the line (its low 16 bits, as the block keeps them) and the speaker.
void SayBlockingLine(int32_t& lineWord, int32_t& speakerWord, int32_t unit, int32_t line, OwSoundBank* bank,
                     float range = kBlockingLineRange);
// The same line without a position (UnitSayFlatDefault).
void SayBlockingLineFlat(int32_t& lineWord, int32_t& speakerWord, int32_t unit, int32_t line, OwSoundBank* bank);
// No line recorded: line 0, speaker -1.
void ClearBlockingLine(int32_t& lineWord, int32_t& speakerWord);
