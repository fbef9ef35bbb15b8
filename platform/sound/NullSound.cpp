#include "platform/sound/NullSound.h"

#include "platform/os/Os.h"
#include "platform/sound/NullSoundBuffer.h"

namespace plat {

NullSoundConfig NullSoundConfigFromEnvironment() {
    NullSoundConfig config;
    const long free3D = EnvInteger("OSTWICK_SOUND_3D", 0);
    config.free3DBuffers = free3D > 0 ? static_cast<uint32_t>(free3D > 4096 ? 4096 : free3D) : 0;
    config.traceFile = EnvText("OSTWICK_SOUND_TRACE");
    return config;
}

NullSoundDevice::NullSoundDevice(const NullSoundConfig& config)
    : SoundDeviceCommon(config.free3DBuffers), m_config(config) {
    if (m_config.counterFrequency <= 0) m_config.counterFrequency = kPerformanceFrequency;
    m_tracing = m_config.trace;
    if (m_tracing && !m_config.traceFile.empty()) {
        m_traceFile = std::fopen(m_config.traceFile.c_str(), "w");
        if (!m_traceFile) {
            std::fprintf(stderr, "Ostwick: cannot write the sound trace %s\n", m_config.traceFile.c_str());
        }
    }
}

NullSoundDevice::~NullSoundDevice() {
    if (m_traceFile) std::fclose(m_traceFile);
}

int64_t NullSoundDevice::ReadCounter() const {
    return m_config.counter ? m_config.counter() : QueryPerformanceCounter();
}

void NullSoundDevice::Trace(const std::string& line) {
    // Lines of a long run are not all kept; the file has them all.
    constexpr size_t kKeptLines = 1'000'000;
    if (m_lines.size() < kKeptLines) m_lines.push_back(line);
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
