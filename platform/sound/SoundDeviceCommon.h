// What both sound backends share of a device: the checks of buffer creation, the buffers made
// so far, the listener with its deferred settings, the reported free 3-D buffers and the call
// trace (kept by the null backend).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sound/SoundBufferCommon.h"
#include "platform/sound/SoundDevice.h"

namespace plat {

struct SoundListenerSettings {
    SoundVector position;
    SoundVector velocity;
    SoundVector front{0.0f, 0.0f, 1.0f};
    SoundVector top{0.0f, 1.0f, 0.0f};
    float distanceFactor = 1.0f;
    float dopplerFactor = 1.0f;
    float rolloffFactor = 1.0f;
};

class SoundDeviceCommon : public SoundDevice, public SoundListener {
public:
    explicit SoundDeviceCommon(uint32_t free3DBuffers);

    SoundResult SetCooperativeLevel(void* window, SoundCooperativeLevel level) override;
    SoundResult GetCaps(SoundCaps* caps) override;
    SoundResult CreateSoundBuffer(const SoundBufferDesc& desc, SoundBuffer** buffer) override;
    void Release() override;

    SoundResult SetPosition(float x, float y, float z, SoundApply apply) override;
    SoundResult SetVelocity(float x, float y, float z, SoundApply apply) override;
    SoundResult SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                               SoundApply apply) override;
    SoundResult SetDistanceFactor(float factor, SoundApply apply) override;
    SoundResult SetDopplerFactor(float factor, SoundApply apply) override;
    SoundResult SetRolloffFactor(float factor, SoundApply apply) override;
    SoundResult CommitDeferredSettings() override;

    // Guards every buffer's state, the listener and the buffer list.
    std::mutex& Mutex() { return m_mutex; }
    const SoundListenerSettings& Listener() const { return m_listener; }
    // A buffer that is going away (device mutex held).
    void Forget(SoundBufferCommon* buffer);
    // Writes one line of the call trace (the null backend keeps it; device mutex held). Callers
    // ask Tracing first, so a device that keeps no trace does not pay for formatting the lines.
    virtual void Trace(const std::string& line) { (void)line; }
    bool Tracing() const { return m_tracing; }

protected:
    ~SoundDeviceCommon() override;
    // Makes a buffer of the backend's kind; null when the backend refuses it.
    virtual SoundBufferCommon* MakeBuffer(const SoundBufferDesc& desc, uint32_t id) = 0;
    // A listener or 3-D buffer setting took effect (device mutex held).
    virtual void OnListenerChanged() {}
    // Stops a backend thread before the buffers go.
    virtual void BeforeRelease() {}

    std::mutex m_mutex;
    std::vector<SoundBufferCommon*> m_buffers;
    uint32_t m_free3D;
    uint32_t m_nextId = 1;
    bool m_hasPrimary = false;
    bool m_tracing = false;

private:
    SoundResult ChangeListener(SoundApply apply, const std::string& call,
                               const std::function<void(SoundListenerSettings&)>& change);

    SoundListenerSettings m_listener;
    SoundListenerSettings m_listenerPending;
    bool m_listenerDeferred = false;
};

}  // namespace plat
