#include "platform/sound/OpenAlSoundDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <cstdio>

#include "platform/sound/OpenAlSound.h"
#include "platform/sound/OpenAlSoundBuffer.h"

namespace plat {

SoundDevice* CreateOpenAlSoundDevice(uint32_t free3DBuffers, std::string& reason) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        reason = "the default OpenAL device cannot be opened";
        return nullptr;
    }
    // Plain stereo panning and no limiter, so the output is the same on every machine.
    const ALCint attributes[] = {ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
                                 ALC_FREQUENCY, static_cast<ALCint>(kSoundMixRate), 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        const char* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
        reason = std::string("no OpenAL context on ") + (name ? name : "the default device");
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    return new OpenAlSoundDevice(device, context, free3DBuffers);
}

OpenAlSoundDevice::OpenAlSoundDevice(void* alcDevice, void* alcContext, uint32_t free3DBuffers)
    : SoundDeviceCommon(free3DBuffers), m_alDevice(alcDevice), m_context(alcContext) {
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    PlaceListener();
    m_feeder = std::thread([this] { Feed(); });
}

OpenAlSoundDevice::~OpenAlSoundDevice() {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(m_context));
    alcCloseDevice(static_cast<ALCdevice*>(m_alDevice));
}

void OpenAlSoundDevice::BeforeRelease() {
    m_running = false;
    if (m_feeder.joinable()) m_feeder.join();
}

void OpenAlSoundDevice::Feed() {
    // A few milliseconds between visits keeps every source several chunks ahead of the mixer.
    while (m_running) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        std::lock_guard<std::mutex> hold(m_mutex);
        for (SoundBufferCommon* buffer : m_buffers) {
            if (!buffer->IsPrimary()) static_cast<OpenAlSoundBuffer*>(buffer)->Service();
        }
    }
}

void OpenAlSoundDevice::OnListenerChanged() { PlaceListener(); }

void OpenAlSoundDevice::PlaceListener() {
    // The game's frame is left-handed (x right, y up, z ahead); OpenAL's is right-handed.
    const SoundListenerSettings& l = Listener();
    alListener3f(AL_POSITION, l.position.x, l.position.y, -l.position.z);
    alListener3f(AL_VELOCITY, l.velocity.x, l.velocity.y, -l.velocity.z);
    const ALfloat orientation[6] = {l.front.x, l.front.y, -l.front.z, l.top.x, l.top.y, -l.top.z};
    alListenerfv(AL_ORIENTATION, orientation);
    alDopplerFactor(l.dopplerFactor);
    // The distance factor gives metres per unit; OpenAL's speed of sound is in units a second.
    alSpeedOfSound(343.3f / l.distanceFactor);
}

SoundBufferCommon* OpenAlSoundDevice::MakeBuffer(const SoundBufferDesc& desc, uint32_t id) {
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return nullptr;
    std::vector<ALuint> chunks(kQueuedChunks + 2);
    alGenBuffers(static_cast<ALsizei>(chunks.size()), chunks.data());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        return nullptr;
    }
    const std::vector<uint32_t> names(chunks.begin(), chunks.end());
    return new OpenAlSoundBuffer(*this, desc, id, source, names);
}

}  // namespace plat
