// CSoundManager::Update with every voice busy on the null device (refills, mixing, environment
// sounds and emitters) against a plain loop that copies the same number of bytes from the same
// kind of source into rings of the same size. Goal: the update at most 1.5x the plain loop.
// Sources are raw 16-bit data, so both sides pay the same copy and the figure is the
// manager's own cost over moving the bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/TimeSource.h"
#include "media/sound/Sound.h"
#include "media/sound/WaveDataSource.h"
#include "platform/sound/NullSound.h"

namespace bench_sound {

class StepSource : public CTimeSource {
public:
    int64_t ReadCounter() override { return counter; }
    int64_t Frequency() override { return 10'000'000; }
    uint32_t ReadMilliseconds() override { return static_cast<uint32_t>(counter / 10'000); }
    void Yield() override {}
    int64_t counter = 1'000'000;
};

// Ten minutes of raw data, copied from one shared block.
class RawSource : public CWaveDataSource {
public:
    RawSource(uint32_t id, const std::vector<uint8_t>& block) : m_block(block) {
        sampleId = id;
        sampleRate = 44100;
    }
    bool ReadFromSoundCache(CSoundCacheReader&) override { return false; }
    int64_t GetRemaining(CReadCursor& cursor) override { return cursor.remaining > 0 ? cursor.remaining : 0; }
    bool Read(CReadCursor& cursor, void* destination, int64_t bytes) override {
        auto* out = static_cast<uint8_t*>(destination);
        int64_t left = bytes;
        while (left > 0) {
            const int64_t piece = left < static_cast<int64_t>(m_block.size()) ? left : static_cast<int64_t>(m_block.size());
            std::memcpy(out, m_block.data(), static_cast<size_t>(piece));
            out += piece;
            left -= piece;
        }
        cursor.remaining -= bytes;
        copied += bytes;
        return true;
    }
    bool Open(CReadCursor& cursor) override {
        cursor.remaining = int64_t{600} * 44100 * 4;
        return true;
    }
    static inline int64_t copied = 0;

private:
    const std::vector<uint8_t>& m_block;
};

std::vector<uint8_t>& Block() {
    static std::vector<uint8_t> block(65536, 0x33);
    return block;
}

double g_bytesPerUpdate = 0.0;

void BM_SoundManagerUpdate(benchmark::State& state) {
    StepSource time;
    CClock clock(&time);
    CClock* savedClock = g_pGameClock;
    g_pGameClock = &clock;
    plat::NullSoundConfig config;
    config.counter = [&time] { return time.counter; };
    // The call trace is for tests; the figure is the manager's own cost.
    config.trace = false;
    plat::SoundDevice* device = nullptr;
    plat::CreateNullSoundDevice(config, &device);
    {
        CSoundManager manager(&time);
        manager.InitialiseWithDevice(device, nullptr);
        for (uint32_t id = 1; id <= 20; ++id) manager.AddSource(new RawSource(id, Block()));
        manager.PlayMusicSampleLooped(1);
        for (int i = 0; i < 4; ++i) {
            const std::string name = "x\\" + std::to_string(i) + ".wav";
            manager.AddSource(new RawSource(SoundEnvironmentSampleId(name.c_str()), Block()));
        }
        std::string env;
        for (int i = 0; i < 4; ++i)
            env += "s \"x\\" + std::to_string(i) + ".wav\" n 0 0 " + std::to_string(100 * (i + 1)) + " 1 0 500 5000 1 0 0 1\n";
        env += "ENDENVS";
        const char* cursor = env.c_str();
        manager.ReadEnvSounds(&cursor);
        const FVEC3 near{50, 0, 0};
        for (uint32_t id = 2; id <= 5; ++id) manager.StartSampleEmitter(id, &near, 1000.0f, 1.0f);
        const FVEC3 at{200, 0, 100};
        for (int i = 0; i < manager.GetOrdinaryVoiceCount(); ++i) manager.PlaySample3D(6 + i, &at, 1000.0f, 100 + i);
        manager.PlaySample3D(19, nullptr, 1000.0f, 0);
        const FVEC3 listener{};
        const FVEC3 angles{};
        RawSource::copied = 0;
        int64_t updates = 0;
        for (auto _ : state) {
            time.counter += 500'000;  // 50 ms frames
            clock.Tick();
            manager.Update(1, &listener, &angles);
            manager.UpdateMusic();
            ++updates;
        }
        g_bytesPerUpdate = updates ? static_cast<double>(RawSource::copied) / static_cast<double>(updates) : 0.0;
        state.counters["bytes_per_update"] = g_bytesPerUpdate;
    }
    g_pGameClock = savedClock;
}
BENCHMARK(BM_SoundManagerUpdate)->MinTime(1.0);

// The same bytes per step copied into 16 rings of the voices' sizes, one second at a time.
void BM_PlainRefillLoop(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> rings(16, std::vector<uint8_t>(176400));
    rings[0].resize(352800);
    RawSource source(1, Block());
    CReadCursor cursor;
    source.Open(cursor);
    double owed = 0.0;
    size_t ring = 0;
    size_t offset = 0;
    for (auto _ : state) {
        owed += g_bytesPerUpdate;
        while (owed >= 1.0) {
            std::vector<uint8_t>& target = rings[ring];
            const size_t half = target.size() / 2;
            const size_t piece = owed < static_cast<double>(half) ? static_cast<size_t>(owed) & ~size_t{1} : half;
            if (piece == 0) break;
            if (cursor.remaining < static_cast<int64_t>(piece)) source.Open(cursor);
            source.Read(cursor, target.data() + (offset % 2) * half, static_cast<int64_t>(piece));
            owed -= static_cast<double>(piece);
            offset++;
            ring = (ring + 1) % rings.size();
        }
        benchmark::DoNotOptimize(rings[ring].data());
    }
}
BENCHMARK(BM_PlainRefillLoop)->MinTime(1.0);

}  // namespace bench_sound

BENCHMARK_MAIN();
