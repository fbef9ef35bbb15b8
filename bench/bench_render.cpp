// 5,000 draws per frame of a small indexed mesh, with a state change before every draw, made
// through the render device on the OpenGL backend and, in the same run, as a plain OpenGL loop
// issuing the same draws on the same context. The last line gives the ratio of the two; the
// goal is at most 1.5. Without a display the run uses SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "Core/MatrixMaths.h"
#include "platform/gfx/GfxBenchmark.h"
#include "render/RenderDevice.h"

namespace {

// Both benchmarks draw one shared mesh on one device, which TheScene builds on first use, so the
// two times differ by the way the draws are issued and not by the data. When the device can't be
// had, MakeScene leaves an error text in the scene and both benchmarks skip with it. RatioReporter
// stores the times under the benchmarks' full names, and main looks them up after the run. The
// environment has to be set before the first TheScene call, and main releases the buffers and the
// device at the end.
constexpr int kDrawsPerFrame = 5000;
constexpr int kGrid = 5;  // 5 x 5 vertices, 32 triangles
constexpr uint32_t kTriangles = (kGrid - 1) * (kGrid - 1) * 2;
constexpr uint32_t kVertices = kGrid * kGrid;

// The layout that goes with kMeshFvf: 36 bytes a vertex. The buffer's size and the stream stride
// both come from sizeof, so a change of members needs a matching format.
struct MeshVertex {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
};

// There is no destructor: main releases the buffers and deletes the device. A non-empty error
// means the buffers are still null.
struct Scene {
    CRenderDevice* device = nullptr;
    plat::GfxBuffer* vertices = nullptr;
    plat::GfxBuffer* indices = nullptr;
    std::string error;
};

Scene MakeScene() {
    Scene scene;
    scene.device = new CRenderDevice;
    if (!scene.device->Create(nullptr, nullptr, nullptr, 1)) {
        scene.error = "the render device could not be created";
        return scene;
    }
    plat::AdapterIdentifier identifier;
    scene.device->GetGfxObject()->GetAdapterIdentifier(0, 0, identifier);
    // Creation can succeed on another backend, and the plain loop needs an OpenGL context, so the
    // description's first seven characters decide.
    if (std::strncmp(identifier.description, "OpenGL ", 7) != 0) {
        scene.error = std::string("no OpenGL device: ") + identifier.description;
        return scene;
    }
    plat::GfxDevice* gfx = scene.device->GetGfxDevice();
    gfx->CreateVertexBuffer(kVertices * sizeof(MeshVertex), plat::USAGE_WRITEONLY, CRenderDevice::kMeshFvf,
                            plat::POOL_MANAGED, &scene.vertices);
    // 32 triangles x 3 indices x 2 bytes = 192 bytes.
    gfx->CreateIndexBuffer(kTriangles * 3 * 2, plat::USAGE_WRITEONLY, plat::FMT_INDEX16, plat::POOL_MANAGED,
                           &scene.indices);
    uint8_t* data = nullptr;
    scene.vertices->Lock(0, 0, &data, 0);
    MeshVertex* vertex = reinterpret_cast<MeshVertex*>(data);
    // Rows run from y = 2 down to -2 at depth 50, between the projection's near plane of 1 and far
    // plane of 1000. The normals point back at the viewer.
    for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x) {
            *vertex++ = MeshVertex{static_cast<float>(x) - 2.0f, 2.0f - static_cast<float>(y), 50.0f, 0, 0, -1,
                                   0xFF40C080, x * 0.25f, y * 0.25f};
        }
    }
    scene.vertices->Unlock();
    scene.indices->Lock(0, 0, &data, 0);
    uint16_t* index = reinterpret_cast<uint16_t*>(data);
    for (int y = 0; y + 1 < kGrid; ++y) {
        for (int x = 0; x + 1 < kGrid; ++x) {
            // The corners of one grid cell: for x = 1, y = 2 they are a = 11, b = 12, c = 16, d =
            // 17, giving triangles 11-12-17 and 11-17-16, both clockwise as the viewer sees them.
            const uint16_t a = static_cast<uint16_t>(y * kGrid + x), b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + kGrid), d = static_cast<uint16_t>(c + 1);
            *index++ = a, *index++ = b, *index++ = d;
            *index++ = a, *index++ = d, *index++ = c;
        }
    }
    scene.indices->Unlock();

    _MATRIX identity, projection;
    identity.Identity();
    MatrixPerspectiveFovLH(projection, 1.0f, 4.0f / 3.0f, 1.0f, 1000.0f);
    scene.device->SetWorldMatrix(identity);
    scene.device->SetViewMatrix(identity);
    scene.device->SetProjectionMatrix(projection);
    scene.device->SetLighting(0);
    scene.device->SetShaderMode(1);
    scene.device->SetVertexShader(CRenderDevice::kMeshFvf);
    scene.device->SetAlphaTest(1, 0x10);
    return scene;
}

