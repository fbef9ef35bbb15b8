// A buffer of the OpenAL backend: its ring is read by the layer's feeder thread at the play
// position and the buffer's frequency, resampled to 44100 Hz, scaled by volume (and pan for a
// buffer without 3-D) and queued in short chunks on the buffer's own streaming source. The play
// cursor is the ring position of the frame being heard.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/sound/SoundBufferCommon.h"

namespace plat {

class OpenAlSoundDevice;

class OpenAlSoundBuffer final : public SoundBufferCommon {
public:
    OpenAlSoundBuffer(OpenAlSoundDevice& device, const SoundBufferDesc& desc, uint32_t id, uint32_t source,
                      const std::vector<uint32_t>& chunks);

    // Takes back what was heard and queues more (feeder thread, device mutex held).
    void Service();
    void Destroy() override;

protected:
    uint32_t HeardFrame() override;
    void OnPlay() override;
    void OnStop() override;
    void OnReposition() override;
    void OnFrequencyChange() override {}

private:
    struct QueuedChunk {
        uint32_t buffer;
        double startFrame;  // ring frame of the chunk's first output frame
        double step;        // ring frames per output frame
        uint32_t frames;
    };

    void UnqueueAll();
    void QueueChunk();
    void Place3D();

    uint32_t m_source;
    std::vector<uint32_t> m_free;
    std::deque<QueuedChunk> m_queued;
    double m_readFrame = 0.0;
    std::vector<int16_t> m_mix;
};

}  // namespace plat
