// The soldier's answer to an officer who checks his papers: the papers-shown word (0 none, 1 asked,
// 2 shown) and the item shown, kept on the soldier's record (its link mode and linked object, which
// its save record carries). The check behaviours write "asked" and read "shown"; the player's
// context action that shows the papers writes "shown".
#pragma once

#include <cstdint>

class CHLO;

constexpr int32_t kPapersAsked = 1;
constexpr int32_t kPapersShown = 2;

// 0 for anything that is not a soldier.
int32_t GetPapersShown(const CHLO* soldier);
// Soldiers only; the item shown stays as it was.
void SetPapersShown(CHLO* soldier, int32_t word);
// The item shown with the papers (null for none).
CHLO* GetShownItem(const CHLO* soldier);
// The soldier shows an item: the word becomes 2 (a null item shows nothing and leaves the word).
void ShowPapers(CHLO* soldier, CHLO* item);
