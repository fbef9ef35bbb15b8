// The train level's saved block, read as a restore reads it, then events and frames. The module
// runs as fuzz::LevelBlock runs a level (FuzzSupport.h); event 20 ends "CutSceneJump". Seeds:
// "fresh-*" are blocks a fresh start writes (the collector walking, the landscape's first three
// sections) with a few events after them; "refused-*" break one checked field each.
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

// Ids the level names, and edge values.
const int32_t kLevel14Words[16] = {-1, 0, 1, 2, 21, 46, 48, 69, 85, 86, 139, 170, 183, 167, 0x7FFFFFFF, INT32_MIN};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::LevelBlock("Level14", kLevel14Words, "CutSceneJump", data, size);
}
