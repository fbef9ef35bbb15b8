// One viewport's world pass on the null device over two walled rooms joined by a doorway, each
// cluttered with crates (25, 200 or 1,600 a room: 73, 423 or 3,223 instances in all), against a
// plain frame that draws every instance of the main list without zones, portals or octrees: the
// same frame steps, and each instance through the pass's own draw with its sphere test against
// the camera's volume and its checks. Two viewpoints: inside room A looking through the doorway
// into room B, and inside room A looking at its back wall. Each reports both frame times and
// their ratio (plain frame / world pass); the goal through the doorway is a pass of at most 0.7
// times the plain frame (a ratio of 1.43). The bare loop of earlier figures (each instance's
// world matrix and lights only, no frame steps) is timed too (bare_ms, bare_ratio).
// The same comparison runs on the demo level's world
// (sky, glows, zones through portals, shrubs, glass, rain at 0.5), from inside room A looking
// through its doorway and from the yard, through owenv's picture sequence on the null device;
// and the yard's shrubs, tufts and chimney smoke against the same frames without shrubs or
// particles.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "platform/gfx/NullGfx.h"
#include "render/LateRenderer.h"
#include "render/Lights.h"
#include "render/OrderTable.h"
#include "render/OrderTableEntry.h"
#include "render/OrderTableHeap.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "tests/unit/QueryWorldSupport.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "platform/os/Os.h"
#include "render/OrderTableHeap.h"
#include "render/VBufferObject.h"
#include "tools/owenv/LevelWorld.h"
#include "tools/owenv/WorldShot.h"
#include "world/EnvObject.h"
#include "world/ParticleManager.h"
#include "world/Shrubbery.h"
#include "world/WorldRenderStats.h"
#include "world/WorldRenderPass.h"
#include "world/ZoneFrustum.h"

namespace {

constexpr int kFrames = 50;

struct RenderBenchWorld {
    queryworld::ObjectMaker maker;
    std::unique_ptr<CRenderDevice> device = std::make_unique<CRenderDevice>();
    CRenderCamera camera;
    CLights lights{32, 0};
    std::unique_ptr<COrderTable> table;
    COrderTableHeap heap{COrderTableHeap::kWorldEntries};
    CLateRenderer late;
    CClock realClock;
    std::unique_ptr<CRenderContext> context;
    std::unique_ptr<CEnvironment> env;
    queryworld::TwoRooms rooms;
    uint32_t seed = 1;

    float Next(float lo, float hi) {
        seed = seed * 214013u + 2531011u;
        return lo + (hi - lo) * static_cast<float>((seed >> 16) & 0x7fff) / 32767.0f;
    }

    explicit RenderBenchWorld(int cratesPerRoom) {
        plat::NullGfxConfig config;
        config.adapters.push_back(plat::DefaultNullAdapter());
        device->CreateWith(new plat::NullGfxObject(config, nullptr), nullptr, nullptr, nullptr, 1);
        table = std::make_unique<COrderTable>(COrderTable::kWorldBuckets, device.get(), &camera, &lights);
        table->AllocBuckets(nullptr);
        heap.AllocPool(nullptr);
        lights.CreateStandardLights();
        device->SetLights(&lights);
        RenderObjects objects;
        objects.device = device.get();
        objects.camera = &camera;
        objects.orderHeap = &heap;
        objects.orderTable = table.get();
        objects.lights = &lights;
        objects.lateRenderer = &late;
        context = std::make_unique<CRenderContext>(objects);
        SetWorldRenderContext(context.get());
        env = std::make_unique<CEnvironment>(device.get(), nullptr, nullptr, &heap, table.get(), &late, &lights, nullptr,
                                             &realClock);
        g_pEnvironment = env.get();
        env->SetRenderFlags(kEnvRenderFlagsEngine);
        rooms = queryworld::BuildTwoRooms(*env, maker);
        queryworld::ClutterAndZone(*env, maker, rooms, cratesPerRoom, [&](float lo, float hi) { return Next(lo, hi); });
        camera.SetProjection(60.0f, 8.0f, 10000.0f);
        camera.SetFarDistance(10000.0f);
    }
    ~RenderBenchWorld() {
        env.reset();
        g_pEnvironment = nullptr;
        SetWorldRenderContext(nullptr);
        CRenderCamera::ClearCurrent();
        device->SetLights(nullptr);
    }

