/*
 * Keeps the device state that does not depend on a backend: the list of live buffers, whether a
 * primary exists, and the listener settings in a live and a pending copy. Calls from the game take
 * m_mutex, check their arguments and change that state; the backend comes in through MakeBuffer,
 * OnListenerChanged and BeforeRelease. Listener setters all go through ChangeListener, and
 * deferred values stay in the pending copy until CommitDeferredSettings moves them, together with
 * those of the buffers, into effect. ChangeListener and Forget take no lock themselves, and
 * std::mutex is not recursive, so code already holding it must not call the locking methods.
 */
#include "platform/sound/SoundDeviceCommon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace plat {

namespace sound_device_common {

// The primary buffer: the output format and the way to the listener; it holds no ring.
class PrimarySoundBuffer final : public SoundBufferCommon {
public:
    using SoundBufferCommon::SoundBufferCommon;

protected:
    // With no ring there is no cursor to report or move, so the hooks the base class demands
    // answer frame 0 or do nothing.
    uint32_t HeardFrame() override { return 0; }
    void OnPlay() override {}
    void OnStop() override {}
    void OnReposition() override {}
    void OnFrequencyChange() override {}
};

// Builds a trace line such as "ListenerSetPosition 1 0 -2.5 deferred"; %g drops trailing zeros,
// and snprintf cuts off text that would overrun the array.
std::string VectorText(const char* call, float x, float y, float z, SoundApply apply) {
    char line[160];
    std::snprintf(line, sizeof line, "%s %g %g %g %s", call, x, y, z,
                  apply == SoundApply::Deferred ? "deferred" : "immediate");
    return line;
}

// False if a component is NaN or infinite, which keeps such values out of the listener settings.
bool Finite3(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

}  // namespace sound_device_common

const char* SoundResultName(SoundResult result) {
    // There is no default label, so a compiler that checks switches over enums can point out a
    // result added without a name; "?" is left for values outside the enum.
    switch (result) {
    case SoundResult::Ok: return "ok";
    case SoundResult::Failed: return "failed";
    case SoundResult::InvalidCall: return "invalid call";
    case SoundResult::InvalidParam: return "invalid parameter";
    case SoundResult::OutOfMemory: return "out of memory";
    case SoundResult::NoDriver: return "no driver";
    case SoundResult::Unsupported: return "unsupported";
    }
    return "?";
}

SoundDeviceCommon::SoundDeviceCommon(uint32_t free3DBuffers) : m_free3D(free3DBuffers) {}

SoundDeviceCommon::~SoundDeviceCommon() = default;

void SoundDeviceCommon::Release() {
    // Runs before the mutex is taken, so work done here can wait for a thread that needs the mutex
    // without a deadlock.
    BeforeRelease();
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (Tracing()) Trace("ReleaseDevice");
        // Forget erases from m_buffers and would invalidate this loop's iterator, so Destroy must
        // not lead back to it.
        for (SoundBufferCommon* buffer : m_buffers) buffer->Destroy();
        m_buffers.clear();
    }
    // The inner block has ended and unlocked the mutex by now; deleting the device while the guard
    // still held its member mutex would be undefined. No member may be touched after this line.
    delete this;
}

void SoundDeviceCommon::Forget(SoundBufferCommon* buffer) {
    // Only drops the pointer from the list. The buffer must still be alive here, since its flags
    // are read next to decide whether a new primary may be created.
    m_buffers.erase(std::remove(m_buffers.begin(), m_buffers.end(), buffer), m_buffers.end());
    if (buffer->IsPrimary()) m_hasPrimary = false;
}

SoundResult SoundDeviceCommon::SetCooperativeLevel(void* window, SoundCooperativeLevel level) {
    std::lock_guard<std::mutex> hold(m_mutex);
    (void)window;
    // The level reaches the trace only; every level is accepted and changes nothing else here.
    if (Tracing()) Trace(std::string("SetCooperativeLevel ") +
          (level == SoundCooperativeLevel::Priority ? "priority"
           : level == SoundCooperativeLevel::Exclusive ? "exclusive" : "normal"));
    return SoundResult::Ok;
}

