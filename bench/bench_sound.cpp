// CSoundManager::Update with every voice busy on the null device (refills, mixing, environment
// sounds and emitters) against a plain loop that reads the same number of bytes from the same
// kind of source into rings of the same size. Goal: the update at most 1.5x the plain loop.
// Two pairs: the game's own in-memory ADPCM samples, decoded on both sides (the goal's
// measure), and raw 16-bit sources that only copy, whose figure is the manager's own cost over
// moving the bytes. The null device keeps no call trace here.
//
// The OpenAL cases play the game's sixteen voices (fifteen mono with their own pan, the music in
// stereo) through the sound layer's OpenAL backend and, in turns, through a plain OpenAL program
// (platform/sound/OpenAlPlainPlayer), on OpenAL Soft's null output, which mixes in real time but
// writes nowhere. They report the process's processor time per second of sound for both (OpenAL's
// own mixing included) and their ratio; goal: at most 1.5, and next to nothing more than the
// plain program's when no voice plays.
//
// Loading reads whole caches into the source tree; the time per sample should not grow with
// the cache.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/FileHandle.h"
#include "Core/Files.h"
#include "Core/TimeSource.h"
#include "media/sound/Sound.h"
#include "media/sound/WaveDataSource.h"
#include "platform/sound/NullSound.h"
#include "platform/sound/OpenAlPlainPlayer.h"
#include "platform/sound/OpenAlSound.h"

namespace bench_sound {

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

// The cache's two samples (music and effects) and the ids of the counting sources over them
// that the ADPCM run plays; the raw run gives every voice a source of its own.
constexpr uint32_t kMusicId = 1;
constexpr uint32_t kEffectId = 2;
constexpr uint32_t kCountedMusicId = 100;
constexpr uint32_t kCountedEffectId = 101;
std::string EnvName(int i) { return "x\\" + std::to_string(i) + ".wav"; }

// The benchmark's caches are written into a temporary folder that becomes the working directory.
void EnterBenchFolder() {
    static const bool entered = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ostwick-bench-sound";
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        SetWorkDirectory();
        InitialiseFileCaches();
        return true;
    }();
    (void)entered;
}

void WriteCache(const std::string& name, const ByteWriter& chunks) {
    EnterBenchFolder();
    std::ofstream out(name, std::ios::binary);
    const uint32_t header[2] = {0x00484353u, static_cast<uint32_t>(chunks.Buffer().size())};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(chunks.Buffer().data()), static_cast<std::streamsize>(chunks.Buffer().size()));
}

// A sound cache of ten-second 4-bit ADPCM samples of varied blocks, written once into a
// temporary folder that becomes the working directory, and read by the manager as a level is.
const char* AdpcmCache() {
    static std::string name;
    if (!name.empty()) return name.c_str();
    std::vector<uint8_t> samples;
    uint32_t seed = 12345;
    const uint32_t blocks = 10 * 44100 / 30;
    for (uint32_t b = 0; b < blocks; ++b) {
        seed = seed * 1664525u + 1013904223u;
        samples.push_back(static_cast<uint8_t>(((seed >> 24) % 5) << 4 | ((seed >> 16) % 12)));
        for (int i = 0; i < 15; ++i) {
            seed = seed * 1664525u + 1013904223u;
            samples.push_back(static_cast<uint8_t>(seed >> 24));
        }
    }
    ByteWriter chunks;
    for (uint32_t id : {kMusicId, kEffectId}) {
        chunks.Bytes("PFSM", 4);
        chunks.U32(static_cast<uint32_t>(16 + samples.size()));
        chunks.I32(-1);
        chunks.U32(id);
        chunks.U32(static_cast<uint32_t>(samples.size()));
        chunks.U32(44100u | 4u << 16);
        chunks.Bytes(samples.data(), samples.size());
    }
    name = "bench.sch";
    WriteCache(name, chunks);
    return name.c_str();
}

// A cache of the given number of one-block samples under ids drawn at random (as the hashes of
// their names fall), every 50th id given twice, as two levels' samples of one name would be.
std::string SyntheticCache(int samples) {
    ByteWriter chunks;
    uint32_t seed = 777;
    uint32_t id = 0;
    for (int i = 0; i < samples; ++i) {
        if (i % 50 != 1) {
            seed = seed * 1664525u + 1013904223u;
            id = seed;
        }
        chunks.Bytes("PFSM", 4);
        chunks.U32(16 + 16);
        chunks.I32(-1);
        chunks.U32(id);
        chunks.U32(16);
        chunks.U32(22050u);
        for (int b = 0; b < 16; ++b) chunks.U8(static_cast<uint8_t>(b));
    }
    const std::string name = "synthetic" + std::to_string(samples) + ".sch";
    WriteCache(name, chunks);
    return name;
}