    // The pass's frame with the zone walk taken out: the same steps before and after it, and
    // every instance of the main list through the pass's own draw with the same test as an
    // instance of a leaf that crosses the volume's edge (its sphere against the camera's volume,
    // then the checks before the draw: drawn already, apparent size, held back for the late pass).
    int PlainFrame(const FVEC3& eye, float yaw) {
        camera.SetView(eye, FVEC3{0.0f, yaw, 0.0f});
        camera.MakeCurrent();
        camera.UpdateFrustum();
        env->SetCurrentViewport(0);
        env->BeginFrame();
        env->UpdateLightGlows(eye, 0);
        env->RenderSky(eye, 0);
        // Without a view zone the opaque step is the frame's own part: fog, lights, glass, movers.
        CEnvInstance* const viewZone = env->GetViewZone();
        env->SetViewInstance(nullptr);
        env->FindVisibleZones();
        env->SetViewInstance(viewZone);
        ZoneFrustum volume;
        volume.CopyFrom(*camera.GetFrustum());
        const ZoneFrustumSpheres spheres(volume);
        for (CEnvInstance* i = env->GetFirstInstance(); i != nullptr; i = i->nextInstance) {
            i->Render(spheres, CEnvInstance::kRenderTestFrustum);
        }
        const int drawn = static_cast<int>(g_WorldRenderStats.instancesDrawn);
        env->AddLightGlows(eye, 0);
        env->Render();
        env->SetViewport(0, camera);
        return drawn;
    }

    // Each instance's world matrix and lights alone, then the order table.
    int BareFrame() {
        int drawn = 0;
        for (CEnvInstance* i = env->GetFirstInstance(); i != nullptr; i = i->nextInstance) {
            device->SetWorldMatrix(i->worldMatrix);
            i->SetupLights();
            ++drawn;
        }
        table->Render();
        return drawn;
    }
};

// One world at a time: the render context and the environment are process-wide.
RenderBenchWorld& World(int cratesPerRoom) {
    static std::unique_ptr<RenderBenchWorld> world;
    static int crates = -1;
    if (crates != cratesPerRoom) {
        world.reset();
        world = std::make_unique<RenderBenchWorld>(cratesPerRoom);
        crates = cratesPerRoom;
    }
    return *world;
}

// The thread's own processor time: on a shared machine the wall clock also counts the time other
// work held the processor.
struct BenchClock {
    using time_point = double;
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
};

double Seconds(BenchClock::time_point from) { return BenchClock::now() - from; }

// The world pass's and the plain loop's milliseconds a frame, and how they compare.
void ReportAgainstPlain(benchmark::State& state, double pass, double plain, int64_t frames) {
    state.counters["pass_ms"] = pass * 1e3 / static_cast<double>(frames);
    state.counters["plain_ms"] = plain * 1e3 / static_cast<double>(frames);
    state.counters["ratio"] = pass > 0.0 ? plain / pass : 0.0;
}

void Compare(benchmark::State& state, const FVEC3& eye, float yaw) {
    RenderBenchWorld& w = World(static_cast<int>(state.range(0)));
    double pass = 0.0, plain = 0.0, bare = 0.0;
    int64_t frames = 0;
    uint32_t drawn = 0;
    int plainDrawn = 0;
    for (auto _ : state) {
        BenchClock::time_point t = BenchClock::now();
        for (int f = 0; f < kFrames; ++f) {
            w.camera.SetView(eye, FVEC3{0.0f, yaw, 0.0f});
            RenderWorldViewport(*w.env, 0, w.camera);
        }
        pass += Seconds(t);
        drawn = g_WorldRenderStats.instancesDrawn;
        t = BenchClock::now();
        for (int f = 0; f < kFrames; ++f) plainDrawn = w.PlainFrame(eye, yaw);
        plain += Seconds(t);
        t = BenchClock::now();
        for (int f = 0; f < kFrames; ++f) benchmark::DoNotOptimize(w.BareFrame());
        bare += Seconds(t);
        frames += kFrames;
    }
    ReportAgainstPlain(state, pass, plain, frames);
    state.counters["bare_ms"] = bare * 1e3 / static_cast<double>(frames);
    state.counters["bare_ratio"] = pass > 0.0 ? bare / pass : 0.0;
    state.counters["drawn"] = drawn;
    state.counters["plain_drawn"] = plainDrawn;
    int instances = 0;
    for (CEnvInstance* i = w.env->GetFirstInstance(); i != nullptr; i = i->nextInstance) ++instances;
    state.counters["instances"] = instances;
}

void BM_WorldPassThroughTheDoorway(benchmark::State& state) { Compare(state, FVEC3{-800.0f, 150.0f, 0.0f}, 90.0f); }
BENCHMARK(BM_WorldPassThroughTheDoorway)->Arg(25)->Arg(200)->Arg(1600)->Unit(benchmark::kMillisecond);

void BM_WorldPassFacingTheBackWall(benchmark::State& state) { Compare(state, FVEC3{-300.0f, 150.0f, 0.0f}, 270.0f); }
BENCHMARK(BM_WorldPassFacingTheBackWall)->Arg(25)->Arg(200)->Arg(1600)->Unit(benchmark::kMillisecond);

// The demo level's world as the level start loads it, with its octrees and zones.
struct DemoRenderWorld {
    std::unique_ptr<CLevelWorld> world;

