// The null sound backend: plays nothing. Each playing buffer's cursor moves by its frequency
// times the time passed on a counter (the platform's 10 MHz counter unless a test hands in one
// it steps) and wraps in the ring. Every call can be written to a trace: kept in memory when the
// configuration asks (tests), and into the file OSTWICK_SOUND_TRACE names. With a wave file
// (OSTWICK_SOUND_WAVE) the device also mixes what its cursors pass over, at each buffer's
// frequency, volume and pan, into a stereo 44100 Hz float WAV written when the device is
// released: on a stepped counter the recording takes no real time and is the same on every
// machine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/sound/SoundDeviceCommon.h"

namespace plat {

struct NullSoundConfig {
    // Free hardware 3-D buffers reported in the capabilities.
    uint32_t free3DBuffers = 0;
    // Secondary buffers made before creation is refused; -1 never refuses.
    int refuseAfterBuffers = -1;
    // The device itself cannot be made.
    bool refuseDevice = false;
    // Reads the counter in ticks of `counterFrequency` a second; empty: the platform's counter.
    std::function<int64_t()> counter;
    int64_t counterFrequency = 10'000'000;
    // Keep the call trace in memory. Off unless a test asks: a long run would keep every line
    // of every sound call, and formatting them costs time a benchmark should not measure.
    bool trace = false;
    // Write the trace to this file (empty: none), whether or not it is kept in memory.
    std::string traceFile;
    // Mix what plays into this WAV file (empty: none); at most kNullWaveSeconds are kept.
    std::string waveFile;
};

constexpr uint32_t kNullWaveSeconds = 120;

class NullSoundBuffer;

// The configuration the automation variables give: OSTWICK_SOUND_3D, OSTWICK_SOUND_TRACE and
// OSTWICK_SOUND_WAVE.
NullSoundConfig NullSoundConfigFromEnvironment();

class NullSoundDevice final : public SoundDeviceCommon {
public:
    explicit NullSoundDevice(const NullSoundConfig& config);

    const char* BackendName() const override { return "null"; }
    // The trace kept in memory.
    std::vector<std::string> TraceLines();
    void ClearTrace();
    int64_t ReadCounter() const;
    int64_t CounterFrequency() const { return m_config.counterFrequency; }
    void Trace(const std::string& line) override;

    bool Recording() const { return !m_config.waveFile.empty(); }
    // Adds a stretch that a buffer played to the mix: from the counter reading `from` to `to`,
    // the ring's frames from `frame` on at the buffer's frequency, volume and pan.
    void MixPlayed(const NullSoundBuffer& buffer, uint64_t frame, int64_t from, int64_t to);

protected:
    ~NullSoundDevice() override;
    SoundBufferCommon* MakeBuffer(const SoundBufferDesc& desc, uint32_t id) override;
    // The cursors run on to now, then the mix is written.
    void BeforeRelease() override;

private:
    uint64_t MixIndex(int64_t counter) const;
    void WriteWave() const;

    int64_t m_mixStart = 0;
    std::vector<float> m_mix;  // left and right, interleaved
    NullSoundConfig m_config;
    std::FILE* m_traceFile = nullptr;
    std::vector<std::string> m_lines;
    int m_secondaries = 0;
};

// Null when the configuration refuses the device.
SoundResult CreateNullSoundDevice(const NullSoundConfig& config, SoundDevice** device);

}  // namespace plat
