/*
 * Measures the two tables by their terminators and judges single entries of them. The two checks
 * are separate: an entry inside the counted length can still be refused on its own.
 */
#include "player/script/LevelTables.h"

#include <cstring>

#include "Core/DebugMessage.h"

int32_t FaceTalkTableLength(const FaceTalkEntry* table) {
    if (!table) return 0;
    for (int32_t i = 0; i < kFaceTalkTableMost; ++i) {
        // The end mark is not counted: ids 4, 0, -1 give 2, since 0 is an ordinary id.
        if (table[i].speechId < 0) return i;
    }
    DebugMessage("the level's face-talk table has no end within %d entries; the rest is not read", kFaceTalkTableMost);
    return kFaceTalkTableMost;
}

bool FaceTalkEntryUsable(const FaceTalkEntry& entry) {
    if (entry.fileName) return true;
    DebugMessage("the level's face-talk entry for speech %d names no file; it is skipped", entry.speechId);
    return false;
}

int32_t AnimTableLength(const AnimTableEntry* table) {
    if (!table) return 0;
    for (int32_t i = 0; i < kAnimTableMost; ++i) {
        if (table[i].slotName[0] == 0) return i;
    }
    DebugMessage("the level's animation table has no end within %d entries; the rest is not read", kAnimTableMost);
    return kAnimTableMost;
}

const char* AnimTableEntrySlot(const AnimTableEntry& entry) {
    // Must come first: the report on a missing file prints the name with a plain %s, which needs
    // the 0 byte found here.
    if (strnlen(entry.slotName, kAnimSlotNameSize) == kAnimSlotNameSize) {
        DebugMessage("an animation-table slot name of %d characters or more is skipped: %.*s...", kAnimSlotNameSize,
                     kAnimSlotNameSize, entry.slotName);
        return nullptr;
    }
    if (!entry.fileName) {
        DebugMessage("the animation-table entry for slot %s names no file; it is skipped", entry.slotName);
        return nullptr;
    }
    // Points into the entry itself, so it is valid only as long as the table.
    return entry.slotName;
}
