/*
 * Both say functions cut the unit's current speech, start the new line through the game table,
 * then store line and speaker in the caller's two words; nothing is kept here between calls.
 */
#include "levels/frame/LevelSpeech.h"

#include "levels/frame/LevelFrame.h"

namespace {

void RecordLine(int32_t& lineWord, int32_t& speakerWord, int32_t unit, int32_t line) {
    lineWord = static_cast<int32_t>((static_cast<uint32_t>(lineWord) & 0xFFFF0000u) |
                                    (static_cast<uint32_t>(line) & 0xFFFFu));
    speakerWord = unit;
}

}  // namespace

void SayBlockingLine(int32_t& lineWord, int32_t& speakerWord, int32_t unit, int32_t line, OwSoundBank* bank,
                     float range) {
    Game->UnitStopSpeech(unit);
    Game->UnitSayDefault(unit, line, bank, range);
    RecordLine(lineWord, speakerWord, unit, line);
}

void SayBlockingLineFlat(int32_t& lineWord, int32_t& speakerWord, int32_t unit, int32_t line, OwSoundBank* bank) {
    Game->UnitStopSpeech(unit);
    Game->UnitSayFlatDefault(unit, line, bank);
    RecordLine(lineWord, speakerWord, unit, line);
}

void ClearBlockingLine(int32_t& lineWord, int32_t& speakerWord) {
    lineWord = 0;
    speakerWord = -1;
}
