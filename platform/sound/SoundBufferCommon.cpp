/*
 * Carries out the buffer calls that the sound backends share, and leaves the actual playing to
 * virtual hooks. A call takes the device mutex, checks its arguments, changes the stored state and
 * then, where sound is affected, calls a hook such as `OnPlay` or `OnLevelsChanged` with the mutex
 * still held. The play position lives in `m_startFrame` while the buffer is stopped and comes from
 * the backend's `HeardFrame` while it plays. 3-D settings are kept twice, once in force and once
 * pending, so that deferred changes can wait for `CommitDeferred`.
 */
#include "platform/sound/SoundBufferCommon.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "platform/sound/SoundDeviceCommon.h"

namespace plat {

namespace sound_buffer_common {

// Declared apart from its body to carry the attribute, which lets the compiler check the arguments
// against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // vsnprintf cuts longer text at 255 characters and still ends it with a zero.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

const char* ApplyName(SoundApply apply) { return apply == SoundApply::Deferred ? "deferred" : "immediate"; }

const char* ModeName(Sound3DMode mode) {
    switch (mode) {
    case Sound3DMode::Normal: return "normal";
    case Sound3DMode::HeadRelative: return "headrelative";
    case Sound3DMode::Disabled: return "disabled";
    }
    // Reached only by a value that is none of the three modes.
    return "?";
}

}  // namespace sound_buffer_common

// Turns hundredths of a decibel into an amplitude factor. An amplitude ratio is 10^(dB/20), hence
// the divisor 2000: -600 gives about 0.5 and -2000 gives 0.1. The lowest volume is true silence
// instead of a tiny gain, and values above 0 never amplify.
float SoundGainFromHundredths(int32_t hundredths) {
    if (hundredths <= kSoundVolumeMin) return 0.0f;
    if (hundredths >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

SoundBufferCommon::SoundBufferCommon(SoundDeviceCommon& device, const SoundBufferDesc& desc, uint32_t id)
    : m_device(device), m_desc(desc), m_id(id) {
    if (!IsPrimary()) {
        // Samples are 16-bit, so a mono frame takes 2 bytes and a stereo frame 4. The primary
        // skips this block and keeps an empty ring, which is why methods that work on the ring
        // turn it away first.
        m_frameBytes = desc.format.channels * 2u;
        // Counts whole frames only: 4002 bytes of stereo make 1000 frames.
        m_ringFrames = desc.bytes / m_frameBytes;
        m_ring.assign(desc.bytes, 0);
        m_frequency = desc.format.samplesPerSec;
    }
}

SoundBufferCommon::~SoundBufferCommon() = default;

// Requires a buffer made with `new`. A backend that holds resources of its own overrides this,
// frees them and then calls it last, since no member may be touched afterwards.
void SoundBufferCommon::Destroy() { delete this; }

// Ends the buffer's life; the caller's pointer is dead afterwards. The mutex belongs to the
// device, so it outlives the buffer, and holding it past `Destroy` keeps a thread that visits
// buffers under it, like the OpenAL feeder, from using this one meanwhile.
void SoundBufferCommon::Release() {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("Release %u", m_id));
    if (m_playing) OnStop();
    m_playing = false;
    m_device.Forget(this);
    Destroy();
}

// Hands out direct pointers into the ring, in two pieces when the range runs past its end. With a
// ring of 1000 bytes, offset 900 and 300 bytes, the first piece is the last 100 bytes and the
// second the 200 from the start.
SoundResult SoundBufferCommon::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                                    void** second, uint32_t* secondBytes) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("Lock %u %u %u", m_id, offset, bytes));
    // Cleared ahead of the next two checks, so a call they refuse leaves null pointers and zero
    // sizes. The second piece also stays empty when the range does not wrap.
    if (first) *first = nullptr;
    if (firstBytes) *firstBytes = 0;
    if (second) *second = nullptr;
    if (secondBytes) *secondBytes = 0;
    if (IsPrimary()) return SoundResult::InvalidCall;
    const uint32_t size = static_cast<uint32_t>(m_ring.size());
    if (!first || !firstBytes || offset >= size || bytes > size) return SoundResult::InvalidParam;
    // Zero asks for the whole ring, starting at the offset and wrapping round to it.
    if (bytes == 0) bytes = size;
    const uint32_t toEnd = size - offset;
    *first = m_ring.data() + offset;
    if (bytes <= toEnd) {
        *firstBytes = bytes;
    } else {
        *firstBytes = toEnd;
        if (!second || !secondBytes) return SoundResult::InvalidParam;
        *second = m_ring.data();
        *secondBytes = bytes - toEnd;
    }
    // Only a flag for `Unlock` to check; the device mutex is given up on return, so playing goes
    // on while the caller writes.
    m_locked = true;
    return SoundResult::Ok;
}

