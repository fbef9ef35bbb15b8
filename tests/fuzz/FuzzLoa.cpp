// Resource lists (".loa"): the input is the list, read by the game's loader from the file layer as
// the level start reads it. A second list it may include holds the input's back half, so includes,
// cycles and nesting run on fuzzed text too; the loads themselves answer as the game's would
// without a world (an ANIM of an unknown slot fails).
#include "FuzzSupport.h"

#include "player/AnimSlots.h"
#include "player/script/Loader.h"

#include <string>

namespace fuzzloa {

class Actions : public CLoader::Actions {
public:
    int32_t LoadEnvironment(const char* fileName) override { return fileName[0] != 0; }
    int32_t AnimLoadToSlot(const char* slotName, const char*) override { return FindAnimSlot(slotName) >= 0; }
    int32_t LoadKeyAnim(const char* name) override { return name[0] != 0; }
};

}  // namespace fuzzloa

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile("Fuzz.loa", bytes);
    fuzz::WriteFile("Half.loa", bytes.substr(size / 2));
    fuzzloa::Actions actions;
    CLoader loader(&actions);
    const int32_t result = loader.Load("Fuzz.loa");
    if (result != 0 && result != 1) __builtin_trap();
    return 0;
}
