/*
 * Runs a clip's frame clock and streams its sound through a ring buffer. While a buffer exists,
 * bytes passed by its cursor give the time; otherwise the performance counter does. FrameDue
 * compares that time with the current frame's start, DecodeFrame and CopyToBuffer deliver the
 * picture, and NextFrame moves on or loops to frame 1. PlaySeconds also refills the ring, so
 * regular FrameDue calls keep the sound fed. A new clip is paused until Pause(false).
 */
#include "platform/video/VideoClipCommon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/os/Os.h"
#include "platform/sound/SoundDevice.h"

namespace plat {

namespace {

constexpr uint32_t kVideoSoundBytesPerSecond = kSoundMixRate * 4;  // stereo, 16-bit
// Two seconds of sound ahead: the game must come back within that to keep the cursor counted.
constexpr uint32_t kVideoRingBytes = kVideoSoundBytesPerSecond * 2;

// Hundredths of a decibel, 2000 * log10(gain): half of full volume gives -602, full volume 0. Zero
// is answered first because its logarithm is minus infinity.
int32_t VideoLevelToHundredths(int level) {
    const double gain = std::clamp(static_cast<double>(level) / kVideoFullVolume, 0.0, 1.0);
    if (gain <= 0.0) return kSoundVolumeMin;
    const double hundredths = std::round(2000.0 * std::log10(gain));
    return static_cast<int32_t>(std::max<double>(hundredths, kSoundVolumeMin));
}

}  // namespace

VideoClipCommon::VideoClipCommon(const VideoOpenOptions& options) : m_options(options) {}

// Does nothing more when the backend's destructor has already called StopSound, which nulls
// m_buffer.
VideoClipCommon::~VideoClipCommon() { StopSound(); }

int64_t VideoClipCommon::ReadClock() const {
    return m_options.clock ? m_options.clock() : QueryPerformanceCounter();
}

// Ends in ReadSound, pure virtual here, so it cannot run from this class's constructor. The chosen
// track stays set even when no buffer is made; the counter then keeps time.
void VideoClipCommon::StartSound(int requestedTrack) {
    m_playingTrack = -1;
    m_trackFellBack = false;
    if (m_info.audioTracks <= 0) return;
    if (requestedTrack >= 0 && requestedTrack < m_info.audioTracks) {
        m_playingTrack = requestedTrack;
    } else {
        m_playingTrack = 0;
        m_trackFellBack = true;
    }
    if (!m_options.sound) return;
    SoundBufferDesc desc;
    desc.flags = SOUNDBUFFER_CTRLVOLUME | SOUNDBUFFER_GETCURRENTPOSITION2 | SOUNDBUFFER_LOCSOFTWARE;
    desc.bytes = kVideoRingBytes;
    desc.format.channels = 2;
    desc.format.samplesPerSec = kSoundMixRate;
    desc.format.bitsPerSample = 16;
    SoundBuffer* buffer = nullptr;
    if (!SoundSucceeded(m_options.sound->CreateSoundBuffer(desc, &buffer)) || !buffer) return;
    m_buffer = buffer;
    m_ringBytes = kVideoRingBytes;
    ResetSound();
}

void VideoClipCommon::StopSound() {
    if (m_buffer) {
        m_buffer->Stop();
        m_buffer->Release();
        m_buffer = nullptr;
    }
}

// The counts go to zero before PumpSound so that it sees an empty ring and fills all of it;
// playing starts only after that.
void VideoClipCommon::ResetSound() {
    if (!m_buffer) return;
    m_buffer->Stop();
    m_buffer->SetCurrentPosition(0);
    m_written = 0;
    m_played = 0;
    m_lastCursor = 0;
    PumpSound();
    if (!m_paused) m_buffer->Play(true);
}

void VideoClipCommon::PumpSound() {
    if (!m_buffer) return;
    uint32_t cursor = 0, write = 0;
    if (SoundSucceeded(m_buffer->GetCurrentPosition(&cursor, &write)) && cursor < m_ringBytes) {
        // The modulo handles the wrap: in a 1000-byte ring, going from 900 to 100 adds 200. A
        // whole lap between two calls would not be noticed.
        m_played += (cursor + m_ringBytes - m_lastCursor) % m_ringBytes;
        m_lastCursor = cursor;
    }
    // A stall longer than the ring lets the cursor pass what was written: count it as heard.
    m_written = std::max(m_written, m_played);
    uint64_t room = m_ringBytes - (m_written - m_played);
    // Whole 4-byte frames only, so left and right samples never change places.
    room -= room % 4;
    if (room == 0) return;
    const size_t frames = static_cast<size_t>(room / 4);
    m_pcm.assign(frames * 2, 0);
    // Past the end of the track the ring is filled with silence, so the cursor (the frame clock)
    // keeps running for the pictures that remain.
    ReadSound(m_pcm.data(), frames);
    const uint32_t offset = static_cast<uint32_t>(m_written % m_ringBytes);
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    if (!SoundSucceeded(m_buffer->Lock(offset, static_cast<uint32_t>(room), &first, &firstBytes, &second, &secondBytes)))
        return;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(m_pcm.data());
    // Lock splits a region that crosses the ring's end: 300 bytes at offset 900 of 1000 come as
    // 100 and 200.
    const uint32_t a = std::min<uint32_t>(firstBytes, static_cast<uint32_t>(room));
    if (first && a) std::memcpy(first, source, a);
    const uint32_t b = std::min<uint32_t>(secondBytes, static_cast<uint32_t>(room) - a);
    if (second && b) std::memcpy(second, source + a, b);
    m_buffer->Unlock(first, firstBytes, second, secondBytes);
    m_written += a + b;
}

double VideoClipCommon::PlaySeconds() {
    if (m_buffer) {
        PumpSound();
        return static_cast<double>(m_played) / kVideoSoundBytesPerSecond;
    }
    double seconds = m_clockBefore;
    if (!m_paused && m_options.clockFrequency > 0)
        seconds += static_cast<double>(ReadClock() - m_resumedAt) / static_cast<double>(m_options.clockFrequency);
    return seconds;
}

void VideoClipCommon::Pause(bool paused) {
    if (paused == m_paused) return;
    if (paused) {
        // Taken before m_paused is set: once paused, the counter path no longer adds the time
        // since the last resume.
        m_clockBefore = PlaySeconds();
        m_paused = true;
        if (m_buffer) {
            PumpSound();
            m_buffer->Stop();
        }
    } else {
        m_paused = false;
        m_resumedAt = ReadClock();
        if (m_buffer) {
            PumpSound();
            m_buffer->Play(true);
        }
    }
}

void VideoClipCommon::SetVolume(int track, int level) {
    if (!m_buffer || track != m_playingTrack) return;
    m_buffer->SetVolume(VideoLevelToHundredths(level));
}

bool VideoClipCommon::FrameDue() {
    // Asked before the pause test, so the ring is topped up during a pause too.
    const double position = PlaySeconds();
    if (m_paused) return false;
    // Frame n starts at (n - 1) / rate: at 25 a second, frame 26 is due at 1.0 s. An unknown rate
    // counts as 30.
    const double rate = m_info.frameRate > 0.0 ? m_info.frameRate : 30.0;
    // A small tolerance, so that a frame due exactly at a clock step is not a step late.
    return position + 1e-9 >= static_cast<double>(m_current - 1) / rate;
}

bool VideoClipCommon::DecodeFrame() {
    // One decode per frame however often this is called; a failed one is tried again on the next
    // call.
    if (m_decoded) return true;
    m_decoded = DecodePicture();
    return m_decoded;
}

bool VideoClipCommon::CopyToBuffer(void* dest, int pitch, int rows, int x, int y, GfxFormat format) {
    if (!m_decoded || !dest || pitch <= 0 || rows <= 0 || x < 0 || y < 0) return false;
    if (format != FMT_A8R8G8B8 && format != FMT_X8R8G8B8 && format != FMT_R5G6B5 && format != FMT_X1R5G5B5)
        return false;
    return CopyPicture(static_cast<uint8_t*>(dest), pitch, rows, x, y, format);
}

void VideoClipCommon::NextFrame() {
    // A picture never decoded is still stepped over, to keep the backend in step with m_current.
    if (!m_decoded) SkipPicture();
    m_decoded = false;
    if (m_current < m_info.frameCount) {
        ++m_current;
        return;
    }
    m_current = 1;
    // Must come before ResetSound, which reads samples at once and needs the track back at its
    // start.
    RewindStreams();
    m_clockBefore = 0.0;
    m_resumedAt = ReadClock();
    ResetSound();
}

}  // namespace plat