// Nothing is copied back, because the caller wrote into the ring itself. The call fails unless a
// successful `Lock` came before it.
SoundResult SoundBufferCommon::Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("Unlock %u %u %u", m_id, firstBytes, secondBytes));
    (void)first;
    (void)second;
    if (IsPrimary() || !m_locked) return SoundResult::InvalidCall;
    m_locked = false;
    return SoundResult::Ok;
}

SoundResult SoundBufferCommon::Play(bool looping) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("Play %u %s", m_id, looping ? "looping" : "once"));
    // The primary always plays; mixing does not wait for it.
    if (IsPrimary()) return SoundResult::Ok;
    // The layer only knows looping rings; the manager never plays a buffer once.
    if (!looping) return SoundResult::InvalidParam;
    // A second `Play` on a playing buffer succeeds without restarting it. A stopped one starts at
    // `m_startFrame`, where `Stop` or `SetCurrentPosition` left it.
    if (!m_playing) {
        m_playing = true;
        OnPlay();
    }
    return SoundResult::Ok;
}

SoundResult SoundBufferCommon::Stop() {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("Stop %u", m_id));
    if (IsPrimary()) return SoundResult::Ok;
    if (m_playing) {
        // Must be read before `OnStop`: the OpenAL backend drops its queued chunks there, and the
        // heard position is worked out from them. The next `Play` resumes from this frame.
        m_startFrame = HeardFrame();
        OnStop();
        m_playing = false;
    }
    return SoundResult::Ok;
}

SoundResult SoundBufferCommon::SetCurrentPosition(uint32_t offset) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("SetCurrentPosition %u %u", m_id, offset));
    if (IsPrimary()) return SoundResult::InvalidCall;
    if (offset >= m_ring.size()) return SoundResult::InvalidParam;
    // Rounds down to a whole frame: byte 10 of a stereo ring becomes frame 2. A stopped buffer
    // just keeps it for the next `Play`.
    m_startFrame = offset / m_frameBytes;
    if (m_playing) OnReposition();
    return SoundResult::Ok;
}

SoundResult SoundBufferCommon::GetCurrentPosition(uint32_t* play, uint32_t* write) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (IsPrimary()) return SoundResult::InvalidCall;
    const uint32_t frame = m_playing ? HeardFrame() : m_startFrame;
    const uint32_t playByte = frame * m_frameBytes;
    // What is queued beyond the cursor may not be written: about 30 ms of play.
    const uint32_t lead = m_playing ? (m_frequency * 3 / 100) * m_frameBytes : 0;
    if (play) *play = playByte;
    if (write) *write = static_cast<uint32_t>((playByte + lead) % m_ring.size());
    // Traced after the work, unlike the other calls, because the line includes the position found.
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("GetCurrentPosition %u %u", m_id, playByte));
    return SoundResult::Ok;
}