// Bytes the sources gave per update in the manager's run, which the plain loop then moves.
double g_bytesPerUpdate[2] = {0.0, 0.0};
int64_t g_adpcmBytes = 0;

// Counts what an ADPCM source decodes: the plain loop's and the manager's reads alike.
class CountingAdpcm : public CWaveDataSource {
public:
    CountingAdpcm(uint32_t id, CWaveDataSource* inner) : m_inner(inner) {
        sampleId = id;
        sampleRate = inner->sampleRate;
    }
    bool ReadFromSoundCache(CSoundCacheReader&) override { return false; }
    int64_t GetRemaining(CReadCursor& cursor) override { return m_inner->GetRemaining(cursor); }
    bool Read(CReadCursor& cursor, void* destination, int64_t bytes) override {
        g_adpcmBytes += bytes;
        return m_inner->Read(cursor, destination, bytes);
    }
    bool Open(CReadCursor& cursor) override { return m_inner->Open(cursor); }

private:
    CWaveDataSource* m_inner;
};

void ManagerUpdate(benchmark::State& state, bool adpcm) {
    CHandTimeSource time;
    CClock clock(&time);
    CClock* savedClock = g_pGameClock;
    g_pGameClock = &clock;
    plat::NullSoundConfig config;
    config.counter = [&time] { return time.counter; };
    plat::SoundDevice* device = nullptr;
    plat::CreateNullSoundDevice(config, &device);
    {
        CSoundManager manager(&time);
        manager.InitialiseWithDevice(device, nullptr);
        const uint32_t effect = kCountedEffectId;
        if (adpcm) {
            manager.SetSoundCache(AdpcmCache());
            CWaveDataSource* music = manager.FindSource(kMusicId);
            CWaveDataSource* effects = manager.FindSource(kEffectId);
            manager.AddSource(new CountingAdpcm(kCountedMusicId, music));
            manager.AddSource(new CountingAdpcm(kCountedEffectId, effects));
            for (int i = 0; i < 4; ++i)
                manager.AddSource(new CountingAdpcm(SoundEnvironmentSampleId(EnvName(i).c_str()), effects));
        } else {
            for (uint32_t id = 1; id <= 20; ++id) manager.AddSource(new RawSource(id, Block()));
            for (int i = 0; i < 4; ++i)
                manager.AddSource(new RawSource(SoundEnvironmentSampleId(EnvName(i).c_str()), Block()));
        }
        manager.PlayMusicSampleLooped(adpcm ? kCountedMusicId : kMusicId);
        std::string env;
        for (int i = 0; i < 4; ++i)
            env += "s \"" + EnvName(i) + "\" n 0 0 " + std::to_string(100 * (i + 1)) + " 1 0 500 5000 1 0 0 1\n";
        env += "ENDENVS";
        const char* cursor = env.c_str();
        manager.ReadEnvSounds(&cursor);
        const FVEC3 near{50, 0, 0};
        for (uint32_t i = 0; i < 4; ++i) manager.StartSampleEmitter(adpcm ? effect : 2 + i, &near, 1000.0f, 1.0f);
        const FVEC3 at{200, 0, 100};
        for (int i = 0; i < manager.GetOrdinaryVoiceCount(); ++i)
            manager.PlaySample3D(adpcm ? effect : 6 + static_cast<uint32_t>(i), &at, 1000.0f, 100 + i);
        manager.PlaySample3D(adpcm ? effect : 19, nullptr, 1000.0f, 0);
        const FVEC3 listener{};
        const FVEC3 angles{};
        RawSource::copied = 0;
        g_adpcmBytes = 0;
        int64_t updates = 0;
        for (auto _ : state) {
            time.StepMilliseconds(50);
            clock.Tick();
            manager.Update(1, &listener, &angles);
            manager.UpdateMusic();
            ++updates;
        }
        const double bytes = static_cast<double>(adpcm ? g_adpcmBytes : RawSource::copied);
        g_bytesPerUpdate[adpcm] = updates ? bytes / static_cast<double>(updates) : 0.0;
        state.counters["bytes_per_update"] = g_bytesPerUpdate[adpcm];
    }
    g_pGameClock = savedClock;
}

