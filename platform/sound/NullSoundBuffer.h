// A buffer of the null sound backend: its cursor is the frame the clock says would be heard.
#pragma once

#include "platform/sound/SoundBufferCommon.h"

namespace plat {

class NullSoundDevice;

class NullSoundBuffer final : public SoundBufferCommon {
public:
    NullSoundBuffer(NullSoundDevice& device, const SoundBufferDesc& desc, uint32_t id);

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
