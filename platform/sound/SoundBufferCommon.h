// What both sound backends share of a buffer: the ring, the checked controls, the 3-D settings
// with their deferred copies, and the call trace. A backend supplies the play cursor and what
// happens when play starts, stops or moves.
//
// Every field below is guarded by the device's mutex, which a backend's own thread takes too.
// The ring's bytes are not: the game writes only the part of the ring that is not playing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sound/SoundDevice.h"

namespace plat {

class SoundDeviceCommon;

struct Sound3DSettings {
    Sound3DMode mode = Sound3DMode::Normal;
    SoundVector position;
    SoundVector velocity;
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
};

// 10^(v / 2000): the linear gain of a volume or attenuation in hundredths of a decibel; the
// lowest volume is silence.
float SoundGainFromHundredths(int32_t hundredths);

class SoundBufferCommon : public SoundBuffer, public Sound3DBuffer {
public:
    SoundBufferCommon(SoundDeviceCommon& device, const SoundBufferDesc& desc, uint32_t id);

    SoundResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                     uint32_t* secondBytes) override;
    SoundResult Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) override;
    SoundResult Play(bool looping) override;
    SoundResult Stop() override;
    SoundResult SetCurrentPosition(uint32_t offset) override;
    SoundResult GetCurrentPosition(uint32_t* play, uint32_t* write) override;
    SoundResult SetFrequency(uint32_t hertz) override;
    SoundResult GetFrequency(uint32_t* hertz) override;
    SoundResult SetVolume(int32_t hundredthsOfDecibel) override;
    SoundResult GetVolume(int32_t* hundredthsOfDecibel) override;
    SoundResult SetPan(int32_t pan) override;
    SoundResult GetPan(int32_t* pan) override;
    SoundResult GetCaps(SoundBufferCaps* caps) override;
    bool IsPlaying() override;
    SoundResult SetFormat(const SoundFormat& format) override;
    Sound3DBuffer* Get3DBuffer() override;
    SoundListener* GetListener() override;
    void Release() override;

    SoundResult SetMode(Sound3DMode mode, SoundApply apply) override;
    SoundResult SetPosition(float x, float y, float z, SoundApply apply) override;
    SoundResult SetVelocity(float x, float y, float z, SoundApply apply) override;
    SoundResult SetMinDistance(float distance, SoundApply apply) override;
    SoundResult SetMaxDistance(float distance, SoundApply apply) override;

    // Called by the device with its mutex held.
    void CommitDeferred();
    bool IsPrimary() const { return (m_desc.flags & SOUNDBUFFER_PRIMARY) != 0; }
    bool Is3D() const { return (m_desc.flags & SOUNDBUFFER_CTRL3D) != 0; }
    uint32_t Id() const { return m_id; }
    uint32_t FrameBytes() const { return m_frameBytes; }
    uint32_t RingFrames() const { return m_ringFrames; }
    uint16_t Channels() const { return m_desc.format.channels; }
    const std::vector<uint8_t>& Ring() const { return m_ring; }
    // The 3-D settings in effect (deferred ones once committed).
    const Sound3DSettings& Applied3D() const { return m_3d; }
    // Destroys the buffer; the device calls it from Release and when it is released itself.
    virtual void Destroy();

protected:
    ~SoundBufferCommon() override;

    // The ring frame being heard now (device mutex held).
    virtual uint32_t HeardFrame() = 0;
    // Play has started (the cursor stands at `m_startFrame`), play stops, the cursor was moved
    // while playing, or the frequency changes (before the new value is stored).
    virtual void OnPlay() = 0;
    virtual void OnStop() = 0;
    virtual void OnReposition() = 0;
    virtual void OnFrequencyChange() = 0;
    // The frequency, the volume or the pan has a new value, playing or not.
    virtual void OnLevelsChanged() {}

    SoundDeviceCommon& m_device;
    const SoundBufferDesc m_desc;
    const uint32_t m_id;
    uint32_t m_frameBytes = 2;
    uint32_t m_ringFrames = 0;
    std::vector<uint8_t> m_ring;
    bool m_playing = false;
    bool m_locked = false;
    // Where play resumes: set by SetCurrentPosition and by Stop.
    uint32_t m_startFrame = 0;
    uint32_t m_frequency = 44100;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    SoundFormat m_primaryFormat;
    Sound3DSettings m_3d;
    Sound3DSettings m_3dPending;
    bool m_3dDeferred = false;

private:
    void Store3D(SoundApply apply, const std::function<void(Sound3DSettings&)>& change);
};

}  // namespace plat
