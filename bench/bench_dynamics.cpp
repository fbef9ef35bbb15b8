// One dynamics-manager step with 20 simple objects tumbling on flat ground, beside the time the
// physics solver itself spent in that step (its collision tests and world step): the goal is
// our step at most twice the solver's own. The second case adds a tank, a half-track, a train and
// a taxiing plane driving and turning among them (goal: under 1 ms a step, at most twice the
// solver's own). The third case is the cars-and-motorbikes goal: the 20 objects with two cars and
// two motorbikes (one ridden) driving round (under 1 ms a step, at most twice the solver's own).
// A further figure is the time of one triangle-list
// query (generator, temporary mesh and its tests) on a patch of 200 ground triangles.
// The demo-yard case steps 20, 50 and 100 crates tumbling on the built demo level's yard (its
// uneven ground and the apron's ramp and slope), with the world's triangles from the level's own
// polygons: our step beside the solver's own time, and the time of one world-triangle query.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "Core/TimeSource.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/DynamicDataManager.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/HalfTrackDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/SimpleDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "media/anim/NodeOverrideList.h"
#include "platform/os/Os.h"
#include "tests/unit/DemoYardCrates.h"
#include "tests/unit/VehicleRecordSupport.h"
#include "tools/owenv/LevelWorld.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

