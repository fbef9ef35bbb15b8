// The airfield level's saved block, read as a restore reads it, then events and frames. The module
// runs as fuzz::LevelBlock runs a level (FuzzSupport.h); event 20 ends "END_LEVEL". Seeds:
// "fresh-*" are blocks of a fresh start (the opening, the fence cut) with a few events after them;
// "refused-*" break one checked field each (checked: none: every block loads).
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

// Ids the level names, and edge values.
const int32_t kLevel20Words[16] = {-1, 0, 1, 2, 7, 28, 35, 76, 95, 96, 113, 153, 154, 155, 0x7FFFFFFF, INT32_MIN};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::LevelBlock("Level20", kLevel20Words, "END_LEVEL", data, size);
}