SoundResult SoundBufferCommon::SetFrequency(uint32_t hertz) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("SetFrequency %u %u", m_id, hertz));
    if (IsPrimary() || !(m_desc.flags & SOUNDBUFFER_CTRLFREQUENCY)) return SoundResult::Unsupported;
    if (hertz < kSoundMinFrequency || hertz > kSoundMaxFrequency) return SoundResult::InvalidParam;
    if (hertz != m_frequency) {
        // The hook runs while `m_frequency` still holds the old rate, since the null backend uses
        // it to move its cursor over the time already played. `OnLevelsChanged` comes after the
        // assignment, because the OpenAL backend computes its pitch from the new rate.
        if (m_playing) OnFrequencyChange();
        m_frequency = hertz;
        OnLevelsChanged();
    }
    return SoundResult::Ok;
}

SoundResult SoundBufferCommon::GetFrequency(uint32_t* hertz) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("GetFrequency %u", m_id));
    if (IsPrimary() || !hertz) return SoundResult::InvalidCall;
    *hertz = m_frequency;
    return SoundResult::Ok;
}

SoundResult SoundBufferCommon::SetVolume(int32_t hundredthsOfDecibel) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("SetVolume %u %d", m_id, hundredthsOfDecibel));
    // The flag alone decides, with no test for the primary, so a primary created with volume
    // control stores a volume too.
    if (!(m_desc.flags & SOUNDBUFFER_CTRLVOLUME)) return SoundResult::Unsupported;
    if (hundredthsOfDecibel < kSoundVolumeMin || hundredthsOfDecibel > kSoundVolumeMax) {
        return SoundResult::InvalidParam;
    }
    // An unchanged value succeeds without bothering the backend.
    if (hundredthsOfDecibel != m_volume) {
        m_volume = hundredthsOfDecibel;
        OnLevelsChanged();
    }
    return SoundResult::Ok;
}

SoundResult SoundBufferCommon::GetVolume(int32_t* hundredthsOfDecibel) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("GetVolume %u", m_id));
    if (!hundredthsOfDecibel) return SoundResult::InvalidParam;
    *hundredthsOfDecibel = m_volume;
    return SoundResult::Ok;
}

SoundResult SoundBufferCommon::SetPan(int32_t pan) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("SetPan %u %d", m_id, pan));
    // Pan needs its own flag, separate from the volume's; a refused call leaves the old pan in
    // force.
    if (!(m_desc.flags & SOUNDBUFFER_CTRLPAN)) return SoundResult::Unsupported;
    if (pan < kSoundPanLeft || pan > kSoundPanRight) return SoundResult::InvalidParam;
    if (pan != m_pan) {
        m_pan = pan;
        OnLevelsChanged();
    }
    return SoundResult::Ok;
}

SoundResult SoundBufferCommon::GetPan(int32_t* pan) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("GetPan %u", m_id));
    if (!pan) return SoundResult::InvalidParam;
    *pan = m_pan;
    return SoundResult::Ok;
}

SoundResult SoundBufferCommon::GetCaps(SoundBufferCaps* caps) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("GetCaps %u", m_id));
    if (!caps) return SoundResult::InvalidParam;
    // Reports the flags the buffer was made with and adds the software location to them. The size
    // is 0 for the primary, which has no ring.
    caps->flags = m_desc.flags | SOUNDBUFFER_LOCSOFTWARE;
    caps->bytes = static_cast<uint32_t>(m_ring.size());
    return SoundResult::Ok;
}

bool SoundBufferCommon::IsPlaying() {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    return m_playing;
}

SoundResult SoundBufferCommon::SetFormat(const SoundFormat& format) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("SetFormat %u %u %u %u", m_id, format.channels,
                                               format.samplesPerSec, format.bitsPerSample));
    if (!IsPrimary()) return SoundResult::InvalidCall;
    // Accepts 16-bit mono or stereo within the frequency limits; anything else leaves the stored
    // format as it was.
    if ((format.channels != 1 && format.channels != 2) || format.bitsPerSample != 16 ||
        format.samplesPerSec < kSoundMinFrequency || format.samplesPerSec > kSoundMaxFrequency) {
        return SoundResult::InvalidParam;
    }
    m_primaryFormat = format;
    return SoundResult::Ok;
}

