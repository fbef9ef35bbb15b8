// The railway station level's saved block, read as a restore reads it, then events and frames. The
// module runs as fuzz::LevelBlock runs a level (FuzzSupport.h); event 20 ends
// "Level16_Identified". Seeds: "fresh-*" are blocks of a fresh start (the goods yard, the
// concourse with the ticket bought) with a few events after them; "refused-*" break one checked
// field each (checked: phase, zone step, alert spawn mode, line bank).
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

// Ids the level names, and edge values.
const int32_t kLevel16Words[16] = {-1, 0, 1, 2, 3, 4, 9, 45, 75, 78, 83, 87, 92, 128, 0x7FFFFFFF, INT32_MIN};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::LevelBlock("Level16", kLevel16Words, "Level16_Identified", data, size);
}
