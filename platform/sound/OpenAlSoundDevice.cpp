#include "platform/sound/OpenAlSoundDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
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
    // The two sides of a buffer without 3-D change their levels in the same mixing pass.
    auto defer = reinterpret_cast<void (*)()>(alGetProcAddress("alDeferUpdatesSOFT"));
    auto process = reinterpret_cast<void (*)()>(alGetProcAddress("alProcessUpdatesSOFT"));
    if (!alIsExtensionPresent("AL_SOFT_deferred_updates") || !defer || !process) {
        reason = "the OpenAL library lacks deferred updates";
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    return new OpenAlSoundDevice(device, context, free3DBuffers, defer, process);
}

OpenAlSoundDevice::OpenAlSoundDevice(void* alcDevice, void* alcContext, uint32_t free3DBuffers,
                                     void (*deferUpdates)(), void (*processUpdates)())
    : SoundDeviceCommon(free3DBuffers),
      m_alDevice(alcDevice),
      m_context(alcContext),
      m_deferUpdates(deferUpdates),
      m_processUpdates(processUpdates) {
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
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_running = false;
    }
    m_wake.notify_one();
    if (m_feeder.joinable()) m_feeder.join();
}

void OpenAlSoundDevice::WakeFeeder() {
    m_wakeUp = true;
    m_wake.notify_one();
}

void OpenAlSoundDevice::Feed() {
    // Each visit takes back the chunks heard and tops every playing buffer's queue up again. The
    // feeder is back 100 ms later, when a chunk has been heard, or sooner when a buffer has less
    // than 150 ms queued beyond the chunk it plays, but never sooner than 20 ms; with no buffer
    // playing, only when one starts. A visit may come 150 ms late before a source runs dry.
    constexpr double kShortestSleep = 0.02;
    constexpr double kLongestSleep = 0.1;
    constexpr double kLeastQueued = 0.15;
    std::unique_lock<std::mutex> hold(m_mutex);
    while (m_running) {
        bool playing = false;
        double sleep = kLongestSleep;
        for (SoundBufferCommon* buffer : m_buffers) {
            if (buffer->IsPrimary()) continue;
            const double queued = static_cast<OpenAlSoundBuffer*>(buffer)->Service();
            if (queued < 0.0) continue;
            playing = true;
            sleep = std::min(sleep, queued - kLeastQueued);
        }
        m_wakeUp = false;
        const auto woken = [this] { return m_wakeUp || !m_running; };
        if (!playing) {
            m_wake.wait(hold, woken);
        } else {
            m_wake.wait_for(hold, std::chrono::duration<double>(std::max(sleep, kShortestSleep)), woken);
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
    std::vector<ALuint> sources(OpenAlSoundBuffer::SourcesFor(desc));
    alGenSources(static_cast<ALsizei>(sources.size()), sources.data());
    if (alGetError() != AL_NO_ERROR) return nullptr;
    std::vector<ALuint> chunks(OpenAlSoundBuffer::ChunkBuffersFor(desc));
    alGenBuffers(static_cast<ALsizei>(chunks.size()), chunks.data());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
        return nullptr;
    }
    return new OpenAlSoundBuffer(*this, desc, id, std::vector<uint32_t>(sources.begin(), sources.end()),
                                 std::vector<uint32_t>(chunks.begin(), chunks.end()));
}

}  // namespace plat
