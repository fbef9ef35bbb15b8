// The resistance-rescue level's saved block, read as a restore reads it, then events and frames.
// The module runs as fuzz::LevelBlock runs a level (FuzzSupport.h); event 20 ends
// "Level19_End_Level". Seeds: "fresh-*" are blocks of a fresh start; "refused-*" break one checked
// field each (checked: the player's sub-region, 0 to 6).
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

// Ids the level names, and edge values.
const int32_t kLevel19Words[16] = {-1, 0, 1, 5, 15, 55, 59, 115, 127, 129, 157, 165, 220, 236, 0x7FFFFFFF, INT32_MIN};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::LevelBlock("Level19", kLevel19Words, "Level19_End_Level", data, size);
}