    DemoRenderWorld() {
        const std::string data = plat::ProgramDirectory() + "/data";
        if (!std::filesystem::exists(data + "/Demo.OCT")) return;
        const std::filesystem::path folder = std::filesystem::current_path();
        world = std::make_unique<CLevelWorld>();
        if (world->Load(data.c_str(), "Demo") != 1 || !worldshot::PrepareZones(world->GetEnvironment())) world.reset();
        std::filesystem::current_path(folder);
    }
    ~DemoRenderWorld() { worldshot::Finish(); }

    // Every instance with a mesh, each set up and drawn as the pass draws one, nothing culled.
    int PlainFrame() {
        CEnvironment& env = world->GetEnvironment();
        CRenderDevice& device = world->GetDevice();
        env.GetOrderTable()->Clear();
        env.GetOrderHeap()->Reset();
        int drawn = 0;
        for (CEnvInstance* i = env.GetFirstInstance(); i != nullptr; i = i->nextInstance) {
            if (i->object == nullptr || i->object->mesh == nullptr) continue;
            device.SetWorldMatrix(i->worldMatrix);
            i->SetupLights();
            i->object->mesh->Draw(nullptr, nullptr, nullptr);
            ++drawn;
        }
        env.GetOrderTable()->Render();
        return drawn;
    }
};

DemoRenderWorld& DemoWorld() {
    static DemoRenderWorld world;
    return world;
}

void CompareDemo(benchmark::State& state, const FVEC3& eye, const FVEC3& angles) {
    DemoRenderWorld& w = DemoWorld();
    if (w.world == nullptr) {
        state.SkipWithError("the demo level is not built (target demo_level)");
        return;
    }
    worldshot::View view;
    view.eye = eye;
    view.angles = angles;
    view.hours = 12.0f;
    view.weather = worldshot::Weather::Rain;
    view.intensity = 0.5f;
    view.frames = kFrames;
    double pass = 0.0, plain = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        BenchClock::time_point t = BenchClock::now();
        worldshot::Draw(*w.world, view);
        pass += Seconds(t);
        t = BenchClock::now();
        for (int f = 0; f < kFrames; ++f) benchmark::DoNotOptimize(w.PlainFrame());
        plain += Seconds(t);
        frames += kFrames;
    }
    ReportAgainstPlain(state, pass, plain, frames);
}