// Built on the first call, not at program start, so that main's environment settings are already
// in force.
Scene& TheScene() {
    static Scene scene = MakeScene();
    return scene;
}

void RenderDeviceFrame(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    CRenderDevice& device = *scene.device;
    for (auto _ : state) {
        device.BeginScene();
        device.Clear(1);
        for (int i = 0; i < kDrawsPerFrame; ++i) {
            // The reference flips on every draw. With an even number of draws a frame ends on
            // 0x20, so the next frame's first draw, at 0x10, is a change as well.
            device.SetAlphaTest(1, (i & 1) ? 0x20 : 0x10);
            device.SetStream0(scene.vertices, sizeof(MeshVertex));
            device.SetIndexBuffer(scene.indices);
            device.DrawIndexedTriangles(kTriangles, kVertices);
        }
        device.EndScene();
        // Inside the timed loop here and in PlainGlFrame, so both pay for it alike.
        plat::FinishDrawing(device.GetGfxDevice());
    }
    // kIsRate divides the total number of draws by the run's time.
    state.counters["draws/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kDrawsPerFrame,
                                                   benchmark::Counter::kIsRate);
}

void PlainGlFrame(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    CRenderDevice& device = *scene.device;
    // One draw through the device puts the buffers on the card and the state in place.
    device.SetStream0(scene.vertices, sizeof(MeshVertex));
    device.SetIndexBuffer(scene.indices);
    device.DrawIndexedTriangles(kTriangles, kVertices);
    for (auto _ : state) {
        device.BeginScene();
        device.Clear(1);
        // Gets the same two alpha references that RenderDeviceFrame alternates between.
        plat::DrawPlainGlLoop(device.GetGfxDevice(), scene.vertices, scene.indices, kTriangles, kDrawsPerFrame, 0x10,
                              0x20);
        device.EndScene();
        plat::FinishDrawing(device.GetGfxDevice());
    }
    state.counters["draws/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kDrawsPerFrame,
                                                   benchmark::Counter::kIsRate);
}

// MinTime becomes part of the reported name, as "/min_time:2.000". Changing it here without
// changing the lookups in main means that the ratio is no longer printed.
BENCHMARK(PlainGlFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(RenderDeviceFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's time per frame to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Skipped runs carry no usable time and are left out, so main finds no entry for them.
            // The time is per iteration, that is per frame, in the benchmark's unit; both use
            // milliseconds, so the ratio needs no conversion.
            if (!run.error_occurred && run.iterations > 0) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    // The benchmark needs OpenGL: a display, or SDL's offscreen driver without one.
    unsetenv("OSTWICK_HEADLESS");
    setenv("OSTWICK_GFX", "gl", 1);
    // A video driver already chosen in the environment is kept.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto plain = reporter.times.find("PlainGlFrame/min_time:2.000");
    const auto layer = reporter.times.find("RenderDeviceFrame/min_time:2.000");
    // A name filter or a skipped benchmark can leave either time missing.
    if (plain != reporter.times.end() && layer != reporter.times.end() && plain->second > 0.0) {
        std::printf("render device / plain OpenGL: %.3f (goal: at most 1.5)\n", layer->second / plain->second);
    }
    Scene& scene = TheScene();
    // The buffers go before the device that made them. They are null if MakeScene stopped early.
    if (scene.vertices) scene.vertices->Release();
    if (scene.indices) scene.indices->Release();
    delete scene.device;
    benchmark::Shutdown();
    return 0;
}
