// The town level's saved block, read as a restore reads it, then events and frames. The module
// runs as fuzz::LevelBlock runs a level (FuzzSupport.h); event 20 ends
// "Level17_Goon_Breaking_down_Door". Seeds: "fresh-*" are blocks of a fresh start (the opening,
// crowd stage 3) with a few events after them; "refused-*" break one checked field each (checked:
// timer flag, awareness index, crowd stage).
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

// Ids the level names, and edge values.
const int32_t kLevel17Words[16] = {-1, 0, 1, 2, 29, 40, 56, 57, 70, 90, 94, 101, 104, 126, 0x7FFFFFFF, INT32_MIN};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::LevelBlock("Level17", kLevel17Words, "Level17_Goon_Breaking_down_Door", data, size);
}
