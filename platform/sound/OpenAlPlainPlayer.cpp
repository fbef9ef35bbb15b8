/*
 * Plays a set of sample buffers as looping OpenAL sources on the default device. The constructor
 * opens the device and makes its context current, `Load` adds one source and one buffer for each
 * voice, and `Play` and `Stop` act on all loaded sources together. `m_context` is the mark of
 * success that `Load` and the destructor test, so nothing is created or torn down without it.
 */
#include "platform/sound/OpenAlPlainPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>

#include "platform/sound/SoundDevice.h"

namespace plat {

OpenAlPlainPlayer::OpenAlPlainPlayer() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        m_reason = "the default OpenAL device cannot be opened";
        return;
    }
    const ALCint attributes[] = {ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
                                 ALC_FREQUENCY, static_cast<ALCint>(kSoundMixRate), 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        m_reason = "no OpenAL context";
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return;
    }
    // Stored only once both steps have worked; the failure paths above have already closed the
    // device, so the destructor must find `m_context` null after them.
    m_device = device;
    m_context = context;
}

OpenAlPlainPlayer::~OpenAlPlainPlayer() {
    if (!m_context) return;
    Stop();
    // Sources go before buffers, because OpenAL refuses to delete a buffer still attached to a
    // source.
    alDeleteSources(static_cast<ALsizei>(m_sources.size()), m_sources.data());
    alDeleteBuffers(static_cast<ALsizei>(m_buffers.size()), m_buffers.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(m_context));
    alcCloseDevice(static_cast<ALCdevice*>(m_device));
}

bool OpenAlPlainPlayer::Load(const std::vector<PlainVoice>& voices) {
    if (!m_context) return false;
    // Clears any older error, so that the check at the end reports only on this load.
    alGetError();
    for (const PlainVoice& voice : voices) {
        ALuint buffer = 0, source = 0;
        alGenBuffers(1, &buffer);
        alGenSources(1, &source);
        alBufferData(buffer, voice.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, voice.samples.data(),
                     static_cast<ALsizei>(voice.samples.size() * sizeof(int16_t)), static_cast<ALsizei>(voice.rate));
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source, AL_LOOPING, AL_TRUE);
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        // Pitch is the playing rate over the samples' own: 22050 over 44100 gives 0.5, half speed.
        alSourcef(source, AL_PITCH, static_cast<float>(voice.frequency) / static_cast<float>(voice.rate));
        alSourcef(source, AL_GAIN, voice.gain);
        // The pan as a direction in front of the listener, from left to right.
        const float angle = voice.pan * 1.5707963f;
        // The point stays at distance 1: pan 0 gives (0, 0, -1), straight ahead, and pan 1 about
        // (1, 0, 0).
        alSource3f(source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
        m_buffers.push_back(buffer);
        m_sources.push_back(source);
    }
    return alGetError() == AL_NO_ERROR;
}

void OpenAlPlainPlayer::Play() {
    if (!m_sources.empty()) alSourcePlayv(static_cast<ALsizei>(m_sources.size()), m_sources.data());
}

void OpenAlPlainPlayer::Stop() {
    if (!m_sources.empty()) alSourceStopv(static_cast<ALsizei>(m_sources.size()), m_sources.data());
}

}  // namespace plat
