// The world queries on two walled rooms joined by a doorway, each cluttered with 200 crates:
// seeded segments that start inside the rooms cast through the zones (octree cells and portals)
// against the same segments cast through the whole instance list, and a sphere of radius 30
// swept by motions of up to 300 through the zones against a plain loop that sweeps it against
// every instance's object. Each pair runs in one benchmark and reports both times per query and
// their ratio (list time / zoned time). The same two pairs run on the demo level's world (three
// rooms, a corridor and the yard, as the build makes it in bin/data) with segments and motions
// that start inside its rooms and yard.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "Core/Collision.h"
#include "platform/os/Os.h"
#include "tests/unit/DemoWorldSupport.h"
#include "tests/unit/QueryWorldSupport.h"
#include "tools/owenv/LevelWorld.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"

namespace {

constexpr int kCratesPerRoom = 200;
constexpr int kQueries = 1000;

struct BenchWorld {
    queryworld::ObjectMaker maker;
    std::unique_ptr<CEnvironment> env;
    queryworld::TwoRooms rooms;
    std::vector<FVEC3> starts;
    std::vector<FVEC3> ends;
    std::vector<FVEC3> motions;
    uint32_t seed = 1;

    float Next(float lo, float hi) {
        seed = seed * 214013u + 2531011u;
        return lo + (hi - lo) * static_cast<float>((seed >> 16) & 0x7fff) / 32767.0f;
    }

    BenchWorld() {
        env = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr);
        g_pEnvironment = env.get();
        rooms = queryworld::BuildTwoRooms(*env, maker);
        queryworld::ClutterAndZone(*env, maker, rooms, kCratesPerRoom, [&](float lo, float hi) { return Next(lo, hi); });
        for (int i = 0; i < kQueries; ++i) {
            const FVEC3 start{Next(-980.0f, 980.0f), Next(10.0f, 390.0f), Next(-480.0f, 480.0f)};
            starts.push_back(start);
            ends.push_back(Vec3Add(start, FVEC3{Next(-600.0f, 600.0f), Next(-200.0f, 200.0f), Next(-600.0f, 600.0f)}));
            FVEC3 motion{Next(-1.0f, 1.0f), Next(-0.5f, 0.5f), Next(-1.0f, 1.0f)};
            motions.push_back(Vec3Scale(Vec3Normalize(motion), Next(10.0f, 300.0f)));
        }
    }
    ~BenchWorld() {
        env.reset();
        g_pEnvironment = nullptr;
    }
    CEnvInstance* ZoneOf(const FVEC3& p) const { return p.x < 0.0f ? rooms.roomA : rooms.roomB; }
};

BenchWorld& World() {
    static BenchWorld world;
    return world;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Times the zoned and the plain form over the same queries in each iteration and reports both
// per query and their ratio.
template <class Zoned, class Plain>
void Compare(benchmark::State& state, Zoned zonedQuery, Plain plainQuery) {
    double zoned = 0.0, plain = 0.0;
    int64_t queries = 0;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        for (int i = 0; i < kQueries; ++i) benchmark::DoNotOptimize(zonedQuery(i));
        zoned += Seconds(t);
        t = Clock::now();
        for (int i = 0; i < kQueries; ++i) benchmark::DoNotOptimize(plainQuery(i));
        plain += Seconds(t);
        queries += kQueries;
    }
    state.counters["zoned_us"] = zoned * 1e6 / static_cast<double>(queries);
    state.counters["list_us"] = plain * 1e6 / static_cast<double>(queries);
    state.counters["ratio"] = zoned > 0.0 ? plain / zoned : 0.0;
}

void BM_CastRayZonedAgainstWholeList(benchmark::State& state) {
    BenchWorld& w = World();
    _HITINFO hit;
    Compare(
        state,
        [&](int i) { return w.env->CastRayThroughZones(w.ZoneOf(w.starts[i]), w.starts[i], w.ends[i], hit, 0x800, nullptr); },
        [&](int i) { return w.env->CastRayAllInstances(w.starts[i], w.ends[i], hit, 0); });
}
BENCHMARK(BM_CastRayZonedAgainstWholeList)->Unit(benchmark::kMillisecond);

