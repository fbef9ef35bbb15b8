// The OpenAL device of the sound layer: one context on the default output with plain stereo
// panning, and the feeder thread that tops up the playing buffers' queues as their chunks are
// heard (no more often than every 20 ms) and sleeps while no buffer plays.
#pragma once

#include <atomic>
#include <condition_variable>
#include <thread>

#include "platform/sound/SoundDeviceCommon.h"

namespace plat {

class OpenAlSoundDevice final : public SoundDeviceCommon {
public:
    // Takes over an open OpenAL device and its current context.
    OpenAlSoundDevice(void* alcDevice, void* alcContext, uint32_t free3DBuffers, void (*deferUpdates)(),
                      void (*processUpdates)());

    const char* BackendName() const override { return "openal"; }

    // How many chunks each source keeps queued.
    static constexpr uint32_t kQueuedChunks = 4;

    // A buffer started playing (device mutex held): the feeder looks at the buffers again.
    void WakeFeeder();
    // Changes made between these two calls take effect in the same mixing pass.
    void DeferUpdates() { m_deferUpdates(); }
    void ProcessUpdates() { m_processUpdates(); }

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
    void (*m_deferUpdates)();
    void (*m_processUpdates)();
    std::atomic<bool> m_running{true};
    bool m_wakeUp = false;
    std::condition_variable m_wake;
    std::thread m_feeder;
};

}  // namespace plat
