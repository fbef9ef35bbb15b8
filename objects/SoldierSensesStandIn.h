// Stand-in for the soldier record's words that the watch and check behaviours read and write,
// until the soldier issue puts them on the record: the papers-shown word with the item shown, the
// item-search cursor, the offence level and the last door use. They live in a table by soldier
// identifier here, emptied with the level. (The judgement that reads them is ai/brain's
// SoldierJudgement.)
#pragma once

#include <cstdint>

class CHLO;

// Papers-shown words: 0 none, 1 asked, 2 shown.
constexpr int32_t kPapersAsked = 1;
constexpr int32_t kPapersShown = 2;

int32_t GetPapersShown(const CHLO* soldier);
void SetPapersShown(CHLO* soldier, int32_t word);
// The item shown with the papers (null for none).
CHLO* GetShownItem(const CHLO* soldier);
// The soldier shows an item: the word becomes 2 (a null item shows nothing and leaves the word).
void ShowPapers(CHLO* soldier, CHLO* item);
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
