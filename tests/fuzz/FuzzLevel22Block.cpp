// The motorbike chase's saved block, read as a restore reads it, then events and frames. The module
// runs as fuzz::LevelBlock runs a level (FuzzSupport.h); the level has no cut-scenes, so event 20
// names none. Seeds: "fresh-*" are blocks of a fresh start and of a ride after the second wave,
// with a few events after them; "odd-route" holds route progress 12 and unload state 7 (checked:
// none: every block loads).
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

// Ids the level names, and edge values.
const int32_t kLevel22Words[16] = {-1, 0, 1, 2, 11, 33, 44, 54, 84, 86, 118, 119, 154, 161, 0x7FFFFFFF, INT32_MIN};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::LevelBlock("Level22", kLevel22Words, nullptr, data, size);
}
