// The OpenAL Soft backend of the sound layer: buffers are rings that a feeder thread of the
// layer reads at their play position and frequency, resamples to 44100 Hz, scales by volume and
// pan, and queues in short chunks on each buffer's own streaming source. 3-D buffers feed mono
// sources placed in OpenAL; the others feed stereo sources that are not panned by OpenAL.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sound/SoundDevice.h"

namespace plat {

// Opens the default device with a context of plain stereo panning (no HRTF). Null with the
// reason when there is no device or no context.
SoundDevice* CreateOpenAlSoundDevice(uint32_t free3DBuffers, std::string& reason);

}  // namespace plat
