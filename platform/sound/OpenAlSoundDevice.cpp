#include "platform/sound/OpenAlSound.h"

namespace plat {

SoundDevice* CreateOpenAlSoundDevice(uint32_t free3DBuffers, std::string& reason) {
    (void)free3DBuffers;
    reason = "the OpenAL backend is not built yet";
    return nullptr;
}

}  // namespace plat
