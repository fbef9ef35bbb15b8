#include "platform/sound/NullSoundBuffer.h"

#include "platform/sound/NullSound.h"

namespace plat {

NullSoundBuffer::NullSoundBuffer(NullSoundDevice& device, const SoundBufferDesc& desc, uint32_t id)
    : SoundBufferCommon(device, desc, id), m_null(device) {}

NullSoundBuffer::~NullSoundBuffer() { CatchUp(); }

void NullSoundBuffer::CatchUp() {
    if (m_playing && m_null.Recording()) Advance();
}

SoundResult NullSoundBuffer::SetVolume(int32_t hundredthsOfDecibel) {
    CatchUp();
    return SoundBufferCommon::SetVolume(hundredthsOfDecibel);
}

SoundResult NullSoundBuffer::SetPan(int32_t pan) {
    CatchUp();
    return SoundBufferCommon::SetPan(pan);
}

SoundResult NullSoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                                  uint32_t* secondBytes) {
    CatchUp();
    return SoundBufferCommon::Lock(offset, bytes, first, firstBytes, second, secondBytes);
}

void NullSoundBuffer::Advance() {
    const int64_t now = m_null.ReadCounter();
    if (now <= m_anchor || m_ringFrames == 0) {
        m_anchor = now > m_anchor ? now : m_anchor;
        return;
    }
    // Whole frames played since the anchor at the current frequency; the part of a frame left
    // over is carried so that many short steps add up to the same cursor as one long one.
    const uint64_t ticks = static_cast<uint64_t>(now - m_anchor);
    const uint64_t perSecond = static_cast<uint64_t>(m_null.CounterFrequency());
    uint64_t frames = 0;
    // 64 bits hold the sum for steps of up to a day at 10 MHz; longer ones take wider arithmetic.
    if (ticks < (uint64_t{1} << 40) && perSecond < (uint64_t{1} << 40)) {
        const uint64_t scaled = ticks * m_frequency + m_carry;
        frames = scaled / perSecond;
        m_carry = scaled % perSecond;
    } else {
        const unsigned __int128 scaled = static_cast<unsigned __int128>(ticks) * m_frequency + m_carry;
        frames = static_cast<uint64_t>(scaled / perSecond);
        m_carry = static_cast<uint64_t>(scaled % perSecond);
    }
    if (m_null.Recording() && !IsPrimary()) m_null.MixPlayed(*this, m_frame, m_anchor, now);
    m_frame = (m_frame + frames % m_ringFrames) % m_ringFrames;
    m_anchor = now;
}

uint32_t NullSoundBuffer::HeardFrame() {
    Advance();
    return static_cast<uint32_t>(m_frame);
}

void NullSoundBuffer::OnPlay() {
    m_frame = m_startFrame;
    m_anchor = m_null.ReadCounter();
    m_carry = 0;
}

void NullSoundBuffer::OnReposition() { OnPlay(); }

void NullSoundBuffer::OnFrequencyChange() { Advance(); }

}  // namespace plat