// The same sphere swept against every instance's object, nearest contact kept.
int SweepEveryInstance(CEnvironment& env, const BSPHERE& sphere, const FVEC3& motion, float& nearest) {
    int found = 0;
    nearest = 1e8f;
    for (CEnvInstance* i = env.GetFirstInstance(); i != nullptr; i = i->nextInstance) {
        if (i->object == nullptr || i->object->collisionTree == nullptr) continue;
        BSPHERE local;
        FVEC3 localMotion;
        i->inverseMatrix.TransformPoint(sphere.centre, local.centre);
        i->inverseMatrix.TransformNormal(motion, localMotion);
        local.radius = sphere.radius / i->scale.x;
        SphereSweep sweep;
        sweep.Set(local, localMotion);
        FBSPSweepQuery(i->object->collisionTree, sweep, 0);
        if (sweep.hit && sweep.hitDistance * i->scale.x < nearest) {
            nearest = sweep.hitDistance * i->scale.x;
            found = 1;
        }
    }
    return found;
}

void BM_SweepSphereZonedAgainstEveryInstance(benchmark::State& state) {
    BenchWorld& w = World();
    _HITINFO hit;
    float nearest = 0.0f;
    Compare(
        state,
        [&](int i) { return w.env->SweepSphere(w.ZoneOf(w.starts[i]), BSPHERE{w.starts[i], 30.0f}, w.motions[i], hit, 0); },
        [&](int i) { return SweepEveryInstance(*w.env, BSPHERE{w.starts[i], 30.0f}, w.motions[i], nearest); });
}
BENCHMARK(BM_SweepSphereZonedAgainstEveryInstance)->Unit(benchmark::kMillisecond);

// The demo level's world loaded as the level start loads it, with its ".OCT"; the queries start
// in its rooms, corridor and yard (a fifth each), clear of the solids there.
struct DemoWorld {
    std::unique_ptr<CLevelWorld> world;
    CEnvironment* env = nullptr;
    demoworld::QuerySet q;

    DemoWorld() {
        const std::string data = plat::ProgramDirectory() + "/data";
        if (!std::filesystem::exists(data + "/Demo.OCT")) return;
        const std::filesystem::path folder = std::filesystem::current_path();
        world = std::make_unique<CLevelWorld>();
        if (world->Load(data.c_str(), "Demo") == 1 && world->GetEnvironment().LoadOcTrees() == 1) {
            env = &world->GetEnvironment();
            env->SetZoneMode(1);
            q = demoworld::MakeQueries(*env, kQueries, 2, 600.0f, 200.0f);
        } else {
            world.reset();
        }
        std::filesystem::current_path(folder);
    }
};

DemoWorld& Demo() {
    static DemoWorld world;
    return world;
}

void BM_DemoCastRayZonedAgainstWholeList(benchmark::State& state) {
    DemoWorld& w = Demo();
    if (w.env == nullptr) {
        state.SkipWithError("the demo level is not built (target demo_level)");
        return;
    }
    _HITINFO hit;
    Compare(
        state, [&](int i) { return w.env->CastRayThroughZones(w.q.zones[i], w.q.starts[i], w.q.ends[i], hit, 0x800, nullptr); },
        [&](int i) { return w.env->CastRayAllInstances(w.q.starts[i], w.q.ends[i], hit, 0); });
}
BENCHMARK(BM_DemoCastRayZonedAgainstWholeList)->Unit(benchmark::kMillisecond);

void BM_DemoSweepSphereZonedAgainstEveryInstance(benchmark::State& state) {
    DemoWorld& w = Demo();
    if (w.env == nullptr) {
        state.SkipWithError("the demo level is not built (target demo_level)");
        return;
    }
    _HITINFO hit;
    float nearest = 0.0f;
    Compare(
        state, [&](int i) { return w.env->SweepSphere(w.q.zones[i], BSPHERE{w.q.starts[i], 30.0f}, w.q.motions[i], hit, 0); },
        [&](int i) { return SweepEveryInstance(*w.env, BSPHERE{w.q.starts[i], 30.0f}, w.q.motions[i], nearest); });
}
BENCHMARK(BM_DemoSweepSphereZonedAgainstEveryInstance)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
