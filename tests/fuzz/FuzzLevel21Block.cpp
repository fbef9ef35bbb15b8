// The courier-trap level's saved block, read as a restore reads it, then events and frames. The
// module runs as fuzz::LevelBlock runs a level (FuzzSupport.h); event 20 ends "Level21_Courtyard".
// Seeds: "fresh-*" are blocks of a fresh start (and one with the trap laid and pursuers listed)
// with a few events after them; "refused-*" break one checked field each (checked: trap site,
// spawn stage).
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

// Ids the level names, and edge values.
const int32_t kLevel21Words[16] = {-1, 0, 1, 2, 4, 5, 10, 26, 27, 39, 57, 60, 61, 71, 0x7FFFFFFF, INT32_MIN};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::LevelBlock("Level21", kLevel21Words, "Level21_Courtyard", data, size);
}
