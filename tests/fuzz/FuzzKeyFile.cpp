// Key files: read from disk into the control mapper, every binding shown as the key screen shows
// it, then written and read back.
#include "FuzzSupport.h"

#include "player/ControlMapper.h"
#include "player/KeyFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::WriteFile("default.key", data, size);
    CControlMapper mapper;
    if (!mapper.Create(1, kBindingsPerControl, kControlCount)) return 0;
    readKeyFile("default.key", &mapper, 0);
    for (uint32_t slot = 0; slot < kBindingsPerControl; ++slot) {
        for (uint32_t control = 0; control < kControlCount; ++control) {
            bindingDisplayText(mapper.GetBinding(0, slot, control));
        }
    }
    if (writeKeyFile("current.key", &mapper, 0)) readKeyFile("current.key", &mapper, 0);
    return 0;
}