// The same bytes per step read into 16 rings of the voices' sizes, one second at a time.
void PlainLoop(benchmark::State& state, bool adpcm) {
    std::vector<std::vector<uint8_t>> rings(16, std::vector<uint8_t>(176400));
    rings[0].resize(352800);
    RawSource raw(1, Block());
    CSoundManager holder;
    CWaveDataSource* source = &raw;
    if (adpcm) {
        holder.SetSoundCache(AdpcmCache());
        source = holder.FindSource(kEffectId);
    }
    CReadCursor cursor;
    source->Open(cursor);
    double owed = 0.0;
    size_t ring = 0;
    size_t offset = 0;
    for (auto _ : state) {
        owed += g_bytesPerUpdate[adpcm];
        while (owed >= 1.0) {
            std::vector<uint8_t>& target = rings[ring];
            const size_t half = target.size() / 2;
            const size_t piece = owed < static_cast<double>(half) ? static_cast<size_t>(owed) & ~size_t{1} : half;
            if (piece == 0) break;
            if (source->GetRemaining(cursor) < static_cast<int64_t>(piece)) source->Open(cursor);
            source->Read(cursor, target.data() + (offset % 2) * half, static_cast<int64_t>(piece));
            owed -= static_cast<double>(piece);
            offset++;
            ring = (ring + 1) % rings.size();
        }
        benchmark::DoNotOptimize(rings[ring].data());
    }
}

void BM_SoundManagerUpdate(benchmark::State& state) { ManagerUpdate(state, true); }
void BM_PlainDecodeLoop(benchmark::State& state) { PlainLoop(state, true); }
void BM_SoundManagerUpdateRaw(benchmark::State& state) { ManagerUpdate(state, false); }
void BM_PlainRefillLoop(benchmark::State& state) { PlainLoop(state, false); }
// The load's time is the thread's processor time (the kernel's page faults included), which
// other processes on a busy machine do not lengthen.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_LoadSoundCache(benchmark::State& state) {
    const int samples = static_cast<int>(state.range(0));
    const std::string name = SyntheticCache(samples);
    double seconds = 0.0;
    int64_t loads = 0;
    for (auto _ : state) {
        CSoundManager manager;
        const double start = ThreadSeconds();
        manager.SetSoundCache(name.c_str());
        seconds += ThreadSeconds() - start;
        ++loads;
        state.PauseTiming();
        if (manager.GetSourceCount() != samples) state.SkipWithError("the cache did not load whole");
        manager.DeleteSources();
        state.ResumeTiming();
    }
    state.counters["us_per_sample"] = loads ? seconds * 1e6 / static_cast<double>(loads * samples) : 0.0;
}

// ---- OpenAL

// OpenAL Soft reads its configuration once, at its first use in the process.
void UseOpenAlNullOutput() {
    static const bool chosen = [] {
        EnterBenchFolder();
        const std::string config = (std::filesystem::current_path() / "alsoft.conf").string();
        std::ofstream(config) << "drivers=null\n";
        setenv("ALSOFT_CONF", config.c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
        return true;
    }();
    (void)chosen;
}

// The game's voices: fifteen mono effects at their own frequency, volume and pan, and the music
// in stereo; each sample is a second of a tone (two for the music).
std::vector<plat::PlainVoice> GameVoices() {
    std::vector<plat::PlainVoice> voices;
    for (int i = 0; i < 16; ++i) {
        plat::PlainVoice voice;
        const bool music = i == 0;
        voice.channels = music ? 2 : 1;
        const uint32_t frames = music ? 88200 : 44100;
        const double hertz = 220.0 + 37.0 * i;
        for (uint32_t f = 0; f < frames; ++f) {
            const auto value = static_cast<int16_t>(std::lround(6000.0 * std::sin(6.283185307 * hertz * f / 44100.0)));
            for (int c = 0; c < voice.channels; ++c) voice.samples.push_back(value);
        }
        voice.frequency = music ? 44100 : 22050 + 1500 * static_cast<uint32_t>(i);
        voice.gain = music ? 1.0f : std::pow(10.0f, -0.02f * static_cast<float>(i));
        voice.pan = music ? 0.0f : static_cast<float>(i - 8) / 8.0f;
        voices.push_back(std::move(voice));
    }
    return voices;
}

// The process's processor milliseconds per second while the given time passes.
double CpuMillisecondsPerSecond(double seconds) {
    auto cpu = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    };
    const double cpuStart = cpu();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return (cpu() - cpuStart) * 1000.0 / wall;
}

