// A buffer of the null sound backend: its cursor is the frame the clock says would be heard.
#pragma once

#include "platform/sound/SoundBufferCommon.h"

namespace plat {

class NullSoundDevice;

class NullSoundBuffer final : public SoundBufferCommon {
public:
    NullSoundBuffer(NullSoundDevice& device, const SoundBufferDesc& desc, uint32_t id);
    ~NullSoundBuffer() override;

    // What a recording device mixes: the ring's frames and the settings they play with.
    int32_t Volume() const { return m_volume; }
    int32_t Pan() const { return m_pan; }
    uint32_t Frequency() const { return m_frequency; }
    // While recording, what has played so far is mixed before a setting or the ring changes.
    SoundResult SetVolume(int32_t hundredthsOfDecibel) override;
    SoundResult SetPan(int32_t pan) override;
    SoundResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                     uint32_t* secondBytes) override;
    // The cursor run on to now (the stretch it passed mixed when recording).
    void CatchUp();

protected:
    uint32_t HeardFrame() override;
    void OnPlay() override;
    void OnStop() override {}
    void OnReposition() override;
    void OnFrequencyChange() override;

private:
    // Moves the cursor on to now.
    void Advance();

    NullSoundDevice& m_null;
    uint64_t m_frame = 0;      // the cursor, in frames within the ring
    int64_t m_anchor = 0;      // counter reading the cursor stands at
    uint64_t m_carry = 0;      // frames x counter ticks not yet a whole frame
};

}  // namespace plat
