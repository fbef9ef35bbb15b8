// Reading the tables a level module hands the game: only up to their terminator and never past
// their bound, whatever the module wrote. An entry that cannot be used is reported and skipped.
#pragma once

#include <cstdint>

#include "player/script/LevelContract.h"

// The face-talk entries before the first negative id, at most kFaceTalkTableMost; a table without
// an end within the bound is reported and read up to it. 0 for null.
int32_t FaceTalkTableLength(const FaceTalkEntry* table);
// An entry the speech rows can use: it names a key-animation file (a null name is reported).
bool FaceTalkEntryUsable(const FaceTalkEntry& entry);

// The animation-table entries before the first empty slot name, at most kAnimTableMost; a table
// without an end within the bound is reported and read up to it. 0 for null.
int32_t AnimTableLength(const AnimTableEntry* table);
// The entry's slot name when it ends inside its field (51 characters at most) and the entry names
// a file; otherwise the entry is reported and null comes back.
const char* AnimTableEntrySlot(const AnimTableEntry& entry);
