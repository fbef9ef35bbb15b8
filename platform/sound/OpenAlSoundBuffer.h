// A buffer of the OpenAL backend: the layer's feeder thread copies its ring, from the play
// position on and at the ring's own rate, in chunks onto the buffer's streaming sources, and
// OpenAL does the rest as it does for any program: it resamples to the buffer's frequency (the
// sources' pitch), applies the volume (their gain) and pans (their position). A 3-D buffer has
// one mono source placed in OpenAL. A buffer without 3-D plays on two mono sources at the
// listener, one hard left and one hard right, each with the gain of its side, so that the pan
// lowers one side exactly as the layer's pan does; a stereo ring gives each its own channel.
// The play cursor is the ring position of the frame being heard.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/sound/SoundBufferCommon.h"

namespace plat {

class OpenAlSoundDevice;

class OpenAlSoundBuffer final : public SoundBufferCommon {
public:
    // `sources` holds the buffer's one or two sources; `chunks` the OpenAL buffers its queue
    // uses (two to a chunk for a stereo ring without 3-D).
    OpenAlSoundBuffer(OpenAlSoundDevice& device, const SoundBufferDesc& desc, uint32_t id,
                      const std::vector<uint32_t>& sources, const std::vector<uint32_t>& chunks);

    // The sources and chunk buffers a buffer of this description needs.
    static uint32_t SourcesFor(const SoundBufferDesc& desc);
    static uint32_t ChunkBuffersFor(const SoundBufferDesc& desc);

    // Takes back what was heard and queues more (feeder thread, device mutex held). Answers the
    // seconds of sound queued beyond the chunk being heard, or a negative value when the buffer
    // is not playing.
    double Service();
    void Destroy() override;

protected:
    uint32_t HeardFrame() override;
    void OnPlay() override;
    void OnStop() override;
    void OnReposition() override;
    void OnFrequencyChange() override {}
    void OnLevelsChanged() override;

private:
    struct QueuedChunk {
        uint32_t buffers[2];  // the chunk of each source (the same one twice for a mono ring)
        uint32_t startFrame;  // ring frame of the chunk's first frame
        uint32_t frames;
    };

    // Stops the sources and takes back every chunk.
    void UnqueueAll();
    // Queues chunks from the read position until the queue is full.
    void Fill();
    void QueueChunk();
    void StartSources();
    void Place3D();
    // The sources' pitch (the buffer's frequency over the ring's own rate) and gains (the volume,
    // each side's pan, and 0 for a 3-D buffer muted beyond its maximum distance).
    void ApplyLevels();
    bool TwoSided() const { return m_sourceCount == 2; }

    uint32_t m_sources[2] = {0, 0};
    uint32_t m_sourceCount = 1;
    uint32_t m_buffersPerChunk = 1;
    std::vector<uint32_t> m_free;
    std::deque<QueuedChunk> m_queued;
    uint32_t m_readFrame = 0;
    float m_distanceGain = 1.0f;
    std::vector<int16_t> m_chunk[2];
};

}  // namespace plat
