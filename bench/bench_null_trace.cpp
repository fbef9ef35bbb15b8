// The null graphics device under a frame's worth of state changes and draws (about what the demo
// level sends it in one frame), with its trace kept in memory as the tests keep it, and with no
// trace at all as the program runs it when no trace file is named. The kept trace grows frame by
// frame up to its million lines, as it did in a headless run.
#include <benchmark/benchmark.h>

#include "platform/gfx/NullGfx.h"

namespace {

constexpr int kDrawsPerFrame = 400;

struct NullTraceBenchDevice {
    plat::NullGfxObject* object = nullptr;
    plat::NullGfxDevice* device = nullptr;

    explicit NullTraceBenchDevice(bool keepTrace) {
        plat::NullGfxConfig config;
        config.adapters.push_back(plat::DefaultNullAdapter());
        object = new plat::NullGfxObject(config, nullptr);
        plat::PresentParameters parameters;
        parameters.backBufferWidth = 640;
        parameters.backBufferHeight = 480;
        parameters.windowed = 1;
        const bool kept = plat::NullTraceKeptInMemory();
        plat::KeepNullTraceInMemory(keepTrace);
        plat::GfxDevice* made = nullptr;
        object->CreateDevice(0, plat::DEVTYPE_HAL, nullptr, plat::CREATE_HARDWARE_VERTEXPROCESSING, parameters,
                             &made);
        plat::KeepNullTraceInMemory(kept);
        device = static_cast<plat::NullGfxDevice*>(made);
    }
    ~NullTraceBenchDevice() {
        if (device) device->Release();
        object->Release();
    }
};

void NullDeviceFrame(benchmark::State& state, bool keepTrace) {
    NullTraceBenchDevice bench(keepTrace);
    plat::GfxDevice* device = bench.device;
    plat::Matrix matrix;
    matrix.m[12] = 10.0f;
    matrix.m[13] = 20.0f;
    matrix.m[14] = 30.0f;
    for (auto _ : state) {
        device->BeginScene();
        for (int i = 0; i < kDrawsPerFrame; ++i) {
            device->SetTransform(plat::TS_WORLD, matrix);
            device->SetRenderState(plat::RS_FOGCOLOR, static_cast<uint32_t>(i));
            device->SetTextureStageState(0, plat::TSS_COLOROP, plat::TOP_MODULATE);
            device->LightEnable(static_cast<uint32_t>(i % 8), (i & 1) != 0);
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr);
    }
    state.counters["kept_lines"] = static_cast<double>(bench.device->TraceLines().size());
}

void BM_NullDeviceFrameTraceKept(benchmark::State& state) { NullDeviceFrame(state, true); }
BENCHMARK(BM_NullDeviceFrameTraceKept)->Unit(benchmark::kMicrosecond);

void BM_NullDeviceFrameNoTrace(benchmark::State& state) { NullDeviceFrame(state, false); }
BENCHMARK(BM_NullDeviceFrameNoTrace)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