SoundResult SoundDeviceCommon::GetCaps(SoundCaps* caps) {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (Tracing()) Trace("GetCaps");
    if (!caps) return SoundResult::InvalidParam;
    // Both fields give the same number, and creating a buffer does not lower it.
    caps->maxHw3DAllBuffers = m_free3D;
    caps->freeHw3DAllBuffers = m_free3D;
    return SoundResult::Ok;
}

SoundResult SoundDeviceCommon::CreateSoundBuffer(const SoundBufferDesc& desc, SoundBuffer** buffer) {
    std::lock_guard<std::mutex> hold(m_mutex);
    char line[160];
    std::snprintf(line, sizeof line, "CreateSoundBuffer 0x%X %u %u %u", desc.flags, desc.bytes,
                  desc.format.channels, desc.format.samplesPerSec);
    if (Tracing()) Trace(line);
    if (!buffer) return SoundResult::InvalidParam;
    *buffer = nullptr;
    if (desc.flags & SOUNDBUFFER_PRIMARY) {
        // One primary at a time: a second request fails until Forget clears the flag. The ring and
        // format checks below do not apply to the primary.
        if (m_hasPrimary) return SoundResult::InvalidCall;
        auto* primary = new sound_device_common::PrimarySoundBuffer(*this, desc, m_nextId++);
        m_buffers.push_back(primary);
        m_hasPrimary = true;
        *buffer = primary;
        return SoundResult::Ok;
    }
    const SoundFormat& format = desc.format;
    const uint32_t frameBytes = format.channels * 2u;
    const bool is3D = (desc.flags & SOUNDBUFFER_CTRL3D) != 0;
    // A ring of at most a minute of stereo sound; 3-D buffers are mono and have no pan.
    constexpr uint32_t kLargestRing = 60u * 44100u * 4u;
    // The channel test must stay first: with 0 channels frameBytes is 0, and the short circuit
    // keeps the modulo from dividing by it. The ring must hold whole frames, so 1002 bytes pass
    // for mono (2 per frame) but fail for stereo (4 per frame, 2 left over).
    if ((format.channels != 1 && format.channels != 2) || format.bitsPerSample != 16 ||
        format.samplesPerSec < kSoundMinFrequency || format.samplesPerSec > kSoundMaxFrequency ||
        desc.bytes < frameBytes || desc.bytes > kLargestRing || desc.bytes % frameBytes != 0 ||
        (is3D && (format.channels != 1 || (desc.flags & SOUNDBUFFER_CTRLPAN)))) {
        return SoundResult::InvalidParam;
    }
    // The id is advanced only after success, so a refused buffer leaves no gap in the numbering.
    SoundBufferCommon* made = MakeBuffer(desc, m_nextId);
    if (!made) return SoundResult::OutOfMemory;
    ++m_nextId;
    m_buffers.push_back(made);
    *buffer = made;
    return SoundResult::Ok;
}

// One listener setting: at once in the live settings (and in the pending copy, so a later
// commit does not undo it), or only in the pending copy until the commit.
SoundResult SoundDeviceCommon::ChangeListener(SoundApply apply, const std::string& call,
                                              const std::function<void(SoundListenerSettings&)>& change) {
    if (Tracing()) Trace(call);
    if (apply == SoundApply::Deferred) {
        // The first deferred change starts from the live settings, so a commit leaves the fields
        // nobody changed as they were. With a position of 5 0 0 deferred and then a rolloff of 2
        // set at once, the rolloff goes into both copies and the commit yields both values.
        if (!m_listenerDeferred) m_listenerPending = m_listener;
        change(m_listenerPending);
        m_listenerDeferred = true;
    } else {
        change(m_listener);
        if (m_listenerDeferred) change(m_listenerPending);
        OnListenerChanged();
    }
    return SoundResult::Ok;
}

