/*
 * Simulates sound output against a counter and can leave a call trace and a WAV mix behind. The
 * device notes a start reading when it is built, and each later reading becomes a frame index in
 * the mix relative to it. Played stretches are added into one interleaved float buffer that grows
 * as needed. At release the secondary buffers catch up first, then the mix is padded with silence
 * and written once, so the catching up must stay ahead of the writing.
 */
#include "platform/sound/NullSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/os/Os.h"
#include "platform/sound/NullSoundBuffer.h"

namespace plat {

NullSoundConfig NullSoundConfigFromEnvironment() {
    NullSoundConfig config;
    const long free3D = EnvInteger("OSTWICK_SOUND_3D", 0);
    // Negative settings give 0 and large ones stop at 4096, so 5000 becomes 4096.
    config.free3DBuffers = free3D > 0 ? static_cast<uint32_t>(free3D > 4096 ? 4096 : free3D) : 0;
    config.traceFile = EnvText("OSTWICK_SOUND_TRACE");
    config.waveFile = EnvText("OSTWICK_SOUND_WAVE");
    return config;
}

NullSoundDevice::NullSoundDevice(const NullSoundConfig& config)
    : SoundDeviceCommon(config.free3DBuffers), m_config(config) {
    // MixIndex divides by this frequency, so zero or less must be replaced before any reading is
    // converted.
    if (m_config.counterFrequency <= 0) m_config.counterFrequency = kPerformanceFrequency;
    m_mixStart = ReadCounter();
    m_tracing = m_config.trace || !m_config.traceFile.empty();
    if (!m_config.traceFile.empty()) {
        // If the file cannot be opened, the device still works: the pointer stays null and Trace
        // skips the file.
        m_traceFile = std::fopen(m_config.traceFile.c_str(), "w");
        if (!m_traceFile) {
            std::fprintf(stderr, "Ostwick: cannot write the sound trace %s\n", m_config.traceFile.c_str());
        }
    }
}

NullSoundDevice::~NullSoundDevice() {
    if (m_traceFile) std::fclose(m_traceFile);
}

namespace {

// Hundredths of a decibel as a factor of the signal.
float Gain(int32_t hundredths) { return hundredths <= kSoundVolumeMin ? 0.0f : std::pow(10.0f, hundredths / 2000.0f); }

// Writes the low byte first whatever the host's byte order, as RIFF requires: 44100 goes out as 44
// AC 00 00 in hex.
void PutU32(std::FILE* file, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    std::fwrite(bytes, 1, 4, file);
}

void PutU16(std::FILE* file, uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    std::fwrite(bytes, 1, 2, file);
}

}  // namespace

// Turns a counter reading into a frame since the start, rounding down: 5,000,000 ticks at 10 MHz
// give frame 22050. Equal readings give equal frames, so stretches that share an end reading join
// without gap or overlap. The product is taken in 128 bits so that a long run cannot overflow it.
uint64_t NullSoundDevice::MixIndex(int64_t counter) const {
    if (counter <= m_mixStart) return 0;
    const unsigned __int128 ticks = static_cast<unsigned __int128>(counter - m_mixStart);
    return static_cast<uint64_t>(ticks * kSoundMixRate / static_cast<uint64_t>(m_config.counterFrequency));
}

void NullSoundDevice::MixPlayed(const NullSoundBuffer& buffer, uint64_t frame, int64_t from, int64_t to) {
    const uint32_t ring = buffer.RingFrames();
    const uint16_t channels = buffer.Channels();
    if (ring == 0 || to <= from) return;
    const uint64_t first = MixIndex(from);
    // Frames past the length cap are dropped here, which also bounds the memory the mix can take.
    const uint64_t last = std::min<uint64_t>(MixIndex(to), uint64_t{kNullWaveSeconds} * kSoundMixRate);
    if (first >= last) return;
    if (m_mix.size() < last * 2) m_mix.resize(last * 2, 0.0f);
    // The pan takes level off the side it turns away from, as the volume does, in hundredths of
    // a decibel.
    const float gain = Gain(buffer.Volume()) / 32768.0f;
    // A positive pan lowers only the left side: 600 gives Gain(-600), about 0.5, while the right
    // keeps its level.
    const float left = gain * (buffer.Pan() > 0 ? Gain(-buffer.Pan()) : 1.0f);
    const float right = gain * (buffer.Pan() < 0 ? Gain(buffer.Pan()) : 1.0f);
    const std::vector<uint8_t>& bytes = buffer.Ring();
    auto sample = [&bytes](uint64_t index) {
        int16_t value = 0;
        std::memcpy(&value, bytes.data() + index * 2, sizeof value);
        return static_cast<float>(value);
    };
    for (uint64_t at = first; at < last; ++at) {
        // The position is worked out afresh from the start of the stretch, so rounding does not
        // build up. At 22050 Hz each ring frame is used twice, and the remainder wraps it at the
        // ring's end.
        const uint64_t source = (frame + (at - first) * buffer.Frequency() / kSoundMixRate) % ring;
        const float l = sample(source * channels);
        // A mono buffer feeds the same sample to both sides.
        const float r = channels == 2 ? sample(source * 2 + 1) : l;
        m_mix[at * 2] += l * left;
        m_mix[at * 2 + 1] += r * right;
    }
}

void NullSoundDevice::BeforeRelease() {
    if (!Recording()) return;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        for (SoundBufferCommon* buffer : m_buffers) {
            if (!buffer->IsPrimary()) static_cast<NullSoundBuffer*>(buffer)->CatchUp();
        }
    }
    // The recording lasts as long as the device did; the end may be silence.
    const uint64_t end = std::min<uint64_t>(MixIndex(ReadCounter()), uint64_t{kNullWaveSeconds} * kSoundMixRate);
    if (m_mix.size() < end * 2) m_mix.resize(end * 2, 0.0f);
    WriteWave();
}

