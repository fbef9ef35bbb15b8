// The yardstick of the OpenAL backend's cost: the same samples played as a plain OpenAL program
// plays them, each on its own source over one looping buffer that holds the whole sample, with
// OpenAL doing the resampling (pitch), the gain and the panning (the source's position). Only
// the sound benchmark uses it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct PlainVoice {
    std::vector<int16_t> samples;  // interleaved when stereo
    uint16_t channels = 1;
    uint32_t rate = 44100;         // the samples' own rate
    uint32_t frequency = 44100;    // the rate to play them at
    float gain = 1.0f;
    float pan = 0.0f;              // -1 left .. 1 right (mono voices)
};

class OpenAlPlainPlayer {
public:
    // Opens the default device with the backend's context attributes; `Ready` tells whether it
    // did (the reason otherwise).
    OpenAlPlainPlayer();
    ~OpenAlPlainPlayer();
    OpenAlPlainPlayer(const OpenAlPlainPlayer&) = delete;
    OpenAlPlainPlayer& operator=(const OpenAlPlainPlayer&) = delete;

    bool Ready() const { return m_context != nullptr; }
    const std::string& Reason() const { return m_reason; }
    // Makes the voices' sources and buffers; `play` starts them all at once.
    bool Load(const std::vector<PlainVoice>& voices);
    void Play();
    void Stop();

private:
    void* m_device = nullptr;
    void* m_context = nullptr;
    std::vector<uint32_t> m_sources;
    std::vector<uint32_t> m_buffers;
    std::string m_reason;
};

}  // namespace plat