constexpr double kSettleSeconds = 0.3;
constexpr double kMeasureSeconds = 2.0;

// The voices through the plain program; -1 when OpenAL has no device.
double PlainProgram(bool playing) {
    plat::OpenAlPlainPlayer player;
    if (!player.Ready() || !player.Load(GameVoices())) return -1.0;
    if (playing) player.Play();
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
    return CpuMillisecondsPerSecond(kMeasureSeconds);
}

// The voices through the sound layer's OpenAL backend, as the game's voices are made.
double SoundLayer(bool playing) {
    std::string reason;
    plat::SoundDevice* device = plat::CreateOpenAlSoundDevice(0, reason);
    if (!device) return -1.0;
    plat::SoundBufferDesc primaryDesc;
    primaryDesc.flags = plat::SOUNDBUFFER_PRIMARY | plat::SOUNDBUFFER_CTRLPAN;
    plat::SoundBuffer* primary = nullptr;
    device->CreateSoundBuffer(primaryDesc, &primary);
    for (const plat::PlainVoice& voice : GameVoices()) {
        plat::SoundBufferDesc desc;
        desc.flags = plat::SOUNDBUFFER_LOCSOFTWARE | plat::SOUNDBUFFER_CTRLVOLUME | plat::SOUNDBUFFER_CTRLFREQUENCY |
                     plat::SOUNDBUFFER_GETCURRENTPOSITION2 | plat::SOUNDBUFFER_CTRLPAN;
        desc.format.channels = voice.channels;
        desc.format.samplesPerSec = voice.rate;
        desc.format.bitsPerSample = 16;
        desc.bytes = static_cast<uint32_t>(voice.samples.size() * sizeof(int16_t));
        plat::SoundBuffer* buffer = nullptr;
        if (device->CreateSoundBuffer(desc, &buffer) != plat::SoundResult::Ok || !buffer) continue;
        void* region = nullptr;
        uint32_t bytes = 0;
        if (buffer->Lock(0, 0, &region, &bytes, nullptr, nullptr) == plat::SoundResult::Ok) {
            std::memcpy(region, voice.samples.data(), bytes);
            buffer->Unlock(region, bytes, nullptr, 0);
        }
        buffer->SetFrequency(voice.frequency);
        buffer->SetVolume(static_cast<int32_t>(std::lround(2000.0 * std::log10(voice.gain))));
        buffer->SetPan(static_cast<int32_t>(std::lround(3000.0 * voice.pan)));
        if (playing) buffer->Play(true);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
    const double milliseconds = CpuMillisecondsPerSecond(kMeasureSeconds);
    device->Release();
    return milliseconds;
}

// Both in turns, so that the machine's load falls on both alike.
void CompareWithPlainProgram(benchmark::State& state, bool playing) {
    UseOpenAlNullOutput();
    double layer = 0.0, plain = 0.0;
    for (auto _ : state) {
        const double p = PlainProgram(playing);
        const double l = SoundLayer(playing);
        if (p < 0.0 || l < 0.0) {
            state.SkipWithError("OpenAL has no device here");
            return;
        }
        plain += p;
        layer += l;
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["layer_cpu_ms_per_s"] = layer / rounds;
    state.counters["plain_cpu_ms_per_s"] = plain / rounds;
    state.counters["ratio"] = plain > 0.0 ? layer / plain : 0.0;
    state.counters["layer_extra_ms_per_s"] = (layer - plain) / rounds;
}

void BM_OpenAlSixteenVoices(benchmark::State& state) { CompareWithPlainProgram(state, true); }
void BM_OpenAlNoVoicePlaying(benchmark::State& state) { CompareWithPlainProgram(state, false); }
BENCHMARK(BM_OpenAlSixteenVoices)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_OpenAlNoVoicePlaying)->Iterations(3)->Unit(benchmark::kSecond);

BENCHMARK(BM_LoadSoundCache)->Arg(1000)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundManagerUpdate)->MinTime(1.0);
BENCHMARK(BM_PlainDecodeLoop)->MinTime(1.0);
BENCHMARK(BM_SoundManagerUpdateRaw)->MinTime(1.0);
BENCHMARK(BM_PlainRefillLoop)->MinTime(1.0);

}  // namespace bench_sound

BENCHMARK_MAIN();