namespace {

void QuietReports(const char*, void*) {}

std::unique_ptr<CDynDataRecord> BenchRecord(int shape) {
    auto r = std::make_unique<CDynDataRecord>(DYN_SIMPLE, 21);
    r->SetF(0, 20.0f);
    r->SetF(1, 40.0f);
    for (int cell = 2; cell <= 4; ++cell) r->SetF(cell, 100.0f);
    r->SetF(8, -1.0f);
    r->SetI(9, shape);
    r->SetF(10, 50.0f);
    for (int cell = 14; cell <= 16; ++cell) r->SetF(cell, 100.0f);
    return r;
}

void SetBenchCells3(CDynDataRecord& r, int cell, float a, float b, float c) {
    r.SetF(cell, a);
    r.SetF(cell + 1, b);
    r.SetF(cell + 2, c);
}

// A tracked (tank or half-track) or train record: a 5 m hull on wheels 40 cm across, three a side.
std::unique_ptr<CDynDataRecord> BenchVehicleRecord(int kind) {
    auto r = std::make_unique<CDynDataRecord>(kind, DynRecordCells(kind));
    r->SetF(0, 4.0f);
    r->SetF(1, 6.0f);
    r->SetF(3, 60.0f);
    SetBenchCells3(*r, 4, 300, 200, 500);
    SetBenchCells3(*r, 10, 300, 100, 500);
    SetBenchCells3(*r, 13, 0, 110, 0);
    int wheelCell = 22;
    int wheelFlags[2] = {0xA0, 0xC0};
    if (kind == DYN_HALFTRACK) {
        r->SetF(22, 0.5f);
        wheelCell = 23;
        wheelFlags[0] = wheelFlags[1] = 0x80;
    } else if (kind == DYN_TRAIN) {
        r->SetF(23, 0.001f);
        wheelCell = 25;
        wheelFlags[0] = wheelFlags[1] = 0x02;
    }
    r->SetI(kind == DYN_TRAIN ? 24 : 21, 6);
    for (int i = 0; i < 6; ++i) {
        const int base = wheelCell + kDynWheelCells * i;
        const int side = i % 2;
        r->SetI(base, (kind == DYN_HALFTRACK && i < 2) ? 0x84 : wheelFlags[side]);
        r->SetF(base + 1, 40.0f);
        SetBenchCells3(*r, base + 4, side == 0 ? 130.0f : -130.0f, 40.0f, 200.0f - 200.0f * static_cast<float>(i / 2));
        r->SetF(base + 7, 40.0f);
    }
    return r;
}

// A taxiing plane: one box, two main wheels and a tail wheel.
std::unique_ptr<CDynDataRecord> BenchPlaneRecord() {
    auto r = std::make_unique<CDynDataRecord>(DYN_DRIVABLEPLANE, DynRecordCells(DYN_DRIVABLEPLANE));
    r->SetF(0, 60.0f);
    SetBenchCells3(*r, 1, 800, 200, 700);
    SetBenchCells3(*r, 7, 200, 150, 700);
    SetBenchCells3(*r, 10, 0, 120, 0);
    SetBenchCells3(*r, 13, 900, 20, 150);
    SetBenchCells3(*r, 16, 0, 150, 50);
    const float wheels[3][3] = {{150, 30, 100}, {-150, 30, 100}, {0, 20, -300}};
    r->SetI(19, 3);
    for (int i = 0; i < 3; ++i) {
        const int base = 20 + kDynWheelCells * i;
        r->SetI(base, i < 2 ? 0x04 : 0);
        r->SetF(base + 2, wheels[i][1]);
        SetBenchCells3(*r, base + 4, wheels[i][0], wheels[i][1], wheels[i][2]);
        r->SetF(base + 7, wheels[i][1]);
    }
    r->SetF(96, 10.0f);
    r->SetF(97, 15.0f);
    return r;
}

enum BenchVehicles { BENCH_NONE, BENCH_HEAVY, BENCH_CARS_AND_BIKES };

void RunDynamicsStep(benchmark::State& state, int vehicles) {
    const bool withVehicles = vehicles == BENCH_HEAVY;
    SetDebugMessageSink(&QuietReports, nullptr);
    SeedRandomTables(1);
    CHandTimeSource time;
    CClock clock(&time);
    g_pGameClock = &clock;
    MEM_OWNER("bench_dynamics", "BM_DynamicsStep");
    auto manager = std::make_unique<CDynamicsManager>(100);
    g_pDynamicsManager = manager.get();
    plat::PhysModel* ground = plat::PhysModelCreateBox(manager->GetWorld(), nullptr, CDynamicsManager::kWorldMaterial,
                                                       plat::PhysVec3{60.0f, 1.0f, 60.0f});
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
    plat::PhysModelSetStaticTransform(ground, m);
    plat::PhysSpaceInsert(ground);
    const auto box = BenchRecord(2);
    const auto ball = BenchRecord(1);
    std::vector<std::unique_ptr<CEnvInstance>> instances;
    std::vector<std::unique_ptr<CSimpleDynObject>> objects;
    for (int i = 0; i < 20; ++i) {
        instances.push_back(std::make_unique<CEnvInstance>());
        objects.push_back(std::make_unique<CSimpleDynObject>());
        const FVEC3 at{static_cast<float>(i % 5) * 150.0f, 100.0f + static_cast<float>(i / 5) * 130.0f, 0.0f};
        objects.back()->SetUp(at, FVEC3{}, instances.back().get(), i % 2 == 0 ? *box : *ball);
        manager->AddObject(objects.back().get());
    }
    // The vehicles drive in circles beside the tumbling objects.
    const auto tankRecord = BenchVehicleRecord(DYN_TANK);
    const auto halfTrackRecord = BenchVehicleRecord(DYN_HALFTRACK);
    const auto trainRecord = BenchVehicleRecord(DYN_TRAIN);
    const auto planeRecord = BenchPlaneRecord();
    CEnvInstance tankInstance, halfTrackInstance, trainInstance, planeInstance;
    CTankDynObject tank;
    CHalfTrackDynObject halfTrack;
    CTrainDynObject train;
    CDrivablePlaneDynObject plane;
    CNodeOverrideList overrides;
    if (withVehicles) {
        tank.SetUp(FVEC3{-1500, 0, 0}, FVEC3{}, &tankInstance, *tankRecord);
        tank.SetTrackDemand(1.0f, 0.6f);
        manager->AddObject(&tank);
        halfTrack.SetUp(FVEC3{1500, 0, 0}, FVEC3{}, &halfTrackInstance, *halfTrackRecord);
        halfTrack.SetDriveDemand(1.0f);
        halfTrack.SetSteering(1.0f);
        manager->AddObject(&halfTrack);
        train.SetUp(FVEC3{0, 0, -1500}, FVEC3{0, 90, 0}, &trainInstance, *trainRecord, 1);
        train.SetThrottle(0.5f);
        manager->AddObject(&train);
        plane.SetUp(FVEC3{0, 0, 1500}, FVEC3{}, &planeInstance, *planeRecord, &planeInstance, &overrides, -1);
        plane.SetThrottle(1.0f);
        plane.SetSteering(1.0f);
        manager->AddObject(&plane);
    }
    // Two cars and two motorbikes (one ridden) going round.
    const auto carRecord = vehiclerecords::DemoCarRecord();
    const auto bikeRecord = vehiclerecords::DemoBikeRecord();
    CEnvInstance carInstances[2], bikeInstances[2];
    CWheeledDynObject cars[2];
    CBikeDynObject bikes[2];
    if (vehicles == BENCH_CARS_AND_BIKES) {
        for (int i = 0; i < 2; ++i) {
            cars[i].Init(FVEC3{i == 0 ? -1500.0f : 1500.0f, 0, 0}, FVEC3{}, &carInstances[i], *carRecord, 1);
            cars[i].SetRidden(1);
            cars[i].SetThrottle(0.6f);
            cars[i].SetSteering(1.0f);
            manager->AddObject(&cars[i]);
            bikes[i].Init(FVEC3{0, 0, i == 0 ? -1500.0f : 1500.0f}, FVEC3{}, &bikeInstances[i], *bikeRecord, 1);
            manager->AddObject(&bikes[i]);
        }
        bikes[0].SetRidden(1);
        bikes[0].SetRider(1);
        bikes[1].SetRider(1);
    }
    double solver = 0.0;
    int steps = 0;
    for (auto _ : state) {
        // Every second the objects are thrown up and spun again, so that they keep tumbling.
        if (steps % 50 == 0) {
            state.PauseTiming();
            yardcrates::ThrowUp(objects);
            state.ResumeTiming();
        }
        if (vehicles == BENCH_CARS_AND_BIKES) {
            // The vehicle unit steers and drives every frame.
            for (CBikeDynObject& bike : bikes) {
                bike.SetSteering(0.6f, 0);
                bike.SetThrottle(0.5f);
            }
        }
        clock.AdvanceMs(20);
        manager->Step();
        const plat::PhysStepStats& stats = plat::PhysWorldGetStats(manager->GetWorld());
        solver += stats.collisionSeconds + stats.solverSeconds;
        ++steps;
    }
    state.counters["solver_us_per_step"] = benchmark::Counter(solver * 1e6 / steps);
    manager->RemoveObject(&tank);
    manager->RemoveObject(&halfTrack);
    manager->RemoveObject(&train);
    manager->RemoveObject(&plane);
    for (int i = 0; i < 2; ++i) {
        manager->RemoveObject(&cars[i]);
        manager->RemoveObject(&bikes[i]);
    }
    g_pDynamicsManager = nullptr;
    objects.clear();
    manager.reset();
    g_pGameClock = nullptr;
    SetDebugMessageSink(nullptr, nullptr);
}
void BM_DynamicsStep(benchmark::State& state) { RunDynamicsStep(state, BENCH_NONE); }
BENCHMARK(BM_DynamicsStep)->Unit(benchmark::kMicrosecond);

void BM_DynamicsStepWithVehicles(benchmark::State& state) { RunDynamicsStep(state, BENCH_HEAVY); }
BENCHMARK(BM_DynamicsStepWithVehicles)->Unit(benchmark::kMicrosecond);

void BM_DynamicsStepCarsAndBikes(benchmark::State& state) { RunDynamicsStep(state, BENCH_CARS_AND_BIKES); }
BENCHMARK(BM_DynamicsStepCarsAndBikes)->Unit(benchmark::kMicrosecond);

// A 10 x 10 patch of 2 m squares as 200 triangles, built once as a fixed mesh.
struct BenchGround {
    std::vector<float> points;
    std::vector<int> indices;
    plat::PhysMesh* mesh = nullptr;
    BenchGround() {
        for (int z = 0; z <= 10; ++z) {
            for (int x = 0; x <= 10; ++x) {
                points.insert(points.end(), {static_cast<float>(x - 5) * 2.0f, 0.0f, static_cast<float>(z - 5) * 2.0f});
            }
        }
        for (int z = 0; z < 10; ++z) {
            for (int x = 0; x < 10; ++x) {
                const int a = z * 11 + x;
                indices.insert(indices.end(), {a, a + 11, a + 1, a + 1, a + 11, a + 12});
            }
        }
        const std::vector<float> up(200 * 3, 0.0f);
        std::vector<float> normals = up;
        for (size_t i = 1; i < normals.size(); i += 3) normals[i] = 1.0f;
        mesh = plat::PhysMeshCreate(points.data(), 121, indices.data(), 200, normals.data(), nullptr);
    }
    ~BenchGround() { plat::PhysMeshDestroy(mesh); }
};
BenchGround* g_benchGround = nullptr;

// A filter as cheap as the world's: it reads the triangle's data and keeps the triangle.
bool BenchKeep(void* context, const plat::PhysMesh* mesh, int triangle) {
    return plat::PhysMeshTriangleData(mesh, triangle) == context;
}

void BenchGenerate(const plat::PhysModelPair&, const plat::PhysVec3&, float, plat::PhysMeshQuery* query) {
    plat::PhysMeshQueryCollide(query, g_benchGround->mesh, &BenchKeep, nullptr);
}

// A box resting on the patch: one triangle-list query a step (generator, filter and the solver's
// mesh test), beside the same box on the same mesh as a plain model of the space, where the
// solver's own pair test is all there is.
void BM_TriangleListQuery(benchmark::State& state) {
    SetDebugMessageSink(&QuietReports, nullptr);
    MEM_OWNER("bench_dynamics", "BM_TriangleListQuery");
    BenchGround ground;
    g_benchGround = &ground;
    plat::PhysWorld* worlds[2] = {plat::PhysWorldCreate(250, 1000), plat::PhysWorldCreate(250, 1000)};
    plat::PhysModel* boxes[2];
    for (int w = 0; w < 2; ++w) {
        plat::PhysWorldSetGravity(worlds[w], plat::PhysVec3{0, -9.81f, 0});
        // The solver the dynamics manager uses.
        plat::PhysWorldSetSolver(worlds[w], plat::kPhysSolverIterative);
        const int material = plat::PhysMaterialNew(worlds[w]);
        // The world material's contacts (with friction, so that the box stays on the patch).
        plat::PhysContactParams params;
        params.type = 2;
        params.friction1 = params.friction2 = 2.0f;
        params.softness = 0.001f;
        plat::PhysMaterialSetPairParams(worlds[w], 0, material, params);
        plat::PhysModel* ground = w == 0 ? plat::PhysModelCreateTriangleList(worlds[w], material, 20000.0f, 500, &BenchGenerate)
                                         : plat::PhysModelCreateMesh(worlds[w], g_benchGround->mesh, material);
        plat::PhysSpaceInsert(ground);
        plat::PhysBody* body = plat::PhysBodyCreate(worlds[w]);
        plat::PhysBodySetPosition(body, plat::PhysVec3{0.3f, 0.45f, 0.7f});
        boxes[w] = plat::PhysModelCreateBox(worlds[w], body, 0, plat::PhysVec3{1, 1, 1});
        plat::PhysSpaceInsert(boxes[w]);
    }
    double listSeconds = 0.0, plainSeconds = 0.0;
    int queries = 0, steps = 0;
    for (auto _ : state) {
        for (int w = 0; w < 2; ++w) {
            plat::PhysWorldStep(worlds[w], 0.02f);
            plat::PhysBodyEnable(plat::PhysModelGetBody(boxes[w]));
        }
        listSeconds += plat::PhysWorldGetStats(worlds[0]).triangleQuerySeconds;
        queries += plat::PhysWorldGetStats(worlds[0]).triangleQueries;
        plainSeconds += plat::PhysWorldGetStats(worlds[1]).collisionSeconds;
        ++steps;
    }
    const double perQuery = queries > 0 ? listSeconds * 1e6 / queries : 0.0;
    const double plain = steps > 0 ? plainSeconds * 1e6 / steps : 0.0;
    state.counters["us_per_triangle_query"] = benchmark::Counter(perQuery);
    state.counters["us_solver_on_mesh"] = benchmark::Counter(plain);
    state.counters["query_over_solver"] = benchmark::Counter(plain > 0.0 ? perQuery / plain : 0.0);
    // The box rests on the patch in both worlds (else the queries would have found nothing).
    for (plat::PhysModel* box : boxes) {
        if (plat::PhysBodyGetPosition(plat::PhysModelGetBody(box)).y < 0.4f) state.SkipWithError("a box fell through");
    }
    for (plat::PhysWorld* world : worlds) plat::PhysWorldDestroy(world);
    g_benchGround = nullptr;
    SetDebugMessageSink(nullptr, nullptr);
}
BENCHMARK(BM_TriangleListQuery)->Unit(benchmark::kMicrosecond);

// ---- The demo yard ----

// The built demo level with its octrees, zones on (null when the level is not built).
struct BenchYard {
    std::unique_ptr<CLevelWorld> world;
    CEnvInstance* yard = nullptr;
    std::unique_ptr<CDynDataRecord> crate;
    BenchYard() {
        const std::string data = plat::ProgramDirectory() + "/data";
        if (!std::filesystem::exists(data + "/Demo.OCT")) return;
        const std::filesystem::path folder = std::filesystem::current_path();
        world = std::make_unique<CLevelWorld>();
        const bool loaded = world->Load(data.c_str(), "Demo") == 1 && world->GetEnvironment().LoadOcTrees() == 1;
        std::filesystem::current_path(folder);
        if (!loaded) {
            world.reset();
            return;
        }
        world->GetEnvironment().SetZoneMode(1);
        yard = world->GetEnvironment().FindInstance("Yard");
        std::ifstream in(data + "/Dynamics/Crate.dyn", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        crate = CDynamicDataManager::ParseText(DYN_SIMPLE, text.str().c_str(), "Crate.dyn");
    }
};

void BM_DemoYardCrates(benchmark::State& state) {
    static BenchYard yard;
    if (yard.yard == nullptr || yard.crate == nullptr) {
        state.SkipWithError("the demo level is not built (target demo_level)");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    SetDebugMessageSink(&QuietReports, nullptr);
    SeedRandomTables(1);
    CHandTimeSource time;
    CClock clock(&time);
    CClock* const savedClock = g_pGameClock;
    g_pGameClock = &clock;
    MEM_OWNER("bench_dynamics", "BM_DemoYardCrates");
    CLinearBuffer heap(256 * 1024, "bench_dynamics level heap");
    CLinearBuffer* const savedHeap = g_pGlobalHeap;
    g_pGlobalHeap = &heap;
    auto manager = std::make_unique<CDynamicsManager>(count + 10);
    g_pDynamicsManager = manager.get();
    CSimpleDynObject::CreateMaterial();
    manager->AllocateLevelBuffers();
    std::vector<std::unique_ptr<CEnvInstance>> instances;
    std::vector<std::unique_ptr<CSimpleDynObject>> objects;
    for (int i = 0; i < count; ++i) {
        const FVEC3 at = yardcrates::CrateStart(i);
        instances.push_back(std::make_unique<CEnvInstance>());
        instances.back()->SetPosition(at, 0);
        yard.yard->AddChild(instances.back().get());
        objects.push_back(std::make_unique<CSimpleDynObject>());
        objects.back()->SetUp(at, FVEC3{0.0f, static_cast<float>(i * 17 % 90), 0.0f}, instances.back().get(),
                              *yard.crate);
        manager->AddObject(objects.back().get());
    }
    // The crates land and settle before the timing starts.
    for (int i = 0; i < 50; ++i) {
        clock.AdvanceMs(20);
        ++CEnvInstance::s_renderFrame;
        manager->Step();
    }
    double solver = 0.0, querySeconds = 0.0, meshSeconds = 0.0, stepSeconds = 0.0;
    int steps = 0, queries = 0;
    for (auto _ : state) {
        // Every second the crates are thrown up and spun again, so that they keep tumbling.
        if (steps % 50 == 0) {
            state.PauseTiming();
            yardcrates::ThrowUp(objects);
            state.ResumeTiming();
        }
        clock.AdvanceMs(20);
        // The game's frame draws the world after each step; the crates are out of view.
        ++CEnvInstance::s_renderFrame;
        const auto started = std::chrono::steady_clock::now();
        manager->Step();
        stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const plat::PhysStepStats& stats = plat::PhysWorldGetStats(manager->GetWorld());
        solver += stats.collisionSeconds + stats.solverSeconds;
        querySeconds += stats.triangleQuerySeconds;
        meshSeconds += stats.meshTestSeconds;
        queries += stats.triangleQueries;
        ++steps;
    }
    state.counters["solver_us_per_step"] = benchmark::Counter(solver * 1e6 / steps);
    state.counters["us_per_triangle_query"] = benchmark::Counter(queries > 0 ? querySeconds * 1e6 / queries : 0.0);
    state.counters["us_mesh_tests_per_query"] = benchmark::Counter(queries > 0 ? meshSeconds * 1e6 / queries : 0.0);
    state.counters["step_over_solver"] = benchmark::Counter(solver > 0.0 ? stepSeconds / solver : 0.0);
    state.counters["queries_per_step"] = benchmark::Counter(static_cast<double>(queries) / steps);
    for (auto& instance : instances) instance->Detach();
    manager->ReleaseLevelBuffers();
    g_pDynamicsManager = nullptr;
    objects.clear();
    manager.reset();
    g_pGlobalHeap = savedHeap;
    g_pGameClock = savedClock;
    SetDebugMessageSink(nullptr, nullptr);
}
BENCHMARK(BM_DemoYardCrates)->Arg(20)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