// The result is this same object seen through another interface, so it is valid only until
// `Release`. Callers get null for the primary and for buffers without 3-D.
Sound3DBuffer* SoundBufferCommon::Get3DBuffer() { return Is3D() && !IsPrimary() ? this : nullptr; }

// The listener is the device itself, reached only through the primary buffer.
SoundListener* SoundBufferCommon::GetListener() { return IsPrimary() ? &m_device : nullptr; }

// Applies one change to the settings in force or to the pending copy. The setters call it with the
// device mutex held. No hook is called; the OpenAL backend reads the settings in force at each
// `Service` visit.
void SoundBufferCommon::Store3D(SoundApply apply, const std::function<void(Sound3DSettings&)>& change) {
    if (apply == SoundApply::Deferred) {
        // The first deferred change starts from the settings in force, because the commit replaces
        // all of them at once and would otherwise bring back old values.
        if (!m_3dDeferred) m_3dPending = m_3d;
        change(m_3dPending);
        m_3dDeferred = true;
    } else {
        // Only this setting takes effect now; others deferred before it wait for the commit.
        change(m_3d);
        // The pending copy takes the change as well. If a position is deferred and a velocity then
        // set at once, the commit would otherwise undo that velocity.
        if (m_3dDeferred) change(m_3dPending);
    }
}

SoundResult SoundBufferCommon::SetMode(Sound3DMode mode, SoundApply apply) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("SetMode %u %s %s", m_id, sound_buffer_common::ModeName(mode),
                                               sound_buffer_common::ApplyName(apply)));
    Store3D(apply, [mode](Sound3DSettings& s) { s.mode = mode; });
    return SoundResult::Ok;
}

SoundResult SoundBufferCommon::SetPosition(float x, float y, float z, SoundApply apply) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("SetPosition %u %g %g %g %s", m_id, x, y, z,
                                               sound_buffer_common::ApplyName(apply)));
    // Infinities and NaN are refused before anything is stored, so neither copy of the settings
    // can receive them here.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return SoundResult::InvalidParam;
    Store3D(apply, [=](Sound3DSettings& s) { s.position = {x, y, z}; });
    return SoundResult::Ok;
}

SoundResult SoundBufferCommon::SetVelocity(float x, float y, float z, SoundApply apply) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("SetVelocity %u %g %g %g %s", m_id, x, y, z,
                                               sound_buffer_common::ApplyName(apply)));
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return SoundResult::InvalidParam;
    Store3D(apply, [=](Sound3DSettings& s) { s.velocity = {x, y, z}; });
    return SoundResult::Ok;
}

SoundResult SoundBufferCommon::SetMinDistance(float distance, SoundApply apply) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("SetMinDistance %u %g %s", m_id, distance,
                                               sound_buffer_common::ApplyName(apply)));
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused along with zero and negative distances.
    if (!(distance > 0.0f) || !std::isfinite(distance)) return SoundResult::InvalidParam;
    Store3D(apply, [distance](Sound3DSettings& s) { s.minDistance = distance; });
    return SoundResult::Ok;
}

SoundResult SoundBufferCommon::SetMaxDistance(float distance, SoundApply apply) {
    std::lock_guard<std::mutex> hold(m_device.Mutex());
    if (m_device.Tracing()) m_device.Trace(sound_buffer_common::Format("SetMaxDistance %u %g %s", m_id, distance,
                                               sound_buffer_common::ApplyName(apply)));
    // Checked on its own, not against the minimum distance, so the two may be set in either order.
    if (!(distance > 0.0f) || !std::isfinite(distance)) return SoundResult::InvalidParam;
    Store3D(apply, [distance](Sound3DSettings& s) { s.maxDistance = distance; });
    return SoundResult::Ok;
}

// Puts all pending 3-D changes in force in one step, and does nothing when none wait. It takes no
// lock itself, unlike the setters.
void SoundBufferCommon::CommitDeferred() {
    if (m_3dDeferred) {
        m_3d = m_3dPending;
        m_3dDeferred = false;
    }
}

}  // namespace plat
