// The OpenAL device of the sound layer: one context on the default output with plain stereo
// panning, and the feeder thread that services every playing buffer every few milliseconds.
#pragma once

#include <atomic>
#include <thread>

#include "platform/sound/SoundDeviceCommon.h"

namespace plat {

class OpenAlSoundDevice final : public SoundDeviceCommon {
public:
    // Takes over an open OpenAL device and its current context.
    OpenAlSoundDevice(void* alcDevice, void* alcContext, uint32_t free3DBuffers);

    const char* BackendName() const override { return "openal"; }

    // Output frames per queued chunk, and how many chunks each source keeps queued.
    static constexpr uint32_t kChunkFrames = 512;
    static constexpr uint32_t kQueuedChunks = 6;

protected:
    ~OpenAlSoundDevice() override;
    SoundBufferCommon* MakeBuffer(const SoundBufferDesc& desc, uint32_t id) override;
    void OnListenerChanged() override;
    void BeforeRelease() override;

private:
    void Feed();
    void PlaceListener();

    void* m_alDevice;
    void* m_context;
    std::atomic<bool> m_running{true};
    std::thread m_feeder;
};

}  // namespace plat