void BM_DemoPassInsideRoomA(benchmark::State& state) {
    CompareDemo(state, FVEC3{0.0f, 150.0f, -2500.0f}, FVEC3{0.0f, 0.0f, 0.0f});
}
BENCHMARK(BM_DemoPassInsideRoomA)->Unit(benchmark::kMillisecond);

void BM_DemoPassInTheYard(benchmark::State& state) {
    CompareDemo(state, FVEC3{-200.0f, 250.0f, -900.0f}, FVEC3{10.0f, 30.0f, 0.0f});
}
BENCHMARK(BM_DemoPassInTheYard)->Unit(benchmark::kMillisecond);

// The sprite entries (particles) the last frame left in the order table.
uint32_t SpritesQueued(const COrderTable& table) {
    uint32_t count = 0;
    for (uint32_t b = 0; b <= table.GetBucketCount(); ++b) {
        for (const OrderEntry* e = table.GetBucketHead(b); e != nullptr; e = e->next) {
            count += e->kind == ORDER_SPRITE || e->kind == ORDER_ROTATED_SPRITE ? 1u : 0u;
        }
    }
    return count;
}

// The yard's south-west from its corner, towards room C's chimney: the gardens (shrubs and grass),
// the grass tufts and, after 3 s of the world's effects, the chimney's smoke. The same frames are
// timed with the gardens and the particles drawn and with neither (the gardens' draw distances 0,
// the environment without its particle ring); ratio = with / without.
void BM_DemoYardShrubsAndParticles(benchmark::State& state) {
    DemoRenderWorld& w = DemoWorld();
    if (w.world == nullptr) {
        state.SkipWithError("the demo level is not built (target demo_level)");
        return;
    }
    CEnvironment& env = w.world->GetEnvironment();
    CShrubbery* gardens = env.GetGardens();
    if (gardens == nullptr || gardens->GetKindCount() == 0) {
        state.SkipWithError("the demo level has no gardens");
        return;
    }
    worldshot::View view;
    view.eye = FVEC3{-950.0f, 150.0f, -1000.0f};
    view.angles = FVEC3{5.0f, 35.0f, 0.0f};
    view.hours = 12.0f;
    view.frames = kFrames;
    worldshot::ShotEffects effects(*w.world, 1);
    worldshot::View warm = view;
    warm.seconds = 3.0f;
    warm.frames = 1;
    worldshot::Draw(*w.world, warm, nullptr, nullptr, &effects);
    std::vector<float> distances;
    for (int k = 0; k < gardens->GetKindCount(); ++k) distances.push_back(gardens->GetKind(k)->drawDistance);
    auto showPlants = [&](bool shown) {
        for (int k = 0; k < gardens->GetKindCount(); ++k)
            const_cast<ShrubKind*>(gardens->GetKind(k))->drawDistance = shown ? distances[static_cast<size_t>(k)] : 0.0f;
        env.SetParticleManager(shown ? &effects.GetParticles() : nullptr);
    };
    double with = 0.0, without = 0.0;
    int64_t frames = 0;
    uint32_t shrubs = 0, particles = 0;
    for (auto _ : state) {
        showPlants(true);
        BenchClock::time_point t = BenchClock::now();
        worldshot::Draw(*w.world, view, nullptr, nullptr, &effects);
        with += Seconds(t);
        shrubs = g_WorldRenderStats.shrubsQueued;
        particles = SpritesQueued(*env.GetOrderTable());
        showPlants(false);
        t = BenchClock::now();
        worldshot::Draw(*w.world, view, nullptr, nullptr, &effects);
        without += Seconds(t);
        frames += kFrames;
    }
    showPlants(true);
    state.counters["with_ms"] = with * 1e3 / static_cast<double>(frames);
    state.counters["without_ms"] = without * 1e3 / static_cast<double>(frames);
    state.counters["ratio"] = without > 0.0 ? with / without : 0.0;
    state.counters["shrubs"] = shrubs;
    state.counters["particles"] = particles;
}
BENCHMARK(BM_DemoYardShrubsAndParticles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
