// The OpenAL Soft backend of the sound layer: buffers are rings that a feeder thread of the
// layer copies from their play position, at their own rate, in chunks onto each buffer's own
// streaming sources; OpenAL resamples them to the buffer's frequency, applies its volume and
// pans. 3-D buffers feed one mono source placed in OpenAL; the others two mono sources, hard
// left and hard right, with the gains of their pan.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sound/SoundDevice.h"

namespace plat {

// Opens the default device with a context of plain stereo panning (no HRTF). Null with the
// reason when there is no device or no context.
SoundDevice* CreateOpenAlSoundDevice(uint32_t free3DBuffers, std::string& reason);

}  // namespace plat
