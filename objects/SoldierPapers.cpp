/*
 * Reads and writes the link mode and linked object of a soldier's record, passing each object
 * through AsGrunt first so that one it rejects reads as 0 or null.
 */
#include "objects/SoldierPapers.h"

#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"

int32_t GetPapersShown(const CHLO* soldier)
{
    const CHLOGrunt* const grunt = AsGrunt(soldier);
    return grunt != nullptr ? grunt->LinkMode : 0;
}

void SetPapersShown(CHLO* soldier, int32_t word)
{
    if (CHLOGrunt* const grunt = AsGrunt(soldier)) grunt->LinkMode = word;
}

CHLO* GetShownItem(const CHLO* soldier)
{
    const CHLOGrunt* const grunt = AsGrunt(soldier);
    return grunt != nullptr ? grunt->LinkedObject : nullptr;
}

void ShowPapers(CHLO* soldier, CHLO* item)
{
    CHLOGrunt* const grunt = AsGrunt(soldier);
    // Both tests come before the writes, so a refused call changes neither field.
    if (grunt == nullptr || item == nullptr) return;
    grunt->LinkMode = kPapersShown;
    grunt->LinkedObject = item;
}
