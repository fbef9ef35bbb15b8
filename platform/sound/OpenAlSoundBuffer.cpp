#include "platform/sound/OpenAlSoundBuffer.h"

#include <AL/al.h>

#include <cmath>
#include <cstring>

#include "platform/sound/OpenAlSoundDevice.h"

namespace plat {

OpenAlSoundBuffer::OpenAlSoundBuffer(OpenAlSoundDevice& device, const SoundBufferDesc& desc, uint32_t id,
                                     uint32_t source, const std::vector<uint32_t>& chunks)
    : SoundBufferCommon(device, desc, id), m_source(source), m_free(chunks) {
    m_mix.resize(OpenAlSoundDevice::kChunkFrames * 2);
    // 3-D buffers are placed by OpenAL with the inverse-distance-clamped model; the others
    // carry their own pan and sit at the listener.
    if (!Is3D()) {
        alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
    }
}

void OpenAlSoundBuffer::Destroy() {
    alSourceStop(m_source);
    UnqueueAll();
    alDeleteSources(1, &m_source);
    alDeleteBuffers(static_cast<ALsizei>(m_free.size()), m_free.data());
    SoundBufferCommon::Destroy();
}

void OpenAlSoundBuffer::UnqueueAll() {
    alSourcei(m_source, AL_BUFFER, 0);
    for (const QueuedChunk& chunk : m_queued) m_free.push_back(chunk.buffer);
    m_queued.clear();
}

uint32_t OpenAlSoundBuffer::HeardFrame() {
    if (m_ringFrames == 0) return 0;
    double frame = m_readFrame;
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (!m_queued.empty() && state == AL_PLAYING) {
        // The offset counts from the first chunk still queued, heard ones included.
        ALint offset = 0;
        alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
        uint32_t left = offset > 0 ? static_cast<uint32_t>(offset) : 0;
        for (const QueuedChunk& chunk : m_queued) {
            if (left < chunk.frames) {
                frame = chunk.startFrame + left * chunk.step;
                break;
            }
            left -= chunk.frames;
        }
    }
    const double ring = static_cast<double>(m_ringFrames);
    frame = std::fmod(frame, ring);
    if (frame < 0.0) frame += ring;
    const uint32_t whole = static_cast<uint32_t>(frame);
    return whole < m_ringFrames ? whole : 0;
}

void OpenAlSoundBuffer::OnPlay() {
    m_readFrame = m_startFrame;
    Service();
}

void OpenAlSoundBuffer::OnStop() {
    alSourceStop(m_source);
    UnqueueAll();
    m_readFrame = m_startFrame;
}

void OpenAlSoundBuffer::OnReposition() {
    alSourceStop(m_source);
    UnqueueAll();
    m_readFrame = m_startFrame;
    Service();
}

void OpenAlSoundBuffer::QueueChunk() {
    if (m_free.empty()) return;
    const uint32_t frames = OpenAlSoundDevice::kChunkFrames;
    const double step = static_cast<double>(m_frequency) / kSoundMixRate;
    const double ring = static_cast<double>(m_ringFrames);
    const int16_t* samples = reinterpret_cast<const int16_t*>(m_ring.data());
    const uint32_t channels = m_desc.format.channels;
    const float gain = SoundGainFromHundredths(m_volume);
    // The pan attenuates one side: a positive pan lowers the left, a negative one the right.
    const float leftGain = Is3D() ? gain : gain * SoundGainFromHundredths(m_pan > 0 ? -m_pan : 0);
    const float rightGain = Is3D() ? gain : gain * SoundGainFromHundredths(m_pan < 0 ? m_pan : 0);
    const bool stereoOut = !Is3D();

    double position = m_readFrame;
    for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t at = static_cast<uint32_t>(position);
        const uint32_t next = at + 1 < m_ringFrames ? at + 1 : 0;
        const float t = static_cast<float>(position - at);
        float left, right;
        if (channels == 1) {
            left = right = samples[at] + (samples[next] - samples[at]) * t;
        } else {
            left = samples[at * 2] + (samples[next * 2] - samples[at * 2]) * t;
            right = samples[at * 2 + 1] + (samples[next * 2 + 1] - samples[at * 2 + 1]) * t;
        }
        if (stereoOut) {
            m_mix[i * 2] = static_cast<int16_t>(std::lround(left * leftGain));
            m_mix[i * 2 + 1] = static_cast<int16_t>(std::lround(right * rightGain));
        } else {
            m_mix[i] = static_cast<int16_t>(std::lround(left * gain));
        }
        position += step;
        if (position >= ring) position -= ring;
    }
    const ALuint buffer = m_free.back();
    m_free.pop_back();
    alBufferData(buffer, stereoOut ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, m_mix.data(),
                 static_cast<ALsizei>(frames * (stereoOut ? 4 : 2)), static_cast<ALsizei>(kSoundMixRate));
    alSourceQueueBuffers(m_source, 1, &buffer);
    m_queued.push_back({buffer, m_readFrame, step, frames});
    m_readFrame = position;
}

void OpenAlSoundBuffer::Place3D() {
    auto& device = static_cast<SoundDeviceCommon&>(m_device);
    const SoundListenerSettings& listener = device.Listener();
    float gain = 1.0f;
    if (m_3d.mode == Sound3DMode::Disabled) {
        alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(m_source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    } else {
        const bool relative = m_3d.mode == Sound3DMode::HeadRelative;
        alSourcei(m_source, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
        alSource3f(m_source, AL_POSITION, m_3d.position.x, m_3d.position.y, -m_3d.position.z);
        alSource3f(m_source, AL_VELOCITY, m_3d.velocity.x, m_3d.velocity.y, -m_3d.velocity.z);
        if (m_desc.flags & SOUNDBUFFER_MUTE3DATMAXDISTANCE) {
            float dx = m_3d.position.x, dy = m_3d.position.y, dz = m_3d.position.z;
            if (!relative) {
                dx -= listener.position.x;
                dy -= listener.position.y;
                dz -= listener.position.z;
            }
            if (dx * dx + dy * dy + dz * dz > m_3d.maxDistance * m_3d.maxDistance) gain = 0.0f;
        }
    }
    alSourcef(m_source, AL_REFERENCE_DISTANCE, m_3d.minDistance);
    alSourcef(m_source, AL_MAX_DISTANCE, m_3d.maxDistance);
    alSourcef(m_source, AL_ROLLOFF_FACTOR, listener.rolloffFactor);
    alSourcef(m_source, AL_GAIN, gain);
}

void OpenAlSoundBuffer::Service() {
    if (!m_playing || m_ringFrames == 0) return;
    if (Is3D()) Place3D();
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !m_queued.empty()) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        m_queued.pop_front();
        m_free.push_back(buffer);
    }
    while (m_queued.size() < OpenAlSoundDevice::kQueuedChunks && !m_free.empty()) QueueChunk();
    // A source that ran dry (a late visit) starts again; a looping ring never stops by itself.
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(m_source);
}

}  // namespace plat