SoundResult SoundDeviceCommon::SetPosition(float x, float y, float z, SoundApply apply) {
    std::lock_guard<std::mutex> hold(m_mutex);
    const std::string call = sound_device_common::VectorText("ListenerSetPosition", x, y, z, apply);
    // A rejected value returns before ChangeListener, so it is neither stored nor traced.
    if (!sound_device_common::Finite3(x, y, z)) return SoundResult::InvalidParam;
    return ChangeListener(apply, call, [=](SoundListenerSettings& s) { s.position = {x, y, z}; });
}

SoundResult SoundDeviceCommon::SetVelocity(float x, float y, float z, SoundApply apply) {
    std::lock_guard<std::mutex> hold(m_mutex);
    const std::string call = sound_device_common::VectorText("ListenerSetVelocity", x, y, z, apply);
    if (!sound_device_common::Finite3(x, y, z)) return SoundResult::InvalidParam;
    return ChangeListener(apply, call, [=](SoundListenerSettings& s) { s.velocity = {x, y, z}; });
}

SoundResult SoundDeviceCommon::SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                              float topZ, SoundApply apply) {
    std::lock_guard<std::mutex> hold(m_mutex);
    char line[200];
    std::snprintf(line, sizeof line, "ListenerSetOrientation %g %g %g %g %g %g %s", frontX, frontY, frontZ, topX,
                  topY, topZ, apply == SoundApply::Deferred ? "deferred" : "immediate");
    const std::string call = line;
    if (!sound_device_common::Finite3(frontX, frontY, frontZ) || !sound_device_common::Finite3(topX, topY, topZ)) {
        return SoundResult::InvalidParam;
    }
    // Front and top change in one step, so the backend is never told of a new front with an old
    // top.
    return ChangeListener(apply, call, [=](SoundListenerSettings& s) {
        s.front = {frontX, frontY, frontZ};
        s.top = {topX, topY, topZ};
    });
}

SoundResult SoundDeviceCommon::SetDistanceFactor(float factor, SoundApply apply) {
    std::lock_guard<std::mutex> hold(m_mutex);
    const std::string call = "ListenerSetDistanceFactor " + std::to_string(factor);
    // Written as a negated comparison so that NaN, which fails every comparison, is rejected too;
    // infinity passes the first test and needs the second.
    if (!(factor > 0.0f) || !std::isfinite(factor)) return SoundResult::InvalidParam;
    return ChangeListener(apply, call, [factor](SoundListenerSettings& s) { s.distanceFactor = factor; });
}

SoundResult SoundDeviceCommon::SetDopplerFactor(float factor, SoundApply apply) {
    std::lock_guard<std::mutex> hold(m_mutex);
    const std::string call = "ListenerSetDopplerFactor " + std::to_string(factor);
    // Zero is allowed here, unlike the distance factor. The closed range already shuts out NaN and
    // infinity.
    if (!(factor >= 0.0f && factor <= 10.0f)) return SoundResult::InvalidParam;
    return ChangeListener(apply, call, [factor](SoundListenerSettings& s) { s.dopplerFactor = factor; });
}

SoundResult SoundDeviceCommon::SetRolloffFactor(float factor, SoundApply apply) {
    std::lock_guard<std::mutex> hold(m_mutex);
    const std::string call = "ListenerSetRolloffFactor " + std::to_string(factor);
    if (!(factor >= 0.0f && factor <= 10.0f)) return SoundResult::InvalidParam;
    return ChangeListener(apply, call, [factor](SoundListenerSettings& s) { s.rolloffFactor = factor; });
}

SoundResult SoundDeviceCommon::CommitDeferredSettings() {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (Tracing()) Trace("CommitDeferredSettings");
    if (m_listenerDeferred) {
        m_listener = m_listenerPending;
        m_listenerDeferred = false;
    }
    // Buffers and listener are committed under one hold of the mutex, so a thread that takes it
    // sees either none or all of the deferred settings. The backend is told once, after everything
    // is in place, even if no listener setting was pending.
    for (SoundBufferCommon* buffer : m_buffers) buffer->CommitDeferred();
    OnListenerChanged();
    return SoundResult::Ok;
}

}  // namespace plat
