// Stand-in for the soldier record's words that the watch and search behaviours read and write,
// until the soldier issue puts them on the record: the item-search cursor, the offence level and
// the last door use. They live in a table by soldier identifier here, emptied with the level. (The
// judgement that reads them is ai/brain's SoldierJudgement; the papers-shown word is the soldier's
// own, objects/SoldierPapers.)
#pragma once

#include <cstdint>

class CHLO;

int32_t GetItemSearchCursor(const CHLO* soldier);
void SetItemSearchCursor(CHLO* soldier, int32_t slot);
// The highest offence level raised on the soldier since the last reset.
int32_t GetOffenceLevel(const CHLO* soldier);
void RaiseOffenceLevel(CHLO* soldier, int32_t level);
// The last time the soldier operated a door (0: never), as the door step records it.
void NoteDoorOperated(CHLO* soldier, uint32_t time);
uint32_t GetDoorOperatedTime(const CHLO* soldier);
// A new level forgets every soldier's words.
void ResetSoldierSenses();
