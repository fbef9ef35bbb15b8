#include "platform/sound/OpenAlSoundBuffer.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "platform/sound/OpenAlSoundDevice.h"

namespace plat {

namespace {

// The sound each chunk holds at the buffer's present frequency. Levels take effect at once, so
// only the ring's contents are read ahead: at most the queue's 400 ms (the game's rings hold two
// seconds, and their writers fill what was heard).
constexpr double kChunkSeconds = 0.1;
constexpr uint32_t kLeastChunkFrames = 32;

}  // namespace

uint32_t OpenAlSoundBuffer::SourcesFor(const SoundBufferDesc& desc) {
    return (desc.flags & (SOUNDBUFFER_CTRL3D | SOUNDBUFFER_PRIMARY)) != 0 ? 1u : 2u;
}

uint32_t OpenAlSoundBuffer::ChunkBuffersFor(const SoundBufferDesc& desc) {
    const uint32_t perChunk = SourcesFor(desc) == 2 && desc.format.channels == 2 ? 2u : 1u;
    return (OpenAlSoundDevice::kQueuedChunks + 1) * perChunk;
}

OpenAlSoundBuffer::OpenAlSoundBuffer(OpenAlSoundDevice& device, const SoundBufferDesc& desc, uint32_t id,
                                     const std::vector<uint32_t>& sources, const std::vector<uint32_t>& chunks)
    : SoundBufferCommon(device, desc, id), m_free(chunks) {
    m_sourceCount = static_cast<uint32_t>(std::min<size_t>(sources.size(), 2));
    for (uint32_t i = 0; i < m_sourceCount; ++i) m_sources[i] = sources[i];
    m_buffersPerChunk = TwoSided() && desc.format.channels == 2 ? 2u : 1u;
    // 3-D buffers are placed by OpenAL with the inverse-distance-clamped model; the two sides
    // of the others stand hard left and hard right of the listener.
    if (TwoSided()) {
        for (uint32_t i = 0; i < 2; ++i) {
            alSourcei(m_sources[i], AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(m_sources[i], AL_POSITION, i == 0 ? -1.0f : 1.0f, 0.0f, 0.0f);
            alSourcef(m_sources[i], AL_ROLLOFF_FACTOR, 0.0f);
        }
    }
    if (!IsPrimary()) ApplyLevels();
}

void OpenAlSoundBuffer::Destroy() {
    UnqueueAll();
    alDeleteSources(static_cast<ALsizei>(m_sourceCount), m_sources);
    alDeleteBuffers(static_cast<ALsizei>(m_free.size()), m_free.data());
    SoundBufferCommon::Destroy();
}

void OpenAlSoundBuffer::ApplyLevels() {
    const uint32_t rate = m_desc.format.samplesPerSec;
    const float pitch = rate > 0 ? static_cast<float>(m_frequency) / static_cast<float>(rate) : 1.0f;
    const float gain = SoundGainFromHundredths(m_volume);
    if (!TwoSided()) {
        alSourcef(m_sources[0], AL_PITCH, pitch);
        alSourcef(m_sources[0], AL_GAIN, gain * m_distanceGain);
        return;
    }
    // Both sides change in the same mixing pass, so that they stay sample for sample together.
    // The pan attenuates one side: a positive pan lowers the left, a negative one the right.
    auto& device = static_cast<OpenAlSoundDevice&>(m_device);
    device.DeferUpdates();
    alSourcef(m_sources[0], AL_PITCH, pitch);
    alSourcef(m_sources[1], AL_PITCH, pitch);
    alSourcef(m_sources[0], AL_GAIN, gain * SoundGainFromHundredths(m_pan > 0 ? -m_pan : 0));
    alSourcef(m_sources[1], AL_GAIN, gain * SoundGainFromHundredths(m_pan < 0 ? m_pan : 0));
    device.ProcessUpdates();
}

void OpenAlSoundBuffer::OnLevelsChanged() {
    if (!IsPrimary()) ApplyLevels();
}

void OpenAlSoundBuffer::UnqueueAll() {
    alSourceStopv(static_cast<ALsizei>(m_sourceCount), m_sources);
    for (uint32_t i = 0; i < m_sourceCount; ++i) alSourcei(m_sources[i], AL_BUFFER, 0);
    for (const QueuedChunk& chunk : m_queued) {
        for (uint32_t b = 0; b < m_buffersPerChunk; ++b) m_free.push_back(chunk.buffers[b]);
    }
    m_queued.clear();
}

uint32_t OpenAlSoundBuffer::HeardFrame() {
    if (m_ringFrames == 0) return 0;
    uint32_t frame = m_readFrame;
    ALint state = AL_STOPPED;
    alGetSourcei(m_sources[0], AL_SOURCE_STATE, &state);
    if (!m_queued.empty() && state == AL_PLAYING) {
        // The offset counts ring frames from the first chunk still queued, heard ones included.
        ALint offset = 0;
        alGetSourcei(m_sources[0], AL_SAMPLE_OFFSET, &offset);
        uint32_t left = offset > 0 ? static_cast<uint32_t>(offset) : 0;
        for (const QueuedChunk& chunk : m_queued) {
            if (left < chunk.frames) {
                frame = chunk.startFrame + left;
                break;
            }
            left -= chunk.frames;
        }
    }
    return frame % m_ringFrames;
}

void OpenAlSoundBuffer::StartSources() { alSourcePlayv(static_cast<ALsizei>(m_sourceCount), m_sources); }

void OpenAlSoundBuffer::OnPlay() {
    m_readFrame = m_startFrame;
    Fill();
    StartSources();
    static_cast<OpenAlSoundDevice&>(m_device).WakeFeeder();
}

void OpenAlSoundBuffer::OnStop() {
    UnqueueAll();
    m_readFrame = m_startFrame;
}

void OpenAlSoundBuffer::OnReposition() {
    UnqueueAll();
    m_readFrame = m_startFrame;
    Fill();
    StartSources();
}

void OpenAlSoundBuffer::Fill() {
    if (m_ringFrames == 0) return;
    while (m_queued.size() < OpenAlSoundDevice::kQueuedChunks && m_free.size() >= m_buffersPerChunk) QueueChunk();
}

// Copies the ring from the read position on, one chunk of sound at the present frequency (a
// quarter of the ring at most): the samples as they are for a mono ring, each channel apart for
// a stereo one.
void OpenAlSoundBuffer::QueueChunk() {
    const uint32_t most = std::max(kLeastChunkFrames, m_ringFrames / 4);
    const auto wanted = static_cast<uint32_t>(std::ceil(m_frequency * kChunkSeconds));
    const uint32_t frames = std::clamp(wanted, kLeastChunkFrames, most);
    const auto* samples = reinterpret_cast<const int16_t*>(m_ring.data());
    const bool stereo = m_desc.format.channels == 2;
    const auto rate = static_cast<ALsizei>(m_desc.format.samplesPerSec);
    uint32_t at = m_readFrame;
    QueuedChunk chunk = {{0, 0}, m_readFrame, frames};
    for (uint32_t b = 0; b < m_buffersPerChunk; ++b) {
        chunk.buffers[b] = m_free.back();
        m_free.pop_back();
        m_chunk[b].resize(frames);
    }
    if (m_buffersPerChunk == 2) {
        for (uint32_t i = 0; i < frames; ++i) {
            m_chunk[0][i] = samples[at * 2];
            m_chunk[1][i] = samples[at * 2 + 1];
            if (++at == m_ringFrames) at = 0;
        }
    } else {
        // A stereo ring on a single source (the primary never plays) keeps its left channel.
        for (uint32_t i = 0; i < frames; ++i) {
            m_chunk[0][i] = stereo ? samples[at * 2] : samples[at];
            if (++at == m_ringFrames) at = 0;
        }
    }
    for (uint32_t b = 0; b < m_buffersPerChunk; ++b) {
        alBufferData(chunk.buffers[b], AL_FORMAT_MONO16, m_chunk[b].data(),
                     static_cast<ALsizei>(frames * sizeof(int16_t)), rate);
    }
    for (uint32_t s = 0; s < m_sourceCount; ++s) {
        const ALuint buffer = chunk.buffers[m_buffersPerChunk == 2 ? s : 0];
        alSourceQueueBuffers(m_sources[s], 1, &buffer);
    }
    if (m_buffersPerChunk == 1) chunk.buffers[1] = chunk.buffers[0];
    m_queued.push_back(chunk);
    m_readFrame = at;
}

void OpenAlSoundBuffer::Place3D() {
    auto& device = static_cast<SoundDeviceCommon&>(m_device);
    const SoundListenerSettings& listener = device.Listener();
    const ALuint source = m_sources[0];
    float gain = 1.0f;
    if (m_3d.mode == Sound3DMode::Disabled) {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    } else {
        const bool relative = m_3d.mode == Sound3DMode::HeadRelative;
        alSourcei(source, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
        alSource3f(source, AL_POSITION, m_3d.position.x, m_3d.position.y, -m_3d.position.z);
        alSource3f(source, AL_VELOCITY, m_3d.velocity.x, m_3d.velocity.y, -m_3d.velocity.z);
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
    alSourcef(source, AL_REFERENCE_DISTANCE, m_3d.minDistance);
    alSourcef(source, AL_MAX_DISTANCE, m_3d.maxDistance);
    alSourcef(source, AL_ROLLOFF_FACTOR, listener.rolloffFactor);
    if (gain != m_distanceGain) {
        m_distanceGain = gain;
        ApplyLevels();
    }
}

double OpenAlSoundBuffer::Service() {
    if (!m_playing || m_ringFrames == 0) return -1.0;
    if (Is3D()) Place3D();
    // Each call into OpenAL takes its locks, so a visit asks only what it needs. The sides hear
    // their chunks together; the one that has heard fewer decides.
    ALint processed = 0;
    alGetSourcei(m_sources[0], AL_BUFFERS_PROCESSED, &processed);
    if (TwoSided()) {
        ALint other = 0;
        alGetSourcei(m_sources[1], AL_BUFFERS_PROCESSED, &other);
        processed = std::min(processed, other);
    }
    const auto heard = static_cast<size_t>(std::max(processed, 0));
    if (!m_queued.empty() && heard >= m_queued.size()) {
        // Every chunk was heard: the sources ran dry (a late visit) and start again, together,
        // from where the sound stopped; a looping ring never stops by itself.
        UnqueueAll();
        Fill();
        StartSources();
    } else {
        for (size_t n = 0; n < heard; ++n) {
            const QueuedChunk& chunk = m_queued.front();
            for (uint32_t s = 0; s < m_sourceCount; ++s) {
                ALuint buffer = 0;
                alSourceUnqueueBuffers(m_sources[s], 1, &buffer);
            }
            for (uint32_t b = 0; b < m_buffersPerChunk; ++b) m_free.push_back(chunk.buffers[b]);
            m_queued.pop_front();
        }
        Fill();
    }
    // What is queued beyond the chunk being heard is certainly still to come.
    double ahead = 0.0;
    for (size_t i = 1; i < m_queued.size(); ++i) ahead += m_queued[i].frames;
    return m_frequency > 0 ? ahead / m_frequency : 0.0;
}

}  // namespace plat