void NullSoundDevice::WriteWave() const {
    std::FILE* file = std::fopen(m_config.waveFile.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "Ostwick: cannot write the sound mix %s\n", m_config.waveFile.c_str());
        return;
    }
    const uint32_t dataBytes = static_cast<uint32_t>(m_mix.size() * sizeof(float));
    std::fwrite("RIFF", 1, 4, file);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data header make 36.
    PutU32(file, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    PutU32(file, 16);
    PutU16(file, 3);  // IEEE float
    PutU16(file, 2);
    PutU32(file, kSoundMixRate);
    PutU32(file, kSoundMixRate * 2 * sizeof(float));
    PutU16(file, 2 * sizeof(float));
    PutU16(file, 32);
    std::fwrite("data", 1, 4, file);
    PutU32(file, dataBytes);
    std::fwrite(m_mix.data(), sizeof(float), m_mix.size(), file);
    std::fclose(file);
}

int64_t NullSoundDevice::ReadCounter() const {
    return m_config.counter ? m_config.counter() : QueryPerformanceCounter();
}

void NullSoundDevice::Trace(const std::string& line) {
    // Lines of a long run are not all kept; the file has them all.
    constexpr size_t kKeptLines = 1'000'000;
    if (m_config.trace && m_lines.size() < kKeptLines) m_lines.push_back(line);
    if (m_traceFile) {
        std::fputs(line.c_str(), m_traceFile);
        std::fputc('\n', m_traceFile);
    }
}

std::vector<std::string> NullSoundDevice::TraceLines() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_lines;
}

void NullSoundDevice::ClearTrace() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_lines.clear();
}

SoundBufferCommon* NullSoundDevice::MakeBuffer(const SoundBufferDesc& desc, uint32_t id) {
    // The count never goes down, so releasing a buffer does not make room: with a limit of 2 the
    // third request fails.
    if (m_config.refuseAfterBuffers >= 0 && m_secondaries >= m_config.refuseAfterBuffers) return nullptr;
    ++m_secondaries;
    return new NullSoundBuffer(*this, desc, id);
}

SoundResult CreateNullSoundDevice(const NullSoundConfig& config, SoundDevice** device) {
    if (!device) return SoundResult::InvalidParam;
    *device = nullptr;
    if (config.refuseDevice) return SoundResult::NoDriver;
    *device = new NullSoundDevice(config);
    return SoundResult::Ok;
}

}  // namespace plat
